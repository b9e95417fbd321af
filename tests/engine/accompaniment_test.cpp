// Accompaniment from chords, parts and commands: transposition tables and rules, limits, mutes, variations,
// every main variation of the test styles, and the generated song as a MIDI file.

#include "StyleTestSupport.h"

#include "engine/style/Transposer.h"

#include <gtest/gtest.h>
#include <map>
#include <set>

using namespace tqtest;
namespace st = tq::style;

namespace {

// The tests write small styles in memory, or read the test styles from disk, load one for a new
// song in sequence 0, add chords, parts and commands as text events, and let AccompCreateSequence
// generate the notes. notesOf then returns them sorted by tick, channel, pitch and length, so
// results compare directly with hand-worked lists. Mostly songWithStyle has to come first, because
// it calls SmfInit(0) before it adds the style event. The style's own data can be read from
// sequence 100 plus the id that loading returned. The last test builds the melody harmony on top
// of a finished accompaniment.
class AccompanimentTest : public EngineTest
{
};

// One 4/4 bar at 480 ticks per quarter, the length makeStyle also uses to place its variations.
constexpr int kBar = 1920;

// A C major seventh pattern (C4 E4 G4 B4, one per beat) on track 11, played over Am7, G7, F#m7b5, Bb and C/E.
std::vector<std::vector<int>> playPattern(const st::TrackSettings& settings)
{
    // The settings apply to track 11 only, which is the track all four notes are on. Each note is
    // shorter than its beat, so none is still sounding when the chord changes at the bar line.
    const auto bytes = makeStyle(
        {{"Main A", 1}}, {{1, 11, 0, 60, 400}, {1, 11, 480, 64, 400}, {1, 11, 960, 67, 400}, {1, 11, 1440, 71, 400}},
        11, &settings);
    EXPECT_GE(songWithStyle(bytes), 0);
    addPart(0, 0, "Main A");
    const char* chords[] = {"Am7", "G7", "F#m7b5", "Bb", "C/E"};
    // One chord per bar while the one-bar variation repeats, so every chord gets exactly one pass
    // of the pattern.
    for (int i = 0; i < 5; ++i)
        addChord(0, i * kBar, chords[i]);
    AccompCreateSequence(0);
    std::vector<std::vector<int>> bars(5);
    // The notes arrive in time order, so each inner list holds the pitches beat by beat. The bound
    // check keeps a note beyond the fifth bar from indexing past the vector.
    for (const auto& [tick, ch, pitch, len] : notesOf(0)) {
        EXPECT_EQ(ch, settings.destChan);
        if (tick / kBar < 5) bars[static_cast<std::size_t>(tick / kBar)].push_back(pitch);
    }
    return bars;
}

// One set of track settings and the pitches it must give, in the order of the chords in
// playPattern. highKey is a pitch class from C = 0, so 6 is F# and 11 is B.
struct TableCase
{
    const char* label;
    int ntr, ntt, highKey;
    std::vector<std::vector<int>> expected; // per chord
};

// The pattern is in C, so the bypass rows show the bare root movement and the other tables show
// what they change. Over Am7, root transposition adds 9: 60 64 67 71 becomes 69 73 76 80. The
// chord table then pulls C# down to C and G# down to G, which gives 69 72 76 79.
TEST_F(AccompanimentTest, MajorSeventhPatternPerTableAndRule)
{
    const std::vector<TableCase> cases = {
        {"root trans, chord",
         0,
         2,
         11,
         {{69, 72, 76, 79}, {67, 71, 74, 77}, {66, 69, 72, 76}, {70, 74, 77, 82}, {60, 64, 67, 72}}},
        {"root trans, chord, high key F#",
         0,
         2,
         6,
         {{57, 60, 64, 67}, {55, 59, 62, 65}, {66, 69, 72, 76}, {58, 62, 65, 70}, {60, 64, 67, 72}}},
        {"root fixed, chord",
         1,
         2,
         6,
         {{57, 60, 64, 67}, {55, 59, 62, 65}, {54, 69, 72, 76}, {58, 62, 65, 70}, {60, 64, 67, 72}}},
        {"guitar", 2, 0, 6, {{57, 60, 64, 67}, {55, 59, 62, 65}, {54, 69, 72, 76}, {58, 62, 65, 70}, {60, 64, 67, 72}}},
        {"root trans, melody",
         0,
         1,
         11,
         {{69, 72, 76, 79}, {67, 71, 74, 77}, {66, 69, 72, 76}, {70, 74, 77, 81}, {60, 64, 67, 71}}},
        {"root trans, bypass",
         0,
         0,
         11,
         {{69, 73, 76, 80}, {67, 71, 74, 78}, {66, 70, 73, 77}, {70, 74, 77, 81}, {60, 64, 67, 71}}},
        {"root fixed, bypass",
         1,
         0,
         11,
         {{60, 64, 67, 71}, {60, 64, 67, 71}, {60, 64, 67, 71}, {60, 64, 67, 71}, {60, 64, 67, 71}}},
        {"root trans, bass",
         0,
         3,
         11,
         {{69, 72, 76, 79}, {67, 71, 74, 77}, {66, 69, 72, 76}, {70, 74, 77, 81}, {64, 64, 67, 71}}},
        // The minor scales' seventh (G#) would clash with the seventh of Am7: it goes up to the root.
        {"root trans, melodic minor",
         0,
         4,
         11,
         {{69, 72, 76, 81}, {67, 71, 74, 77}, {66, 69, 72, 76}, {70, 74, 77, 81}, {60, 64, 67, 71}}},
        {"root trans, harmonic minor",
         0,
         5,
         11,
         {{69, 72, 76, 81}, {67, 71, 74, 77}, {66, 69, 72, 76}, {70, 74, 77, 81}, {60, 64, 67, 71}}},
    };
    // The high key decides the octave of the transposed root. With F# as high key, A, G and Bb lie
    // above it and go an octave down, so Am7 starts on 57 instead of 69, while F# itself stays up
    // at 66.
    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.label);
        st::TrackSettings s = st::defaultTrack(11);
        s.ntr = c.ntr;
        s.ntt = c.ntt;
        // Only the bass table turns the slash bass on. That is why the bass row starts the C/E bar
        // on 64, the E, where the other transposing rows keep the root at 60.
        s.bassOn = c.ntt == st::NttBass;
        s.highKey = c.highKey;
        EXPECT_EQ(playPattern(s), c.expected);
    }
}

