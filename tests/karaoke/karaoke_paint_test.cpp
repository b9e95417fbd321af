// Painting the karaoke display: background, visible items, sung colour, outline, chords and mirroring.

#include "karaoke_test_support.h"

#include "karaoke/DrawKaraokeBackground.h"
#include "platform/Picture.h"

#include <QDir>
#include <QImage>

#include <atomic>
#include <thread>

using karaoketest::KaraokeTest;

namespace {

// These colours differ widely from one another and from black and white, so a count of one
// colour's pixels isn't raised by the others.
const plat::Color background(0x20, 0x30, 0x40);
const plat::Color lyrics(0x00, 0xC0, 0xFF);
const plat::Color sung(0xFF, 0x20, 0x10);
const plat::Color chords(0x30, 0xFF, 0x30);
const plat::Color black(0, 0, 0);
const plat::Color white(255, 255, 255);

// Compares each channel with a tolerance of 12, so an expected 200 accepts 188 to 212. Scaled
// pictures and JPEG tiles don't reproduce their colours exactly, whereas plain fills are counted
// with countColour.
bool near(const QColor& p, int r, int g, int b)
{
    return std::abs(p.red() - r) <= 12 && std::abs(p.green() - g) <= 12 && std::abs(p.blue() - b) <= 12;
}

} // namespace

// Fixture for tests that put events or items into the display, paint it with Refresh1 and then
// read the result in two ways: from the pixels of the surface and from each item's OnScreen flag,
// which the paint updates.
class KaraokePaint : public KaraokeTest
{
  protected:
    void SetUp() override
    {
        // The base set-up runs first so that the settings below stand, whatever it assigns.
        KaraokeTest::SetUp();
        // Number 0 has no wallpaper file, so the paint falls back to the plain background colour.
        GlobalStuff::KaraokeWallpaper = 0;
        GlobalStuff::KaraokeColorBackground = background;
        GlobalStuff::KaraokeColorLyrics = lyrics;
        GlobalStuff::KaraokeColorSung = sung;
        GlobalStuff::KaraokeColorChords = chords;
        GlobalStuff::KaraokeOutlineThickness = 0;
        GlobalStuff::SaveFontSize = 40;
    }
    // Pixels of a colour in item i's box as painted.
    int inBox(Karaoke& k, int i, plat::Color c)
    {
        const CKaraokeText& t = at(k, i);
        // In right-to-left mode the box is mirrored in the control: with a width of 580, an item
        // at Left 20 and 30 wide is painted at 580 - 20 - 30 = 530.
        const int x = GlobalStuff::bRightToLeft ? k.Width() - t.Left - t.Width : t.Left;
        // Top is a position in the whole text. Taking off the scroll offset and adding
        // SubtitleVoid gives the row on the control: Top 80 at Offset 80 with a void of 221 lands
        // on row 221. The 4 pixels on either side take in an outline or overhanging strokes.
        return countColour(k, c, x - 4, t.Top - k.Offset + k.SubtitleVoid, t.Width + 8, t.Height + 4);
    }
};

TEST_F(KaraokePaint, SungItemsInTheSungColourOthersInTheLyricColour)
{
    lyric(100, "MMM ");
    lyric(200, "MMM");
    Karaoke& k = shown();
    k.InitKaraokeText(true, true);
    k.CurrentTicks = 150;
    k.Refresh1();
    EXPECT_GT(inBox(k, 0, sung), 20);
    EXPECT_EQ(inBox(k, 0, lyrics), 0);
    EXPECT_GT(inBox(k, 1, lyrics), 20);
    EXPECT_EQ(inBox(k, 1, sung), 0);
    // All 25 pixels of the corner must be background, which also shows that no text reaches it.
    EXPECT_EQ(countColour(k, background, 0, 0, 5, 5), 25);
    EXPECT_TRUE(at(k, 0).OnScreen);
    EXPECT_TRUE(at(k, 1).OnScreen);

    // An item whose time equals the play position is not sung yet; one tick later it is.
    k.CurrentTicks = 200;
    k.Refresh1();
    EXPECT_EQ(inBox(k, 1, sung), 0);
    k.CurrentTicks = 201;
    k.Refresh1();
    EXPECT_GT(inBox(k, 1, sung), 20);

    // Subtitle mode: unsung lyrics are white.
    GlobalStuff::SaveSubtitles = true;
    k.InitKaraokeText(true, true);
    // Back between the two items' times, since the last step had left both of them sung.
    k.CurrentTicks = 150;
    k.Refresh1();
    EXPECT_GT(inBox(k, 1, white), 20);
    EXPECT_GT(inBox(k, 0, sung), 20);
}

