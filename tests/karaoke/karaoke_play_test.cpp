// The karaoke display during playback: current item, page turns, early turns, picture changes, scrolling.

#include "karaoke_test_support.h"
#include "support/TestData.h"

#include <limits>
#include <tuple>

using karaoketest::KaraokeTest;

class KaraokePlay : public KaraokeTest
{
  protected:
    // Lines of 40 pixels, one item per line, times 1000 apart from tick 1000; verse starts after the given items.
    Karaoke& lines(int count, std::initializer_list<int> verseEnds = {})
    {
        Karaoke& k = shown();
        k.TextHeight = 40;
        k.TextCount = 0;
        for (int i = 0; i < count; ++i) {
            CKaraokeText& t = put(k, i, "la", i * 40, 20, 30);
            t.Ticks = 1000 * (i + 1);
            t.LineFeed = 1;
        }
        for (int i : verseEnds)
            k.KaraokeText[size_t(i)]->NewVerse = true;
        return k;
    }
};

TEST_F(KaraokePlay, OneItemBecomesCurrentPerCall)
{
    Karaoke& k = lines(4);
    k.KaraokeText[1]->Ticks = 1000; // two items at the same time
    k.Refresh1();
    k.LiveDisplay(999);
    EXPECT_EQ(k.CurrentText, -1);
    EXPECT_EQ(k.CurrentTicks, 999);
    k.LiveDisplay(1000);
    EXPECT_EQ(k.CurrentText, 0);
    k.LiveDisplay(1000);
    EXPECT_EQ(k.CurrentText, 1);
    k.LiveDisplay(5000); // past two more: one per call
    EXPECT_EQ(k.CurrentText, 2);
    k.LiveDisplay(5000);
    EXPECT_EQ(k.CurrentText, 3);
    k.LiveDisplay(6000);
    EXPECT_EQ(k.CurrentText, 3);
    EXPECT_EQ(k.Offset, 0);
    EXPECT_FALSE(k.bLock);
}

TEST_F(KaraokePlay, CurrentItemIsDrawnSung)
{
    GlobalStuff::KaraokeColorSung = plat::Color(0xFF, 0x20, 0x10);
    GlobalStuff::KaraokeOutlineThickness = 0;
    GlobalStuff::SaveFontSize = 30;
    lyric(1000, "MMM");
    Karaoke& k = shown();
    k.InitKaraokeText(true, true);
    k.Refresh1();
    const CKaraokeText& t = at(k, 0);
    EXPECT_EQ(countColour(k, GlobalStuff::KaraokeColorSung, t.Left, t.Top, t.Width, t.Height + 4), 0);
    k.LiveDisplay(1000);
    EXPECT_GT(countColour(k, GlobalStuff::KaraokeColorSung, t.Left, t.Top, t.Width, t.Height + 4), 20);
}

TEST_F(KaraokePlay, PageTurnsWhenTheNextItemIsOffScreen)
{
    Karaoke& k = lines(12); // 281 pixels show lines 0 to 5
    k.Refresh1();
    ASSERT_FALSE(at(k, 6).OnScreen);
    for (int tick = 1000; tick <= 6000; tick += 1000)
        k.LiveDisplay(tick);
    ASSERT_EQ(k.CurrentText, 5);
    EXPECT_EQ(k.Offset, 0);
    // Item 6 is due at 7000: it becomes current off screen and the page turns to it.
    k.LiveDisplay(7000);
    EXPECT_EQ(k.CurrentText, 6);
    EXPECT_EQ(k.Offset, 240);
    EXPECT_EQ(window().YScrollBar.Value(), 6);
    EXPECT_TRUE(at(k, 6).OnScreen);
    EXPECT_FALSE(at(k, 5).OnScreen);
    EXPECT_FALSE(k.bLock);
}

