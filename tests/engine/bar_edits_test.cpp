// The bar-range edits and the clipboards: each edit on a small song with the events it must leave, its undo,
// and the clipboard between sequences of different divisions.

#include "EngineFixture.h"

#include "engine/Engine.h"
#include "engine/edit/BarEdits.h"

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <sstream>

namespace {

using tqtest::EngineTest;

// One event of a fixture song: tick, status, two values, a note's length, a text.
struct Ev
{
    int32_t tick;
    int32_t status;
    int32_t d1;
    // The defaults let a song line stop at the last value it needs: a controller takes four
    // numbers, a note adds its length, and a lyric needs zeros up to its text.
    int32_t d2 = 0;
    int32_t length = 0;
    std::string text = {};
};

// One character per channel, the leftmost for channel 1, so "0100000000000000" picks channel 2
// alone. SmfEditCopy takes a second string of this form for the kinds of event, where the first
// place stands for notes.
constexpr const char* kAll = "1111111111111111";

// Runs the edits through the C calls but reads the event store directly, so a test compares what
// an edit really left. The usual order is load, edit, dump; load also clears the undo history,
// which lets tests count steps from 0.
class BarEditsTest : public EngineTest
{
  protected:
    void TearDown() override
    {
        // The seed is set by a free function and does not belong to the fixture, so a test that
        // fixed it must not hand it on to the next one.
        tq::edit::setHumanizeSeed(std::nullopt);
        EngineTest::TearDown();
    }

    // Makes the sequence hold exactly these events (no undo history), at the division in 4/4.
    static void load(int32_t seq, const std::vector<Ev>& events, int32_t division = 480)
    {
        SmfInit(seq);
        // Only another division needs this call; the tests count on 480 ticks per quarter after
        // SmfInit, which makes a 4/4 bar 1920 ticks long.
        if (division != 480) SmfSetTimesig(seq, 4, 4, division);
        tq::ApiCall call("test load");
        // The events go into a private copy of the sequence's data, which replaces the current
        // data in one go at the end. Filling it this way records no edit.
        auto d = std::make_shared<tq::SequenceData>(tq::engine().sequences.dataOf(seq));
        for (const Ev& v : events) {
            tq::Event e;
            // Ids come from the engine's own counter, so fixture events can't collide with the
            // ones that a later paste creates. The random test relies on this when it looks for
            // duplicates.
            e.id = tq::engine().sequences.newEventId();
            e.tick = v.tick;
            e.status = v.status;
            e.d1 = v.d1;
            e.d2 = v.d2;
            // For a chord d3 holds the bass, and -1 means that it has none; dump shows this as
            // "b-1".
            e.d3 = v.status == tq::status::Chord ? -1 : 0;
            e.length = v.length;
            e.text = v.text;
            // insert decides the place, so a song need not be listed in store order. At tick 250
            // of smallSong the controller is listed after the note, yet it comes out before it.
            d->insert(std::move(e));
        }
        tq::engine().sequences.obtain(seq).reset(d);
    }

    // The events as "tick status d1 d2 [length] [text]" lines in store order.
    static std::string dump(int32_t seq)
    {
        // Ids are left out on purpose of comparison: two dumps are equal when the events look the
        // same, whichever ids they carry. A length is printed for notes only and d3 for chords
        // only, so a change to either on another kind of event would not show here.
        std::ostringstream out;
        for (const tq::Event& e : tq::engine().sequences.dataOf(seq).events()) {
            out << e.tick << ' ' << e.status << ' ' << e.d1 << ' ' << e.d2;
            if (tq::isNote(e.status)) out << " L" << e.length;
            if (e.status == tq::status::Chord) out << " b" << e.d3;
            if (!e.text.empty()) out << " '" << e.text << "'";
            out << '\n';
        }
        return out.str();
    }