TEST_F(KaraokePaint, OutlineInBlackAroundTheLyric)
{
    lyric(100, "MMM");
    Karaoke& k = shown();
    k.InitKaraokeText(true, true);
    k.Refresh1();
    EXPECT_EQ(inBox(k, 0, black), 0);
    GlobalStuff::KaraokeOutlineThickness = 3;
    // Only the setting has changed and the items are not rebuilt, so the thickness has to be read
    // at paint time.
    k.Refresh1();
    EXPECT_GT(inBox(k, 0, black), 20);
    EXPECT_GT(inBox(k, 0, lyrics), 20);
    // Drawn sung by playback: no outline is drawn again, the lyric takes the sung colour.
    k.DrawText(0, true, false);
    EXPECT_GT(inBox(k, 0, sung), 20);
}

TEST_F(KaraokePaint, ChordsShownOnlyInChordModes)
{
    GlobalStuff::KaraokeMode = 3;
    chord(100, "C");
    lyric(100, "xx");
    Karaoke& k = shown();
    k.InitKaraokeText(true, true);
    // The item's chord carries a trailing blank that the event's text "C" does not have.
    ASSERT_EQ(at(k, 0).Chord, "C ");
    k.Refresh1();
    const CKaraokeText& t = at(k, 0);
    // With chords shown, an item's height spans two rows: the chord in the upper half, the lyric
    // in the lower.
    const int half = t.Height / 2;
    EXPECT_GT(countColour(k, chords, t.Left, t.Top, t.Width, half), 10); // chord row above
    // Starting 2 pixels below the middle and ending at twice half keeps the strip inside the item:
    // for a height of 80 it covers rows 42 to 79 of the box.
    EXPECT_EQ(countColour(k, chords, t.Left, t.Top + half + 2, t.Width, half - 2), 0);
    GlobalStuff::KaraokeOutlineThickness = 2;
    k.DrawText(0, false, false); // the chord is outlined whatever drawOutline says
    EXPECT_GT(countColour(k, black, t.Left - 2, t.Top, t.Width + 4, half), 5);

    GlobalStuff::KaraokeMode = 0;
    GlobalStuff::KaraokeOutlineThickness = 0;
    // The item still holds its chord, as InitKaraokeText isn't called again; the paint itself must
    // leave it out. Counting over the whole control also proves that the earlier chord was painted
    // over.
    k.Refresh1();
    EXPECT_EQ(countColour(k, chords, 0, 0, k.Width(), k.Height()), 0);
}

TEST_F(KaraokePaint, RightToLeftMirrorsEachLine)
{
    marker(0, "righttoleft:on");
    lyric(100, "MM");
    Karaoke& k = shown();
    k.InitKaraokeText(true, true);
    ASSERT_TRUE(GlobalStuff::bRightToLeft);
    k.Refresh1();
    const CKaraokeText& t = at(k, 0);
    const int mirrored = k.Width() - t.Left - t.Width;
    EXPECT_GT(countColour(k, lyrics, mirrored - 2, 0, t.Width + 4, t.Height + 4), 20);
    // The unmirrored place must stay empty. This needs a short text: on a control 580 wide, Left +
    // Width must stay below 289, or this strip would overlap the mirrored box.
    EXPECT_EQ(countColour(k, lyrics, 0, 0, t.Left + t.Width + 2, t.Height + 4), 0);
}

