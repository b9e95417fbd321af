// The bundle's styles: each loads through the engine, has every section with sensible track settings, and
// accompanies a handful of chords in each main variation within its tracks' limits, drums untouched by the
// chords.

#include "BundleFolder.h"

#include "documents/InstallList.h"
#include "engine/tqseq.h"

#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The order is part of the contract: the section at index k is looked up as engine part k + 1, so
// "Intro A" must be part 1 and "Ending B" part 12. Moving an entry here changes which part is
// expected to carry that name.
const std::vector<std::string> kSections = {"Intro A",    "Intro B",    "Main A",     "Main B",
                                            "Main C",     "Main D",     "Fill In AA", "Fill In BB",
                                            "Fill In CC", "Fill In DD", "Ending A",   "Ending B"};

// Gives an empty vector when the file cannot be opened, so callers assert that the result is not
// empty before they hand it to the engine.
std::vector<char> bundleFile(const std::string& relative)
{
    QFile f(bundletest::contentsPath(QString::fromStdString(relative)));
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = f.readAll();
    return std::vector<char>(bytes.begin(), bytes.end());
}

// A note reduced to what the comparisons need: tick in the song, channel counted from 0, and
// pitch. Length and velocity are left out, so two accompaniments that differ only in those compare
// as equal.
struct Note
{
    int tick, channel, pitch;
    bool operator==(const Note&) const = default;
    // Sorting by tick, then channel, then pitch gives simultaneous notes a fixed order, so the
    // lists of two runs can be compared element by element whatever order the engine returned them
    // in.
    bool operator<(const Note& o) const
    {
        return std::tie(tick, channel, pitch) < std::tie(o.tick, o.channel, o.pitch);
    }
};

// The settings of one style track that the tests look at. Channels count from 0, so 9 is MIDI
// channel 10; a negative destChan marks a track the tests skip. The low and high limits are
// inclusive.
struct TrackInfo
{
    int destChan = -1, drum = 0, chordNote = 0, chordType = 0, ntr = 0, ntt = 0, low = 0, high = 127;
};

// Runs each test once per installed style, the parameter being its file name. SetUp reads the
// file; a test then calls songWithStyle, or accompany, which calls it, before it asks about parts
// and tracks, because those queries need the style id this yields.
class BundleStyle : public ::testing::TestWithParam<std::string>
{
  protected:
    void SetUp() override
    {
        // The engine calls take no handle, so their state is shared by the whole process. Closing
        // before initialising keeps objects of an earlier test out of this one.
        ObjectsClose();
        ObjectsInit(4);
        bytes = bundleFile("Styles/" + GetParam());
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs on an
        // empty buffer.
        ASSERT_FALSE(bytes.empty()) << "Styles/" << GetParam() << " is missing from the bundle";
    }
    void TearDown() override { ObjectsClose(); }

    // A new song in sequence 0 whose style event at tick 0 loads the style; the style's id.
    int32_t songWithStyle()
    {
        SmfInit(0);
        const std::string path = "/bundle/Styles/" + GetParam();
        // The style event must exist before the load, because its id is passed to StyleLoad as the
        // reference that ties the style to the song.
        const int32_t ref = SmfAddEventNoPointer(0, 0, -3, 0, 0, 0, path.c_str());
        // Starts at -1 so that a load that writes no id is seen by the callers, which require an
        // id of at least 0.
        int32_t id = -1;
        StyleLoad(&id, bytes.data(), 0, ref, path.c_str(), static_cast<int32_t>(bytes.size()));
        return id;
    }

