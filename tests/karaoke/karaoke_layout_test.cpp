// Line, verse and page layout of the karaoke items.

#include "karaoke_test_support.h"

#include "core/ViewRegistry.h"
#include "platform/Graphics.h"

#include <cmath>

using karaoketest::KaraokeTest;

namespace {

int measured(Karaoke& k, const std::string& s)
{
    return int(k.Graphics().StringWidth(s));
}

} // namespace

TEST_F(KaraokeTest, ItemsFlowFromTheMarginAndBreakAtLineFeeds)
{
    Karaoke& k = display();
    k.Width(600);
    lyric(100, "Hap");
    lyric(200, "py ");
    lyric(300, "birth/");
    lyric(400, "day//");
    lyric(500, "to");
    build();
    ASSERT_EQ(k.TextCount, 5);
    const int h = k.TextHeight;
    EXPECT_EQ(at(k, 0).Left, 20); // margin: 600 / 30
    EXPECT_EQ(at(k, 0).Top, 0);
    EXPECT_EQ(at(k, 0).Width, measured(k, "Hap"));
    EXPECT_EQ(at(k, 1).Left, 20 + at(k, 0).Width);
    EXPECT_EQ(at(k, 2).Left, at(k, 1).Left + at(k, 1).Width);
    EXPECT_EQ(at(k, 2).Top, 0);
    EXPECT_EQ(at(k, 3).Left, 20);
    EXPECT_EQ(at(k, 3).Top, h);
    EXPECT_EQ(at(k, 4).Left, 20);
    EXPECT_EQ(at(k, 4).Top, 3 * h);    // a line feed of 2 leaves an empty line
    EXPECT_EQ(at(k, 2).Text, "birth"); // a lyric line break is not a wrap: no hyphen
}

TEST_F(KaraokeTest, WrapAtTheRightLimitWithAHyphenInsideAWord)
{
    Karaoke& k = display();
    GlobalStuff::SaveFontSize = 20;
    // Syllables of one long word: the first that passes the right limit starts the next line.
    for (int i = 0; i < 60; ++i)
        lyric(100 + i * 10, "ab");
    k.Width(300);
    build();
    const int margin = 10;
    const int right = 300 - margin;
    int wraps = 0;
    for (int i = 1; i < k.TextCount; ++i) {
        const CKaraokeText& t = at(k, i);
        EXPECT_LE(t.Left + t.Width, right) << i;
        if (t.Top > at(k, i - 1).Top) {
            ++wraps;
            EXPECT_EQ(t.Left, margin);
            EXPECT_EQ(t.Top, at(k, i - 1).Top + k.TextHeight);
            EXPECT_GT(at(k, i - 1).Left + at(k, i - 1).Width + t.Width, right); // it did not fit
            EXPECT_EQ(at(k, i - 1).Text, "ab-");
        } else {
            EXPECT_EQ(at(k, i - 1).Text, "ab");
        }
    }
    EXPECT_GE(wraps, 2);

    // No hyphen while the song player window is the current view, nor before a blank.
    GlobalStuff::CurrentWindow = zel::codeOf(zel::WindowCode::SongSheet);
    build();
    for (int i = 0; i < k.TextCount; ++i)
        EXPECT_EQ(at(k, i).Text, "ab") << i;
}

TEST_F(KaraokeTest, ItemEndingExactlyOnTheRightLimitStays)
{
    lyric(100, "WWWW");
    lyric(200, "WWWW");
    Karaoke& k = display();
    k.Graphics().TextFont(GlobalStuff::SaveFontName);
    k.Graphics().TextSize(GlobalStuff::SaveFontSize);
    const int w = measured(k, "WWWW");
    // A control width whose right limit lies exactly at the end of the second item.
    int exact = -1;
    for (int width = 2 * w; width < 4 * w + 200 && exact < 0; ++width) {
        const int margin = int(width / 30.0);
        if (margin + 2 * w == width - margin) exact = width;
    }
    ASSERT_GT(exact, 0);
    k.Width(exact);
    build();
    EXPECT_EQ(at(k, 1).Top, 0);
    k.Width(exact - 1);
    build();
    const int margin = int((exact - 1) / 30.0);
    if (margin + 2 * w > exact - 1 - margin) {
        EXPECT_EQ(at(k, 1).Top, k.TextHeight);
        EXPECT_EQ(at(k, 1).Left, margin);
    }
}