TEST_F(KaraokePaint, AVerseEndHidesTheRestOfThePage)
{
    GlobalStuff::KaraokeNewVerseType = 2;
    // A small font leaves room for all the lines, so it is the verse end and not the bottom of the
    // page that hides items 2 and 3.
    GlobalStuff::SaveFontSize = 16;
    lyric(100, "one ");
    lyric(200, "two/");
    lyric(300, "three ");
    lyric(400, "four");
    Karaoke& k = shown();
    k.InitKaraokeText(true, true);
    // The slash at the end of "two/" marks the verse end without adding an item of its own.
    ASSERT_EQ(k.TextCount, 4);
    k.Refresh1();
    EXPECT_TRUE(at(k, 0).OnScreen);
    EXPECT_TRUE(at(k, 1).OnScreen);
    EXPECT_FALSE(at(k, 2).OnScreen);
    EXPECT_FALSE(at(k, 3).OnScreen);
    EXPECT_EQ(inBox(k, 2, lyrics), 0);
}

TEST_F(KaraokePaint, TextOpeningWithAVerseBreakShowsAfterPlayStartsOrAScroll)
{
    GlobalStuff::KaraokeNewVerseType = 2;
    lyric(20000, "/first");
    Karaoke& k = shown();
    k.InitKaraokeText(true, true);
    // One lyric event gives two items here: the opening break becomes item 0 and "first" becomes
    // item 1.
    ASSERT_EQ(k.TextCount, 2);
    k.Refresh1();
    EXPECT_FALSE(at(k, 1).OnScreen);
    EXPECT_EQ(countColour(k, lyrics, 0, 0, k.Width(), k.Height()), 0);
    k.CurrentTicks = 1;
    k.Refresh1();
    EXPECT_TRUE(at(k, 1).OnScreen);
    // Back at tick 0 the text would be hidden again, so the scroll flag alone must make it show.
    k.CurrentTicks = 0;
    GlobalStuff::bKaraokeBarscrolling = true;
    k.Refresh1();
    EXPECT_TRUE(at(k, 1).OnScreen);
}

TEST_F(KaraokePaint, ItemsBelowThePageAreHidden)
{
    Karaoke& k = shown();
    k.TextHeight = 40;
    for (int i = 0; i < 8; ++i)
        put(k, i, "la", i * 40, 20, 30);
    k.Refresh1();
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(at(k, i).OnScreen) << i; // Top 0 to 200
    EXPECT_FALSE(at(k, 6).OnScreen);         // 240 + 40 + 10 > 281
    // Item 1 has Top 40, so it starts one pixel above the visible part; a line cut by that single
    // pixel is already hidden.
    k.Offset = 41;
    k.Refresh1();
    EXPECT_FALSE(at(k, 1).OnScreen); // above the visible part
    EXPECT_TRUE(at(k, 2).OnScreen);
    EXPECT_TRUE(at(k, 6).OnScreen);  // 240 + 40 + 10 - 41 = 249
    EXPECT_FALSE(at(k, 7).OnScreen); // 280 + 40 + 10 - 41 = 289 > 281

    // Subtitle mode: only the line at the scroll position, 20 pixels above the bottom edge.
    k.Offset = 80;
    // This makes 221. Item 2 is painted at 80 - 80 + 221 = 221 and ends at 261, 20 pixels above
    // the bottom edge. Item 1 would fit on the control at 181, but it lies before the scroll
    // offset.
    k.SubtitleVoid = 281 - 40 - 20;
    k.Refresh1();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(at(k, i).OnScreen, i == 2) << i;
}

