// The sequencer window's frame: opening geometry, activation, the bar grid's layout and its bar-number cells.
#include "playback/playback_test_support.h"

#include "core/ViewRegistry.h"
#include "platform/Picture.h"
#include "platform/System.h"
#include "sequencer/Sequencer.h"

#include <string>

namespace {

// Closing goes through existing(), which is null once a window is closed. instance() would build a
// new window for a test that has already closed its own.
class SequencerFrameTest : public playbacktest::PlaybackTest
{
  protected:
    void TearDown() override
    {
        if (Sequencer* s = Sequencer::existing()) s->Close();
        PlaybackTest::TearDown();
    }
};

// The saved geometry has to be in GlobalStuff before instance() is called, since creating the
// window is what reads it. A left of -20 and a height 1000 pixels over the screen must both be
// corrected, while the width of 500 fits and comes through unchanged.
TEST_F(SequencerFrameTest, OpeningKeepsTheSavedGeometryOnTheScreenHeightToo)
{
    const int sw = plat::MainScreenWidth(), sh = plat::MainScreenHeight();
    GlobalStuff::SequencerLeft = -20;
    GlobalStuff::SequencerTop = 10;
    GlobalStuff::SequencerWidth = 500;
    GlobalStuff::SequencerHeight = sh + 1000;
    Sequencer& s = Sequencer::instance();
    EXPECT_TRUE(GlobalStuff::OpenWindowSequencer);
    EXPECT_GE(s.Left(), 0);
    EXPECT_GE(s.Top(), 0);
    EXPECT_EQ(s.Width(), 500);
    EXPECT_LE(s.Top() + s.Height(), sh) << "the restored height is kept on the screen";
    EXPECT_LE(s.Left() + s.Width(), sw);
    EXPECT_EQ(s.btnLeft.Left(), 70);
    EXPECT_EQ(s.btnRight.Left(), 110);
    EXPECT_EQ(s.popChannelDirection.ListCount(), 17);
    EXPECT_EQ(s.lblInfo.Top(), s.SeqView.Top() + s.SeqView.Height());

    // 30 and 40 differ from the saved -20 and 10, so the checks after Close cannot pass on values
    // left from the opening.
    s.Left(30);
    s.Top(40);
    s.Close();
    EXPECT_FALSE(GlobalStuff::OpenWindowSequencer);
    EXPECT_EQ(GlobalStuff::SequencerLeft, 30);
    EXPECT_EQ(GlobalStuff::SequencerTop, 40);
}

// foreGroundWindow names the view that gets the keys. Deactivating writes -1 only while the
// sequencer's own code is still there, because another view may have taken over before the
// sequencer hears that it lost the focus.
TEST_F(SequencerFrameTest, ActivationRoutesTheKeysAndIgnoresASecondActivation)
{
    Sequencer& s = Sequencer::instance();
    s.Event_Activate();
    EXPECT_EQ(GlobalStuff::foreGroundWindow, zel::codeOf(zel::WindowCode::Sequencer));
    s.Event_Deactivate();
    EXPECT_EQ(GlobalStuff::foreGroundWindow, -1);
    GlobalStuff::foreGroundWindow = zel::codeOf(zel::WindowCode::PianoRoll);
    s.Event_Deactivate();
    EXPECT_EQ(GlobalStuff::foreGroundWindow, zel::codeOf(zel::WindowCode::PianoRoll)) << "another view's code stays";
    // The flag is set by hand to stand for an activation still in progress. The second call must
    // return without writing the code or clearing the flag, so the test clears it itself.
    s.bActivating = true;
    s.Event_Activate();
    EXPECT_EQ(GlobalStuff::foreGroundWindow, zel::codeOf(zel::WindowCode::PianoRoll));
    EXPECT_TRUE(s.bActivating);
    s.bActivating = false;
}

// The grid has a left margin of 17 pixels and columns of 18, so the number of bars is (width - 17)
// / 18 rounded down, and the view is then narrowed to those whole columns.
TEST_F(SequencerFrameTest, TheBarGridTakesTheWholeColumnsThatFit)
{
    Sequencer& s = Sequencer::instance();
    const int gridLeft = s.SeqView.Left() + s.SeqView.Width() + 3;
    const int sw = plat::MainScreenWidth(), sh = plat::MainScreenHeight();
    // The height is set before the widths, so that 300 is the value saved with every width in the
    // loop.
    s.Height(300);
    struct Case
    {
        int barGridWidth, bars;
    };
    // 377 pixels hold exactly 20 columns, and one pixel less gives 19. 81 pixels hold 3 columns
    // with 10 left over, and 35 hold a single one.
    for (const Case& c :
         {Case{17 + 18 * 20, 20}, Case{17 + 18 * 20 - 1, 19}, Case{17 + 18 * 3 + 10, 3}, Case{17 + 18, 1}}) {
        SCOPED_TRACE(c.barGridWidth);
        s.Width(gridLeft + c.barGridWidth);
        EXPECT_EQ(s.BarViewNumberOfBars, c.bars);
        EXPECT_EQ(s.BarView.Left(), gridLeft);
        EXPECT_EQ(s.BarView.Width(), c.bars * 18 + 17);
        // The height comes from the 16 channel rows and a 25-pixel header, 313 in all, even though
        // the window is just 300 high.
        EXPECT_EQ(s.BarView.Height(), 16 * 18 + 25);
        EXPECT_EQ(s.BarViewScrollBar.Left(), gridLeft + 17);
        EXPECT_EQ(s.BarViewScrollBar.Width(), c.bars * 18);
        EXPECT_EQ(s.BarViewScrollBar.Top(), s.BarView.Top() + s.BarView.Height());
        EXPECT_EQ(s.BarViewScrollBar.PageStep(), c.bars);
        // The size is kept while the window is smaller than the screen.
        if (s.Width() < sw) {
            EXPECT_EQ(GlobalStuff::SequencerWidth, s.Width());
            EXPECT_EQ(GlobalStuff::SequencerHeight, 300);
        }
        EXPECT_FALSE(s.bResizing);
    }

    // Below 100 pixels the layout stays; a size that fills the screen is not saved.
    const int bars = s.BarViewNumberOfBars;
    s.Width(99);
    EXPECT_EQ(s.BarViewNumberOfBars, bars);
    // The width is set while the height is still 300, so it is saved. A height of sh - 40 already
    // counts as filling the screen, and the saved 300 stays.
    s.Width(gridLeft + 17 + 18 * 5);
    s.Height(sh - 40);
    EXPECT_EQ(GlobalStuff::SequencerHeight, 300);
    EXPECT_EQ(GlobalStuff::SequencerWidth, gridLeft + 17 + 18 * 5);
}

// DisplayTempoAndTimesig carries the song's values to the window and also to TicksPerQuarterNote,
// while SetTempo goes the other way, from the window to the song. The second case differs in every
// value, so leftovers of the first cannot satisfy it.
TEST_F(SequencerFrameTest, TheInitialTempoAndTimeSignatureAreShownAndSet)
{
    Sequencer& s = Sequencer::instance();
    struct Case
    {
        int32_t tempo, numerator, denominator, division;
        const char* caption;
    };
    for (const Case& c : {Case{96, 6, 8, 192, "6/8"}, Case{140, 3, 4, 480, "3/4"}}) {
        SCOPED_TRACE(c.caption);
        SmfSetTempo(0, c.tempo);
        SmfSetTimesig(0, c.numerator, c.denominator, c.division);
        s.DisplayTempoAndTimesig();
        EXPECT_EQ(s.txtTempo.Text(), std::to_string(c.tempo));
        EXPECT_EQ(s.btnTimesig.Caption(), c.caption);
        EXPECT_EQ(GlobalStuff::TicksPerQuarterNote, c.division);
    }
    s.SetTempo(77);
    EXPECT_EQ(SmfGetTempo(0), 77);
}

TEST_F(SequencerFrameTest, BarNumbersAreTurnedCellsAboveTheirColumns)
{
    Sequencer& s = Sequencer::instance();
    struct Case
    {
        int firstBar, column;
        bool highlight;
        uint32_t background;
        uint32_t text;
    };
    // The bar is the first bar plus the column, so 96 with column 3 draws 99. Bars 2 and 99 share
    // a background that bar 1 does not have, so the shades do not simply alternate. Column -1 must
    // draw nothing.
    for (const Case& c :
         {Case{1, 0, false, 0xB4BEC8, 0x000000}, Case{1, 1, false, 0xD2DCE6, 0x000000},
          Case{1, 0, true, 0x0000FF, 0xFFFFFF}, Case{96, 3, false, 0xD2DCE6, 0x000000}, Case{1, -1, false, 0, 0}}) {
        SCOPED_TRACE(std::to_string(c.firstBar) + " " + std::to_string(c.column));
        s.BarViewFirstBar = c.firstBar;
        plat::Picture target(120, 40);
        plat::Graphics& g = target.Graphics();
        // The ground colour is none of the cell colours, so a pixel painted outside the cell shows
        // up.
        g.ForeColor(plat::RGB(0x12, 0x34, 0x56));
        g.FillRect(0, 0, 120, 40);
        s.BarViewDrawBarNumber(g, c.column, c.highlight);
        if (c.column < 0) {
            for (int x = 0; x < 120; x += 7)
                for (int y = 0; y < 40; y += 3)
                    EXPECT_EQ(target.Pixel(x, y).rgb(), 0x123456u);
            continue;
        }
        // Column 3 starts at 3 * 18 + 17 = 71 and ends at 88. The pixels just left, right and
        // below must still have the ground colour.
        const int left = c.column * 18 + 17;
        EXPECT_EQ(target.Pixel(left - 1, 5).rgb(), 0x123456u);
        EXPECT_EQ(target.Pixel(left + 18, 5).rgb(), 0x123456u);
        EXPECT_EQ(target.Pixel(left, 25).rgb(), 0x123456u);
        // Both limits start outside the rows 0 to 24, so the first text pixel found sets them.
        int textPixels = 0, textTop = 25, textBottom = -1;
        for (int y = 0; y < 25; ++y)
            for (int x = left; x < left + 18; ++x) {
                const uint32_t p = target.Pixel(x, y).rgb();
                // Any pixel that differs from the background counts as text, which takes in the
                // blended edges of the glyphs. The exact text colour is looked for separately
                // below.
                if (p == c.background) continue;
                ++textPixels;
                textTop = std::min(textTop, y);
                textBottom = std::max(textBottom, y);
                EXPECT_GE(x, left + 2) << "the baseline lies 3 pixels in from the cell's left";
            }
        EXPECT_GT(textPixels, 5);
        EXPECT_LE(textBottom, 22) << "the number ends 2 pixels above the cell's bottom";
        EXPECT_GE(textBottom, 19);
        // More digits reach further up.
        if (c.firstBar == 96) {
            EXPECT_LT(textTop, 14);
        }
        bool sawText = false;
        for (int y = 0; y < 25 && !sawText; ++y)
            for (int x = left; x < left + 18; ++x)
                sawText = sawText || target.Pixel(x, y).rgb() == c.text;
        EXPECT_TRUE(sawText);
        EXPECT_EQ(target.Pixel(left, 0).rgb(), c.background);
        EXPECT_EQ(target.Pixel(left + 17, 24).rgb(), c.background);
    }
}

} // namespace
