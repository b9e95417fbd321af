/*
 * Checks the engine's musical time: converting ticks to bar, beat and tick and back across meter
 * changes, and reading or setting tempo, time signature and song end. Tests first add events to a
 * sequence through the Smf calls, then query the same sequence, so the expected positions depend
 * on the meter events added before. Bars and beats count from 1, ticks within a beat from 0.
 */
#include "EngineFixture.h"

namespace {

using tqtest::EngineTest;

class TimeTest : public EngineTest
{
};

struct PositionCase
{
    int32_t tick;
    const char* text;
    int32_t bar;
};

// 4/4 at 480 ticks per quarter until bar 3, then 3/4 from tick 3840, then 6/8 from tick 3840 + 2 * 1440.
class MeterChanges : public EngineTest, public ::testing::WithParamInterface<PositionCase>
{
  protected:
    // The base fixture must be set up before events can be added. A failed ASSERT here keeps the
    // test body from running with the wrong meters.
    void SetUp() override
    {
        EngineTest::SetUp();
        ASSERT_GE(SmfAddEventNoPointer(0, 3840, 88, 3, 4, 24, ""), 100);
        ASSERT_GE(SmfAddEventNoPointer(0, 3840 + 2 * 1440, 88, 6, 8, 36, ""), 100);
    }
};

TEST_P(MeterChanges, PositionTextAndBar)
{
    const PositionCase& c = GetParam();
    EXPECT_EQ(timeText(0, c.tick), c.text) << "tick " << c.tick;
    EXPECT_EQ(SmfTicksToBars(0, c.tick), c.bar) << "tick " << c.tick;
}

// Most ticks sit on or just beside a beat or bar line. In 6/8 the beat is an eighth of 240 ticks,
// so 8159 is 1439 into bar 5: five beats (1200) and 239 ticks, giving 5:06:0239. Both 3/4 and 6/8
// bars last 1440 ticks.
INSTANTIATE_TEST_SUITE_P(Edges, MeterChanges,
                         ::testing::Values(PositionCase{0, "1:01:0000", 1}, PositionCase{1, "1:01:0001", 1},
                                           PositionCase{479, "1:01:0479", 1}, PositionCase{480, "1:02:0000", 1},
                                           PositionCase{1919, "1:04:0479", 1}, PositionCase{1920, "2:01:0000", 2},
                                           PositionCase{3839, "2:04:0479", 2}, PositionCase{3840, "3:01:0000", 3},
                                           PositionCase{5279, "3:03:0479", 3}, PositionCase{5280, "4:01:0000", 4},
                                           PositionCase{6719, "4:03:0479", 4}, PositionCase{6720, "5:01:0000", 5},
                                           PositionCase{6960, "5:02:0000", 5}, PositionCase{8159, "5:06:0239", 5},
                                           PositionCase{8160, "6:01:0000", 6},
                                           PositionCase{6720 + 100 * 1440, "105:01:0000", 105}));

TEST_F(TimeTest, BarBeatTickToTicksFollowsMeterChanges)
{
    SmfAddEventNoPointer(0, 3840, 88, 3, 4, 24, "");
    SmfAddEventNoPointer(0, 6720, 88, 6, 8, 36, "");
    struct Case
    {
        // Bars below 1 give tick 0 here. For 3:3:10 the sum is 3840 for the start of bar 3, plus
        // two beats of 480, plus 10, which is 4810.
        int32_t bar, beat, tick, expected;
    } cases[] = {{1, 1, 0, 0},    {0, 1, 0, 0},    {-5, 1, 0, 0},    {1, 2, 0, 480},
                 {2, 1, 0, 1920}, {3, 1, 0, 3840}, {3, 3, 10, 4810}, {4, 1, 0, 5280},
                 {5, 1, 0, 6720}, {5, 2, 0, 6960}, {6, 1, 0, 8160},  {10, 1, 0, 6720 + 5 * 1440}};
    for (const Case& c : cases)
        EXPECT_EQ(SmfBarBeatTickToTicks(0, c.bar, c.beat, c.tick), c.expected)
            << c.bar << ":" << c.beat << ":" << c.tick;
}

// Bar 2 starts at 1920 and is cut short after 480 ticks. The conversions in both directions must
// agree on the new bar line at 2400.
TEST_F(TimeTest, MeterChangeInsideABarStartsANewBar)
{
    SmfAddEventNoPointer(0, 2400, 88, 3, 4, 24, ""); // a quarter into bar 2
    EXPECT_EQ(SmfTicksToBars(0, 2399), 2);
    EXPECT_EQ(SmfTicksToBars(0, 2400), 3);
    EXPECT_EQ(timeText(0, 2400), "3:01:0000");
    EXPECT_EQ(SmfBarBeatTickToTicks(0, 3, 1, 0), 2400);
}

TEST_F(TimeTest, NegativeTickIsNoBar)
{
    // Bar 0 marks a tick before the song, since real bars start at 1.
    EXPECT_EQ(SmfTicksToBars(0, -1), 0);
    EXPECT_EQ(SmfTicksToBars(0, 0), 1);
    EXPECT_EQ(SmfTicksToBars(42, 0), 1) << "an unused sequence has the default meter";
}

TEST_F(TimeTest, PositionTextFieldsHaveFixedWidths)
{
    // Callers drop the last 5 characters and read the beat from the 2 before them.
    const std::string t = timeText(0, 11 * 1920 + 2 * 480 + 240);
    // Beat and tick are padded to two and four digits while the bar is not, so callers must count
    // from the end of the text.
    EXPECT_EQ(t, "12:03:0240");
    const std::string display = t.substr(0, t.size() - 5);
    EXPECT_EQ(display.substr(display.size() - 3), ":03");
}

TEST_F(TimeTest, NewSongDefaults)
{
    // The outputs start at 0 so that a value the call fails to write cannot pass as a default.
    int32_t num = 0, den = 0, div = 0;
    SmfGetTimesig(0, &num, &den, &div);
    EXPECT_EQ(num, 4);
    EXPECT_EQ(den, 4);
    EXPECT_EQ(div, 480);
    EXPECT_EQ(SmfGetTempo(0), 120);
    EXPECT_EQ(SmfGetNextEventId(0, 0), 0) << "a new sequence holds no event";
    // Bar 0 means an empty sequence here; an event at tick 0 would already lie in bar 1.
    EXPECT_EQ(SmfGetLastBar(0), 0);
    EXPECT_EQ(SmfGetLastTick(0), 0);
}

TEST_F(TimeTest, SetTempoChangesTheStartTempo)
{
    SmfSetTempo(0, 96);
    EXPECT_EQ(SmfGetTempo(0), 96);
    // The tempo event holds microseconds per quarter note: 60,000,000 / 500,000 = 120.
    const int32_t id = SmfAddEventNoPointer(0, 0, 81, 500000, 0, 0, "");
    EXPECT_EQ(SmfGetTempo(0), 120) << "a tempo event at the start rules";
    SmfSetTempo(0, 140);
    EXPECT_EQ(SmfGetTempo(0), 140);
    // SmfSetTempo changed the existing start event itself, and its value reads back as beats per
    // minute in text form.
    EXPECT_EQ(value1(0, id), "140");
}

struct BadTimesig
{
    int32_t num, den, div;
};

class SetTimesigRejects : public EngineTest, public ::testing::WithParamInterface<BadTimesig>
{
};

TEST_P(SetTimesigRejects, InvalidValuesWithAMessage)
{
    const BadTimesig& c = GetParam();
    EXPECT_EQ(SmfSetTimesig(0, c.num, c.den, c.div), -1);
    EXPECT_NE(message(), "");
    int32_t num = 0, den = 0, div = 0;
    // A refused call must leave the old meter and resolution in place and must not mark the
    // sequence as changed.
    SmfGetTimesig(0, &num, &den, &div);
    EXPECT_EQ(num, 4);
    EXPECT_EQ(den, 4);
    EXPECT_EQ(div, 480);
    EXPECT_EQ(SmfIsDirty(0), 0);
}

// Each case breaks just one of the three values, so no other check can cause the refusal. The
// denominator 3 is no power of two; 64 is one but is still refused.
INSTANTIATE_TEST_SUITE_P(Cases, SetTimesigRejects,
                         ::testing::Values(BadTimesig{0, 4, 480}, BadTimesig{33, 4, 480}, BadTimesig{-3, 4, 480},
                                           BadTimesig{4, 0, 480}, BadTimesig{4, 3, 480}, BadTimesig{4, 64, 480},
                                           BadTimesig{4, 4, 0}, BadTimesig{4, 4, 10000}, BadTimesig{4, 4, 40000}));

TEST_F(TimeTest, SetTimesigAppliesToTheWholeSequenceAndRescalesTicks)
{
    const int32_t note = SmfAddEventNoPointer(0, 1920, 144, 60, 100, 0, "");
    SmfAddEventNoPointer(0, 3840, 88, 6, 8, 36, "");
    ASSERT_EQ(SmfSetTimesig(0, 3, 4, 960), 0);
    int32_t num = 0, den = 0, div = 0;
    SmfGetTimesig(0, &num, &den, &div);
    EXPECT_EQ(num, 3);
    EXPECT_EQ(den, 4);
    EXPECT_EQ(div, 960);
    // Doubling the resolution doubles the tick, 1920 * 960 / 480 = 3840, so the note keeps its
    // distance in quarters from the start.
    EXPECT_EQ(SmfGetEventTicks(0, note), 3840);
    // A 3/4 bar now has 3 * 960 = 2880 ticks, which leaves 960, exactly one beat, into bar 2.
    EXPECT_EQ(timeText(0, 3840), "2:02:0000");
    EXPECT_EQ(ids(0).size(), 1u) << "the later time-signature change is gone";
    EXPECT_EQ(undoText(0), "Change time signature");
}

TEST_F(TimeTest, LastBarAndTickCountNotesToTheirEnd)
{
    const int32_t n = SmfAddEventNoPointer(0, 1920, 144, 60, 100, 0, "");
    SmfSetEventLength(0, n, "1:0:0"); // one bar: ends on the bar line of bar 3
    EXPECT_EQ(SmfGetLastTick(0), 3840);
    // The end tick 3840 is already the bar line of bar 3, but a note that merely ends there does
    // not open that bar.
    EXPECT_EQ(SmfGetLastBar(0), 2);
    // An event that starts on the same tick does count as being in bar 3.
    SmfAddEventNoPointer(0, 3840, 5, 0, 0, 0, "la");
    EXPECT_EQ(SmfGetLastBar(0), 3);
}

} // namespace