    static std::size_t undoDepth(int32_t seq)
    {
        // A sequence that does not exist has no history and counts as depth 0.
        const tq::Sequence* s = tq::engine().sequences.find(seq);
        return s ? s->undoDepth() : 0;
    }
};

// A small song in 4/4 at 480: notes on channels 1, 2 and 10, a controller, a program, a lyric, a chord.
std::vector<Ev> smallSong()
{
    // Several events sit where an edit has to decide something: the note at 1900 rings past the
    // bar line at 1920, the lyric stands exactly on that line, and note 125 can rise by only 2
    // before it leaves the range.
    return {{10, 144, 60, 100, 200},    // bar 1, channel 1
            {250, 144, 62, 90, 100},    // bar 1, channel 1
            {250, 176, 7, 100},         // controller 7, channel 1
            {360, 145, 64, 80, 240},    // channel 2
            {1900, 144, 67, 70, 50},    // near the end of bar 1
            {1920, 5, 0, 0, 0, "la"},   // lyric, bar 2
            {1930, 153, 36, 127, 60},   // drum, channel 10, bar 2
            {2000, -2, 0, 5},           // chord C, bar 2
            {2100, 192, 33, 0},         // program, channel 1, bar 2
            {3850, 144, 125, 60, 480}}; // bar 3, channel 1
}

TEST_F(BarEditsTest, QuantizeMovesNoteStartsToTheNearestGridPointAndKeepsLengths)
{
    load(0, smallSong());
    // Resolution 2 is a grid of 240 ticks. The range is judged by the old tick: the note at 1900
    // belongs to bar 1 and may still land on the first tick of bar 2, where it sorts behind the
    // lyric.
    SmfEditQuantize(0, 1, 2, "1000000000000000", 2); // eighths, channel 1, bars 1 and 2
    EXPECT_EQ(dump(0), "0 144 60 100 L200\n"         // 10 -> 0
                       "240 144 62 90 L100\n"        // 250 -> 240
                       "250 176 7 100\n"             // no note: stays
                       "360 145 64 80 L240\n"        // channel 2 not chosen
                       "1920 5 0 0 'la'\n"
                       "1920 144 67 70 L50\n" // 1900 -> the bar's end
                       "1930 153 36 127 L60\n"
                       "2000 -2 0 5 b-1\n"
                       "2100 192 33 0\n"
                       "3850 144 125 60 L480\n"); // bar 3 is not in the range
}

TEST_F(BarEditsTest, QuantizeTakesTheLaterOfTwoGridPointsAsNearAndEachResolution)
{
    struct Case
    {
        int32_t resolution;
        int32_t from;
        int32_t to;
    };
    // At 480 per quarter the resolutions 0 to 7 give grids of 480, 320, 240, 160, 120, 80, 60 and
    // 40 ticks. A note exactly between two points goes to the later one: 360 is 120 away from both
    // 240 and 480 and becomes 480, while 359 goes back to 240. The last case rounds up onto the
    // next bar line.
    const Case cases[] = {{2, 359, 240}, {2, 360, 480}, {0, 239, 0}, {0, 240, 480}, {1, 170, 320},  {3, 170, 160},
                          {4, 59, 0},    {5, 41, 80},   {6, 29, 0},  {7, 21, 40},   {4, 1919, 1920}};
    for (const Case& c : cases) {
        // The odd length of 77 fits none of the grids, so an edit that also rounded lengths would
        // be noticed.
        load(0, {{c.from, 144, 60, 100, 77}});
        SmfEditQuantize(0, 1, 9999, kAll, c.resolution);
        EXPECT_EQ(dump(0), std::to_string(c.to) + " 144 60 100 L77\n")
            << "resolution " << c.resolution << " from " << c.from;
    }
}

TEST_F(BarEditsTest, QuantizeFollowsTheBarsOfAnOddMeter)
{
    // 3/4 after bar 1: bar 2 starts at 1920 and is 1440 long; quarter grid from the bar's start.
    load(0, {{1920, 88, 3, 4}, {2170, 144, 60, 100, 10}, {3300, 144, 62, 100, 10}});
    // Measured from 1920, the notes stand at 250 and 1380. With quarters of 480 they go to 480 and
    // 1440, which gives 2400 and 3360; the second is the start of bar 3, since the bar holds three
    // quarters. The time signature itself does not move.
    SmfEditQuantize(0, 1, 9999, kAll, 0);
    EXPECT_EQ(dump(0), "1920 88 3 4\n2400 144 60 100 L10\n3360 144 62 100 L10\n");
}

TEST_F(BarEditsTest, TransposeKeepsTheDrumChannelAndReportsNotesThatWouldLeaveTheRange)
{
    load(0, smallSong());
    // The last argument, 1, takes the chords along. The return value counts the notes left at
    // their old pitch, here only 125, as 125 + 5 is 130; the other notes are still transposed.
    const int32_t notMoved = SmfEditTranspose(0, 1, 9999, kAll, 5, 1);
    EXPECT_EQ(notMoved, 1);
    EXPECT_EQ(message(), "1 note was not transposed: it would leave the notes 0 to 127");
    EXPECT_EQ(dump(0), "10 144 65 100 L200\n"
                       "250 176 7 100\n"
                       "250 144 67 90 L100\n"
                       "360 145 69 80 L240\n"
                       "1900 144 72 70 L50\n"
                       "1920 5 0 0 'la'\n"
                       "1930 153 36 127 L60\n" // drums stay
                       "2000 -2 5 5 b-1\n"     // C -> F
                       "2100 192 33 0\n"
                       "3850 144 125 60 L480\n"); // 130 is no note: it stays
    // Without chords, down an octave on channel 2 alone.
    load(0, smallSong());
    // Channel 2 holds one note, 64, which becomes 52. Nothing is left behind, so the count is 0
    // and the message is empty. With the last argument 0 the chord keeps its root.
    EXPECT_EQ(SmfEditTranspose(0, 1, 9999, "0100000000000000", -12, 0), 0);
    EXPECT_EQ(message(), "");
    EXPECT_NE(dump(0).find("360 145 52 80 L240\n"), std::string::npos);
    EXPECT_NE(dump(0).find("2000 -2 0 5 b-1\n"), std::string::npos);
}

TEST_F(BarEditsTest, AdjustMapsVelocitiesAndControllerValuesIntoTheNewRange)
{
    load(0, {{0, 144, 60, 127, 10}, {0, 144, 62, 0, 10}, {10, 176, 7, 64}, {10, 176, 10, 127}, {20, 145, 60, 127, 10}});
    // The 8 selects controller 7, so this field is one higher than the controller's number. Values
    // 0 to 127 are spread over 100 down to 20: 0 gives 100, 127 gives 20, and 64 gives 100 - 64 *
    // 80 / 127 = 59.7, rounded to 60. Controller 10 and channel 2 keep their 127.
    SmfEditAdjust(0, 1, 9999, "1000000000000000", 1, 1, 8, 100, 20); // controller 7 only, reversed range
    EXPECT_EQ(dump(0), "0 144 60 20 L10\n0 144 62 100 L10\n10 176 7 60\n10 176 10 127\n20 145 60 127 L10\n");
    // Both range fields empty: nothing changes, the user hears why.
    const std::size_t depth = undoDepth(0);
    SmfEditAdjust(0, 1, 9999, kAll, 1, 1, 0, 0, 0);
    EXPECT_EQ(undoDepth(0), depth);
    EXPECT_EQ(message(), "Adjust events: no new value range is given");
}

TEST_F(BarEditsTest, SwitchChannelsExchangesAndMergesChannelsInTheBars)
{
    load(0, {{0, 144, 60, 100, 10}, {0, 145, 61, 100, 10}, {0, 146, 62, 100, 10}, {1920, 144, 63, 100, 10}});
    uint8_t map[16];
    // The map is indexed by the old channel, counted from 0, and holds the new one. Starting from
    // the identity leaves the channels that are not named below where they are.
    for (int i = 0; i < 16; ++i)
        map[i] = uint8_t(i);
    map[0] = 1;
    map[1] = 0;
    map[2] = 0;
    // Each event is mapped once, from its old channel. Channels 1 and 2 therefore really change
    // places, where two passes in a row would put both on one channel. Channel 3 joins channel 1,
    // and the note at 1920 is in bar 2, outside the range.
    SmfEditChannels(0, 1, 1, map);
    EXPECT_EQ(dump(0), "0 145 60 100 L10\n0 144 61 100 L10\n0 144 62 100 L10\n1920 144 63 100 L10\n");
}

TEST_F(BarEditsTest, SlideMovesTheChosenKindAndStopsAtTheStart)
{
    load(0, {{100, 144, 60, 100, 10}, {100, 145, 61, 100, 10}, {200, 5, 0, 0, 0, "la"}, {300, 1, 0, 0, 0, "tx"}});
    // The fourth argument is a single channel counted from 0, with -1 for no restriction, and the
    // fifth is the kind. Tick 100 - 150 would be -50, so the note stops at 0 and is counted in the
    // return value.
    EXPECT_EQ(SmfEditSlide(0, 1, 9999, 0, 0, -150), 1);
    EXPECT_EQ(message(), "1 events reached the start of the song and stand at its first tick");
    EXPECT_EQ(dump(0), "0 144 60 100 L10\n100 145 61 100 L10\n200 5 0 0 'la'\n300 1 0 0 'tx'\n");
    // Kind 1 moves lyrics, 200 + 240 = 440, and kind 2 moves texts, 300 - 60 = 240. The two events
    // pass each other, so the dump also shows that the store was put in order again.
    SmfEditSlide(0, 1, 9999, -1, 1, 240);
    SmfEditSlide(0, 1, 9999, -1, 2, -60);
    EXPECT_EQ(dump(0), "0 144 60 100 L10\n100 145 61 100 L10\n240 1 0 0 'tx'\n440 5 0 0 'la'\n");
}

TEST_F(BarEditsTest, DeleteInsertAndClearBars)
{
    // Two tempos and a note in each bar show separately what is removed, what moves and what must
    // stay.
    const std::vector<Ev> song = {{0, 81, 500000},          {100, 144, 60, 100, 10}, {1920, 81, 400000},
                                  {2000, 144, 62, 100, 10}, {3840, 5, 0, 0, 0, "x"}, {4000, 144, 64, 100, 10}};
    load(0, song);
    // The last argument chooses the action: 1 deletes, 2 inserts, 3 clears and 4 limits the next
    // paste. Here the events from bar 3 on move back by 1920 ticks, so 4000 becomes 2080.
    SmfEditDelete(0, 2, 2, 1);
    EXPECT_EQ(dump(0), "0 81 500000 0\n100 144 60 100 L10\n1920 81 400000 0\n1920 5 0 0 'x'\n2080 144 64 100 L10\n")
        << "bar 2 is gone, the tempo it set stays in force";
    EXPECT_EQ(undoText(0), "Delete bars");
    load(0, song);
    // For an insert the third argument is a count of bars and not the last bar. Three bars are
    // 5760 ticks, so 2000 becomes 7760, although the tempo at 1920 keeps its place.
    SmfEditDelete(0, 2, 3, 2);
    EXPECT_EQ(dump(0), "0 81 500000 0\n100 144 60 100 L10\n1920 81 400000 0\n7760 144 62 100 L10\n"
                       "9600 5 0 0 'x'\n9760 144 64 100 L10\n")
        << "three empty bars at bar 2; the tempo that starts the bar stays with it";
    load(0, song);
    // Clearing takes the notes out of bars 1 and 2 but leaves both tempos, and nothing behind the
    // range moves.
    SmfEditDelete(0, 1, 2, 3);
    EXPECT_EQ(dump(0), "0 81 500000 0\n1920 81 400000 0\n3840 5 0 0 'x'\n4000 144 64 100 L10\n");
    EXPECT_EQ(undoText(0), "Clear bars");
    const std::size_t depth = undoDepth(0);
    SmfEditDelete(0, 5, 2, 1);
    SmfEditDelete(0, 5, 0, 2);
    EXPECT_EQ(undoDepth(0), depth) << "a reversed range and no count change nothing";
    EXPECT_EQ(message(), "Insert bars: no number of bars is given");
}

TEST_F(BarEditsTest, CutAndPasteTakeTheChosenKindsChannelsAndController)
{
    load(0, smallSong());
    // Cut bar 2 of everything but notes: lyric, chord, program; controller kinds only of number 7.
    SmfEditCopy(0, 2, 2, kAll, "0111111111111111", 8, 2);
    EXPECT_EQ(undoText(0), "Cut events");
    EXPECT_EQ(dump(0), "10 144 60 100 L200\n250 176 7 100\n250 144 62 90 L100\n360 145 64 80 L240\n"
                       "1900 144 67 70 L50\n1930 153 36 127 L60\n3850 144 125 60 L480\n");
    // Into another sequence at bar 3, every channel message to channel 4.
    SmfInit(5);
    // The arguments are the target, the sequence whose clipboard is used, the bar, the channel and
    // the mode. Events keep their distance from the start of the copied range: the chord was 80
    // ticks into bar 2 and lands at 3840 + 80. The channel counts from 1, so program status 192
    // becomes 195; lyric and chord have no channel to change.
    SmfEditPaste(5, 0, 3, 4, 1);
    EXPECT_EQ(undoText(5), "Paste events");
    EXPECT_EQ(dump(5), "3840 5 0 0 'la'\n3920 -2 0 5 b-1\n4020 195 33 0\n");
    // The clipboard stays: a second paste into the song at bar 1 keeps the channels.
    SmfEditPaste(0, 0, 1, 0, 1);
    EXPECT_NE(dump(0).find("0 5 0 0 'la'\n"), std::string::npos);
    EXPECT_NE(dump(0).find("180 192 33 0\n"), std::string::npos);
}

TEST_F(BarEditsTest, TheClipboardCarriesEventsBetweenDivisionsAndKeepsEachSource)
{
    load(0, {{480, 144, 60, 100, 240}, {1920 + 960, 144, 62, 100, 480}});
    load(100, {{0, 144, 36, 100, 96}}, 96); // a style's sequence at 96 per quarter
    // Each source sequence has a clipboard of its own: the copy from 100 must not replace the one
    // from 0, as both are pasted below.
    SmfEditCopy(0, 1, 2, kAll, "1000000000000000", 0, 1);
    SmfEditCopy(100, 1, 1, kAll, "1000000000000000", 0, 1);
    EXPECT_EQ(undoDepth(0), 0u) << "a copy changes nothing";
    // From 480 to 96 per quarter the ticks are divided by 5, and a bar is 384 ticks. The note at
    // 480 becomes 384 + 96 = 480 with length 48; the one at 2880 becomes 384 + 576 = 960 with
    // length 96.
    SmfEditPaste(100, 0, 2, 10, 1); // the song's notes into the style at bar 2, on channel 10
    EXPECT_EQ(dump(100), "0 144 36 100 L96\n480 153 60 100 L48\n960 153 62 100 L96\n");
    SmfInit(6);
    // The clipboard still holds the single note copied before the paste into 100 and not that
    // sequence's present content. Its length goes the other way, 96 * 5 = 480.
    SmfEditPaste(6, 100, 1, 0, 1); // the style's clipboard at 480
    EXPECT_EQ(dump(6), "0 144 36 100 L480\n");
    // Nothing was copied from sequence 42, so its clipboard has nothing to give.
    SmfEditPaste(6, 42, 1, 0, 1);
    EXPECT_EQ(message(), "Paste events: the clipboard is empty");
}

TEST_F(BarEditsTest, ALimitOnTheClipboardServesOnePasteOnly)
{
    load(0, {{0, 144, 60, 100, 10}, {1920, 144, 62, 100, 10}, {3840, 144, 64, 100, 10}});
    SmfEditCopy(0, 1, 3, kAll, "1000000000000000", 0, 1);
    SmfInit(7);
    // Mode 4 marks bars 2 to 99999 as left out of the next paste. It touches neither the song,
    // hence the undo depth of 0, nor the stored clipboard.
    SmfEditDelete(0, 2, 99999, 4); // the next paste takes bar 1 of the clipboard only
    EXPECT_EQ(undoDepth(0), 0u);
    SmfEditPaste(7, 0, 1, 0, 1);
    EXPECT_EQ(dump(7), "0 144 60 100 L10\n");
    // The target is emptied first, so the dump shows what the second paste brings and nothing from
    // the first.
    SmfInit(7);
    SmfEditPaste(7, 0, 1, 0, 1);
    EXPECT_EQ(dump(7), "0 144 60 100 L10\n1920 144 62 100 L10\n3840 144 64 100 L10\n") << "the clipboard is whole";
}

TEST_F(BarEditsTest, ImportPastesAllOfSequence98)
{
    load(98, {{0, 81, 600000}, {96, 144, 60, 100, 96}}, 96);
    load(0, {{0, 144, 50, 100, 10}});
    // Mode 2 reads sequence 98 itself, with no copy beforehand, and the clipboard number -1 plays
    // no part. Ticks and lengths grow from 96 to 480 per quarter, so the note at 96 lands at 1920
    // + 480; the tempo value is a duration and is not scaled.
    SmfEditPaste(0, -1, 2, 0, 2);
    EXPECT_EQ(undoText(0), "Import MIDI file");
    EXPECT_EQ(dump(0), "0 144 50 100 L10\n1920 81 600000 0\n2400 144 60 100 L480\n");
}

TEST_F(BarEditsTest, HumanizeRepeatsWithTheSameSeedAndTouchesOnlyTheChosenChannels)
{
    std::vector<Ev> song;
    for (int i = 0; i < 32; ++i) {
        // Notes alternate between channels 1 and 2, 16 on each, all on multiples of 240 with
        // velocity 90. Any other tick or velocity must come from the edit.
        song.push_back({i * 240 + 240, 144 + (i % 2), 60 + i % 5, 90, 200});
        song.push_back({i * 240 + 240, 192 + (i % 2), 33, 0});
    }
    // The seed is set once for both runs. They can only agree if each call starts again from the
    // seed and does not go on in the random sequence.
    tq::edit::setHumanizeSeed(7);
    load(0, song);
    const std::string before = dump(0);
    SmfEditHumanize(0, 1, 9999, "1000000000000000", 10, 10, 10, 10, 10);
    const std::string first = dump(0);
    load(0, song);
    SmfEditHumanize(0, 1, 9999, "1000000000000000", 10, 10, 10, 10, 10);
    EXPECT_EQ(dump(0), first) << "the same seed gives the same result";
    EXPECT_NE(first, before);
    EXPECT_EQ(undoText(0), "Humanize");
    std::istringstream lines(first);
    int changedOnOne = 0;
    for (std::string line; std::getline(lines, line);) {
        int32_t tick = 0, status = 0, d1 = 0, d2 = 0;
        std::istringstream(line) >> tick >> status >> d1 >> d2;
        if (status == 145) {
            EXPECT_TRUE(d2 == 90 && tick % 240 == 0 && d1 >= 60 && d1 < 65) << "channel 2 unchanged: " << line;
        }
        if (status == 193) {
            EXPECT_EQ(d1, 33);
        }
        // Only tick and velocity are looked at; a note with nothing but a new length or pitch is
        // not counted. More than 8 of the 16 notes have to differ, so a few may stay as they were
        // by chance.
        if (status == 144 && (d2 != 90 || tick % 240 != 0)) ++changedOnOne;
    }
    EXPECT_GT(changedOnOne, 8);
    // Every variety 0: no step.
    const std::size_t depth = undoDepth(0);
    SmfEditHumanize(0, 1, 9999, kAll, 0, 0, 0, 0, 0);
    EXPECT_EQ(undoDepth(0), depth);
}

TEST_F(BarEditsTest, BarTriggersSnapAndBecomeBarLinesThatKeepTheTime)
{
    // Triggers on channel 10 (note 37) every 1800 ticks, played a little early; the melody on channel 1 is on
    // the beat of that pulse: 120 bpm, so a bar sounded 1800 / 480 * 0.5 s = 1.875 s.
    std::vector<Ev> song;
    for (int i = 0; i < 4; ++i) {
        song.push_back({i * 1800 + 1800 - 20, 153, 37, 100, 30});
        song.push_back({i * 1800 + 1800, 144, 60, 100, 900});
    }
    load(0, song);
    // The trigger channel counts from 0, so 9 is channel 10; the fourth argument is the channel to
    // snap to. The last two switch on snapping and the making of bar lines.
    SmfEditProcessBarTriggers(0, 9, 37, 0, 1, 1, 1);
    EXPECT_EQ(undoText(0), "Process bar triggers");
    // Lead-in 1800 ticks stretched to one bar (1920); then one bar per trigger; tempo keeps each stretch's time.
    EXPECT_EQ(dump(0), "0 81 468750 0\n"
                       "1920 81 468750 0\n"
                       "1920 153 37 100 L32\n1920 144 60 100 L960\n"
                       "3840 81 468750 0\n"
                       "3840 153 37 100 L32\n3840 144 60 100 L960\n"
                       "5760 81 468750 0\n"
                       "5760 153 37 100 L32\n5760 144 60 100 L960\n"
                       "7680 81 468750 0\n"
                       "7680 153 37 100 L32\n7680 144 60 100 L960\n");
    // Snap alone: the triggers move onto the melody's notes, no tempo is made.
    load(0, song);
    SmfEditProcessBarTriggers(0, 9, -1, 0, 0, 1, 0);
    // This is a plain text search, so it works only because no tick or value in this song ends in
    // 81.
    EXPECT_EQ(dump(0).find("81 "), std::string::npos);
    EXPECT_NE(dump(0).find("1800 153 37 100 L30\n"), std::string::npos);
}

// Every edit is one undo step under its name, and undo gives back the events exactly.
TEST_F(BarEditsTest, EachEditIsOneUndoStep)
{
    uint8_t swap[16];
    // Channel 1 trades places with 16, 2 with 15 and so on; the drum note moves too, so the edit
    // is sure to change the song.
    for (int i = 0; i < 16; ++i)
        swap[i] = uint8_t(15 - i);
    struct Case
    {
        const char* description;
        std::function<void()> edit;
    };
    const Case cases[] = {
        {"Adjust events", [] { SmfEditAdjust(0, 1, 9999, kAll, 1, 1, 0, 10, 20); }},
        {"Switch channels", [&] { SmfEditChannels(0, 1, 9999, swap); }},
        {"Quantize", [] { SmfEditQuantize(0, 1, 9999, kAll, 0); }},
        {"Cut events", [] { SmfEditCopy(0, 1, 9999, kAll, "1000000000000000", 0, 2); }},
        {"Paste events",
         [] {
             // The copy fills the clipboard without an undo step, so the paste after it is still
             // the only one counted.
             SmfEditCopy(0, 1, 1, kAll, kAll, 0, 1);
             SmfEditPaste(0, 0, 4, 0, 1);
         }},
        {"Delete bars", [] { SmfEditDelete(0, 1, 1, 1); }},
        {"Insert bars", [] { SmfEditDelete(0, 1, 2, 2); }},
        {"Clear bars", [] { SmfEditDelete(0, 1, 2, 3); }},
        {"Humanize", [] { SmfEditHumanize(0, 1, 9999, kAll, 0, 0, 10, 10, 10); }},
        {"Slide events", [] { SmfEditSlide(0, 1, 9999, -1, 0, 30); }},
        {"Transpose", [] { SmfEditTranspose(0, 1, 9999, kAll, 3, 1); }},
        {"Process bar triggers", [] { SmfEditProcessBarTriggers(0, 0, -1, 0, 1, 0, 1); }},
    };
    for (const Case& c : cases) {
        // Loading afresh for each case sets the depth back to 0, so exactly 1 afterwards means the
        // edit made a single step.
        load(0, smallSong());
        const std::string before = dump(0);
        c.edit();
        EXPECT_EQ(undoDepth(0), 1u) << c.description;
        EXPECT_EQ(undoText(0), c.description);
        EXPECT_NE(dump(0), before) << c.description;
        SmfUndo(0);
        EXPECT_EQ(dump(0), before) << c.description;
    }
}

TEST_F(BarEditsTest, BadArgumentsChangeNothingAndSayWhy)
{
    load(0, smallSong());
    const std::string before = dump(0);
    // 8 is the first value past the resolutions 0 to 7. The other refusals below also lie just
    // outside: mode 3, channel 17, kind 3 and, counted from 0, trigger channel 16.
    SmfEditQuantize(0, 1, 9999, kAll, 8);
    EXPECT_EQ(message(), "Quantize: unknown resolution 8");
    SmfEditCopy(0, 1, 9999, nullptr, nullptr, 0, 3);
    EXPECT_EQ(message(), "Copy events: unknown mode 3");
    SmfEditPaste(0, 0, 1, 17, 1);
    EXPECT_EQ(message(), "Paste events: unknown channel 17");
    SmfEditSlide(0, 1, 9999, -1, 3, 10);
    EXPECT_EQ(message(), "Slide events: unknown kind 3");
    SmfEditChannels(0, 1, 9999, nullptr);
    SmfEditProcessBarTriggers(0, 16, -1, 0, 1, 1, 1);
    EXPECT_EQ(message(), "Process bar triggers: the channels, note or resolution are out of range");
    SmfEditQuantize(0, 1, 9999, nullptr, 2); // no channel chosen
    // The largest bar number lies far behind the song. Working out its ticks must not wrap round
    // into bars that exist.
    SmfEditQuantize(0, 2147483647, 2147483647, kAll, 2);
    EXPECT_EQ(dump(0), before);
    EXPECT_EQ(undoDepth(0), 0u);
    // The range is cut to the song at both ends. This song has no tempo that clearing would keep,
    // so nothing remains, and it still takes only one step.
    SmfEditDelete(0, -5, 2147483647, 3); // every bar
    EXPECT_EQ(dump(0), "");
    EXPECT_EQ(undoDepth(0), 1u);
}

// Random edits with random arguments on a random song: the store stays in order with unique, findable ids, and
// undoing every step gives the song back.
TEST_F(BarEditsTest, RandomEditsKeepTheStoreInOrderAndUndoAll)
{
    // A fixed seed gives the same edits and arguments on each run of the same build. Another
    // compiler or library may draw differently, as neither the distribution nor the order of
    // evaluating arguments is fixed by the standard.
    std::mt19937 random(12345);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    std::vector<Ev> song;
    const int32_t kinds[] = {144, 145, 153, 176, 192, 224, 160, 208, 5, 1, 6, 81, -2, -3, -4};
    for (int i = 0; i < 300; ++i) {
        // A tempo needs a value far above 127, so it gets its own. The second value starts at 1,
        // which spares the song notes of velocity 0.
        const int32_t k = kinds[pick(0, int(std::size(kinds)) - 1)];
        song.push_back({pick(0, 20 * 1920), k, k == 81 ? 400000 : pick(0, 127), pick(1, 127),
                        tq::isNote(k) ? pick(1, 960) : 0, k == 5 || k == 1 ? "t" : ""});
    }
    // The change to 3/4 at bar 3 makes later bars 1440 ticks long, so the edits can't get by with
    // one bar length.
    song.push_back({3840, 88, 3, 4});
    load(0, song);
    load(98, {{0, 144, 60, 100, 96}, {200, 176, 7, 3}}, 96);
    const std::string original = dump(0);
    auto sel = [&] {
        std::string s;
        for (int i = 0; i < 16; ++i)
            s += pick(0, 3) ? '1' : '0';
        return s;
    };
    std::size_t steps = 0;
    for (int round = 0; round < 60; ++round) {
        // The two bounds are drawn independently and may be 0, negative or reversed. Such calls
        // may do nothing but must not harm the store.
        const int a = pick(-1, 12), b = pick(-1, 25);
        const std::size_t depth = undoDepth(0);
        switch (pick(0, 10)) {
        case 0:
            SmfEditAdjust(0, a, b, sel().c_str(), pick(0, 1), pick(0, 1), pick(0, 128), pick(-10, 140), pick(-10, 140));
            break;
        case 1: {
            uint8_t map[16];
            // Values above 15 name no channel and are drawn on purpose.
            for (uint8_t& m : map)
                m = uint8_t(pick(0, 255));
            SmfEditChannels(0, a, b, map);
            break;
        }
        case 2:
            SmfEditQuantize(0, a, b, sel().c_str(), pick(-1, 8));
            break;
        case 3:
            SmfEditCopy(0, a, b, sel().c_str(), sel().c_str(), pick(0, 128), pick(1, 2));
            break;
        case 4:
            SmfEditPaste(0, pick(0, 1) ? 0 : 98, pick(-1, 30), pick(0, 16), pick(1, 2));
            break;
        case 5:
            SmfEditDelete(0, a, b, pick(1, 4));
            break;
        case 6:
            SmfEditHumanize(0, a, b, sel().c_str(), pick(0, 10), pick(0, 10), pick(0, 10), pick(0, 10), pick(0, 10));
            break;
        case 7:
            SmfEditSlide(0, a, b, pick(-1, 15), pick(0, 2), pick(-3000, 3000));
            break;
        case 8:
            SmfEditTranspose(0, a, b, sel().c_str(), pick(-12, 12), pick(0, 1));
            break;
        case 9:
            SmfEditProcessBarTriggers(0, pick(0, 15), pick(-1, 127), pick(0, 15), pick(0, 2), pick(0, 1), pick(0, 1));
            break;
        default:
            SmfEditPaste(0, 0, pick(1, 30), 0, 1);
            break;
        }
        // One call may add one undo step at most, and refused calls add none; the sum of the steps
        // is what has to be undone at the end.
        ASSERT_LE(undoDepth(0), depth + 1) << "round " << round;
        steps += undoDepth(0) - depth;
        // Fetched again in each round, because an edit may put new data in place of the old.
        const tq::SequenceData& d = tq::engine().sequences.dataOf(0);
        ASSERT_TRUE(std::is_sorted(d.events().begin(), d.events().end(), tq::eventOrder)) << "round " << round;
        std::set<int32_t> seen;
        for (const tq::Event& e : d.events()) {
            ASSERT_TRUE(seen.insert(e.id).second) << "round " << round;
            // Comparing addresses shows that the lookup by id leads to the very element in the
            // store and not to a stale entry.
            ASSERT_EQ(d.find(e.id), &e) << "round " << round;
        }
    }
    EXPECT_GT(steps, 10u) << "most rounds change the song";
    // If there were more steps than the history holds, the oldest would be lost and undoing could
    // not reach the original song.
    ASSERT_LE(steps, tq::Sequence::kMaxUndoSteps);
    for (std::size_t i = 0; i < steps; ++i)
        SmfUndo(0);
    EXPECT_EQ(dump(0), original);
}

} // namespace