// Over Am7 the unlimited result is 69 72 76 79. Within 60 to 72 the last two fold down an octave
// to 64 and 67. Limits of 62 to 66 span less than an octave, so only 76 finds a place, as 64, and
// the other three notes are dropped.
TEST_F(AccompanimentTest, NoteLimitsFoldByOctavesAndDropWhatDoesNotFit)
{
    st::TrackSettings s = st::defaultTrack(11);
    s.ntr = 0;
    s.ntt = 2;
    s.highKey = 11;
    s.noteLowLimit = 60;
    s.noteHighLimit = 72;
    auto bars = playPattern(s);
    EXPECT_EQ(bars[0], (std::vector<int>{69, 72, 64, 67}));
    s.noteLowLimit = 62;
    s.noteHighLimit = 66;
    bars = playPattern(s);
    EXPECT_EQ(bars[0], (std::vector<int>{64}));
}

// In both masks a set bit lets the track sound and a cleared bit silences it. Clearing type 10
// empties the Am7 bar and clearing root 7 empties the G7 bar.
TEST_F(AccompanimentTest, MutesSilenceTheTrack)
{
    st::TrackSettings s = st::defaultTrack(11);
    s.ntr = 0;
    s.ntt = 2;
    s.highKey = 11;
    s.chordMute = st::kAllTypes & ~(std::uint64_t(1) << 10); // not over min7
    s.noteMute = st::kAllRoots & ~(1u << 7);                 // not over G
    const auto bars = playPattern(s);
    EXPECT_TRUE(bars[0].empty()); // Am7
    EXPECT_TRUE(bars[1].empty()); // G7
    // F#m7b5 is a different chord type from min7, so the cleared type bit must not reach it and
    // all four notes stay.
    EXPECT_EQ(bars[2].size(), 4u);
    EXPECT_EQ(bars[3].size(), 4u);
}

