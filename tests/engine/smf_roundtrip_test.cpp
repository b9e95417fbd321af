#include "EngineFixture.h"
#include "support/TestData.h"

#include "engine/Engine.h"
#include "engine/seq/SmfConvert.h"
#include "engine/smf/SmfReader.h"
#include "engine/smf/SmfWriter.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <set>
#include <thread>
#include <tuple>

namespace {

using tqtest::EngineTest;
using tqtest::SmfSaveLayout;

std::vector<std::uint8_t> readFile(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::filesystem::path> testFilesIn(const char* folder)
{
    std::vector<std::filesystem::path> out;
    const std::filesystem::path dir = zeltest::testDataPath(folder);
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        if (entry.is_regular_file()) out.push_back(entry.path());
    std::sort(out.begin(), out.end());
    return out;
}

// The events of a sequence as comparable values (ids differ between loads).
struct Flat
{
    int32_t tick, status, d1, d2, d3, length;
    std::string text;
    bool operator==(const Flat&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Flat& f)
{
    return os << "{" << f.tick << " " << f.status << " " << f.d1 << " " << f.d2 << " " << f.d3 << " len " << f.length
              << " text " << f.text.size() << " bytes}";
}

std::vector<Flat> flat(int32_t seq)
{
    std::vector<Flat> out;
    for (const tq::Event& e : tq::engine().sequences.dataOf(seq).events())
        out.push_back({e.tick, e.status, e.d1, e.d2, e.d3, e.length, e.text});
    return out;
}

std::vector<std::uint8_t> save(int32_t seq)
{
    const int32_t size = SmfSavePrepare(seq, "song.mid");
    EXPECT_GT(size, 0);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max(size, 0)));
    EXPECT_EQ(SmfSaveGetBuffer(seq, bytes.data()), 0);
    return bytes;
}

// Splitting a song into one track per channel keeps the order of each channel's events and of the other
// events, but not the order between channels at the same tick: compare in that order.
std::vector<Flat> perChannelOrder(std::vector<Flat> v)
{
    auto key = [](const Flat& f) {
        const bool channel = f.status >= 128 && f.status <= 239;
        return std::make_tuple(f.tick, channel ? (f.status < 144 || f.status >= 160 ? 1 : 2) : 0,
                               channel ? f.status % 16 : -1);
    };
    std::stable_sort(v.begin(), v.end(), [&](const Flat& x, const Flat& y) { return key(x) < key(y); });
    return v;
}

void expectSameEvents(const std::vector<Flat>& a, const std::vector<Flat>& b, const std::string& what)
{
    ASSERT_EQ(a.size(), b.size()) << what;
    for (std::size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ(a[i], b[i]) << what << ": event " << i;
}

struct Options
{
    int format;
    int subType;
};

class RoundTrip : public EngineTest
{
  protected:
    void roundTrip(const std::filesystem::path& p)
    {
        const std::vector<std::uint8_t> bytes = readFile(p);
        ASSERT_FALSE(bytes.empty()) << p;
        ASSERT_EQ(SmfLoad(0, bytes.data(), static_cast<int32_t>(bytes.size())), 0) << p << ": " << message();
        const std::vector<Flat> first = flat(0);
        ASSERT_FALSE(first.empty()) << p;
        int32_t num, den, div;
        SmfGetTimesig(0, &num, &den, &div);
        const int32_t tempo = SmfGetTempo(0);
        SmfSaveLayout layout;
        for (const Options o : {Options{1, 0}, Options{1, 1}, Options{0, 0}}) {
            layout.set(o.format, o.subType, true);
            const std::vector<std::uint8_t> saved = save(0);
            ASSERT_EQ(SmfLoad(1, saved.data(), static_cast<int32_t>(saved.size())), 0) << p << ": " << message();
            const std::string what = p.filename().string() + " format " + std::to_string(o.format) + " sub-type " +
                                     std::to_string(o.subType);
            if (o.format == 1 && o.subType == 0)
                expectSameEvents(perChannelOrder(first), perChannelOrder(flat(1)), what);
            else
                expectSameEvents(first, flat(1), what);
            int32_t n2, d2, v2;
            SmfGetTimesig(1, &n2, &d2, &v2);
            EXPECT_EQ(n2, num) << what;
            EXPECT_EQ(d2, den) << what;
            EXPECT_EQ(v2, div) << what;
            EXPECT_EQ(SmfGetTempo(1), tempo) << what;
            // Saving what was loaded gives the same bytes again.
            const std::vector<std::uint8_t> again = save(1);
            EXPECT_EQ(again, saved) << what;
        }
    }
};

TEST_F(RoundTrip, EveryMidiFileKeepsEveryEventTextAndTick)
{
    ZEL_SKIP_WITHOUT_TESTDATA("midi");
    const auto files = testFilesIn("midi");
    ASSERT_FALSE(files.empty());
    for (const auto& p : files)
        roundTrip(p);
}

// A file's tracks as the reader gives them: each track's end and its events but the end, a note-on of
// velocity 0 as the note-off it is, each tick's events in one order.
struct TrackShape
{
    std::uint32_t end = 0;
    std::vector<std::tuple<std::uint32_t, int, int, int, int, std::string>> events;
    bool operator==(const TrackShape&) const = default;
};

std::vector<TrackShape> trackShapes(const std::vector<std::uint8_t>& bytes, const std::string& what)
{
    tq::smf::File f;
    std::string error;
    EXPECT_TRUE(tq::smf::read(bytes.data(), bytes.size(), f, error)) << what << ": " << error;
    std::vector<TrackShape> out;
    for (const tq::smf::Track& t : f.tracks) {
        TrackShape shape;
        for (const tq::smf::RawEvent& e : t.events) {
            shape.end = std::max(shape.end, e.tick);
            if (e.status == 0xFF && e.meta == 0x2F) continue;
            int status = e.status, d2 = e.d2;
            if ((status & 0xF0) == 0x90 && d2 == 0) status = 0x80 | (status & 0x0F);
            std::string payload;
            if (e.status >= 0xF0) payload.assign(reinterpret_cast<const char*>(f.bytesOf(e)), e.length);
            shape.events.emplace_back(e.tick, status, e.meta, e.d1, d2, payload);
        }
        std::stable_sort(shape.events.begin(), shape.events.end());
        out.push_back(std::move(shape));
    }
    return out;
}

// With the preferences a new user has, a real file opened and saved unchanged keeps its length (the end of
// each track, not the last note's end), its tracks (two on one channel stay two) and every event in its track.
TEST_F(RoundTrip, EveryMidiFileSavedUnchangedKeepsItsLengthTracksAndEvents)
{
    ZEL_SKIP_WITHOUT_TESTDATA("midi");
    const auto files = testFilesIn("midi");
    ASSERT_FALSE(files.empty());
    for (const auto& p : files) {
        const std::string what = p.filename().string();
        SCOPED_TRACE(what);
        const std::vector<std::uint8_t> bytes = readFile(p);
        ASSERT_EQ(SmfLoad(0, bytes.data(), static_cast<int32_t>(bytes.size())), 0) << message();
        const std::vector<std::uint8_t> saved = save(0);
        const std::vector<TrackShape> before = trackShapes(bytes, what);
        const std::vector<TrackShape> after = trackShapes(saved, what);
        ASSERT_EQ(after.size(), before.size()) << "tracks";
        for (std::size_t t = 0; t < before.size(); ++t) {
            SCOPED_TRACE("track " + std::to_string(t));
            EXPECT_EQ(after[t].end, before[t].end) << "the track's end";
            EXPECT_EQ(after[t].events.size(), before[t].events.size());
            EXPECT_TRUE(after[t].events == before[t].events);
        }
        // Edited afterwards (a note added early in the song), the song still ends where it ended.
        ASSERT_GE(SmfAddEventNoPointer(0, 0, 0x90, 60, 100, 0, ""), 100) << message();
        const std::vector<TrackShape> edited = trackShapes(save(0), what);
        std::uint32_t endBefore = 0, endEdited = 0;
        for (const TrackShape& t : before)
            endBefore = std::max(endBefore, t.end);
        for (const TrackShape& t : edited)
            endEdited = std::max(endEdited, t.end);
        EXPECT_EQ(endEdited, endBefore);
    }
}

TEST_F(RoundTrip, MidiPartOfEveryStyleFile)
{
    ZEL_SKIP_WITHOUT_TESTDATA("styles");
    const auto files = testFilesIn("styles");
    ASSERT_FALSE(files.empty());
    for (const auto& p : files) {
        roundTrip(p);
        // The style's own chunks travel along unchanged.
        const std::vector<std::uint8_t> bytes = readFile(p);
        tq::smf::File original;
        std::string error;
        ASSERT_TRUE(tq::smf::read(bytes.data(), bytes.size(), original, error)) << error;
        ASSERT_EQ(SmfLoad(0, bytes.data(), static_cast<int32_t>(bytes.size())), 0);
        const std::vector<std::uint8_t> saved = save(0);
        tq::smf::File back;
        ASSERT_TRUE(tq::smf::read(saved.data(), saved.size(), back, error)) << error;
        ASSERT_EQ(back.otherChunks.size(), original.otherChunks.size()) << p;
        for (std::size_t i = 0; i < back.otherChunks.size(); ++i)
            EXPECT_EQ(back.otherChunks[i].data, original.otherChunks[i].data) << p << " chunk " << i;
    }
}

TEST_F(RoundTrip, KaraokeTextsStayAsTheyAre)
{
    ZEL_TESTDATA_OR_SKIP(kar, "midi/twinkle.kar");
    const std::vector<std::uint8_t> bytes = readFile(kar);
    ASSERT_FALSE(bytes.empty()) << kar;
    ASSERT_EQ(SmfLoad(0, bytes.data(), static_cast<int32_t>(bytes.size())), 0);
    int headers = 0, marks = 0;
    for (const Flat& f : flat(0)) {
        if (f.status == 1 && !f.text.empty() && f.text[0] == '@') ++headers;
        if ((f.status == 1 || f.status == 5) && !f.text.empty() && (f.text[0] == '/' || f.text[0] == '\\')) ++marks;
    }
    EXPECT_GT(headers, 0);
    EXPECT_GT(marks, 0);
    EXPECT_EQ(SmfIsDirty(0), 0);
}

TEST_F(RoundTrip, EngineEventsAndLongTextsSurviveASave)
{
    std::string lyric(5000, 'a');
    lyric[0] = '/';
    lyric += "\xC3\xA9";
    SmfAddEventNoPointer(0, 0, -9, 0, 0, 0, "zel");
    SmfAddEventNoPointer(0, 0, -3, 0, 0, 0, "Disk:Styles:Pop.sty");
    SmfAddEventNoPointer(0, 0, -4, 0, 0, 0, "Main A");
    SmfAddEventNoPointer(0, 0, -5, 17, 0, 0, "");
    SmfAddEventNoPointer(0, 0, -2, 10, 2, -1, "");
    SmfAddEventNoPointer(0, 480, -2, 1, 11, 8, "");
    SmfAddEventNoPointer(0, 960, -2, 0, 0, 0, "nonsense");
    SmfAddEventNoPointer(0, 480, -8, 12, 5, 0, "");
    SmfAddEventNoPointer(0, 480, -7, 3, 4, 5, "m");
    SmfAddEventNoPointer(0, 480, -11, -70000, 2, 3, "gen");
    SmfAddEventNoPointer(0, 480, 5, 0, 0, 0, lyric.c_str());
    SmfAddEventNoPointer(0, 0, -1, 0, 0, 0, "F0 43 10 4C 00 00 7E 00 F7");
    SmfAddEventNoPointer(0, 10, -1, 0, 0, 0, "F7 01 02 F7");
    SmfAddEventNoPointer(0, 20, 144 + 9, 36, 100, 0, "");
    SmfAddEventNoPointer(0, 30, 224 + 1, -8192, 0, 0, "");
    SmfAddEventNoPointer(0, 30, 224 + 1, 8191, 0, 0, "");
    SmfAddEventNoPointer(0, 40, 128 + 3, 50, 20, 0, "");
    SmfSetTempo(0, 93);
    SmfSetTimesig(0, 3, 4, 96);
    const std::vector<Flat> before = flat(0);
    SmfSaveLayout layout;
    for (int xf = 1; xf >= 0; --xf) {
        layout.set(1, 0, xf == 1);
        const std::vector<std::uint8_t> saved = save(0);
        ASSERT_EQ(SmfLoad(1, saved.data(), static_cast<int32_t>(saved.size())), 0) << message();
        std::vector<Flat> after = flat(1);
        if (xf == 0) {
            // chords are written as markers holding their names
            int markers = 0;
            for (const Flat& f : after)
                if (f.status == 6) ++markers;
            EXPECT_EQ(markers, 2);
            continue;
        }
        // The tempo and meter were base values: they come back as events at the start.
        ASSERT_EQ(after.size(), before.size() + 2);
        EXPECT_EQ(after[0].status, 88);
        EXPECT_EQ(after[1].status, 81);
        after.erase(after.begin(), after.begin() + 2);
        expectSameEvents(before, after, "engine events");
        EXPECT_EQ(SmfGetTempo(1), 93);
        int32_t n, d, v;
        SmfGetTimesig(1, &n, &d, &v);
        EXPECT_EQ(n, 3);
        EXPECT_EQ(d, 4);
        EXPECT_EQ(v, 96);
    }
    EXPECT_EQ(SmfIsDirty(0), 0) << "a save clears the mark";
}

TEST_F(RoundTrip, BrokenFilesLeaveTheSequenceAsItWasAndAMessage)
{
    const int32_t kept = SmfAddEventNoPointer(0, 0, 1, 0, 0, 0, "old song");
    ASSERT_GE(kept, 100);
    ASSERT_EQ(SmfIsDirty(0), 1);
    const std::uint8_t broken[] = {'M', 'T', 'h', 'd', 0,   0, 0, 6, 0, 1,    0,    1, 0,
                                   96,  'M', 'T', 'r', 'k', 0, 0, 0, 9, 0x00, 0x90, 60};
    // A whole first track (already converted when the second one turns out broken).
    const std::uint8_t brokenLater[] = {'M', 'T', 'h',  'd',  0,   0,   0,    6,    0,    1,    0,    2,
                                        0,   96,  'M',  'T',  'r', 'k', 0,    0,    0,    12,   0x00, 0x90,
                                        60,  64,  0x60, 0x80, 60,  0,   0x00, 0xFF, 0x2F, 0x00, 'M',  'T',
                                        'r', 'k', 0,    0,    0,   9,   0x00, 0x91, 62};
    struct Case
    {
        const char* what;
        const void* bytes;
        int32_t size;
    };
    for (const Case c : {Case{"a track that ends early", broken, int32_t(sizeof broken)},
                         Case{"a second track that ends early", brokenLater, int32_t(sizeof brokenLater)},
                         Case{"only the header's first bytes", broken, 10}, Case{"no bytes", nullptr, 0}}) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SmfLoad(0, c.bytes, c.size), -1);
        EXPECT_NE(message(), "");
        EXPECT_EQ(SmfGetNextEventId(0, 0), kept) << "the old song stays";
        EXPECT_EQ(SmfGetNextEventId(0, kept), 0);
        EXPECT_EQ(SmfIsDirty(0), 1) << "its unsaved changes stay marked";
        std::array<char, 512> undo{};
        SmfGetUndoDescription(0, undo.data());
        EXPECT_STRNE(undo.data(), "") << "and can still be taken back";
    }
    EXPECT_EQ(SmfSaveGetBuffer(0, nullptr), -1) << "nothing prepared";
}

