// Arranger bars (one bar's style, part, multi voice and chords read and written) and the melody harmony.

#include "EngineFixture.h"

#include "engine/EngineState.h"
#include "engine/names/Chords.h"
#include "engine/seq/Event.h"
#include "engine/style/Harmony.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

using namespace tqtest;

namespace {

// Songs are put together in sequence 0 from raw events, where status -2 is a chord, -3 a style, -4
// a part and -5 a multi voice. The arranger bar tests write a bar or place its events by hand and
// read it back through getBar, which counts bars from 1. The harmony tests compare the song's
// notes before and after HarmonyCreateSequence and HarmonyDeleteSequence, with the melody on
// channel 0 and the made voices on the channels from 1 up.
constexpr int kArrBar = 1920; // 4/4 at 480

class ArrangerBarsTest : public EngineTest
{
  protected:
    // The ids start below zero, so a field the call leaves alone reads as no event; the events
    // added in these tests get ids from 100 up.
    struct Bar
    {
        int32_t eventId = -5, style = -5, part = -5, voice = -5;
        std::string chords;
    };
    static Bar getBar(int32_t bar)
    {
        Bar b;
        char chords[512];
        // With the buffer full of x, an empty chord text is seen only if the call writes the
        // terminator itself.
        std::fill(std::begin(chords), std::end(chords), 'x');
        SmfGetArrangerBar(0, bar, &b.eventId, &b.style, &b.part, &b.voice, chords);
        b.chords = chords;
        return b;
    }
    static int count(int32_t status)
    {
        int n = 0;
        for (const tq::Event& e : tq::engine().sequences.dataOf(0).events())
            n += e.status == status;
        return n;
    }
    // (tick, channel, pitch) of every note.
    static std::vector<std::tuple<int, int, int>> notes()
    {
        // The notes keep the order they have in the sequence and are not sorted, so comparing two
        // of these lists also compares that order.
        std::vector<std::tuple<int, int, int>> out;
        for (const tq::Event& e : tq::engine().sequences.dataOf(0).events())
            if (tq::isNote(e.status)) out.emplace_back(e.tick, tq::channelOf(e.status), e.d1);
        return out;
    }
    // The status is note on plus the channel, 144 + 9 for drums. The function returns void because
    // ASSERT_GE can only be used in such a function.
    static void note(int tick, int pitch, int channel = 0)
    {
        ASSERT_GE(SmfAddEventNoPointer(0, tick, 144 + channel, pitch, 100, 0, ""), 100);
    }
};

// Commas separate the beats and a space separates chords within one beat. C at tick 0 and G7 at
// 960 read as "C,,G7", with beat 2 empty and nothing written for beat 4. In bar 2, Am and F/A both
// fall in beat 2, which gives ",Am F/A". The voice event on beat 2 shows that an event need not
// stand on the bar line to be found.
TEST_F(ArrangerBarsTest, ReadsEachBarsEventsAndChordsByBeat)
{
    const int32_t style = SmfAddEventNoPointer(0, 0, -3, 0, 0, 0, "/styles/pop.sty");
    const int32_t part = SmfAddEventNoPointer(0, kArrBar, -4, 0, 0, 0, "Main B");
    const int32_t voice = SmfAddEventNoPointer(0, kArrBar + 480, -5, 0, 0, 0, "7");
    SmfAddEventNoPointer(0, 0, -2, 0, 0, 0, "C");
    SmfAddEventNoPointer(0, 960, -2, 0, 0, 0, "G7");
    SmfAddEventNoPointer(0, kArrBar + 480, -2, 0, 0, 0, "Am");
    SmfAddEventNoPointer(0, kArrBar + 480 + 240, -2, 0, 0, 0, "F/A");
    note(2 * kArrBar + 100, 60);

    const Bar one = getBar(1);
    EXPECT_EQ(one.style, style);
    EXPECT_LE(one.part, 0);
    EXPECT_LE(one.voice, 0);
    EXPECT_EQ(one.chords, "C,,G7");
    EXPECT_GE(one.eventId, 100);

    const Bar two = getBar(2);
    EXPECT_LE(two.style, 0);
    EXPECT_EQ(two.part, part);
    EXPECT_EQ(two.voice, voice);
    EXPECT_EQ(two.chords, ",Am F/A");

    const Bar three = getBar(3); // only a note
    EXPECT_GE(three.eventId, 100);
    EXPECT_EQ(three.chords, "");

    // Bar 4 is the first one after the last event and 500 lies far beyond; both must read as empty
    // rather than fail.
    for (int32_t past : {4, 500}) {
        SCOPED_TRACE(past);
        const Bar b = getBar(past);
        EXPECT_LT(b.eventId, 100);
        EXPECT_LE(b.style, 0);
        EXPECT_EQ(b.chords, "");
    }
}

TEST_F(ArrangerBarsTest, WritesOneBarAsOneUndoStepAndReadsBack)
{
    // A chord already in the bar, which the write has to replace: D must not show up when the bar
    // is read back.
    SmfAddEventNoPointer(0, kArrBar, -2, 0, 0, 0, "D");
    note(3 * kArrBar, 60);
    int32_t styleEvent = 0;
    // styleEvent goes in as 0 and comes back as the id of the style event made for the bar.
    ASSERT_EQ(SmfSetArrangerBar(0, 2, 1, &styleEvent, "Fill In AA", 12, "Em7,,A7"), 0);
    ASSERT_GT(styleEvent, 0);
    char undo[512];
    SmfGetUndoDescription(0, undo);
    EXPECT_STREQ(undo, "Arranger bar");

    const Bar b = getBar(2);
    EXPECT_EQ(b.style, styleEvent);
    EXPECT_EQ(value1(0, b.part), "Fill In AA");
    // SmfGetEventDB takes the id by pointer and fills in the event's values; the first one is the
    // number of the multi voice.
    int32_t id = b.voice, v = 0, d2 = 0, d3 = 0;
    SmfGetEventDB(0, &id, &v, &d2, &d3);
    EXPECT_EQ(v, 12);
    EXPECT_EQ(b.chords, "Em7,,A7");
    EXPECT_EQ(SmfGetEventTicks(0, b.style), kArrBar);

    // Unchanged part and voice, no chords, style removed; other bars untouched.
    int32_t again = styleEvent;
    // The empty text means different things by position: for the part it keeps what is there, for
    // the chords it clears the bar. For the voice, -2 means keep.
    ASSERT_EQ(SmfSetArrangerBar(0, 2, -1, &again, "", -2, ""), 0);
    EXPECT_LE(again, 0);
    const Bar after = getBar(2);
    EXPECT_LE(after.style, 0);
    // The same ids as before show that the kept events were not deleted and made again.
    EXPECT_EQ(after.part, b.part);
    EXPECT_EQ(after.voice, b.voice);
    EXPECT_EQ(after.chords, "");
    EXPECT_EQ(getBar(1).chords, "");

    // "none" removes the part; -1 sets a voice event that selects none.
    ASSERT_EQ(SmfSetArrangerBar(0, 2, 0, &again, "none", -1, "C"), 0);
    const Bar none = getBar(2);
    // The two "none" cases differ: the part has no event left, while the voice still has one,
    // whose value is -1.
    EXPECT_LE(none.part, 0);
    id = none.voice;
    SmfGetEventDB(0, &id, &v, &d2, &d3);
    EXPECT_EQ(v, -1);
    EXPECT_EQ(none.chords, "C");

    // One step takes back only the last write, so the part returns under the id it had after the
    // write before.
    SmfUndo(0);
    EXPECT_EQ(getBar(2).part, b.part);
}

// Dm reads and Xq7 does not, so the test fails if the chords are written one by one while they are
// read. Style, part and voice are given too, and none of them may arrive.
TEST_F(ArrangerBarsTest, ChordsThatDoNotReadChangeNothing)
{
    SmfAddEventNoPointer(0, 0, -2, 0, 0, 0, "C");
    const int32_t part = SmfAddEventNoPointer(0, 0, -4, 0, 0, 0, "Main A");
    int32_t styleEvent = 0;
    EXPECT_EQ(SmfSetArrangerBar(0, 1, 1, &styleEvent, "Main B", 3, "Dm,Xq7"), -1);
    EXPECT_NE(message().find("Xq7"), std::string::npos);
    const Bar b = getBar(1);
    EXPECT_EQ(b.chords, "C");
    EXPECT_EQ(b.part, part);
    EXPECT_LE(b.style, 0);
    EXPECT_LE(b.voice, 0);
    // Searches the whole song, in case a style event was left in another bar.
    EXPECT_EQ(count(-3), 0);
}

// Tones lie strictly below the pitch: C5 over C starts with G4, not with C5 itself. The count is
// an upper limit, so pitch 2 gives only 0 although three are asked for, and root -1, no chord,
// gives none.
TEST_F(ArrangerBarsTest, TonesBelowAreChordTonesNearestFirst)
{
    struct Case
    {
        int pitch, root, type, count;
        std::vector<int> expected;
    };
    const std::vector<Case> cases = {
        {72, 0, 0, 3, {67, 64, 60}},                        // C over C major: G E C
        {71, 0, 0, 2, {67, 64}},                            // B (no chord tone) over C
        {69, 9, tq::names::parseChord("Am").type, 1, {64}}, // A over A minor: E
        {62, 7, 0, 3, {59, 55, 50}},                        // D over G: B G D
        {2, 0, 0, 3, {0}},                                  // nothing below C-1 but C-1
        {60, -1, 0, 3, {}},                                 // no chord
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pitch);
        EXPECT_EQ(tq::style::harmonyTonesBelow(c.pitch, c.root, c.type, c.count), c.expected);
    }
}