    // The accompaniment of `part` over the chords, one chord a song bar, as sorted notes.
    std::vector<Note> accompany(const std::string& part, const std::vector<std::string>& chords, int32_t& styleId)
    {
        styleId = songWithStyle();
        int32_t num = 0, den = 0, division = 0;
        SmfGetTimesig(0, &num, &den, &division);
        // Ticks in one bar of the song's meter. With a division of 480, 3/4 gives 480 * 4 * 3 / 4
        // = 1440. The max keeps a denominator of 0 from dividing by zero.
        const int32_t bar = division * 4 * num / std::max(1, den);
        SmfAddEventNoPointer(0, 0, -4, 0, 0, 0, part.c_str());
        // Chord i is placed at the start of bar i. This is an EXPECT because googletest's fatal
        // assertions cannot be used in a function that returns a value.
        for (std::size_t i = 0; i < chords.size(); ++i)
            EXPECT_GE(SmfAddEventNoPointer(0, static_cast<int32_t>(i) * bar, -2, 0, 0, 0, chords[i].c_str()), 100)
                << chords[i];
        // Comes after the style, part and chord events, since the accompaniment is made from them.
        // The notes it makes are then read back from the same sequence 0.
        AccompCreateSequence(0);
        std::vector<Note> out;
        int32_t id = 0, tick = 0, status = 0, d1 = 0, d2 = 0, d3 = 0;
        // An id of 0 starts the walk and an id of 0 ends it. Status 144 to 159 is a note-on for
        // channels 0 to 15; the style, part and chord events have negative statuses and fall
        // through.
        for (SmfGetNextEvent(0, &id, &tick, &status, &d1, &d2, &d3); id != 0;
             SmfGetNextEvent(0, &id, &tick, &status, &d1, &d2, &d3))
            if (status >= 144 && status <= 159) out.push_back({tick, status - 144, d1});
        std::sort(out.begin(), out.end());
        return out;
    }

    // Tries the part numbers from 1 upwards and stops when the engine sets the number negative,
    // its sign for a part that does not exist. Gives -1 if no part has the name.
    static int partNumber(int32_t styleId, const std::string& name)
    {
        for (int32_t p = 1; p <= 64; ++p) {
            // A copy, because StyleGetPartName writes to the number it is given and the loop
            // counter must not change.
            int32_t part = p;
            char text[32] = {};
            StyleGetPartName(styleId, &part, text);
            if (part < 0) break;
            if (name == text) return p;
        }
        return -1;
    }

    static TrackInfo track(int32_t styleId, int32_t part, int32_t t)
    {
        TrackInfo i;
        char name[32] = {};
        int32_t opaque = 0, highKey = 0, retrigger = 0;
        uint8_t noteMute[2] = {}, chordMute[5] = {};
        StyleGetTrack(styleId, part, t, &i.destChan, name, &opaque, noteMute, &i.drum, chordMute, &i.chordNote,
                      &i.chordType, &i.ntr, &i.ntt, &highKey, &i.low, &i.high, &retrigger);
        return i;
    }

    // The style file as read by SetUp. It stays unchanged through the test, since accompany loads
    // the style from it again for each song.
    std::vector<char> bytes;
};