// Two bars of two strokes make four notes, and both drum pitches must survive the change from F#m7
// to Bb7. No part is added, so this also relies on Main A playing without one.
TEST_F(AccompanimentTest, DrumTrackIsNotTransposed)
{
    const auto bytes = makeStyle({{"Main A", 1}}, {{1, 9, 0, 36, 100}, {1, 9, 960, 38, 100}});
    songWithStyle(bytes);
    addChord(0, 0, "F#m7");
    addChord(0, kBar, "Bb7");
    AccompCreateSequence(0);
    const auto n = notesOf(0);
    ASSERT_EQ(n.size(), 4u);
    for (const auto& [tick, ch, pitch, len] : n) {
        EXPECT_EQ(ch, 9);
        EXPECT_TRUE(pitch == 36 || pitch == 38);
    }
}

// Each variation has its own pitches, and over a plain C they come out unchanged, so a pitch tells
// which variation played: 60 is Main A, 62 Main B, 72 the fill, 48 and 50 the intro, 84 the
// ending. Main B exists in the style but must not turn up, since no part leads to it.
TEST_F(AccompanimentTest, FillAndIntroReturnToTheirMain)
{
    const auto bytes = makeStyle({{"Main A", 1}, {"Main B", 1}, {"Fill In AA", 1}, {"Intro A", 2}, {"Ending A", 1}},
                                 {{1, 11, 0, 60, 400},
                                  {2, 11, 0, 62, 400},
                                  {3, 11, 0, 72, 400},
                                  {4, 11, 0, 48, 400},
                                  {4, 11, kBar, 50, 400},
                                  {5, 11, 0, 84, 400}});
    songWithStyle(bytes);
    addPart(0, 0, "Intro A");
    addChord(0, 0, "C");
    addPart(0, 4 * kBar, "Fill In AA");
    addChord(0, 6 * kBar, "C");
    addPart(0, 7 * kBar, "Fill In BA"); // missing: the level's fill, then Main A
    addPart(0, 8 * kBar, "Ending A");
    AccompCreateSequence(0);
    std::vector<int> first;
    // Every note of this style starts on a bar line, so the list has one entry per bar: nine bars,
    // from the intro at bar 0 to the ending at bar 8.
    for (const auto& [tick, ch, pitch, len] : notesOf(0))
        if (tick % kBar == 0) first.push_back(pitch);
    // Intro (2 bars), Main A, Main A, fill, Main A, Main A, fill, ending; nothing after the ending.
    EXPECT_EQ(first, (std::vector<int>{48, 50, 60, 60, 72, 60, 60, 72, 84}));
}

// A single E4 fills the whole bar and the chord changes from C to F halfway, at tick 960. All
// rules cut the first note there. They differ in what follows: nothing for the stop rule, the root
// F (65) for shift to root, and A (69), the third of F, for the other two.
TEST_F(AccompanimentTest, RetriggerRulesAtAChordChange)
{
    struct Case
    {
        // The rule is stored in the style file with the track, so every case needs its own style
        // and a new song.
        int rule;
        std::vector<std::tuple<int, int, int, int>> expected;
    };
    const std::vector<Case> cases = {
        {st::RtrStop, {{0, 11, 64, 960}}},
        {st::RtrPitchShift, {{0, 11, 64, 960}, {960, 11, 69, 960}}},
        {st::RtrPitchShiftToRoot, {{0, 11, 64, 960}, {960, 11, 65, 960}}},
        {st::RtrRetrigger, {{0, 11, 64, 960}, {960, 11, 69, 960}}},
    };
    // Pitch shift and retrigger give the same list, because notesOf shows only tick, channel,
    // pitch and length.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        st::TrackSettings s = st::defaultTrack(11);
        s.ntr = 1;
        s.ntt = 2;
        s.retrigger = c.rule;
        const auto bytes = makeStyle({{"Main A", 1}}, {{1, 11, 0, 64, 1920}}, 11, &s);
        songWithStyle(bytes);
        addChord(0, 0, "C");
        addChord(0, 960, "F");
        AccompCreateSequence(0);
        EXPECT_EQ(notesOf(0), c.expected);
    }
}