// With no multi voice there is one voice, the nearest chord tone below: G4 under C5, C5 under E5,
// B4 under D5, and F4, the seventh of G7, under G4.
TEST_F(ArrangerBarsTest, HarmonyFollowsChordsAndVoicesAndGoesAgain)
{
    SmfAddEventNoPointer(0, 0, -2, 0, 0, 0, "C");
    SmfAddEventNoPointer(0, kArrBar, -2, 0, 0, 0, "G7");
    note(0, 72);             // C5 over C
    note(960, 76);           // E5 over C
    note(kArrBar, 74);       // D5 over G7
    note(kArrBar + 960, 67); // G4 over G7
    note(0, 48, 9);          // another channel: no melody
    // Includes the drum note on channel 9, which must come through everything below without a
    // harmony of its own.
    const auto before = notes();

    HarmonyCreateSequence(0);
    std::set<std::tuple<int, int, int>> made;
    for (const auto& n : notes())
        if (std::get<1>(n) != 0 && std::get<1>(n) != 9) made.insert(n);
    const std::set<std::tuple<int, int, int>> expected = {
        {0, 1, 67}, {960, 1, 72}, {kArrBar, 1, 71}, {kArrBar + 960, 1, 65}};
    EXPECT_EQ(made, expected);

    // A multi voice with three layers set after the first gives three voices; one that selects none stops it.
    for (int layer = 1; layer < 4; ++layer)
        SetVoiceChannel(5, layer, 1, 0, 0, -1, -1, 100, 64, -1, -1, -1, layer);
    // Clears the one-voice harmony first, so that the next result comes from the multi voice
    // alone.
    HarmonyDeleteSequence(0);
    SmfAddEventNoPointer(0, 0, -5, 0, 0, 0, "5");
    SmfAddEventNoPointer(0, kArrBar, -5, 0, 0, 0, "-1");
    HarmonyCreateSequence(0);
    std::set<std::tuple<int, int, int>> three;
    for (const auto& n : notes())
        if (std::get<1>(n) >= 1 && std::get<1>(n) <= 3) three.insert(n);
    // The voices go down from the melody by channel: C5 gets 67, 64 and 60 on channels 1, 2 and 3.
    // Bar 2 has no entries because the -1 event stands at its start.
    const std::set<std::tuple<int, int, int>> expectedThree = {{0, 1, 67},   {0, 2, 64},   {0, 3, 60},
                                                               {960, 1, 72}, {960, 2, 67}, {960, 3, 64}};
    EXPECT_EQ(three, expectedThree);

    // Made again, it replaces the old harmony; deleted, the song is as before.
    const std::size_t withHarmony = notes().size();
    HarmonyCreateSequence(0);
    EXPECT_EQ(notes().size(), withHarmony);
    // The layers were set for voice 5 without naming a sequence, so the test puts them back to -1
    // itself.
    for (int layer = 1; layer < 4; ++layer)
        SetVoiceChannel(5, layer, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    HarmonyDeleteSequence(0);
    EXPECT_EQ(notes(), before);
    char undo[512];
    SmfGetUndoDescription(0, undo);
    EXPECT_STREQ(undo, "Remove harmony");
}

// Each call here has nothing to work on, be it no harmony, an unused sequence, no chords or no
// accompaniment, and the one melody note must be all that remains.
TEST_F(ArrangerBarsTest, HarmonyDeleteWithoutHarmonyChangesNothing)
{
    note(0, 60);
    HarmonyDeleteSequence(0);
    HarmonyDeleteSequence(55); // never used
    HarmonyCreateSequence(0);  // no chords: no harmony
    EXPECT_EQ(notes().size(), 1u);
    AccompDeleteSequence(0);
    EXPECT_EQ(notes().size(), 1u);
}

} // namespace
