/*
 * Checks the MIDI file writer, chiefly by round trip: a File is written to bytes, readBackOk
 * parses them with the reader, and the result is compared with its source or with expected ticks
 * and note numbers. One case compares the written bytes with a literal table instead, so that it
 * does not lean on the reader. Inputs are real files from the test data or are put together with
 * Builder, which appends events to its last track and keeps their payloads in one shared buffer.
 * Comparison goes from file to track to event.
 */
#include "engine/smf/SmfReader.h"
#include "engine/smf/SmfWriter.h"

#include "smf_test_bytes.h"

#include <gtest/gtest.h>

using namespace smftest;
using tq::smf::File;
using tq::smf::RawEvent;
using tq::smf::Track;

namespace {

File readBackOk(const Bytes& b)
{
    File f;
    std::string error;
    // A failed read is recorded but does not stop the test: gtest's ASSERT macros need a function
    // returning void, and this one returns the File. After a failure the caller goes on with
    // whatever the read left in f.
    EXPECT_TRUE(tq::smf::read(b.data(), b.size(), f, error)) << error;
    return f;
}

bool isEndOfTrack(const RawEvent& e)
{
    // Status 0xFF is shared by all meta events, so the type 0x2F has to match as well.
    return e.status == 0xFF && e.meta == 0x2F;
}

// Same tick, bytes and payload bytes, event by event.
void expectSameEvents(const File& a, const std::vector<RawEvent>& ea, const File& b, const std::vector<RawEvent>& eb)
{
    // Keeps both lists in range for the loop below. A failed ASSERT leaves only this helper, so
    // the caller still goes on to its next track.
    ASSERT_EQ(ea.size(), eb.size());
    for (std::size_t i = 0; i < ea.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ea[i].tick, eb[i].tick);
        EXPECT_EQ(ea[i].status, eb[i].status);
        EXPECT_EQ(ea[i].meta, eb[i].meta);
        EXPECT_EQ(ea[i].d1, eb[i].d1);
        EXPECT_EQ(ea[i].d2, eb[i].d2);
        // The same payload may lie at different offsets in the two files, so each event is looked
        // up in its own file and the contents are compared, not the offsets.
        EXPECT_EQ(payloadText(a, ea[i]), payloadText(b, eb[i]));
    }
}

void expectSameFile(const File& a, const File& b)
{
    // Warnings are not part of this comparison; tests that care about them check them separately.
    EXPECT_EQ(a.format, b.format);
    EXPECT_EQ(a.division, b.division);
    ASSERT_EQ(a.tracks.size(), b.tracks.size());
    for (std::size_t t = 0; t < a.tracks.size(); ++t) {
        SCOPED_TRACE("track " + std::to_string(t));
        expectSameEvents(a, a.tracks[t].events, b, b.tracks[t].events);
    }
    ASSERT_EQ(a.otherChunks.size(), b.otherChunks.size());
    for (std::size_t c = 0; c < a.otherChunks.size(); ++c) {
        // The length is given because the id is four plain characters with no terminating zero to
        // stop at.
        EXPECT_EQ(std::string(a.otherChunks[c].id, 4), std::string(b.otherChunks[c].id, 4));
        EXPECT_TRUE(a.otherChunks[c].data == b.otherChunks[c].data);
    }
}

// A file built event by event, payload texts appended as given.
struct Builder
{
    File f;

    // Must be called before channel, data or end: they append to tracks.back(), which is undefined
    // on an empty vector.
    Builder& track()
    {
        f.tracks.emplace_back();
        return *this;
    }
    // d2 may be left out for messages with a single data byte, such as program change (0xC1) and
    // channel pressure (0xD1).
    Builder& channel(std::uint32_t tick, std::uint8_t status, std::uint8_t d1, std::uint8_t d2 = 0)
    {
        RawEvent e;
        e.tick = tick;
        e.status = status;
        e.d1 = d1;
        e.d2 = d2;
        f.tracks.back().events.push_back(e);
        return *this;
    }
    Builder& data(std::uint32_t tick, std::uint8_t status, std::uint8_t meta, const std::string& bytes)
    {
        RawEvent e;
        e.tick = tick;
        e.status = status;
        e.meta = meta;
        // Taken before the bytes are appended, so it is the start of this payload: after "first"
        // has been stored in an empty buffer, the next payload gets offset 5.
        e.offset = std::uint32_t(f.payload.size());
        e.length = std::uint32_t(bytes.size());
        f.payload.insert(f.payload.end(), bytes.begin(), bytes.end());
        f.tracks.back().events.push_back(e);
        return *this;
    }
    Builder& end(std::uint32_t tick) { return data(tick, 0xFF, 0x2F, ""); }
};

} // namespace