TEST_F(KaraokePlay, EarlyTurnOnceBothThresholdsArePassed)
{
    // Current item at 10,000 ends the verse; the next page's first item at 12,000, division 480: thresholds
    // 11,040 and the midpoint 11,000.
    Karaoke& k = lines(3, {1});
    k.KaraokeText[0]->Ticks = 9000;
    k.KaraokeText[1]->Ticks = 10000;
    k.KaraokeText[2]->Ticks = 12000;
    k.Refresh1();
    ASSERT_FALSE(at(k, 2).OnScreen); // after the end of the shown verse
    k.LiveDisplay(9000);
    k.LiveDisplay(10000);
    ASSERT_EQ(k.CurrentText, 1);
    k.LiveDisplay(11040);
    EXPECT_EQ(k.Offset, 0);
    k.LiveDisplay(11041);
    EXPECT_EQ(k.Offset, 80);
    EXPECT_EQ(window().YScrollBar.Value(), 2);
    EXPECT_TRUE(at(k, 2).OnScreen);
    EXPECT_EQ(k.CurrentText, 1);
    k.LiveDisplay(12000); // it becomes current on the page already shown
    EXPECT_EQ(k.CurrentText, 2);
    EXPECT_EQ(k.Offset, 80);

    // The next item at 10,600: thresholds 9,640 and the midpoint 10,300.
    k.CurrentText = 1;
    k.Offset = 0;
    k.KaraokeText[2]->Ticks = 10600;
    k.Refresh1();
    ASSERT_FALSE(at(k, 2).OnScreen);
    k.LiveDisplay(10300);
    EXPECT_EQ(k.Offset, 0);
    k.LiveDisplay(10301);
    EXPECT_EQ(k.Offset, 80);
}

TEST_F(KaraokePlay, EarlyTurnBeforeTheFirstItemMeasuresFromZero)
{
    Karaoke& k = shown();
    k.TextHeight = 40;
    put(k, 0, "la", 400, 20, 30).Ticks = 1000; // below the page
    k.Refresh1();
    ASSERT_FALSE(at(k, 0).OnScreen);
    k.LiveDisplay(500); // thresholds 40 and the midpoint 500
    EXPECT_EQ(k.Offset, 0);
    k.LiveDisplay(501);
    EXPECT_EQ(k.Offset, 400);
    EXPECT_EQ(k.CurrentText, -1);
}

TEST_F(KaraokePlay, PictureChangesTakenTogetherShowTheLast)
{
    Karaoke& k = lines(1);
    auto a = std::make_shared<plat::Picture>(2, 2);
    auto b = std::make_shared<plat::Picture>(2, 2);
    for (int i = 0; i < 4; ++i)
        k.KaraokePictures[size_t(i)] = std::make_unique<CKaraokePicture>();
    k.KaraokePictures[0]->Ticks = 100;
    k.KaraokePictures[0]->Pict = a;
    k.KaraokePictures[1]->Ticks = 200;
    k.KaraokePictures[2]->Ticks = 300;
    k.KaraokePictures[2]->Pict = b;
    k.KaraokePictures[3]->Ticks = 400; // no picture
    k.PicturesCount = 4;
    k.LiveDisplay(100); // a change whose time equals the position waits
    EXPECT_EQ(k.CurrentPicture, -1);
    k.LiveDisplay(301);
    EXPECT_EQ(k.CurrentPicture, 2);
    EXPECT_EQ(GlobalStuff::KaraokePicture, b);
    k.LiveDisplay(401);
    EXPECT_EQ(k.CurrentPicture, 3);
    EXPECT_EQ(GlobalStuff::KaraokePicture, b); // a change without a picture keeps the one shown
}

