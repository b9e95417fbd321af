// The style wizard: proposals for a song, a style built from its bars that plays over chords, repeats and
// effects, real MIDI files, and the drum-note conversion table.

#include "StyleTestSupport.h"

#include <array>
#include <gtest/gtest.h>
#include <map>
#include <set>

using namespace tqtest;

namespace {

// Each test has the style wizard build a style from a small generated song or a MIDI file, then
// checks the result. WizardInit fills in the first bar and the channel map, WizardPartAdd queues
// one part per call from them, and WizardFinish turns the queue into a style and returns its id.
// The style's events are then read from sequence 100 + id, or the style is saved and played over
// chords. The last two tests cover the drum-note conversion table, which is edited, applied to one
// variation, saved and loaded. Times are in ticks, with a bar being four beats of 480.
constexpr int kWizBar = 1920;

class StyleWizardTest : public EngineTest
{
  protected:
    // Song: bar 1 empty; bars 2..9 drums on channel 10, a C bass (C2 then G2) on channel 2 and a C major
    // chord on channel 1; programs at tick 0.
    void makeSong()
    {
        SmfInit(0);
        // The status is the MIDI command plus a zero-based channel, so 192 + 0 is a program change
        // on channel 1 and 144 + 9 a note on channel 10.
        SmfAddEventNoPointer(0, 0, 192 + 0, 4, 0, 0, "");
        SmfAddEventNoPointer(0, 0, 192 + 1, 33, 0, 0, "");
        SmfAddEventNoPointer(0, 0, 176 + 1, 7, 90, 0, "");
        // The loop counts bars from 0, so starting at 1 leaves the first bar empty and makes the
        // wizard's one-based proposal 2.
        for (int bar = 1; bar < 9; ++bar) {
            const int t = bar * kWizBar;
            for (int beat = 0; beat < 4; ++beat) {
                // Kick and snare alternate, giving 36, 38, 36, 38. With a hi-hat on each beat a
                // bar has 8 drum notes, a count the tests below rely on.
                SmfAddEventNoPointer(0, t + beat * 480, 144 + 9, beat % 2 ? 38 : 36, 100, 0, "");
                SmfAddEventNoPointer(0, t + beat * 480, 144 + 9, 42, 80, 0, "");
            }
            SmfAddEventNoPointer(0, t, 144 + 1, 36, 100, 0, "");
            SmfAddEventNoPointer(0, t + 960, 144 + 1, 43, 100, 0, "");
            for (int p : {60, 64, 67})
                SmfAddEventNoPointer(0, t, 144 + 0, p, 100, 0, "");
        }
    }

    static std::vector<std::uint8_t> savedStyle(int32_t id)
    {
        // The prepare call must come first, since it gives the size of the buffer to be filled. A
        // size of zero or less yields an empty vector, which callers treat as failure.
        const int32_t size = StyleSavePrepare(id, "");
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max(size, 0)));
        if (size > 0) StyleSaveGetBuffer(id, bytes.data());
        return bytes;
    }
};

TEST_F(StyleWizardTest, ProposesFirstBarAndTracksFromTheSong)
{
    makeSong();
    int32_t first = 0;
    std::array<uint8_t, 16> map{};
    WizardInit(&first, map.data());
    EXPECT_EQ(first, 2);
    // The index is the song's zero-based channel and the value is the style's one-based channel.
    // Value 11 is therefore channel 10 in the events checked below, and 0 means the channel is not
    // used.
    std::array<uint8_t, 16> expected{};
    expected[9] = 10; // drums: rhythm
    expected[1] = 11; // lowest: bass
    expected[0] = 12; // chord 1
    EXPECT_EQ(map, expected);
}