TEST(SmfWriter, RoundTripsEveryRealMidiFile)
{
    ZEL_SKIP_WITHOUT_TESTDATA("midi");
    const auto files = midiFiles();
    // Without a lower bound, an empty file list would run the loop zero times and the test would
    // pass having checked nothing.
    ASSERT_GE(files.size(), 4u);
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        const File first = readBackOk(readFile(path));
        const Bytes written = tq::smf::write(first, first.format);
        const File second = readBackOk(written);
        EXPECT_TRUE(second.warnings.empty());
        expectSameFile(first, second);
        // Writing again gives the same bytes.
        EXPECT_TRUE(tq::smf::write(second, second.format) == written);
    }
}

TEST(SmfWriter, RoundTripsTheMidiPartOfEveryStyleFile)
{
    ZEL_SKIP_WITHOUT_TESTDATA("styles");
    const auto files = styleFiles();
    ASSERT_GE(files.size(), 4u);
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        const Bytes original = readFile(path);
        const File first = readBackOk(original);
        // The tail comparison below finds the end of the track by fixed offsets, which holds only
        // for a single track; format 0 means one track.
        ASSERT_EQ(first.format, 0);
        const Bytes written = tq::smf::write(first, first.format);
        const File second = readBackOk(written);
        EXPECT_TRUE(second.warnings.empty());
        expectSameFile(first, second);
        // The chunks after the track come back bytewise: the file's tail after its track equals the written tail.
        const auto trackLength = [](const Bytes& b) {
            // The header chunk takes bytes 0 to 13 (8 of id and length, 6 of data) and "MTrk"
            // bytes 14 to 17. Bytes 18 to 21 are then the big-endian track length, and the track
            // data starts at 22.
            return std::size_t((b[18] << 24) | (b[19] << 16) | (b[20] << 8) | b[21]);
        };
        // The two tracks may differ in length, for example when one uses running status and the
        // other does not, so each tail is located with its own file's length.
        const Bytes tailOriginal(original.begin() + std::ptrdiff_t(22 + trackLength(original)), original.end());
        const Bytes tailWritten(written.begin() + std::ptrdiff_t(22 + trackLength(written)), written.end());
        EXPECT_FALSE(tailOriginal.empty());
        EXPECT_TRUE(tailOriginal == tailWritten);
    }
}

TEST(SmfWriter, RealFilesSurviveFormatChanges)
{
    // Format 1 to format 0 and back keeps every event except one end-of-track per track.
    ZEL_SKIP_WITHOUT_TESTDATA("midi");
    for (const std::string& path : midiFiles()) {
        SCOPED_TRACE(path);
        const File first = readBackOk(readFile(path));
        const File merged = readBackOk(tq::smf::write(first, 0));
        ASSERT_EQ(merged.tracks.size(), 1u);
        std::size_t events = 0;
        for (const Track& t : first.tracks)
            events += t.events.size() - 1;
        // The sum leaves out one end-of-track per source track, and the merged track adds a single
        // one back. Tracks of 5, 8 and 3 events give 4 + 7 + 2 + 1 = 14.
        EXPECT_EQ(merged.tracks[0].events.size(), events + 1);
        const File again = readBackOk(tq::smf::write(merged, 1));
        EXPECT_EQ(again.format, 1);
        // Going back to format 1 does not split the events up by channel: the whole merged list is
        // expected in track 0.
        expectSameEvents(merged, merged.tracks[0].events, again, again.tracks[0].events);
    }
}

TEST(SmfWriter, WritesTheExpectedBytes)
{
    Builder b;
    b.f.division = 96;
    b.track()
        .data(0, 0xFF, 0x03, "Tr")
        .channel(0, 0x90, 0x3C, 0x40)
        .channel(0x80, 0x90, 0x3C, 0x00)
        .channel(0x80, 0xC1, 0x05)
        .channel(0x80, 0xD1, 0x22)
        .data(0x4080, 0xF0, 0, "\x43\xF7")
        .data(0x4080, 0xF7, 0, "\x01")
        .end(0x4081);
    b.f.otherChunks.push_back({{'C', 'A', 'S', 'M'}, {1, 2}});
    // The track length 36 is the sum of the rows: 6 + 4 + 5 + 3 + 3 + 7 + 4 + 4. Deltas carry
    // seven bits a byte, with the top bit set on all but the last, so 0x80 becomes 81 00 and the
    // step from 0x80 to 0x4080, which is 0x4000, becomes 81 80 00. Every channel message repeats
    // its status byte.
    const Bytes expected = {'M',  'T',  'h',  'd',  0,    0,    0,    6,  0, 1, 0, 1, 0, 96, //
                            'M',  'T',  'r',  'k',  0,    0,    0,    36,                    //
                            0x00, 0xFF, 0x03, 0x02, 'T',  'r',                               //
                            0x00, 0x90, 0x3C, 0x40,                                          //
                            0x81, 0x00, 0x90, 0x3C, 0x00,             // plain status, velocity 0 kept
                            0x00, 0xC1, 0x05,                         //
                            0x00, 0xD1, 0x22,                         //
                            0x81, 0x80, 0x00, 0xF0, 0x02, 0x43, 0xF7, //
                            0x00, 0xF7, 0x01, 0x01,                   //
                            0x01, 0xFF, 0x2F, 0x00,                   // at the end-of-track's own tick
                            'C',  'A',  'S',  'M',  0,    0,    0,    2,  1, 2};
    EXPECT_EQ(tq::smf::write(b.f, 1), expected);
}