TEST_P(BundleStyle, HasEverySectionOnTheAccompanimentChannelsWithCMajorSeventhAsSourceChord)
{
    const int32_t id = songWithStyle();
    ASSERT_GE(id, 0) << "the engine does not load " << GetParam();
    for (std::size_t k = 0; k < kSections.size(); ++k) {
        int32_t part = static_cast<int32_t>(k + 1);
        char name[32] = {};
        StyleGetPartName(id, &part, name);
        // Fatal, so that the track queries below are not made with the negative number of a
        // missing part.
        ASSERT_GT(part, 0);
        EXPECT_EQ(std::string(name), kSections[k]);
        std::set<int> channels;
        // A set, so two tracks that play on the same channel count once towards the minimum of two
        // channels below.
        for (int t = 0; t < 16; ++t) {
            const TrackInfo i = track(id, part, t);
            if (i.destChan < 0) continue;
            SCOPED_TRACE(kSections[k] + ", track " + std::to_string(t + 1));
            channels.insert(i.destChan);
            EXPECT_GE(i.destChan, 8) << "only the accompaniment channels 9-16";
            EXPECT_EQ(i.chordNote, 0);
            EXPECT_EQ(i.chordType, 2) << "source chord C major seventh";
            EXPECT_LE(i.low, i.high);
            // Checks both directions: a drum track must play on channel index 9, and a track on
            // that channel must be a drum track.
            EXPECT_EQ(i.drum != 0, i.destChan == 9);
        }
        // Intros and endings may do without drums or bass, but they still need two different
        // channels.
        const bool framing = kSections[k].rfind("Intro", 0) == 0 || kSections[k].rfind("Ending", 0) == 0;
        if (!framing) {
            EXPECT_TRUE(channels.count(9)) << kSections[k] << " has no drums";
            EXPECT_TRUE(channels.count(10)) << kSections[k] << " has no bass";
        }
        EXPECT_GE(channels.size(), 2u) << kSections[k];
    }
    // Part 13 must come back negative, which shows that the style ends after the twelve sections.
    int32_t past = static_cast<int32_t>(kSections.size() + 1);
    char name[32] = {};
    StyleGetPartName(id, &past, name);
    EXPECT_LT(past, 0) << "a section more than the twelve: " << name;
}

TEST_P(BundleStyle, EachMainAccompaniesChordsWithinItsTracksLimitsAndDrumsIgnoreTheChords)
{
    const std::vector<std::string> chords = {"C", "Am7", "Dm", "G7", "F#m7b5", "Bb", "Ebmaj7", "E7"};
    for (const char* mainName : {"Main A", "Main B", "Main C", "Main D"}) {
        SCOPED_TRACE(mainName);
        int32_t id = -1;
        const std::vector<Note> notes = accompany(mainName, chords, id);
        ASSERT_GE(id, 0);
        const int part = partNumber(id, mainName);
        ASSERT_GT(part, 0);
        // Maps each destination channel to its track. If two tracks share a channel, the limits of
        // the higher-numbered one are kept.
        std::map<int, TrackInfo> byChannel;
        for (int t = 0; t < 16; ++t) {
            const TrackInfo i = track(id, part, t);
            if (i.destChan >= 0) byChannel[i.destChan] = i;
        }
        ASSERT_FALSE(notes.empty());
        std::map<int, int> perChannel;
        for (const Note& n : notes) {
            ++perChannel[n.channel];
            auto it = byChannel.find(n.channel);
            // Fatal, because the checks below dereference the iterator.
            ASSERT_NE(it, byChannel.end()) << "a note on channel " << n.channel + 1 << ", which no track plays";
            EXPECT_GE(n.pitch, it->second.low) << "channel " << n.channel + 1 << " at tick " << n.tick;
            EXPECT_LE(n.pitch, it->second.high) << "channel " << n.channel + 1 << " at tick " << n.tick;
        }
        // Indexing the map creates a count of 0 for a channel without notes, so a track that never
        // sounded fails here.
        for (const auto& [channel, info] : byChannel)
            EXPECT_GT(perChannel[channel], 0) << "channel " << channel + 1 << " stays silent";

        // The same bars over C throughout: the same drums, and the bass follows the chord roots.
        int32_t again = -1;
        const std::vector<Note> overC = accompany(mainName, std::vector<std::string>(chords.size(), "C"), again);
        auto drums = [](const std::vector<Note>& all) {
            std::vector<Note> d;
            std::copy_if(all.begin(), all.end(), std::back_inserter(d), [](const Note& n) { return n.channel == 9; });
            return d;
        };
        // Two empty drum lists would also be equal, so the comparison below only means something
        // once there are drum notes.
        EXPECT_FALSE(drums(notes).empty());
        EXPECT_EQ(drums(notes), drums(overC));
        // Keeps only the pitches, in order of time, so the comparison shows a change of notes and
        // not one of rhythm alone.
        auto bass = [](const std::vector<Note>& all) {
            std::vector<int> b;
            for (const Note& n : all)
                if (n.channel == 10) b.push_back(n.pitch);
            return b;
        };
        EXPECT_NE(bass(notes), bass(overC)) << "the bass does not follow the chords";
    }
}