TEST_F(StyleWizardTest, BuiltStylePlaysOverChordsWithBassOnChordTonesAndDrumsUnchanged)
{
    makeSong();
    int32_t first = 0;
    std::array<uint8_t, 16> map{};
    WizardInit(&first, map.data());
    ASSERT_EQ(WizardPartAdd("Main A", first, 1, map.data(), 0, 0, 100, 0), 0);
    // The last argument counts repeats after the first copy, so 2 bars with 3 repeats become 2 *
    // (3 + 1) = 8 bars. The one before it is the velocity in percent.
    ASSERT_EQ(WizardPartAdd("Main B", first, 2, map.data(), 0, 0, 150, 3), 0);
    ASSERT_EQ(WizardPartAdd("Fill In AA", first, 1, map.data(), 0, 1, 100, 0), 0);
    const int32_t id = WizardFinish();
    ASSERT_GE(id, 0);

    std::vector<std::pair<std::string, int>> parts;
    for (int32_t p = 1;; ++p) {
        // The number is passed by pointer and comes back negative past the last part, so a fresh
        // copy goes in each time and the loop counter stays intact.
        int32_t q = p, offset = 0, length = 0;
        char name[32] = {};
        StyleGetPartName(id, &q, name);
        if (q < 0) break;
        StyleGetPartBars(id, &q, &offset, &length);
        parts.emplace_back(name, length);
    }
    EXPECT_EQ(parts, (std::vector<std::pair<std::string, int>>{{"Main A", 1}, {"Main B", 8}, {"Fill In AA", 1}}));

    const auto bytes = savedStyle(id);
    ASSERT_FALSE(bytes.empty());
    // The control area carries the song's programs on the style's tracks.
    std::map<int, int> programs;
    // The style's first bar holds only its setup and the parts start at the second, so the tick
    // limit keeps out programs set later.
    for (const tq::Event& e : tq::engine().sequences.dataOf(100 + id).events())
        if (tq::isChannelStatus(e.status) && tq::kindOf(e.status) == 192 && e.tick < kWizBar)
            programs[tq::channelOf(e.status)] = e.d1;
    EXPECT_EQ(programs, (std::map<int, int>{{10, 33}, {11, 4}}));

    // Played over F and Am: bass roots and fifths of the chord, chord notes in the chord, drums as recorded.
    ASSERT_GE(songWithStyle(bytes), 0);
    // Main A is one bar long and is placed once, so it has to repeat to fill the second bar, under
    // Am.
    addPart(0, 0, "Main A");
    addChord(0, 0, "F");
    addChord(0, kWizBar, "Am");
    AccompCreateSequence(0);
    // These are pitch classes, the pitch modulo 12: F major is 5, 9, 0 and A minor is 9, 0, 4. The
    // bass sets leave out the third because the recorded bass has only the root and fifth of C.
    const std::array<std::set<int>, 2> chordTones = {std::set<int>{5, 9, 0}, std::set<int>{9, 0, 4}};
    const std::array<std::set<int>, 2> bassTones = {std::set<int>{5, 0}, std::set<int>{9, 4}};
    std::array<std::multiset<int>, 2> drums;
    std::array<int, 2> bassCount{}, chordCount{};
    for (const auto& [tick, ch, pitch, len] : notesOf(0)) {
        const int bar = tick / kWizBar;
        // The arrays below hold two bars, so a note from a later bar would index past their end.
        if (bar > 1) continue;
        SCOPED_TRACE("tick " + std::to_string(tick) + " channel " + std::to_string(ch));
        if (ch == 9)
            drums[bar].insert(pitch);
        else if (ch == 10) {
            EXPECT_TRUE(bassTones[bar].count(pitch % 12)) << pitch;
            ++bassCount[bar];
        } else if (ch == 11) {
            EXPECT_TRUE(chordTones[bar].count(pitch % 12)) << pitch;
            ++chordCount[bar];
        } else
            ADD_FAILURE() << "unexpected channel";
    }
    const std::multiset<int> recorded = {36, 38, 36, 38, 42, 42, 42, 42};
    EXPECT_EQ(drums[0], recorded);
    EXPECT_EQ(drums[1], recorded);
    EXPECT_EQ(bassCount, (std::array<int, 2>{2, 2}));
    EXPECT_EQ(chordCount, (std::array<int, 2>{3, 3}));
}