TEST(SmfWriter, FormatZeroMergesInTickOrderEarlierTrackFirst)
{
    Builder b;
    b.track().data(0, 0xFF, 0x03, "first").channel(10, 0x90, 1, 1).channel(20, 0x90, 2, 1).end(30);
    b.track().channel(0, 0x91, 3, 1).channel(10, 0x91, 4, 1).channel(10, 0x91, 5, 1).channel(15, 0x91, 6, 1).end(100);
    b.track().channel(10, 0x92, 7, 1).end(10);
    const File f = readBackOk(tq::smf::write(b.f, 0));
    EXPECT_EQ(f.format, 0);
    ASSERT_EQ(f.tracks.size(), 1u);
    const auto& ev = f.tracks[0].events;
    // Pairs of tick and d1, where d1 is unique to each note and so shows which track it came from.
    // At tick 10 the order is 1 (first track), 4 and 5 (second track, in their own order), then 7
    // (third). The -1 stands for the text event, which is checked by its payload.
    const std::vector<std::pair<std::uint32_t, int>> expected = {{0, -1}, {0, 3},  {10, 1}, {10, 4},
                                                                 {10, 5}, {10, 7}, {15, 6}, {20, 2}};
    ASSERT_EQ(ev.size(), expected.size() + 1);
    EXPECT_EQ(payloadText(f, ev[0]), "first");
    for (std::size_t i = 1; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ev[i].tick, expected[i].first);
        EXPECT_EQ(ev[i].d1, expected[i].second);
    }
    // One end-of-track, at the latest end of all tracks.
    EXPECT_TRUE(isEndOfTrack(ev.back()));
    EXPECT_EQ(ev.back().tick, 100u);
}

TEST(SmfWriter, ExactlyOneEndOfTrackPerTrack)
{
    Builder b;
    b.track().channel(5, 0x90, 1, 1).end(5).channel(8, 0x90, 2, 1); // end-of-track in the middle
    b.track().channel(7, 0x90, 3, 1);                               // none at all
    b.track();                                                      // empty
    b.track().end(40).end(20);                                      // two
    const File f = readBackOk(tq::smf::write(b.f, 1));
    EXPECT_TRUE(f.warnings.empty());
    ASSERT_EQ(f.tracks.size(), 4u);
    // Event count and final tick for each track. A note after a mid-track end moves the end to 8,
    // a missing end is added at the last note's tick 7, an empty track ends at 0, and of the ends
    // at 40 and 20 the later one stays.
    const std::vector<std::pair<std::size_t, std::uint32_t>> expected = {{3, 8}, {2, 7}, {1, 0}, {1, 40}};
    for (std::size_t t = 0; t < 4; ++t) {
        SCOPED_TRACE(t);
        const auto& ev = f.tracks[t].events;
        ASSERT_EQ(ev.size(), expected[t].first);
        for (std::size_t i = 0; i + 1 < ev.size(); ++i)
            EXPECT_FALSE(isEndOfTrack(ev[i]));
        EXPECT_TRUE(isEndOfTrack(ev.back()));
        EXPECT_EQ(ev.back().tick, expected[t].second);
    }
}

TEST(SmfWriter, NoTracksGivesOneEmptyTrack)
{
    File empty;
    // Both formats are tried because format 0 goes through merging, which here has no track to
    // merge.
    for (int format : {0, 1}) {
        SCOPED_TRACE(format);
        const File f = readBackOk(tq::smf::write(empty, format));
        EXPECT_TRUE(f.warnings.empty());
        ASSERT_EQ(f.tracks.size(), 1u);
        ASSERT_EQ(f.tracks[0].events.size(), 1u);
        EXPECT_TRUE(isEndOfTrack(f.tracks[0].events[0]));
    }
}