// The drum track on 9 and the chord track on 11 show which tracks each command leaves playing. In
// zero-based bars, "d" leaves only the drums in bar 1, "i" brings both back in bar 2, and "T2"
// silences bars 3 and 4. The chord at bar 5 starts both again.
TEST_F(AccompanimentTest, InitialisationAndCommands)
{
    const auto bytes = makeStyle({{"Main A", 1}}, {{1, 9, 0, 36, 100}, {1, 11, 0, 60, 100}});
    songWithStyle(bytes);
    SmfAddEventNoPointer(0, 0, -9, 0, 0, 0, "zel");
    addChord(0, 0, "C");
    SmfAddEventNoPointer(0, kBar, -9, 0, 0, 0, "d");
    SmfAddEventNoPointer(0, 2 * kBar, -9, 0, 0, 0, "i");
    SmfAddEventNoPointer(0, 3 * kBar, -9, 0, 0, 0, "T2");
    addChord(0, 5 * kBar, "C");
    AccompCreateSequence(0);
    // A bar gets an entry only when a note falls in it. Bars 3 and 4 are therefore checked with
    // count, which does not create the entry it looks for.
    std::map<int, std::set<int>> channelsByBar;
    for (const auto& [tick, ch, pitch, len] : notesOf(0))
        channelsByBar[tick / kBar].insert(ch);
    EXPECT_EQ(channelsByBar[0], (std::set<int>{9, 11}));
    EXPECT_EQ(channelsByBar[1], (std::set<int>{9}));
    EXPECT_EQ(channelsByBar[2], (std::set<int>{9, 11}));
    EXPECT_EQ(channelsByBar.count(3) + channelsByBar.count(4), 0u);
    EXPECT_EQ(channelsByBar[5], (std::set<int>{9, 11}));
    // The control area's program change comes first, at tick 0.
    const auto& events = tq::engine().sequences.dataOf(0).events();
    bool program = false;
    // makeStyle writes program 4 on channel 11 ahead of its notes; 192 + 11 is that program change
    // status.
    for (const tq::Event& e : events)
        program |= e.tick == 0 && e.status == 192 + 11 && e.d1 == 4;
    EXPECT_TRUE(program);
}

// The note on channel 0 stands for the user's own music. After two creations there must be two
// notes, that one and a single accompaniment note; a second run that merely added to the first
// would leave three.
TEST_F(AccompanimentTest, DeleteRemovesOnlyTheAccompanimentAndCreateReplacesIt)
{
    const auto bytes = makeStyle({{"Main A", 1}}, {{1, 11, 0, 60, 100}});
    songWithStyle(bytes);
    addChord(0, 0, "C");
    SmfAddEventNoPointer(0, 0, 144, 72, 100, 0, "");
    // Counts all events, so the style, chord and note events must also survive the deletion.
    const std::size_t before = tq::engine().sequences.dataOf(0).size();
    AccompCreateSequence(0);
    AccompCreateSequence(0);
    EXPECT_EQ(notesOf(0).size(), 2u);
    AccompDeleteSequence(0);
    EXPECT_EQ(tq::engine().sequences.dataOf(0).size(), before);
}

// The style event names a path but no StyleLoad follows it, so there are chords to play and no
// style to play them with.
TEST_F(AccompanimentTest, MissingStyleGeneratesNothing)
{
    SmfAddEventNoPointer(0, 0, -3, 0, 0, 0, "/nowhere.sty");
    addChord(0, 0, "C");
    const std::size_t before = tq::engine().sequences.dataOf(0).size();
    AccompCreateSequence(0);
    EXPECT_EQ(tq::engine().sequences.dataOf(0).size(), before);
}