TEST_F(StyleWizardTest, RepeatsVelocityFillAndFadesShapeTheVariations)
{
    makeSong();
    int32_t first = 0;
    std::array<uint8_t, 16> map{};
    WizardInit(&first, map.data());
    WizardPartAdd("Main B", first, 1, map.data(), 0, 0, 150, 3);
    WizardPartAdd("Fill In AA", first, 1, map.data(), 0, 1, 100, 0);
    WizardPartAdd("Ending A", first, 1, map.data(), 1, 2, 100, 0);
    const int32_t id = WizardFinish();
    const auto& events = tq::engine().sequences.dataOf(100 + id).events();
    // Bars count from 0 here, with bar 0 the setup: Main B fills bars 1 to 4, the fill bar 5 and
    // the ending bar 6. The pointers refer to the sequence's own events, so they hold only while
    // it is not changed.
    auto notesIn = [&](int fromBar, int bars, int channel) {
        std::vector<const tq::Event*> out;
        for (const tq::Event& e : events)
            if (tq::isNote(e.status) && tq::channelOf(e.status) == channel && e.tick >= fromBar * kWizBar &&
                e.tick < (fromBar + bars) * kWizBar)
                out.push_back(&e);
        return out;
    };
    // Main B: bars 2..5 (four copies), bass velocity 150 % of 100, varied within 8 % after the first copy.
    const auto bass = notesIn(1, 4, 10);
    // Two bass notes in each of four copies.
    ASSERT_EQ(bass.size(), 8u);
    // 150 % of 100 would be 150, so the velocity stops at MIDI's limit of 127.
    EXPECT_EQ(bass[0]->d2, 127);
    // The pedal hi-hat stands in for the closed one in every second copy.
    std::multiset<int> hats;
    for (const tq::Event* e : notesIn(2, 1, 9))
        hats.insert(e->d1);
    EXPECT_EQ(hats.count(44), 4u);
    // The fill adds a snare roll on the last beat; the rhythm track has its 8 notes and 4 more.
    const auto fill = notesIn(5, 1, 9);
    EXPECT_EQ(fill.size(), 12u);
    // Ending A (melody, fade out): chord notes keep their melody table, later notes are softer.
    const auto ending = notesIn(6, 1, 10);
    ASSERT_EQ(ending.size(), 2u);
    EXPECT_GT(ending[0]->d2, ending[1]->d2);
    const tq::style::Style* s = tq::style::registry().find(id);
    ASSERT_NE(s, nullptr);
    // Variations are in the order they were added, so index 2 is Ending A. Its fifth argument of 1
    // chose the melody table, where Main B's 0 chose the chord table.
    EXPECT_EQ(s->variations[2].tracks[11].ntt, tq::style::NttMelody);
    EXPECT_EQ(s->variations[0].tracks[11].ntt, tq::style::NttChord);
    EXPECT_EQ(s->variations[0].tracks[9].drum, 1);
}

TEST_F(StyleWizardTest, RowsWithoutBarsAreRefusedAndNoRowsGiveAnEmptyStyle)
{
    makeSong();
    int32_t first = 0;
    std::array<uint8_t, 16> map{};
    WizardInit(&first, map.data());
    // Bars count from 1, so a start of 0 names no bar; the next call is refused for its length of
    // 0.
    EXPECT_EQ(WizardPartAdd("Main A", 0, 1, map.data(), 0, 0, 100, 0), -1);
    EXPECT_EQ(WizardPartAdd("Main A", 2, 0, map.data(), 0, 0, 100, 0), -1);
    SwitchStyle(12); // a song's style slot is never replaced
    const int32_t id = WizardFinish();
    EXPECT_EQ(id, 0);
    int32_t p = 1;
    char name[32] = {};
    StyleGetPartName(id, &p, name);
    // A negative number for part 1 shows that the style has no parts, yet it can still be saved.
    EXPECT_LT(p, 0);
    EXPECT_GT(StyleSavePrepare(id, ""), 0);
}