// Where a chord starts, a bass note struck there is one of its tones (a latin bass may anticipate instead).
TEST_P(BundleStyle, BassLandsOnAChordToneWhereEachChordStarts)
{
    struct ChordCase
    {
        const char* name;
        std::set<int> tones; // pitch classes
    };
    // The plain triads list their seventh as well, so a bass that plays it passes: C accepts 11
    // (B) and Dm accepts 0 (C).
    const std::vector<ChordCase> chords = {{"C", {0, 4, 7, 11}},  {"Am7", {9, 0, 4, 7}},     {"Dm", {2, 5, 9, 0}},
                                           {"G7", {7, 11, 2, 5}}, {"Ebmaj7", {3, 7, 10, 2}}, {"F#m7b5", {6, 9, 0, 4}},
                                           {"Bb", {10, 2, 5, 9}}, {"E7", {4, 8, 11, 2}}};
    std::vector<std::string> names;
    for (const ChordCase& c : chords)
        names.push_back(c.name);
    for (const char* mainName : {"Main A", "Main B", "Main C", "Main D"}) {
        SCOPED_TRACE(mainName);
        int32_t id = -1;
        const std::vector<Note> notes = accompany(mainName, names, id);
        int32_t num = 0, den = 0, division = 0;
        SmfGetTimesig(0, &num, &den, &division);
        const int bar = division * 4;
        for (const Note& n : notes) {
            if (n.channel != 10 || n.tick % bar != 0 || n.tick / bar >= static_cast<int>(chords.size())) continue;
            const ChordCase& c = chords[static_cast<std::size_t>(n.tick / bar)];
            // Octaves do not matter: a bass note of 43 over G7 gives 43 % 12 = 7, which is the
            // root and in the set.
            EXPECT_TRUE(c.tones.count(n.pitch % 12))
                << "bass " << n.pitch << " over " << c.name << " at tick " << n.tick;
        }
    }
}

// Intros and endings carry their own progression: over another chord they move with its root.
TEST_P(BundleStyle, IntrosAndEndingsFollowTheRootOfTheChord)
{
    for (const char* part : {"Intro A", "Intro B", "Ending A", "Ending B"}) {
        SCOPED_TRACE(part);
        int32_t id = -1;
        const std::vector<Note> inC = accompany(part, {"C", "C", "C", "C"}, id);
        const std::vector<Note> inD = accompany(part, {"D", "D", "D", "D"}, id);
        ASSERT_FALSE(inC.empty());
        // Per tick and channel: the pitch classes a whole tone up, the drums the same.
        std::map<std::pair<int, int>, std::multiset<int>> c, d;
        int pitched = 0;
        for (const Note& n : inC) {
            // The C version is moved up two semitones to meet the D version: a G at 67 becomes 69
            // % 12 = 9, the class of an A in any octave. Drums keep their full pitch because they
            // must not move. The multiset keeps doubled notes, so a lost doubling shows.
            c[{n.tick, n.channel}].insert(n.channel == 9 ? n.pitch : (n.pitch + 2) % 12);
            pitched += n.channel != 9;
        }
        for (const Note& n : inD)
            d[{n.tick, n.channel}].insert(n.channel == 9 ? n.pitch : n.pitch % 12);
        EXPECT_EQ(c, d);
        // Without pitched notes the equality above would rest on the drums alone and say nothing
        // about following the root.
        EXPECT_GT(pitched, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Bundle, BundleStyle, ::testing::ValuesIn(zel::docs::installedStyles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             // Test names may hold only letters, digits and underscores, and must
                             // differ from each other. The four characters of ".sty" are cut off
                             // and others replaced, so "Rock&Roll.sty" becomes "Rock_Roll".
                             std::string n;
                             for (char c : info.param.substr(0, info.param.size() - 4))
                                 n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return n;
                         });

// For checks that go through several styles in one test; each test reads the files itself.
class BundleStyleSet : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ObjectsClose();
        ObjectsInit(4);
    }
    void TearDown() override { ObjectsClose(); }
};