// Conversion details on hand-built files.
class Convert : public ::testing::Test
{
  protected:
    tq::smf::File file;
    int32_t nextId = 100;

    int32_t takeIds(std::size_t n)
    {
        const int32_t first = nextId;
        nextId = static_cast<int32_t>(
            std::min<std::int64_t>(std::int64_t(nextId) + std::int64_t(n), std::numeric_limits<int32_t>::max()));
        return first;
    }

    void add(std::size_t track, std::uint32_t tick, std::uint8_t status, std::uint8_t d1, std::uint8_t d2)
    {
        if (file.tracks.size() <= track) file.tracks.resize(track + 1);
        tq::smf::RawEvent e;
        e.tick = tick;
        e.status = status;
        e.d1 = d1;
        e.d2 = d2;
        file.tracks[track].events.push_back(e);
    }
    void addBytes(std::size_t track, std::uint32_t tick, std::uint8_t status, std::uint8_t meta, std::string bytes)
    {
        if (file.tracks.size() <= track) file.tracks.resize(track + 1);
        tq::smf::RawEvent e;
        e.tick = tick;
        e.status = status;
        e.meta = meta;
        e.offset = static_cast<std::uint32_t>(file.payload.size());
        e.length = static_cast<std::uint32_t>(bytes.size());
        file.payload.insert(file.payload.end(), bytes.begin(), bytes.end());
        file.tracks[track].events.push_back(e);
    }
    std::vector<tq::Event> load()
    {
        return tq::smfconv::fromFile(file, [this](std::size_t n) { return takeIds(n); })->events();
    }
    // The sequence written as a MIDI file with the options and read back.
    std::vector<tq::Event> reloaded(const tq::SequenceData& d, const tq::SmfSaveOptions& o)
    {
        const auto bytes = tq::smf::write(tq::smfconv::toFile(d, o), 1);
        tq::smf::File back;
        std::string error;
        if (!tq::smf::read(bytes.data(), bytes.size(), back, error)) {
            ADD_FAILURE() << error;
            return {};
        }
        return tq::smfconv::fromFile(back, [this](std::size_t n) { return takeIds(n); })->events();
    }
};