TEST_F(StyleWizardTest, RealMidiFilesBecomeStyles)
{
    ZEL_SKIP_WITHOUT_TESTDATA("midi");
    for (const char* file : {"midi/test.mid", "midi/mozart_aveverum.mid", "midi/Schubert_Standchen.mid"}) {
        SCOPED_TRACE(file);
        const auto bytes = readFile(zeltest::testDataPath(file));
        ASSERT_FALSE(bytes.empty());
        ASSERT_EQ(SmfLoad(0, bytes.data(), static_cast<int32_t>(bytes.size())), 0);
        int32_t first = 0;
        std::array<uint8_t, 16> map{};
        WizardInit(&first, map.data());
        EXPECT_GE(first, 1);
        EXPECT_TRUE(std::any_of(map.begin(), map.end(), [](uint8_t d) { return d >= 9 && d <= 16; }));
        WizardPartAdd("Main A", first, 2, map.data(), 0, 0, 100, 1);
        WizardPartAdd("Intro A", first, 1, map.data(), 1, 3, 85, 0);
        const int32_t id = WizardFinish();
        const auto style = savedStyle(id);
        ASSERT_FALSE(style.empty());
        // Starts at -1 so that a load that reports success without setting an id is caught.
        int32_t again = -1;
        ASSERT_EQ(StyleLoad(&again, style.data(), 0, 0, "/tmp/built.sty", static_cast<int32_t>(style.size())), 0);
        EXPECT_GE(again, 0);
        int notes = 0;
        // Zero-based channels from 8 up match the map's destinations 9 to 16.
        for (const tq::Event& e : tq::engine().sequences.dataOf(100 + id).events())
            notes += tq::isNote(e.status) && tq::channelOf(e.status) >= 8;
        EXPECT_GT(notes, 0);
    }
}

TEST_F(StyleWizardTest, DrumNoteConversionChangesOneTrackOfOneVariationAsOneUndoStep)
{
    makeSong();
    int32_t first = 0;
    std::array<uint8_t, 16> map{};
    WizardInit(&first, map.data());
    WizardPartAdd("Main A", first, 1, map.data(), 0, 0, 100, 0);
    WizardPartAdd("Main B", first, 1, map.data(), 0, 0, 100, 0);
    const int32_t id = WizardFinish();
    const int32_t seq = 100 + id;
    // This is a copy, because the conversion changes the sequence and the undo is compared with
    // the state before it.
    const auto before = tq::engine().sequences.dataOf(seq).events();

    int32_t n = 0, v = 0;
    // Starts at a value other than the expected 0, to show that the call writes it.
    uint8_t del = 9;
    GetDrumNoteConversion(42, &n, &v, &del);
    EXPECT_EQ(std::make_tuple(n, v, int(del)), std::make_tuple(42, 0, 0));
    EXPECT_EQ(SetDrumNoteConversion(42, 46, 10, 0), 0);
    EXPECT_EQ(SetDrumNoteConversion(36, 36, 0, 1), 0);
    // Note 128 is past MIDI's 127 and a velocity change of 200 is out of range. Both calls must
    // leave the entry for 38 alone, which the unchanged snares in Main A confirm.
    EXPECT_EQ(SetDrumNoteConversion(38, 128, 0, 0), -1);
    EXPECT_EQ(SetDrumNoteConversion(38, 40, 200, 0), -1);

    EXPECT_EQ(DrumNoteConversion(seq, "Main A", 9), 6); // four hi-hats changed, two kicks removed
    EXPECT_EQ(DrumNoteConversion(seq, "Intro C", 9), -1);
    // Main A takes up the second bar, ticks 1920 to 3839, so two bars is the border between it and
    // Main B.
    std::multiset<int> mainA, mainB;
    for (const tq::Event& e : tq::engine().sequences.dataOf(seq).events())
        if (tq::isNote(e.status) && tq::channelOf(e.status) == 9) {
            (e.tick < 2 * kWizBar ? mainA : mainB).insert(e.d1);
            if (e.d1 == 46) {
                // The recorded velocity of 80 plus the table's change of 10.
                EXPECT_EQ(e.d2, 90);
            }
        }
    EXPECT_EQ(mainA, (std::multiset<int>{38, 38, 46, 46, 46, 46}));
    EXPECT_EQ(mainB, (std::multiset<int>{36, 36, 38, 38, 42, 42, 42, 42}));
    EXPECT_EQ(SmfIsDirty(seq), 1);
    char undo[512] = {};
    SmfGetUndoDescription(seq, undo);
    EXPECT_STREQ(undo, "Drum note conversion");
    SmfUndo(seq);
    // Changed notes keep the event count and only the two removed kicks lower it, so an equal size
    // shows that a single undo brought them back.
    EXPECT_EQ(tq::engine().sequences.dataOf(seq).events().size(), before.size());
}