TEST_F(KaraokePlay, AnotherWindowsDisplayLeavesTheScrollBarAlone)
{
    window().YScrollBar.Maximum(50);
    window().YScrollBar.SetValueWithoutAction(3);
    plat::Window live;
    Karaoke k(&live, "Karaoke");
    k.SetBounds(0, 0, 300, 100);
    live.Show();
    k.TextHeight = 40;
    for (int i = 0; i < 5; ++i) {
        put(k, i, "la", i * 40, 20, 30).Ticks = 1000 * (i + 1);
    }
    k.Refresh1();
    for (int tick = 1000; tick <= 3000; tick += 1000)
        k.LiveDisplay(tick);
    EXPECT_EQ(k.CurrentText, 2);
    EXPECT_EQ(k.Offset, 80);
    EXPECT_EQ(window().YScrollBar.Value(), 3);
}

// The display changes nowhere before the tick NextChangeTick tells and always at it: waiting for that tick
// lights every syllable and turns every page on time.
TEST_F(KaraokePlay, TheNextChangeTickIsTheFirstTickThatChangesTheDisplay)
{
    Karaoke& k = lines(12, {1, 5}); // early turns after items 1 and 5; items 6 on lie below the page
    k.KaraokeText[3]->Ticks = 3000; // two items at the same time
    for (int i = 0; i < 3; ++i)
        k.KaraokePictures[size_t(i)] = std::make_unique<CKaraokePicture>();
    k.KaraokePictures[0]->Ticks = 2500;
    k.KaraokePictures[0]->Pict = std::make_shared<plat::Picture>(2, 2);
    k.KaraokePictures[1]->Ticks = 2500;
    k.KaraokePictures[2]->Ticks = 8000;
    k.PicturesCount = 3;
    k.Refresh1();
    const auto state = [&k] { return std::make_tuple(k.CurrentText, k.CurrentPicture, k.Offset); };
    int32_t predicted = k.NextChangeTick();
    int changes = 0;
    for (int32_t tick = 0; tick <= 14000; ++tick) {
        for (;;) {
            const auto before = state();
            k.LiveDisplay(tick);
            const bool changed = state() != before;
            ASSERT_EQ(changed, tick >= predicted) << "at tick " << tick << ", next change told " << predicted;
            changes += changed ? 1 : 0;
            predicted = k.NextChangeTick();
            if (!changed || predicted > tick) break; // a second change at the same tick is taken at once
        }
    }
    EXPECT_EQ(k.CurrentText, 11);
    EXPECT_EQ(k.CurrentPicture, 2);
    EXPECT_EQ(predicted, std::numeric_limits<int32_t>::max());
    EXPECT_GE(changes, 12 + 2); // every item, the picture changes and the page turns
}

TEST_F(KaraokePlay, EmptyDisplayOnlyFollowsThePosition)
{
    Karaoke& k = shown();
    k.LiveDisplay(500);
    EXPECT_EQ(k.CurrentTicks, 500);
    EXPECT_EQ(k.CurrentText, -1);
    k.ScrollbarChanged(3, false);
    EXPECT_EQ(k.Offset, 0);
    k.ShowOffset(1);
    EXPECT_EQ(k.Offset, 0);
    EXPECT_FALSE(k.bLock);
}

TEST_F(KaraokePlay, ShowOffsetScrollsToTheFirstItemOfTheBar)
{
    Karaoke& k = lines(10);
    for (int i = 0; i < 10; ++i)
        k.KaraokeText[size_t(i)]->Ticks = 1920 * i + 10; // item i in bar i + 1
    k.CurrentText = 7;
    k.ShowOffset(4);
    EXPECT_EQ(k.Offset, 120);
    EXPECT_EQ(k.CurrentText, 2);
    k.ShowOffset(40);
    EXPECT_EQ(k.Offset, 120);
    EXPECT_EQ(k.CurrentText, 2);
}