TEST_F(Convert, NotesPairFirstOnFirstOff)
{
    add(0, 0, 0x90, 60, 100);
    add(0, 100, 0x90, 60, 90);
    add(0, 150, 0x80, 60, 64); // ends the first
    add(0, 200, 0x90, 60, 0);  // ends the second
    add(0, 300, 0x81, 61, 0);  // no note-on: stays a note-off
    add(0, 400, 0x92, 62, 80); // never ends: lasts to the end of the track
    add(0, 500, 0xB0, 7, 100);
    const auto ev = load();
    ASSERT_EQ(ev.size(), 5u);
    EXPECT_EQ(ev[0].length, 150);
    EXPECT_EQ(ev[0].offVelocity, 64);
    EXPECT_EQ(ev[1].length, 100);
    EXPECT_EQ(ev[2].status, 128 + 1);
    EXPECT_EQ(ev[3].status, 144 + 2);
    EXPECT_EQ(ev[3].length, 100);
    EXPECT_EQ(ev[4].status, 176);
}

// Tracks merge by tick, then meta before channel messages before notes, then track and file order; ids and
// serials follow file order; an event past the end of the id range is left out.
TEST_F(Convert, TracksMergeInStoreOrderWithIdsInFileOrder)
{
    add(0, 0, 0x90, 60, 100); // a note before a controller on the same tick
    add(0, 0, 0xB0, 7, 100);
    add(0, 96, 0x80, 60, 0);
    add(1, 0, 0x91, 64, 90);
    add(1, 0, 0xC1, 5, 0);
    addBytes(1, 0, 0xFF, 0x03, "Two");
    add(1, 48, 0x81, 64, 0);
    add(2, 0, 0xB2, 10, 64);
    add(2, 48, 0x92, 67, 80);
    add(2, 60, 0x82, 67, 0);
    const auto ev = load();
    struct Want
    {
        int status, track;
        tq::EventId id;
    };
    const Want want[] = {{tq::status::TrackName, 1, 104},
                         {0xB0, 0, 101},
                         {0xC1, 1, 103},
                         {0xB2, 2, 105},
                         {0x90, 0, 100},
                         {0x91, 1, 102},
                         {0x92, 2, 106}};
    ASSERT_EQ(ev.size(), std::size(want));
    for (std::size_t i = 0; i < ev.size(); ++i) {
        EXPECT_EQ(ev[i].status, want[i].status) << i;
        EXPECT_EQ(ev[i].track, want[i].track) << i;
        EXPECT_EQ(ev[i].id, want[i].id) << i;
        EXPECT_EQ(ev[i].serial, static_cast<std::uint64_t>(want[i].id - 99)) << i;
    }
    EXPECT_EQ(ev[4].length, 96);
    EXPECT_EQ(ev[5].length, 48);
    EXPECT_EQ(ev[6].length, 12);

    // Two ids left: the first two events in file order keep theirs, the others are left out.
    nextId = std::numeric_limits<int32_t>::max() - 1;
    const auto cut = tq::smfconv::fromFile(file, [this](std::size_t n) { return takeIds(n); })->events();
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_EQ(cut[0].status, 0xB0);
    EXPECT_EQ(cut[0].id, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(cut[1].status, 0x90);
}

// A file of more than a million raw events lets go of its working lists early; it converts as a small file
// does, and a small file after it still does.
TEST_F(Convert, AFileOfMoreThanAMillionEventsConvertsAsASmallOneDoes)
{
    constexpr std::uint32_t kNotes = 280000; // per track: 2 x 2 x 280,000 raw notes and offs
    for (std::size_t track = 0; track < 2; ++track)
        for (std::uint32_t i = 0; i < kNotes; ++i) {
            const std::uint32_t tick = i * 10 + std::uint32_t(track);
            add(track, tick, std::uint8_t(0x90 + track), std::uint8_t(i % 100), 100);
            add(track, tick + 5 + std::uint32_t(track), std::uint8_t(0x80 + track), std::uint8_t(i % 100), 0);
        }
    ASSERT_GT(file.tracks[0].events.size() + file.tracks[1].events.size(), std::size_t(1) << 20);
    const auto ev = load();
    ASSERT_EQ(ev.size(), 2 * std::size_t(kNotes));
    for (std::size_t n = 0; n < ev.size(); ++n) {
        const std::uint32_t i = std::uint32_t(n / 2);
        const int track = int(n % 2);
        const tq::Event& e = ev[n];
        ASSERT_EQ(e.tick, tq::Ticks(i * 10 + std::uint32_t(track))) << n;
        ASSERT_EQ(e.status, 0x90 + track) << n;
        ASSERT_EQ(e.d1, int(i % 100)) << n;
        ASSERT_EQ(e.length, 5 + track) << n;
        ASSERT_EQ(e.id, tq::EventId(100 + track * kNotes + i)) << "ids in file order, " << n;
    }

    file = {};
    add(0, 0, 0x90, 60, 100);
    add(0, 0, 0xB0, 7, 100);
    add(0, 96, 0x80, 60, 0);
    add(1, 0, 0x91, 64, 90);
    add(1, 48, 0x81, 64, 0);
    const auto small = load();
    ASSERT_EQ(small.size(), 3u);
    EXPECT_EQ(small[0].status, 0xB0);
    EXPECT_EQ(small[1].status, 0x90);
    EXPECT_EQ(small[1].length, 96);
    EXPECT_EQ(small[2].status, 0x91);
    EXPECT_EQ(small[2].length, 48);
}

// Loading converts each track as soon as it is read (or, handed a read file, frees its track events as it goes):
// the events are the same in every field as those of a conversion of the whole read file left alone, for every
// real MIDI and style file and for tracks out of order with texts, system exclusive and a chunk of their own.
TEST_F(Convert, AFileReadTrackByTrackOrHandedOverConvertsAsOneLeftAlone)
{
    add(0, 0, 0x90, 60, 100);
    add(0, 0, 0xB0, 7, 100);
    addBytes(0, 0, 0xFF, 0x03, "Lead");
    add(0, 30, 0xE0, 0x10, 0x50);
    add(0, 20, 0x91, 62, 90); // out of tick order
    add(0, 96, 0x80, 60, 0);
    add(1, 0, 0x91, 64, 90);
    addBytes(1, 0, 0xF0, 0, std::string("\x43\x10\xF7", 3));
    addBytes(1, 10, 0xFF, 0x51, std::string("\x07\xA1\x20", 3));
    add(1, 48, 0x81, 64, 0);
    tq::smf::Chunk own;
    std::memcpy(own.id, "OWNc", 4);
    own.data = {1, 2, 3};
    file.otherChunks.push_back(own);
    std::vector<tq::smf::File> files{file};
    std::vector<std::vector<std::uint8_t>> sources{{}}; // the bytes of each real file
    for (const char* folder : {"midi", "styles"})
        for (const auto& path : testFilesIn(folder)) {
            auto bytes = readFile(path);
            tq::smf::File f;
            std::string error;
            if (tq::smf::read(bytes.data(), bytes.size(), f, error)) {
                files.push_back(std::move(f));
                sources.push_back(std::move(bytes));
            }
        }
    ASSERT_GE(files.size(), 9u); // the built file and every real one
    // Long tracks, read a few thousand events at a time: notes that end in a later piece, texts between them, and
    // the repairs of a track's end (what wants exactly 8192 events is also the reader's piece size times two).
    const auto longTrack = [](std::size_t events, bool ended) {
        std::vector<std::uint8_t> t;
        for (std::size_t i = 0; i < events; ++i) {
            t.push_back(i % 3 == 0 ? 5 : 0);
            if (i % 1000 == 999) {
                const std::uint8_t text[] = {0xFF, 0x01, 0x02, 'a', std::uint8_t('a' + i / 1000)};
                t.insert(t.end(), std::begin(text), std::end(text));
                continue;
            }
            if (i % 1000 == 0) t.push_back(0x91); // running status after the text
            t.push_back(std::uint8_t(40 + i % 24));
            t.push_back(i % 2 ? 0 : 100);
        }
        if (ended) t.insert(t.end(), {0x00, 0xFF, 0x2F, 0x00});
        return t;
    };
    const auto midiFile = [](const std::vector<std::pair<std::vector<std::uint8_t>, std::int64_t>>& tracks,
                             const std::vector<std::uint8_t>& after) {
        std::vector<std::uint8_t> f{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, std::uint8_t(tracks.size()), 0x01, 0xE0};
        for (const auto& [events, lengthError] : tracks) {
            const std::uint32_t n = std::uint32_t(std::int64_t(events.size()) + lengthError);
            f.insert(f.end(), {'M', 'T', 'r', 'k', std::uint8_t(n >> 24), std::uint8_t(n >> 16), std::uint8_t(n >> 8),
                               std::uint8_t(n)});
            f.insert(f.end(), events.begin(), events.end());
        }
        f.insert(f.end(), after.begin(), after.end());
        return f;
    };
    const auto garbageAfter = [&](std::size_t events) { // events, then a status byte no track holds
        std::vector<std::uint8_t> bytes = longTrack(events, false);
        bytes.insert(bytes.end(), {0x00, 0xF4, 0x00});
        return bytes;
    };
    const std::vector<std::uint8_t> shortTrack{0x00, 0x92, 50, 90, 0x60, 0x82, 50, 0, 0x00, 0xFF, 0x2F, 0x00};
    // Program changes in running status, two bytes each: more events than a file of its size is expected to hold.
    const auto programs = [](std::size_t events) {
        std::vector<std::uint8_t> t{0x00, 0xC3, 0x05};
        for (std::size_t i = 1; i < events; ++i)
            t.insert(t.end(), {0x00, std::uint8_t(i % 128)});
        t.insert(t.end(), {0x00, 0xFF, 0x2F, 0x00});
        return t;
    };
    // Tracks whose events interleave with those of the others, many on the same ticks.
    const auto interleavedTracks = [&](std::size_t tracks) {
        std::vector<std::pair<std::vector<std::uint8_t>, std::int64_t>> all;
        for (std::size_t track = 0; track < tracks; ++track) {
            std::vector<std::uint8_t> t;
            for (std::size_t j = 0; j < 300; ++j) {
                t.push_back(std::uint8_t((j * 5 + track) % 4));
                if (j == 0) t.push_back(std::uint8_t(0x90 | (track % 16)));
                t.push_back(std::uint8_t(40 + (j + track) % 30));
                t.push_back(j % 3 == 0 ? 0 : 90);
            }
            t.insert(t.end(), {0x00, 0xFF, 0x2F, 0x00});
            all.emplace_back(std::move(t), 0);
        }
        return all;
    };
    const auto interleaved = [&](std::size_t tracks) { return midiFile(interleavedTracks(tracks), {}); };
    // ... the length of one of them too short: its events go on after its chunk.
    const auto oneTooShort = [&](std::size_t tracks, std::size_t which) {
        auto all = interleavedTracks(tracks);
        all[which].second = -40;
        return midiFile(all, {});
    };
    const std::vector<std::pair<std::vector<std::uint8_t>, const char*>> longFiles{
        {interleaved(3), nullptr},
        {interleaved(5), nullptr},
        {interleaved(17), nullptr},
        {interleaved(33), nullptr},
        // the length of the first track is too short: its events go on after the chunk
        {midiFile({{longTrack(10000, true), -12000}, {shortTrack, 0}}, {}), "The length of track 1 is wrong"},
        // ... but what follows is not the rest of the track: the track is kept as its chunk held it
        {midiFile({{longTrack(7000, false), 0}}, garbageAfter(5000)), "bytes of trailing data ignored"},
        {midiFile({{longTrack(8192, false), 0}}, garbageAfter(0)), "bytes of trailing data ignored"},
        {midiFile({{longTrack(8192, false), 0}, {shortTrack, 0}}, {}),
         "track 1 has no end-of-track event; one was added"},
        {midiFile({{longTrack(9000, false), 0}}, {}), "track 1 has no end-of-track event; one was added"},
        // files large enough that the store's room is made before they are read: as many events as expected or
        // fewer, and more than expected
        {midiFile({{longTrack(600000, true), 0}, {longTrack(500000, true), 0}, {shortTrack, 0}}, {}), nullptr},
        {midiFile({{programs(450000), 0}, {longTrack(1000, true), 0}}, {}), nullptr},
        // one huge track; many tracks, one of them too short, so that reading them at once cannot be done
        {midiFile({{longTrack(300000, true), 0}}, {}), nullptr},
        {oneTooShort(40, 20), "The length of track 21 is wrong"},
    };
    for (const auto& [bytes, warning] : longFiles) {
        tq::smf::File f;
        std::string error;
        ASSERT_TRUE(tq::smf::read(bytes.data(), bytes.size(), f, error)) << error;
        if (!warning)
            EXPECT_TRUE(f.warnings.empty());
        else
            EXPECT_TRUE(std::any_of(f.warnings.begin(), f.warnings.end(), [&](const std::string& w) {
                return w.find(warning) != std::string::npos;
            })) << warning;
        files.push_back(std::move(f));
        sources.push_back(bytes);
    }
    const auto newIds = [](std::size_t) { return tq::EventId(100); };
    const auto expectSame = [&](const tq::SequenceData& kept, const tq::SequenceData& other, const char* how,
                                std::size_t n) {
        ASSERT_EQ(other.events().size(), kept.events().size()) << how << ", file " << n;
        for (std::size_t i = 0; i < kept.events().size(); ++i) {
            const tq::Event& a = kept.events()[i];
            const tq::Event& b = other.events()[i];
            ASSERT_TRUE(a.sameContent(b) && a.id == b.id && a.serial == b.serial && a.track == b.track &&
                        a.offVelocity == b.offVelocity)
                << how << ", file " << n << " event " << i;
        }
        EXPECT_EQ(other.trackEnds, kept.trackEnds) << how << ", file " << n;
        EXPECT_EQ(other.division(), kept.division()) << how << ", file " << n;
        ASSERT_EQ(other.otherChunks.size(), files[n].otherChunks.size()) << how << ", file " << n;
        for (std::size_t c = 0; c < files[n].otherChunks.size(); ++c)
            EXPECT_EQ(other.otherChunks[c].data, files[n].otherChunks[c].data) << how << ", file " << n;
    };
    for (std::size_t n = 0; n < files.size(); ++n) {
        const auto kept = tq::smfconv::fromFile(files[n], newIds);
        tq::smf::File handed = files[n];
        const auto moved = tq::smfconv::fromFile(std::move(handed), newIds);
        for (const tq::smf::Track& t : handed.tracks)
            EXPECT_TRUE(t.events.empty()) << "file " << n;
        expectSame(*kept, *moved, "handed over", n);
        if (n == 0) continue; // the built file has no bytes
        // Read by one thread, by as many as suit the file, and by four whatever its size (its tracks read at once,
        // the order of the store's events found at once).
        for (const unsigned threads : {1u, 0u, 4u}) {
            const std::string how = "read track by track on " + std::to_string(threads) + " threads";
            std::string error;
            std::vector<std::string> warnings;
            std::vector<std::size_t> programPlaces;
            const auto streamed = tq::smfconv::load(sources[n].data(), sources[n].size(), newIds, error, warnings,
                                                    &programPlaces, threads);
            ASSERT_TRUE(streamed) << error;
            expectSame(*kept, *streamed, how.c_str(), n);
            EXPECT_EQ(warnings, files[n].warnings) << how << ", file " << n;
            // The id index and the meter come with the events; the places of the bank selects and program changes.
            std::vector<std::size_t> programs;
            for (std::size_t i = 0; i < streamed->size(); ++i) {
                const tq::Event& e = streamed->events()[i];
                ASSERT_EQ(streamed->indexOf(e.id), std::ptrdiff_t(i)) << how << ", file " << n;
                const int kind = tq::kindOf(e.status);
                if (kind == tq::status::Program || (kind == tq::status::Controller && (e.d1 == 0 || e.d1 == 32)))
                    programs.push_back(i);
            }
            EXPECT_EQ(streamed->indexOf(99), -1);
            EXPECT_EQ(streamed->indexOf(tq::EventId(100 + streamed->size())), -1);
            EXPECT_EQ(programPlaces, programs) << how << ", file " << n;
            // The store's order: by tick, then meta and system exclusive events, channel messages and notes, then as
            // they came in the file.
            for (std::size_t i = 1; i < streamed->size(); ++i) {
                const tq::Event& a = streamed->events()[i - 1];
                const tq::Event& b = streamed->events()[i];
                ASSERT_LT(std::tuple(a.tick, tq::sameTickRank(a.status), a.serial),
                          std::tuple(b.tick, tq::sameTickRank(b.status), b.serial))
                    << how << ", file " << n << " event " << i;
            }
            const tq::BarNumber bars = kept->timeMap().barOf(kept->lastTick()) + 2;
            for (tq::BarNumber bar = 1; bar <= bars; ++bar)
                ASSERT_EQ(streamed->timeMap().ticksOf(bar, 2, 0), kept->timeMap().ticksOf(bar, 2, 0))
                    << how << ", file " << n;
        }
    }
    // A file that cannot be read takes no ids and gives the reader's reason; the next load is whole. Here a
    // track after the file's own ones is cut, so they have been converted when the read fails: a real file, and
    // the large file of more than a million events, whose pages were being made ahead.
    // Read at once, the first track in file order that cannot be read gives the reason, whichever thread read it:
    // here a track in the middle holds a status byte no track may hold, and the last track is cut.
    const std::size_t largeFile = files.size() - 4;
    ASSERT_GT(sources[largeFile].size(), std::size_t(1) << 20);
    std::vector<std::uint8_t> damagedInTheMiddle;
    {
        auto tracks = interleavedTracks(12);
        tracks[4].first.insert(tracks[4].first.begin() + 301, {0x00, 0xF4, 0x00});
        damagedInTheMiddle = midiFile(tracks, {});
    }
    for (const std::size_t n : {std::size_t(1), largeFile, files.size()}) {
        std::vector<std::uint8_t> cut = n < files.size() ? sources[n] : damagedInTheMiddle;
        const std::uint8_t cutTrack[] = {'M', 'T', 'r', 'k', 0, 0, 0, 3, 0x00, 0x90, 0x3C};
        cut.insert(cut.end(), std::begin(cutTrack), std::end(cutTrack));
        tq::smf::File unread;
        std::string why;
        ASSERT_FALSE(tq::smf::read(cut.data(), cut.size(), unread, why));
        if (n == files.size()) EXPECT_NE(why.find("in track 5"), std::string::npos) << why;
        for (const unsigned threads : {1u, 0u, 4u}) {
            std::string error;
            std::vector<std::string> warnings;
            bool idsTaken = false;
            EXPECT_FALSE(tq::smfconv::load(
                cut.data(), cut.size(),
                [&](std::size_t) {
                    idsTaken = true;
                    return 100;
                },
                error, warnings, nullptr, threads));
            EXPECT_FALSE(idsTaken) << "file " << n << ", " << threads << " threads";
            EXPECT_EQ(error, why) << "file " << n << ", " << threads << " threads";
            if (n == files.size()) continue;
            const auto again =
                tq::smfconv::load(sources[n].data(), sources[n].size(), newIds, error, warnings, nullptr, threads);
            ASSERT_TRUE(again);
            expectSame(*tq::smfconv::fromFile(files[n], newIds), *again, "after a file that could not be read", n);
        }
    }
#if defined(__linux__)
    // No thread of a load outlives it. A thread that has been joined can stay listed a moment longer while the
    // kernel ends it, so the threads are compared by id and a new one is given time to leave the list.
    const auto threadIds = [] {
        std::set<std::string> ids;
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
            ids.insert(task.path().filename().string());
        return ids;
    };
    const auto before = threadIds();
    std::string error;
    std::vector<std::string> warnings;
    ASSERT_TRUE(
        tq::smfconv::load(sources[largeFile].data(), sources[largeFile].size(), newIds, error, warnings, nullptr, 4));
    const auto onlyOldThreads = [&] {
        const auto now = threadIds();
        return std::includes(before.begin(), before.end(), now.begin(), now.end());
    };
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!onlyOldThreads() && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(onlyOldThreads());
#endif

    const auto first = tq::smfconv::fromFile(std::move(files[0]), [](std::size_t) { return tq::EventId(100); });
    ASSERT_EQ(first->size(), 8u);
    const std::vector<std::pair<int, tq::Ticks>> order{{3, 0},    {tq::status::SysEx, 0},  {0xB0, 0},  {0x90, 0},
                                                       {0x91, 0}, {tq::status::Tempo, 10}, {0x91, 20}, {0xE0, 30}};
    for (std::size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(first->events()[i].status, order[i].first) << i;
        EXPECT_EQ(first->events()[i].tick, order[i].second) << i;
    }
    EXPECT_EQ(first->events()[3].length, 96);
    EXPECT_EQ(first->events()[4].length, 48);
}

TEST_F(Convert, ZeroLengthNotesAndOverlapsWriteBackTheSame)
{
    add(0, 0, 0x90, 60, 100);
    add(0, 0, 0x80, 60, 0);
    add(0, 10, 0x90, 64, 100);
    add(1, 10, 0x91, 64, 100);
    add(0, 20, 0x80, 64, 0);
    add(1, 20, 0x81, 64, 0);
    const auto first = load();
    tq::SequenceData d;
    d.assign(first);
    for (int subType : {0, 1}) {
        tq::SmfSaveOptions o;
        o.subType = subType;
        const auto again = reloaded(d, o);
        ASSERT_EQ(again.size(), first.size());
        for (std::size_t i = 0; i < first.size(); ++i)
            EXPECT_TRUE(again[i].sameContent(first[i])) << "event " << i;
    }
}

// Events a style can hold that used to come back changed after a save: each saves and loads again to the
// same events in the same order.
TEST_F(Convert, TrickyEventsWriteBackExactly)
{
    const std::string privateHead("\x7D\x54\x51\x01", 4); // sequencer-specific, kind 1
    auto note = [](int32_t tick, int32_t status, int32_t key, int32_t velocity, int32_t length) {
        tq::Event e;
        e.tick = tick;
        e.status = status;
        e.d1 = key;
        e.d2 = velocity;
        e.length = length;
        return e;
    };
    struct Case
    {
        const char* name;
        std::function<std::vector<tq::Event>()> events;
    };
    const Case cases[] = {
        {"sequencer-specific kind 1 without F0/F7",
         [&] {
             addBytes(0, 0, 0xFF, 0x7F, privateHead + std::string(12, '\0') + "\x41\x42");
             return load();
         }},
        {"sequencer-specific kind 1 with values",
         [&] {
             addBytes(0, 0, 0xFF, 0x7F, privateHead + std::string(11, '\0') + "\x05\xF0\x01");
             return load();
         }},
        {"lengths 1 then 0 on one tick and key",
         [&] {
             return std::vector<tq::Event>{note(0, 0x90, 60, 100, 1), note(0, 0x90, 60, 90, 0)};
         }},
        {"lengths 2, 0 and 0 on one tick and key",
         [&] {
             return std::vector<tq::Event>{note(5, 0x93, 40, 10, 2), note(5, 0x93, 40, 20, 0),
                                           note(5, 0x93, 40, 30, 0)};
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        file = {};
        file.division = 480;
        std::vector<tq::Event> first = k.events();
        for (tq::Event& e : first)
            e.id = nextId++;
        tq::SequenceData d;
        d.assign(first);
        first = d.events();
        const auto again = reloaded(d, tq::SmfSaveOptions{});
        ASSERT_EQ(again.size(), first.size());
        for (std::size_t i = 0; i < first.size(); ++i)
            EXPECT_TRUE(again[i].sameContent(first[i]))
                << "event " << i << ": length " << first[i].length << " became " << again[i].length << ", "
                << first[i].text.size() << " text bytes became " << again[i].text.size();
    }
}

// Same-key notes of one channel in several loaded tracks, saved with one track per channel: where the file can
// tell the notes apart each keeps its own length; where it cannot, they load as the file pairs them (first on,
// first off), and saving what was loaded gives the same bytes.
TEST_F(Convert, SameKeyNotesOfSeveralTracksInOneTrack)
{
    struct Raw
    {
        std::size_t track;
        std::uint32_t tick;
        std::uint8_t status, d1, d2;
    };
    struct Channel // a channel event after the save and load: note length and off velocity for notes
    {
        int32_t tick, status, d1, d2, length, offVelocity;
        bool operator==(const Channel&) const = default;
    };
    struct Case
    {
        const char* name;
        std::vector<Raw> raw;
        std::vector<Channel> loaded;
    };
    const Case cases[] = {
        {"one tick, the longer note in the first track",
         {{0, 0, 0x90, 60, 100}, {0, 10, 0x80, 60, 64}, {1, 0, 0x90, 60, 90}, {1, 4, 0x80, 60, 30}},
         {{0, 0x90, 60, 90, 4, 30}, {0, 0x90, 60, 100, 10, 64}}},
        {"a zero-length note within a held note",
         {{0, 0, 0x90, 60, 100}, {0, 10, 0x80, 60, 64}, {1, 5, 0x90, 60, 90}, {1, 5, 0x80, 60, 30}},
         {{0, 0x90, 60, 100, 5, 30}, {5, 0x90, 60, 90, 5, 64}}},
        {"a note within a held note, another key ending with it",
         {{0, 0, 0x90, 65, 100},
          {0, 10, 0x80, 65, 64},
          {1, 5, 0x90, 62, 90},
          {1, 5, 0x90, 65, 80},
          {1, 8, 0x80, 62, 30},
          {1, 8, 0x80, 65, 20}},
         {{0, 0x90, 65, 100, 8, 20}, {5, 0x90, 62, 90, 3, 30}, {5, 0x90, 65, 80, 5, 64}}},
        {"a note-off without its note within a held note",
         {{0, 0, 0x90, 60, 100},
          {0, 5, 0xB0, 7, 100},
          {0, 10, 0x80, 60, 64},
          {1, 5, 0x80, 60, 30},
          {1, 5, 0x90, 61, 80},
          {1, 7, 0x80, 61, 0}},
         {{0, 0x90, 60, 100, 5, 30}, {5, 0xB0, 7, 100, 0, 0}, {5, 0x90, 61, 80, 2, 0}, {10, 0x80, 60, 64, 0, 0}}},
        {"one tick, the shorter note moved first, another key ending with it",
         {{0, 0, 0x90, 60, 100},
          {0, 0, 0x90, 62, 80},
          {0, 10, 0x80, 62, 30},
          {0, 20, 0x80, 60, 64},
          {1, 0, 0x90, 60, 90},
          {1, 10, 0x80, 60, 20}},
         {{0, 0x90, 60, 90, 10, 20}, {0, 0x90, 62, 80, 10, 30}, {0, 0x90, 60, 100, 20, 64}}},
    };
    const tq::SmfSaveOptions oneTrackPerChannel;
    auto channelEvents = [](const tq::SequenceData& d) {
        std::vector<Channel> out;
        for (const tq::Event& e : d.events())
            if (tq::isChannelStatus(e.status)) out.push_back({e.tick, e.status, e.d1, e.d2, e.length, e.offVelocity});
        return out;
    };
    auto bytesOf = [&](const tq::SequenceData& d) {
        return tq::smf::write(tq::smfconv::toFile(d, oneTrackPerChannel), 1);
    };
    auto loadBytes = [this](const std::vector<std::uint8_t>& bytes) {
        tq::smf::File back;
        std::string error;
        EXPECT_TRUE(tq::smf::read(bytes.data(), bytes.size(), back, error)) << error;
        return tq::smfconv::fromFile(back, [this](std::size_t n) { return takeIds(n); });
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        file = {};
        for (const Raw& r : k.raw)
            add(r.track, r.tick, r.status, r.d1, r.d2);
        const auto first = tq::smfconv::fromFile(file, [this](std::size_t n) { return takeIds(n); });
        const std::vector<std::uint8_t> saved = bytesOf(*first);
        const auto loaded = loadBytes(saved);
        const std::vector<Channel> got = channelEvents(*loaded);
        ASSERT_EQ(got.size(), k.loaded.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(got[i] == k.loaded[i]) << "event " << i << " at " << got[i].tick << ": length " << got[i].length
                                               << ", off velocity " << got[i].offVelocity;
        EXPECT_EQ(bytesOf(*loaded), saved);
    }
}

TEST_F(Convert, MetaSysexAndSpecificEvents)
{
    addBytes(0, 0, 0xFF, 0x03, "Piano");
    addBytes(0, 0, 0xFF, 0x59, std::string("\xFD\x01", 2));
    addBytes(0, 0, 0xF0, 0, std::string("\x7E\x7F\x09\x01\xF7", 5));
    addBytes(0, 5, 0xF7, 0, std::string("\x01\x02", 2));
    addBytes(0, 10, 0xFF, 0x7F, std::string("\x43\x7B\x01\x22\x0A\x7F\x7F", 7));         // Db m7
    addBytes(0, 10, 0xFF, 0x7F, std::string("\x43\x7B\x00\x58\x46\x30\x32\x00\x1B", 9)); // other XF data
    addBytes(0, 20, 0xFF, 0x51, std::string("\x07\xA1\x20", 3));
    addBytes(0, 20, 0xFF, 0x58, std::string("\x06\x03\x24\x08", 4));
    const auto ev = load();
    ASSERT_EQ(ev.size(), 8u);
    EXPECT_EQ(ev[0].status, 3);
    EXPECT_EQ(ev[0].text, "Piano");
    EXPECT_EQ(ev[1].status, 89);
    EXPECT_EQ(ev[1].text, std::string("\xFD\x01", 2));
    EXPECT_EQ(ev[2].status, -1);
    EXPECT_EQ(ev[2].text, std::string("\xF0\x7E\x7F\x09\x01\xF7", 6));
    EXPECT_EQ(ev[3].text, std::string("\xF7\x01\x02", 3));
    EXPECT_EQ(ev[4].status, -2);
    EXPECT_EQ(ev[4].d1, 1);
    EXPECT_EQ(ev[4].d2, 10);
    EXPECT_EQ(ev[4].d3, -1);
    EXPECT_EQ(ev[5].status, 127);
    EXPECT_EQ(ev[6].status, 81);
    EXPECT_EQ(ev[6].d1, 500000);
    EXPECT_EQ(ev[7].status, 88);
    EXPECT_EQ(ev[7].d1, 6);
    EXPECT_EQ(ev[7].d2, 8);
    EXPECT_EQ(ev[7].d3, 36);
}

TEST_F(Convert, OneTrackPerChannelKeepsWordTracksAndTrackNames)
{
    addBytes(0, 0, 0xFF, 0x51, std::string("\x07\xA1\x20", 3));
    addBytes(1, 0, 0xFF, 0x03, "Words");
    addBytes(1, 0, 0xFF, 0x01, "@KMIDI KARAOKE FILE");
    addBytes(2, 0, 0xFF, 0x03, "Melody");
    add(2, 0, 0x90, 60, 100);
    add(2, 10, 0x80, 60, 0);
    add(3, 0, 0x93, 40, 100); // two channels in one track
    add(3, 0, 0x94, 41, 100);
    add(3, 10, 0x83, 40, 0);
    add(3, 10, 0x84, 41, 0);
    tq::SequenceData d;
    d.assign(load());
    tq::SmfSaveOptions o; // format 1, one track per channel
    const tq::smf::File out = tq::smfconv::toFile(d, o);
    // conductor, words, channel 1 (with its name), channel 4, channel 5
    ASSERT_EQ(out.tracks.size(), 5u);
    auto textOf = [&](const tq::smf::RawEvent& e) {
        return std::string(reinterpret_cast<const char*>(out.bytesOf(e)), e.length);
    };
    EXPECT_EQ(textOf(out.tracks[1].events[0]), "Words");
    EXPECT_EQ(textOf(out.tracks[2].events[0]), "Melody");
    EXPECT_EQ(out.tracks[3].events[0].status, 0x93);
    EXPECT_EQ(out.tracks[4].events[0].status, 0x94);
    o.format = 0;
    EXPECT_EQ(tq::smfconv::toFile(d, o).tracks.size(), 1u);
}

} // namespace