TEST_F(StyleWizardTest, DrumNoteTableSavesAndLoadsAndRefusesDamagedImages)
{
    ASSERT_EQ(SetDrumNoteConversion(42, 46, -100, 0), 0);
    ASSERT_EQ(SetDrumNoteConversion(36, 35, 127, 1), 0);
    const int32_t size = SaveNctPrepare();
    // A 12-byte header, three bytes for each of 128 notes and a 4-byte checksum make 400 bytes.
    ASSERT_EQ(size, 12 + 128 * 3 + 4);
    std::vector<std::uint8_t> image(static_cast<std::size_t>(size));
    GetBuffer(image.data());

    auto entry = [](int32_t note) {
        int32_t n = 0, v = 0;
        uint8_t d = 0;
        GetDrumNoteConversion(note, &n, &v, &d);
        return std::make_tuple(n, v, int(d));
    };
    // Every note is set back to itself, so the values checked next can only come from the image.
    for (int32_t n = 0; n < 128; ++n)
        SetDrumNoteConversion(n, n, 0, 0);
    ASSERT_EQ(LoadNct(image.data(), size), 0);
    EXPECT_EQ(entry(42), std::make_tuple(46, -100, 0));
    EXPECT_EQ(entry(36), std::make_tuple(35, 127, 1));
    EXPECT_EQ(entry(60), std::make_tuple(60, 0, 0));

    // Damage anywhere, a short image, another kind of table and a value out of range leave the table as it is.
    ASSERT_EQ(SetDrumNoteConversion(42, 42, 0, 0), 0);
    // The image turns 42 into 46 while the table now keeps 42, so a bad image that was applied
    // would show in entry(42).
    std::vector<std::vector<std::uint8_t>> bad;
    // Offsets 0, 5 and 9 lie in the header, 100 in the entries and the last one in the checksum.
    for (std::size_t at : {std::size_t(0), std::size_t(5), std::size_t(9), std::size_t(100), image.size() - 1}) {
        bad.push_back(image);
        bad.back()[at] ^= 0x40;
    }
    bad.emplace_back(image.begin(), image.end() - 1);
    bad.emplace_back(image.begin(), image.begin() + 12);
    bad.emplace_back();
    // A new note of 128 under a checksum put right.
    bad.push_back(image);
    // Entry 42 starts at 12 + 42 * 3 = 138 and its second byte is the new note, so offset 139 is
    // changed.
    bad.back()[12 + 42 * 3 + 1] = 128;
    // This is 32-bit FNV-1a over the entries alone, without header or checksum, stored low byte
    // first. With the sum matching, only the range check can refuse the image.
    uint32_t h = 2166136261u;
    for (std::size_t i = 12; i < image.size() - 4; ++i)
        h = (h ^ bad.back()[i]) * 16777619u;
    for (int k = 0; k < 4; ++k)
        bad.back()[image.size() - 4 + std::size_t(k)] = uint8_t(h >> (8 * k));
    TweakerInit();
    const int32_t rule = TweakerAddRule();
    const int32_t tweakSize = TweakerSaveNctPrepare(rule);
    ASSERT_GT(tweakSize, 0);
    bad.emplace_back(static_cast<std::size_t>(tweakSize));
    // GetBuffer also served the drum-note image above; it copies what was prepared last, so it has
    // to follow the matching prepare call.
    GetBuffer(bad.back().data());
    for (std::size_t k = 0; k < bad.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(LoadNct(bad[k].data(), int32_t(bad[k].size())), -1);
        EXPECT_EQ(entry(42), std::make_tuple(42, 0, 0));
    }
    EXPECT_EQ(LoadNct(nullptr, 10), -1);
}

} // namespace