TEST_F(KaraokePlay, ScrollingSnapsToVerseStarts)
{
    // Verse starts at 320 (after item 7) and 640 (after item 15) in a text that goes on below line 20.
    Karaoke& k = lines(30, {7, 15});
    window().YScrollBar.Maximum(29);
    GlobalStuff::bKaraokeBarscrolling = true;
    k.ScrollbarChanged(10, false);
    EXPECT_EQ(k.Offset, 320);
    EXPECT_EQ(window().YScrollBar.Value(), 29 * 320 / 1160);
    k.Offset = 0;
    k.ScrollbarChanged(20, false);
    EXPECT_EQ(k.Offset, 320);
    k.Offset = 0;
    k.ScrollbarChanged(20, true);
    EXPECT_EQ(k.Offset, 640);
    k.ScrollbarChanged(5, false); // back up: the verse start 320 lies in [200, 640)
    EXPECT_EQ(k.Offset, 320);
    k.ScrollbarChanged(-3, false);
    EXPECT_EQ(k.Offset, 0);
    k.ScrollbarChanged(29, false); // at the last item: not snapped
    EXPECT_EQ(k.Offset, 1160);
    k.ScrollbarChanged(40, false);
    EXPECT_EQ(k.Offset, 1600);
}

TEST_F(KaraokePlay, FirstScrollOfATextThatOpensWithAVerseBreak)
{
    Karaoke& k = lines(5, {0});
    GlobalStuff::bKaraokeBarscrolling = false;
    window().YScrollBar.Maximum(4);
    window().YScrollBar.SetValueWithoutAction(2);
    k.ScrollbarChanged(2, false);
    EXPECT_TRUE(GlobalStuff::bKaraokeBarscrolling);
    EXPECT_EQ(k.Offset, 0);
    EXPECT_EQ(window().YScrollBar.Value(), 0);
    k.ScrollbarChanged(2, false); // the next call scrolls, to the verse start after item 0
    EXPECT_EQ(k.Offset, 40);
}

TEST_F(KaraokePlay, TextOnTheFirstLineScrollsWithoutDivisionByZero)
{
    Karaoke& k = shown();
    k.TextHeight = 40;
    put(k, 0, "a", 0, 20, 30);
    put(k, 1, "b", 0, 50, 30);
    GlobalStuff::bKaraokeBarscrolling = true;
    window().YScrollBar.Maximum(10);
    k.ScrollbarChanged(0, false);
    EXPECT_EQ(k.Offset, 0);
    EXPECT_EQ(window().YScrollBar.Value(), 0);
    k.TextHeight = 0; // no line height: the scroll bar is left as it is
    k.Offset = 80;
    k.LiveDisplaySetScrollbar();
    EXPECT_EQ(window().YScrollBar.Value(), 0);
}

TEST_F(KaraokePlay, KaraokeFilePlaysThroughWithPageTurns)
{
    ZEL_TESTDATA_OR_SKIP(kar, "midi/twinkle.kar");
    const std::string bytes = coretest::readFile(kar);
    SmfLoad(0, bytes.data(), int32_t(bytes.size()));
    GlobalStuff::KaraokeNewVerseType = 1;
    GlobalStuff::SaveFontSize = 40;
    Karaoke& k = shown();
    k.InitKaraokeText(true, true);
    k.Refresh1();
    ASSERT_GT(k.TextCount, 20);
    int turns = 0;
    int previousOffset = k.Offset;
    const int32_t end = at(k, k.TextCount - 1).Ticks + 10;
    for (int32_t tick = 0; tick <= end; tick += 24) {
        k.LiveDisplay(tick);
        if (k.Offset != previousOffset) {
            ++turns;
            EXPECT_GT(k.Offset, previousOffset);
            previousOffset = k.Offset;
        }
        // The singer sees the current item, or the next one once the page has turned early.
        if (k.CurrentText >= 0) {
            const bool next = k.CurrentText + 1 < k.TextCount && at(k, k.CurrentText + 1).OnScreen;
            EXPECT_TRUE(at(k, k.CurrentText).OnScreen || next) << k.CurrentText << " at " << tick;
        }
    }
    EXPECT_EQ(k.CurrentText, k.TextCount - 1);
    EXPECT_GE(turns, 2);
}