TEST(SmfWriter, DeltaTimesAtVariableLengthBoundaries)
{
    // These are absolute ticks, so the deltas are their differences. The last one is 0x1FFFFFFE -
    // 0x0FFFFFFF = 0x0FFFFFFF, the largest value four variable-length bytes can hold.
    const std::uint32_t ticks[] = {0x7F, 0x80, 0x3FFF, 0x4000, 0x1FFFFF, 0x200000, 0x0FFFFFFF, 0x1FFFFFFE};
    Builder b;
    b.track();
    for (std::uint32_t t : ticks)
        b.channel(t, 0x90, 0x3C, 0x40);
    const File f = readBackOk(tq::smf::write(b.f, 1));
    const auto& ev = f.tracks[0].events;
    ASSERT_EQ(ev.size(), std::size(ticks) + 1);
    for (std::size_t i = 0; i < std::size(ticks); ++i)
        EXPECT_EQ(ev[i].tick, ticks[i]);
}

TEST(SmfWriter, GapLongerThanOneDeltaIsBridged)
{
    Builder b;
    // One delta reaches at most 0x0FFFFFFF. Three of those come to 0x2FFFFFFD, still 3 ticks short
    // of the second note, so filler events are needed to carry the time.
    b.track().channel(0, 0x90, 1, 1).channel(0x30000000, 0x90, 2, 1);
    const File f = readBackOk(tq::smf::write(b.f, 1));
    const auto& ev = f.tracks[0].events;
    ASSERT_FALSE(ev.empty());
    std::size_t notes = 0;
    for (const RawEvent& e : ev) {
        if (e.status == 0x90) {
            EXPECT_EQ(e.tick, notes == 0 ? 0u : 0x30000000u);
            ++notes;
        } else if (!isEndOfTrack(e)) {
            EXPECT_EQ(e.status, 0xFF); // empty text events fill the gap
            EXPECT_EQ(e.meta, 0x01);
            EXPECT_EQ(e.length, 0u);
        }
    }
    EXPECT_EQ(notes, 2u);
    EXPECT_EQ(ev.back().tick, 0x30000000u);
}

TEST(SmfWriter, LeavesOutWhatCannotBeWritten)
{
    Builder b;
    // 0x3C has no status bit and 0xF8 is a real-time message, which a track cannot hold as an
    // event. Only the notes at ticks 0 and 3 are kept from this line.
    b.track().channel(0, 0x90, 1, 1).channel(1, 0x3C, 1, 1).channel(2, 0xF8, 0, 0).channel(3, 0x90, 2, 1);
    RawEvent bad;
    bad.tick = 4;
    bad.status = 0xFF;
    bad.meta = 0x01;
    bad.offset = 10;
    bad.length = 5; // past the payload
    b.f.tracks[0].events.push_back(bad);
    b.channel(5, 0x90, 0x83, 0xFF); // data bytes above 127 are masked
    const File f = readBackOk(tq::smf::write(b.f, 1));
    const auto& ev = f.tracks[0].events;
    ASSERT_EQ(ev.size(), 4u);
    EXPECT_EQ(ev[0].d1, 1);
    EXPECT_EQ(ev[1].d1, 2);
    // Leaving out the events at ticks 1 and 2 must not pull later ones forward: the next delta is
    // counted from the last event written.
    EXPECT_EQ(ev[1].tick, 3u);
    EXPECT_EQ(ev[2].d1, 0x03);
    EXPECT_EQ(ev[2].d2, 0x7F);
}

TEST(SmfWriter, EventsOutOfOrderAreWrittenAtThePreviousTick)
{
    Builder b;
    b.track().channel(100, 0x90, 1, 1).channel(50, 0x90, 2, 1).channel(120, 0x90, 3, 1);
    const File f = readBackOk(tq::smf::write(b.f, 1));
    const auto& ev = f.tracks[0].events;
    ASSERT_EQ(ev.size(), 4u);
    EXPECT_EQ(ev[0].tick, 100u);
    // Tick 50 lies before the 100 already reached, and a delta cannot be negative, so the note
    // gets delta 0. The note at 120 still lands on its own tick.
    EXPECT_EQ(ev[1].tick, 100u);
    EXPECT_EQ(ev[2].tick, 120u);
}

TEST(SmfWriter, RiffFileIsWrittenAsAPlainMidiFile)
{
    // The second note event has no status byte: after delta 0x10 it reuses 0x90 by running status,
    // with velocity 0.
    Bytes inner = smf({{0x00, 0x90, 0x3C, 0x40, 0x10, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00}});
    Bytes riff = text("RIFF");
    // The RIFF size counts what follows it: "RMID", "data" and the inner length field, 4 bytes
    // each, plus the inner file.
    append(riff, le32(std::uint32_t(inner.size() + 12)));
    append(riff, text("RMIDdata"));
    append(riff, le32(std::uint32_t(inner.size())));
    append(riff, inner);
    const File first = readBackOk(riff);
    const Bytes written = tq::smf::write(first, first.format);
    ASSERT_GE(written.size(), 4u);
    EXPECT_EQ(std::string(written.begin(), written.begin() + 4), "MThd");
    expectSameFile(first, readBackOk(written));
}
