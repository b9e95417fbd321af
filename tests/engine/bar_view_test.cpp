/*
 * Checks the grid that shows which channels are used in which bars. The tests put events into
 * sequence 0, have BarViewCreate lay out a number of bars from a first bar, and then read single
 * cells as a kind and a label. The layout is kept between these two calls, so it has to be created
 * again after the events change or another range is wanted.
 */
#include "EngineFixture.h"

#include "engine/names/GmNames.h"

#include <string>

namespace {

class BarViewTest : public tqtest::EngineTest
{
  protected:
    static int32_t barTick(int32_t bar) { return SmfBarBeatTickToTicks(0, bar, 1, 0); }
    static void note(int32_t bar, int32_t channel)
    {
        SmfAddEventNoPointer(0, barTick(bar) + 10, 144 + channel, 60, 100, 0, "");
    }
    struct Cell
    {
        int32_t kind;
        std::string label;
    };
    static Cell cell(int32_t column, int32_t row)
    {
        // Both start with values that no test expects, so a call that leaves an output unwritten
        // fails the comparison.
        int32_t kind = -5;
        char label[512] = "x";
        // Cells are numbered bar by bar with 16 channels each: column 1, row 2 is element 18.
        BarViewGetElement(column * 16 + row, &kind, label);
        return {kind, label};
    }
};

TEST_F(BarViewTest, OccupiedCellsAndProgramLabelsFollowTheEvents)
{
    note(1, 0);
    note(3, 0);
    SmfAddEventNoPointer(0, barTick(2), 192 + 2, 5, 0, 0, "");
    note(2, 2);
    SmfAddEventNoPointer(0, barTick(4), 176 + 9, 7, 100, 0, "");

    BarViewCreate(0, 1, 4);
    const std::string program5 = tq::names::patchName(5);
    ASSERT_FALSE(program5.empty());
    for (int32_t column = 0; column < 4; ++column)
        for (int32_t row = 0; row < 16; ++row) {
            // A controller alone also marks its cell, as in bar 4 on channel 10. The label stands
            // only in the bar of the program change; bar 4 on channel 3 stays blank.
            const bool occupied =
                (row == 0 && (column == 0 || column == 2)) || (row == 2 && column == 1) || (row == 9 && column == 3);
            const Cell c = cell(column, row);
            EXPECT_EQ(c.kind, occupied ? 1 : 0) << column << "," << row;
            EXPECT_EQ(c.label, row == 2 && column == 1 ? program5 : "") << column << "," << row;
        }

    BarViewCreate(0, 3, 2);
    // The first column also names a program set earlier. Bar 3 has no event on channel 3, so the
    // cell has a label but kind 0.
    EXPECT_EQ(cell(0, 2).label, program5);
    EXPECT_EQ(cell(0, 2).kind, 0);
    EXPECT_EQ(cell(0, 0).kind, 1);
    EXPECT_EQ(cell(1, 9).kind, 1);
}

TEST_F(BarViewTest, ADrumChannelNamesItsKit)
{
    // Channel 10 always plays drums; another channel plays them from a drum bank's select on.
    SmfAddEventNoPointer(0, barTick(1), 192 + 9, 40, 0, 0, "");
    SmfAddEventNoPointer(0, barTick(1), 192 + 0, 40, 0, 0, "");
    // Controller 0 with value 127 turns channel 1 into a drum channel before its program is read,
    // and value 0 in bar 3 turns it back, so program 40 is a patch again.
    SmfAddEventNoPointer(0, barTick(2), 176 + 0, 0, 127, 0, "");
    SmfAddEventNoPointer(0, barTick(2), 192 + 0, 0, 0, 0, "");
    SmfAddEventNoPointer(0, barTick(3), 176 + 0, 0, 0, 0, "");
    SmfAddEventNoPointer(0, barTick(3), 192 + 0, 40, 0, 0, "");
    SmfAddEventNoPointer(0, barTick(2), 176 + 9, 0, 0, 0, "");
    SmfAddEventNoPointer(0, barTick(2), 192 + 9, 127, 0, 0, "");
    BarViewCreate(0, 1, 3);
    EXPECT_EQ(cell(0, 9).label, "Brush Kit");
    EXPECT_EQ(cell(0, 0).label, tq::names::patchName(40));
    EXPECT_EQ(cell(1, 0).label, "Standard Kit");
    EXPECT_EQ(cell(2, 0).label, tq::names::patchName(40));
    // Bank 0 does not take the drums from channel 10. Program 127 has no kit name of its own and
    // is shown by its number counted from 1.
    EXPECT_EQ(cell(1, 9).label, "Drum Kit 128");
    // The kit in force before the first bar shown.
    BarViewCreate(0, 2, 1);
    EXPECT_EQ(cell(0, 0).label, "Standard Kit");
    char name[512] = {};
    EXPECT_EQ(GetDrumKitName(25, name), 0);
    EXPECT_STREQ(name, "Analog Kit");
    EXPECT_EQ(GetDrumKitName(128, name), -1);
    EXPECT_STREQ(name, "");
}

TEST_F(BarViewTest, ElementsOutsideTheLayoutAreEmpty)
{
    note(1, 0);
    BarViewCreate(0, 1, 2);
    // Two columns give elements 0 to 31, so 32 is the first one outside. Null outputs are accepted
    // here.
    EXPECT_EQ(BarViewGetElement(32, nullptr, nullptr), -1);
    const Cell past = cell(2, 0);
    EXPECT_EQ(past.kind, 0);
    EXPECT_EQ(past.label, "");
    EXPECT_EQ(cell(-1, 0).kind, 0);

    BarViewCreate(0, 1, 0);
    EXPECT_EQ(cell(0, 0).kind, 0);
    // Sequence 77 was given no events, and its cells read as empty.
    BarViewCreate(77, 1, 3);
    EXPECT_EQ(cell(0, 0).kind, 0);
}

} // namespace