TEST_F(KaraokePaint, PictureCoversTheControlKeepingItsProportions)
{
    Karaoke& k = shown(); // 580 x 281
    // Covering 580 x 281 takes a scale of 145, the larger of 580 / 4 and 281 / 2, which gives 580
    // x 290. The left half is red and the right half blue.
    auto pict = std::make_shared<plat::Picture>(4, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            pict->Pixel(x, y, x < 2 ? plat::Color(255, 0, 0) : plat::Color(0, 0, 255));
    GlobalStuff::KaraokePicture = pict;
    k.Refresh1();
    QImage& img = surface(k);
    EXPECT_TRUE(near(img.pixelColor(10, 10), 255, 0, 0));
    EXPECT_TRUE(near(img.pixelColor(570, 270), 0, 0, 255));

    // A tall picture is drawn the control's width wide and cut at the bottom.
    auto tall = std::make_shared<plat::Picture>(2, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 2; ++x)
            tall->Pixel(x, y, y < 2 ? plat::Color(255, 0, 0) : plat::Color(0, 0, 255));
    GlobalStuff::KaraokePicture = tall;
    k.Refresh1();
    // At scale 290 the picture is 1160 high, so the visible 281 rows all come from its first red
    // row. Fitted to the height instead, this point would be blue.
    EXPECT_TRUE(near(img.pixelColor(570, 270), 255, 0, 0));

    // A picture of no size shows the background instead.
    GlobalStuff::KaraokePicture = std::make_shared<plat::Picture>(0, 0);
    k.Refresh1();
    EXPECT_EQ(countColour(k, background, 0, 0, k.Width(), k.Height()), k.Width() * k.Height());
    // The lock must also be released after a paint that found no usable picture.
    EXPECT_FALSE(k.bLock);
}

TEST_F(KaraokePaint, WallpapersAreTiledFromTheBundle)
{
    const std::string folder = homePath_ + "/Resources/";
    QDir().mkpath(QString::fromStdString(folder));
    QImage tile(100, 100, QImage::Format_RGB32);
    tile.fill(QColor(200, 40, 40));
    // Two colours per tile show where each tile begins; a single picture stretched over the
    // control would fail the samples below.
    for (int y = 0; y < 100; ++y)
        for (int x = 50; x < 100; ++x)
            tile.setPixelColor(x, y, QColor(40, 40, 200));
    ASSERT_TRUE(tile.save(QString::fromStdString(folder + "lrock003.jpg"), "JPG", 100));
    useResources(folder);
    GlobalStuff::KaraokeWallpaper = 1;
    Karaoke& k = shown();
    k.Refresh1();
    QImage& img = surface(k);
    // The samples lie 25 pixels from the colour edges, away from JPEG blur, and inside the
    // control: the furthest is 575, 225 on 580 x 281.
    for (int x0 : {0, 100, 200, 500})
        for (int y0 : {0, 100, 200}) {
            EXPECT_TRUE(near(img.pixelColor(x0 + 25, y0 + 25), 200, 40, 40)) << x0 << "," << y0;
            EXPECT_TRUE(near(img.pixelColor(x0 + 75, y0 + 25), 40, 40, 200)) << x0 << "," << y0;
        }

    // A wallpaper missing from the bundle, and a number out of range, show the plain colour.
    for (int wallpaper : {2, 9, -1}) {
        GlobalStuff::KaraokeWallpaper = wallpaper;
        k.Refresh1();
        EXPECT_EQ(countColour(k, background, 0, 0, k.Width(), k.Height()), k.Width() * k.Height()) << wallpaper;
    }
}

namespace {

// Warnings about the missing wallpaper, and whether each came from the test's own thread.
std::thread::id testThread;
// Atomic because the message handler runs on whichever thread issues the warning.
std::atomic<int> missingOnTestThread{0};
std::atomic<int> missingElsewhere{0};

void recordMissing(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (!message.contains("missing resource") || !message.contains("lblue0077553563.jpg")) return;
    ++(std::this_thread::get_id() == testThread ? missingOnTestThread : missingElsewhere);
}

} // namespace

// The window reads its wallpaper ahead while it is made, on a thread of its own (a missing one is reported from
// there, once), and its first paint draws the wallpaper read then.
TEST_F(KaraokePaint, TheWindowReadsItsWallpaperAheadWhileItIsMade)
{
    const std::string folder = homePath_ + "/Resources/";
    QDir().mkpath(QString::fromStdString(folder));
    QImage tile(100, 100, QImage::Format_RGB32);
    tile.fill(QColor(40, 200, 40));
    ASSERT_TRUE(tile.save(QString::fromStdString(folder + "paper002.jpg"), "JPG", 100));
    useResources(folder);

    GlobalStuff::KaraokeWallpaper = 2; // lblue0077553563.jpg: not in this bundle
    // Set before the handler is installed and before the window starts its reading thread, since
    // the handler reads this plain variable from there.
    testThread = std::this_thread::get_id();
    missingOnTestThread = 0;
    missingElsewhere = 0;
    const QtMessageHandler old = qInstallMessageHandler(recordMissing);
    window();
    // Without this wait the paint could come before the reading has ended, and the counts would
    // depend on timing.
    plat::Picture::waitForPreloads();
    display().Refresh1(); // painted with the plain colour: the picture is known to be missing
    qInstallMessageHandler(old);
    EXPECT_EQ(missingElsewhere, 1);
    EXPECT_EQ(missingOnTestThread, 0);
    // The window has to be made anew, because the reading ahead happens only while it is made.
    zel::destroyAllWindows();

    GlobalStuff::KaraokeWallpaper = 3; // paper002.jpg
    SeqKaraoke& w = window();
    w.Show();
    Karaoke& k = display();
    // There is no wait for the reading this time: the paint must show the wallpaper even if the
    // reading is still under way.
    k.Refresh1();
    QImage& img = surface(k);
    for (int x0 : {0, 300})
        for (int y0 : {0, 100})
            EXPECT_TRUE(near(img.pixelColor(x0 + 50, y0 + 50), 40, 200, 40)) << x0 << "," << y0;
}

TEST_F(KaraokePaint, BackgroundOnlyOnTheKaraokeCanvas)
{
    SeqKaraoke& w = window();
    w.Show();
    w.CanvasEditor.SetBounds(0, 0, 50, 50);
    QImage& img = static_cast<plat::CanvasWidget*>(w.CanvasEditor.widget())->surface;
    // A colour that no paint here uses, so any drawing on this canvas would show.
    img.fill(QColor(1, 2, 3));
    GlobalStuff::DrawKaraokeBackground(w.CanvasEditor);
    EXPECT_EQ(img.pixelColor(5, 5), QColor(1, 2, 3));
    // 8 still names a file, while the wallpaper test above treats 9 as out of range.
    EXPECT_EQ(GlobalStuff::KaraokeWallpaperFile(8), "LichtMetaal.jpg");
    EXPECT_EQ(GlobalStuff::KaraokeWallpaperFile(0), "");
}

TEST_F(KaraokePaint, NoPaintWhileTheWindowLaysOutOrAPaintRuns)
{
    Karaoke& k = shown();
    k.TextHeight = 40;
    // OnScreen serves as the probe: a paint that runs sets it for this item at the top of the
    // page, so a value still false means the paint was skipped.
    put(k, 0, "la", 0, 20, 30).OnScreen = false;
    window().Resizing = true;
    // Paint1 is checked only if the desktop has really put the window in front; otherwise this
    // part is passed over.
    if (plat::Window::front() == &window()) {
        k.Paint1();
        EXPECT_FALSE(at(k, 0).OnScreen);
    }
    window().Resizing = false;
    // Set by hand to stand for a paint in progress, so Refresh1 must return without painting.
    k.bPainting = true;
    k.Refresh1();
    EXPECT_FALSE(at(k, 0).OnScreen);
    k.bPainting = false;
    k.Refresh1();
    EXPECT_TRUE(at(k, 0).OnScreen);
    // A finished paint has to clear both flags; bPainting left set would block every later
    // Refresh1, as shown above.
    EXPECT_FALSE(k.bPainting);
    EXPECT_FALSE(k.bLock);
}