TEST_F(KaraokeTest, FirstItemWiderThanTheLineGoesToTheNextLine)
{
    Karaoke& k = display();
    k.Width(60);
    lyric(100, "Wonderful");
    build();
    EXPECT_EQ(at(k, 0).Left, 2);
    EXPECT_EQ(at(k, 0).Top, k.TextHeight);
    EXPECT_EQ(at(k, 0).Text, "Wonderful");
}

TEST_F(KaraokeTest, ChordAndLyricLinesAreTwiceTheFontHeight)
{
    Karaoke& k = display();
    lyric(100, "one/");
    lyric(200, "two");
    build();
    const int single = k.TextHeight;
    GlobalStuff::KaraokeMode = 3;
    build();
    EXPECT_EQ(k.TextHeight, 2 * single);
    EXPECT_EQ(at(k, 1).Top, 2 * single);
}

TEST_F(KaraokeTest, ChordItemsWithoutTextInPlayerAndEditorLayout)
{
    GlobalStuff::KaraokeMode = 3;
    lyric(1000, "Looooong ");
    chord(1000, "C");
    chord(1100, "G");
    lyric(3000, "next");
    Karaoke& k = display();
    k.Width(600);
    build(true);
    ASSERT_EQ(k.TextCount, 3);
    ASSERT_EQ(at(k, 0).Chord, "C ");
    ASSERT_EQ(at(k, 1).Chord, "G ");
    const double c = k.Graphics().StringWidth("C ");
    const double g = k.Graphics().StringWidth("G ");
    int inside = int(at(k, 0).Width - c);
    if (inside < g) inside = int(g);
    EXPECT_EQ(at(k, 1).Left, int(at(k, 0).Left + c));
    EXPECT_EQ(at(k, 1).Width, inside);
    EXPECT_EQ(at(k, 2).Left, at(k, 1).Left + at(k, 1).Width); // where the lyric's box ends
    EXPECT_LE(std::abs(at(k, 2).Left - (at(k, 0).Left + at(k, 0).Width)), 1);

    build(false);
    EXPECT_EQ(at(k, 1).Left, at(k, 0).Left + at(k, 0).Width);
    EXPECT_EQ(at(k, 1).Width, measured(k, "G "));

    // A line-break item without text keeps a box 20 wide in editor layout.
    SmfInit(0);
    GlobalStuff::KaraokeNewVerseType = 2;
    lyric(100, "la");
    lyric(3000, "/\\next"); // an empty verse item that the line mark "\" gives a line break
    build(false);
    ASSERT_EQ(k.TextCount, 3);
    EXPECT_EQ(at(k, 1).Text, "");
    EXPECT_EQ(at(k, 1).LineFeed, 1);
    EXPECT_EQ(at(k, 1).Width, 20);
    EXPECT_EQ(at(k, 2).Text, "next");
    EXPECT_EQ(at(k, 2).Left, 20);
    EXPECT_EQ(at(k, 2).Top, at(k, 1).Top + k.TextHeight);
}

TEST_F(KaraokeTest, SubtitleBandAndScrollBarOfTheKaraokeWindow)
{
    Karaoke& k = shown();
    ASSERT_EQ(k.Height(), 281);
    for (int i = 0; i < 40; ++i)
        lyric(100 + i * 100, "line/");
    GlobalStuff::SaveSubtitles = true;
    k.InitKaraokeText(true, true);
    EXPECT_EQ(k.SubtitleVoid, 281 - k.TextHeight - 20);
    EXPECT_EQ(window().YScrollBar.PageStep(), 281 / k.TextHeight);
    EXPECT_EQ(window().YScrollBar.Maximum(), 39);

    GlobalStuff::SaveSubtitles = false;
    SmfInit(0);
    window().YScrollBar.Maximum(77);
    k.InitKaraokeText(true, true); // no items: the scroll bar keeps its values
    EXPECT_EQ(k.SubtitleVoid, 0);
    EXPECT_EQ(window().YScrollBar.Maximum(), 77);
    EXPECT_FALSE(k.bLock);
}

TEST_F(KaraokeTest, ZeroSizeControlBuildsWithoutFault)
{
    Karaoke& k = display();
    k.Width(0);
    k.Height(0);
    lyric(100, "a");
    lyric(200, "b");
    GlobalStuff::SaveSubtitles = true;
    build();
    EXPECT_EQ(k.TextCount, 2);
    EXPECT_EQ(at(k, 0).Left, 0);
    k.Paint1();
    EXPECT_FALSE(k.bLock);
}