// Every main variation of every test style plays on the channels its settings name.
TEST_F(AccompanimentTest, EveryMainVariationPlaysOnItsChannels)
{
    ZEL_SKIP_WITHOUT_TESTDATA("styles");
    for (const auto& f : styleFilePaths()) {
        const auto bytes = readFile(f);
        const int32_t id = songWithStyle(bytes, f.c_str());
        ASSERT_GE(id, 0);
        // The id is both the key in the registry and, plus 100, the number of the sequence with
        // the style's events. The check above guards the dereference.
        const st::Style& style = *st::registry().find(id);
        const tq::SequenceData& sd = tq::engine().sequences.dataOf(100 + id);
        // Taken from the style's own metre, because the test styles need not be in 4/4.
        const int bar = sd.timeMap().meterAt(0).barTicks;
        // k counts from 1 because offsetOf takes one-based variation numbers, while the vector is
        // indexed from 0.
        for (std::size_t k = 1; k <= style.variations.size(); ++k) {
            const st::Variation& v = style.variations[k - 1];
            if (st::kindOf(v.name) != "Main") continue;
            SCOPED_TRACE(f.filename().string() + " " + v.name);
            // Expected: the destination of each track that has notes in the variation and sounds over C.
            std::set<int> expected;
            // Must describe the same plain C chord that the song gets below, or the two sets would
            // not be comparable.
            const st::ChordSound c{0, 0, -1};
            for (const tq::Event& e : sd.events())
                if (tq::isNote(e.status) && e.tick >= style.offsetOf(k) * bar &&
                    e.tick < (style.offsetOf(k) + v.bars) * bar) {
                    const st::TrackSettings& t = v.tracks[static_cast<std::size_t>(tq::channelOf(e.status))];
                    if (st::trackSounds(t, c) && st::transposeNote(t, e.d1, c) >= 0) expected.insert(t.destChan);
                }
            // With an empty set on both sides the comparison below would pass without a single
            // note having played.
            ASSERT_FALSE(expected.empty());
            // Starts the song anew for each variation, so that parts, chords and notes of the
            // previous one do not mix in.
            songWithStyle(bytes, f.c_str());
            addPart(0, 0, v.name.c_str());
            addChord(0, 0, "C");
            addChord(0, 8 * 1920 - 1, "C");
            AccompCreateSequence(0);
            std::set<int> got;
            for (const auto& [tick, ch, pitch, len] : notesOf(0))
                got.insert(ch);
            EXPECT_EQ(got, expected);
        }
    }
}

// Over a slash chord the bass starts on the slash note in every metre, whatever degree its pattern has there.
TEST_F(AccompanimentTest, TheBassPlaysTheSlashNoteInEveryMetre)
{
    ZEL_SKIP_WITHOUT_TESTDATA("styles");
    for (const char* name : {"JazzWaltzMed.S351.sst", "16beat.S556.prs"}) {
        SCOPED_TRACE(name);
        const auto path = std::filesystem::path(ZEL_TESTDATA_DIR) / "styles" / name;
        const int32_t id = songWithStyle(readFile(path), path.c_str());
        ASSERT_GE(id, 0);
        const st::Style& style = *st::registry().find(id);
        const tq::Meter& meter = tq::engine().sequences.dataOf(100 + id).timeMap().meterAt(0);
        // The song takes the metre of the style, so that the bars of both coincide and the chords
        // added below fall on the pattern's bar lines.
        SmfSetTimesig(0, meter.numerator, meter.denominator, 480);
        // Multiplying before dividing keeps the integer result exact: 3/4 gives 480 * 4 * 3 / 4 =
        // 1440 ticks.
        const int bar = 480 * 4 * meter.numerator / meter.denominator;
        // The channels of the bass-on tracks.
        std::set<int> bassChannels;
        // Collects destination channels, not track numbers, since the generated notes carry only
        // the former.
        for (const st::Variation& v : style.variations)
            if (v.name == "Main A")
                for (int t = 0; t < 16; ++t)
                    if (v.tracks[static_cast<std::size_t>(t)].defined() &&
                        v.tracks[static_cast<std::size_t>(t)].bassOn && !v.tracks[static_cast<std::size_t>(t)].drum)
                        bassChannels.insert(v.tracks[static_cast<std::size_t>(t)].destChan);
        ASSERT_FALSE(bassChannels.empty());
        addPart(0, 0, "Main A");
        addChord(0, 0, "C");
        for (int b = 1; b <= 4; ++b)
            addChord(0, b * bar, "F/A");
        addChord(0, 5 * bar, "C");
        AccompCreateSequence(0);
        // The first note of each bass channel in each F/A bar.
        std::map<std::pair<int, int>, int> first; // (bar, channel) -> pitch
        // emplace leaves an existing key alone and the notes come in time order, so the earliest
        // note of each bar and channel stays. Only bars 1 to 4, the F/A bars, are taken.
        for (const auto& [tick, ch, pitch, len] : notesOf(0))
            if (bassChannels.count(ch) && tick >= bar && tick < 5 * bar)
                first.emplace(std::make_pair(tick / bar, ch), pitch);
        ASSERT_FALSE(first.empty());
        // 9 is the pitch class of A in any octave, 45 for example. The message counts bars and
        // channels from 1.
        for (const auto& [where, pitch] : first)
            EXPECT_EQ(pitch % 12, 9) << "bar " << where.first + 1 << " channel " << where.second + 1 << " plays "
                                     << pitch;
    }
}