// The meter of each genre that has its own, and a tempo fitting the style.
TEST_F(BundleStyleSet, GenresKeepTheirMeterAndTempo)
{
    struct Case
    {
        const char* name;
        int numerator, denominator, lowTempo, highTempo;
    };
    const Case cases[] = {
        {"Waltz.sty", 3, 4, 80, 100},         {"SlowWaltz.sty", 3, 4, 70, 90}, {"CajunWaltz.sty", 3, 4, 120, 170},
        {"Jig.sty", 6, 8, 150, 200},          {"March.sty", 2, 4, 108, 128},   {"GermanMarch.sty", 2, 4, 100, 124},
        {"TirolerPolka.sty", 2, 4, 110, 140}, {"Spanish.sty", 2, 4, 100, 130}, {"Sirtaki.sty", 2, 4, 100, 160},
        {"Swing.sty", 4, 4, 110, 160},        {"Bebop.sty", 4, 4, 180, 260},   {"SlowBallad.sty", 4, 4, 50, 75},
        {"Reggae.sty", 4, 4, 65, 90},         {"Techno.sty", 4, 4, 120, 145},  {"Rock&Roll.sty", 4, 4, 140, 190},
        {"Salsa.sty", 4, 4, 160, 210},        {"Chacha.sty", 4, 4, 110, 130},  {"Bluegrass.sty", 4, 4, 150, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<char> bytes = bundleFile(std::string("Styles/") + c.name);
        ASSERT_FALSE(bytes.empty());
        int32_t id = 0;
        // Loaded on its own with -1 for both sequence and event, where songWithStyle passes a song
        // and its style event.
        ASSERT_GE(StyleLoad(&id, bytes.data(), -1, -1, "", static_cast<int32_t>(bytes.size())), 0);
        ASSERT_GE(id, 0);
        int32_t num = 0, den = 0, division = 0;
        // The style's own sequence is addressed as its id plus 100, so meter and tempo come from
        // the style and not from a song.
        SmfGetTimesig(id + 100, &num, &den, &division);
        EXPECT_EQ(num, c.numerator);
        EXPECT_EQ(den, c.denominator);
        const int32_t tempo = SmfGetTempo(id + 100);
        EXPECT_GE(tempo, c.lowTempo);
        EXPECT_LE(tempo, c.highTempo);
        StyleClear(id);
    }
}

TEST_F(BundleStyleSet, NoTwoStylesAreTheSameFile)
{
    std::map<std::vector<char>, std::string> seen;
    for (const std::string& name : zel::docs::installedStyles()) {
        std::vector<char> bytes = bundleFile("Styles/" + name);
        ASSERT_FALSE(bytes.empty()) << name;
        // Leave out the style's own name (its track name): the sounds, tempo and patterns must differ.
        const std::string own = name.substr(0, name.size() - 4);
        // Built from a range, so zero bytes in the binary file do not cut the text short before
        // the name is found.
        const std::string text(bytes.begin(), bytes.end());
        const std::size_t at = text.find(own);
        ASSERT_NE(at, std::string::npos) << name;
        bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                    bytes.begin() + static_cast<std::ptrdiff_t>(at + own.size()));
        // When the same bytes are already a key, emplace leaves the first entry in place, so
        // it->second names the earlier twin.
        auto [it, fresh] = seen.emplace(bytes, name);
        EXPECT_TRUE(fresh) << name << " is the same style as " << it->second;
    }
}

} // namespace
