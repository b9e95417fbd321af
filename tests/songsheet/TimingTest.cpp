// Insert Timing: the bar and beat marks of each chord played live, written into its line of the sheet.

#include "WindowFixture.h"

#include "songsheet/SheetChordFinder.h"
#include "songsheet/SheetText.h"

using zel::sheet::insertTimingMarks;
using zel::sheet::toChars;
using zel::sheet::toUtf8;

namespace {

// The sheet state across the chords of one run.
struct SheetRun
{
    // Held as code points, so that positions are columns. In UTF-8 an accented letter before a
    // chord would shift them.
    std::u32string text;
    // Bar and beat of the last marked chord. Each call writes marks for the difference and then
    // moves this reference, so chords must be marked in playing order.
    int32_t prevBar = 0;
    int32_t prevBeat = 0;

    // Marks the chord that starts at column `at` when the accompaniment stands at bar and beat; returns the
    // chord's position afterwards.
    int32_t chord(int32_t at, int32_t length, int32_t bar, int32_t beat)
    {
        int32_t pos = at;
        // pos goes in as the chord's column and comes back moved by whatever was inserted before
        // it.
        insertTimingMarks(text, pos, length, bar, beat, prevBar, prevBeat, nullptr);
        return pos;
    }
    std::string str() const { return toUtf8(text); }
};

} // namespace

// The first chord gets the dot, one bar and one beat, and the three characters are taken from the
// seven blanks after C, so G stays at 8. At bar 2 the beats count from 0 again, hence "|,".
TEST(InsertTiming, ChordsKeepTheirColumnsWhereTheLineHasRoom)
{
    SheetRun run{U"C       G       Am"};
    EXPECT_EQ(run.chord(0, 1, 1, 1), 3);
    EXPECT_EQ(run.str(), ".|,C    G       Am");
    EXPECT_EQ(run.chord(8, 1, 1, 3), 8);
    EXPECT_EQ(run.str(), ".|,C  ,,G       Am");
    EXPECT_EQ(run.chord(16, 2, 2, 1), 16);
    EXPECT_EQ(run.str(), ".|,C  ,,G     |,Am");
    EXPECT_EQ(run.prevBar, 2);
    EXPECT_EQ(run.prevBeat, 1);
}

TEST(InsertTiming, WithoutRoomTheLineGrows)
{
    SheetRun run{U"C G"};
    EXPECT_EQ(run.chord(0, 1, 1, 1), 3);
    EXPECT_EQ(run.str(), ".|,C G") << "no blanks to take back";
    EXPECT_EQ(run.chord(5, 1, 1, 2), 6);
    EXPECT_EQ(run.str(), ".|,C ,G") << "the character two places before G is C";
}

TEST(InsertTiming, TheLineMarkIsWrittenOnce)
{
    SheetRun run{U"Intro\r.|,C  G\rla la"};
    // Stands for an earlier chord at bar 1, beat 1, so only one beat mark is due. It replaces a
    // blank and the chord stays at 12.
    run.prevBar = 1;
    run.prevBeat = 1;
    EXPECT_EQ(run.chord(12, 1, 1, 2), 12);
    EXPECT_EQ(run.str(), "Intro\r.|,C ,G\rla la");
}

TEST(InsertTiming, AChordThatStartsItsLineGetsItsMarksAfterTheDot)
{
    // Am moves from 6 to 11 behind five characters, and one of the two blanks after it is given
    // up.
    SheetRun run{U"la la\rAm  F\r"};
    run.prevBar = 3;
    run.prevBeat = 2;
    EXPECT_EQ(run.chord(6, 2, 5, 2), 11);
    EXPECT_EQ(run.str(), "la la\r.||,,Am F\r") << "two bars and the beats from 0 of the new bar";
}

TEST(InsertTiming, ANegativeOrZeroDifferenceWritesNothing)
{
    SheetRun run{U".C  G"};
    run.prevBar = 4;
    run.prevBeat = 3;
    EXPECT_EQ(run.chord(4, 1, 4, 3), 4);
    EXPECT_EQ(run.str(), ".C  G");
    // Going back from 4:3 to 2:1 writes no marks.
    EXPECT_EQ(run.chord(4, 1, 2, 1), 4);
    EXPECT_EQ(run.str(), ".C  G") << "an earlier bar and beat become the new reference";
    EXPECT_EQ(run.prevBar, 2);
    EXPECT_EQ(run.prevBeat, 1);
}

namespace {
class InsertTimingWindow : public zeltest::ZelTest
{
};
} // namespace

TEST_F(InsertTimingWindow, TheWindowMarksTheChordWhereTheArrangerStands)
{
    Zel& w = window();
    w.PopType.ListIndex(1);
    w.txtSong.Text("Verse\rC   G\r");
    w.bSongIsDirty = false;
    w.textPos = 6;
    w.textLen = 1;
    w.prevBar = 0;
    w.prevBeat = 0;
    int32_t bar = 0, beat = 0;
    // The position is read from the arranger, and a second run computes the expected sheet from
    // it, so the test assumes no particular bar or beat.
    LiveGetBarBeat(&bar, &beat);
    SheetRun expected{toChars("Verse\rC   G\r")};
    const int32_t pos = expected.chord(6, 1, bar, beat);

    w.InsertTiming();
    EXPECT_EQ(w.txtSong.Text(), expected.str());
    EXPECT_EQ(w.textPos, pos);
    EXPECT_EQ(w.textLen, 1);
    EXPECT_EQ(w.txtSong.Text().substr(std::size_t(w.textPos), 1), "C") << "textPos stays on the chord";
    EXPECT_EQ(w.prevBar, bar);
    EXPECT_EQ(w.prevBeat, beat);
    EXPECT_TRUE(w.bSongIsDirty);
}