// Sixteen chords of half a bar fill eight bars, with an intro, a main, a fill and an ending among
// them, so the saved file covers each kind of part.
TEST_F(AccompanimentTest, GeneratedSongSavedAsMidiLoadsBackWithTheSameNotes)
{
    ZEL_TESTDATA_OR_SKIP(f, "styles/JazzWaltzMed.S351.sst");
    const auto bytes = readFile(f);
    songWithStyle(bytes, f.c_str());
    const char* chords[] = {"Dm7", "G7", "Cmaj7", "A7(b9)", "F#m7b5", "B7", "Em", "E7/G#"};
    for (int i = 0; i < 16; ++i)
        addChord(0, i * 960, chords[i % 8]);
    addPart(0, 0, "Intro A");
    addPart(0, kBar, "Main B");
    addPart(0, 6 * kBar, "Fill In BB");
    addPart(0, 7 * kBar, "Ending B");
    AccompCreateSequence(0);
    const auto before = notesOf(0);
    ASSERT_GT(before.size(), 50u);
    // The prepare call returns the file's size, which the buffer must have before SmfSaveGetBuffer
    // fills it.
    const int32_t n = SmfSavePrepare(0, "song.mid");
    ASSERT_GT(n, 0);
    std::vector<uint8_t> file(static_cast<std::size_t>(n));
    SmfSaveGetBuffer(0, file.data());
    ASSERT_EQ(SmfLoad(1, file.data(), n), 0);
    // Loading into sequence 1 leaves the generated song alone. The comparison covers tick,
    // channel, pitch and length, but not velocity.
    EXPECT_EQ(notesOf(1), before);
}

} // namespace

// The harmony follows the accompaniment's chords and ends where the accompaniment ends: none before the first
// chord, an ending played under the last one, none after it, and a melody note that sounds past the end has its
// harmony cut there.
TEST_F(AccompanimentTest, TheHarmonyEndsWhereTheAccompanimentEnds)
{
    const auto bytes =
        makeStyle({{"Main A", 1}, {"Ending A", 2}}, {{1, 11, 0, 60, 400}, {2, 11, 0, 84, 400}, {2, 11, kBar, 86, 400}});
    songWithStyle(bytes);
    addPart(0, 0, "Main A");
    // The first chord comes one bar into the song, so the melody note at tick 0 has no chord to
    // harmonise with.
    addChord(0, kBar, "C");
    addChord(0, 2 * kBar, "G");
    addPart(0, 3 * kBar, "Ending A"); // two bars: the accompaniment ends with bar 5
    // Quarter notes on the first beat of bars 1 to 7, and one that starts in the ending's last bar and ends past it.
    for (int tick : {0, kBar, 2 * kBar, 3 * kBar, 4 * kBar, 5 * kBar - 240, 5 * kBar, 6 * kBar})
        ASSERT_GE(SmfAddEventNoPointer(0, tick, 0x90, 72, 100, 0, ""), 100);
    AccompCreateSequence(0);
    // The end of the last accompaniment note, not its start. The ending's second note starts at
    // bar 4 and is written 400 ticks long, well short of the bar line.
    int lastAccompaniment = 0;
    for (const auto& [tick, ch, pitch, len] : notesOf(0))
        if (ch == 11) lastAccompaniment = std::max(lastAccompaniment, tick + len);
    ASSERT_GT(lastAccompaniment, 4 * kBar) << "the ending plays";
    ASSERT_LE(lastAccompaniment, 5 * kBar);

    HarmonyCreateSequence(0);
    std::vector<std::tuple<int, int, int, int>> harmony;
    for (const auto& n : notesOf(0))
        if (std::get<1>(n) == 1) harmony.push_back(n);
    // C5 over C gets the G below it, 67, and over G the B, 71. The end is the ending's bar line at
    // 9600, not the end of its last note. The melody note at 9360 would run to 9840, so its
    // harmony is cut to 240 ticks, and the two later notes get none.
    const std::vector<std::tuple<int, int, int, int>> expected = {{kBar, 1, 67, 480},
                                                                  {2 * kBar, 1, 71, 480},
                                                                  {3 * kBar, 1, 71, 480},
                                                                  {4 * kBar, 1, 71, 480},
                                                                  {5 * kBar - 240, 1, 71, 240}};
    EXPECT_EQ(harmony, expected);
}
