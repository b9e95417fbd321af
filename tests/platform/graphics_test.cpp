#include "platform/Graphics.h"
#include "platform/Picture.h"
#include "support/ShapingCount.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

using plat::Color;
using plat::Graphics;
using plat::Picture;
using plat::RGB;

namespace {

constexpr Color kWhite(255, 255, 255);
constexpr Color kRed(255, 0, 0);
constexpr Color kBlue(0, 0, 255);
constexpr Color kBlack(0, 0, 0);

// A white picture to draw on and read back.
struct Surface
{
    std::shared_ptr<Picture> pic;
    Graphics* g;

    Surface(int w, int h) : pic(std::make_shared<Picture>(w, h)), g(&pic->Graphics()) {}
    Color at(int x, int y) const { return pic->Pixel(x, y); }
    // Number of pixels in the rectangle that are not white.
    int inked(int x, int y, int w, int h) const
    {
        int n = 0;
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                if (pic->Pixel(i, j) != kWhite) ++n;
        return n;
    }
};

} // namespace

TEST(Graphics, FillRectCoversExactlyItsPixels)
{
    Surface s(20, 20);
    s.g->ForeColor(kRed);
    s.g->FillRect(3, 4, 5, 6);
    EXPECT_EQ(s.inked(0, 0, 20, 20), 30);
    EXPECT_EQ(s.at(3, 4), kRed);
    EXPECT_EQ(s.at(7, 9), kRed);
    EXPECT_EQ(s.at(8, 9), kWhite);
    EXPECT_EQ(s.at(7, 10), kWhite);
    EXPECT_EQ(s.at(2, 4), kWhite);
}

TEST(Graphics, EmptyOrNegativeRectanglesDrawNothing)
{
    Surface s(10, 10);
    int calls = 0;
    s.g->onChanged = [&] { ++calls; };
    s.g->ForeColor(kBlack);
    s.g->FillRect(2, 2, 0, 5);
    s.g->FillRect(2, 2, 5, -1);
    s.g->DrawRect(2, 2, -3, 3);
    s.g->FillOval(1, 1, 0, 0);
    EXPECT_EQ(s.inked(0, 0, 10, 10), 0);
    EXPECT_EQ(calls, 0);
}

TEST(Graphics, DrawRectFramesInsideWithPenWidthAndHeight)
{
    Surface s(30, 30);
    s.g->ForeColor(kBlue);
    s.g->PenWidth(2);
    s.g->PenHeight(3);
    s.g->DrawRect(5, 5, 10, 12); // x 5..14, y 5..16
    // Left and right edges 2 wide, top and bottom 3 high.
    EXPECT_EQ(s.at(5, 10), kBlue);
    EXPECT_EQ(s.at(6, 10), kBlue);
    EXPECT_EQ(s.at(7, 10), kWhite);
    EXPECT_EQ(s.at(14, 10), kBlue);
    EXPECT_EQ(s.at(13, 10), kBlue);
    EXPECT_EQ(s.at(12, 10), kWhite);
    EXPECT_EQ(s.at(10, 7), kBlue);
    EXPECT_EQ(s.at(10, 8), kWhite);
    EXPECT_EQ(s.at(10, 14), kBlue);
    EXPECT_EQ(s.at(10, 13), kWhite);
    // Nothing outside the rectangle.
    EXPECT_EQ(s.at(4, 10), kWhite);
    EXPECT_EQ(s.at(15, 10), kWhite);
    EXPECT_EQ(s.at(10, 17), kWhite);
    EXPECT_EQ(s.inked(0, 0, 30, 30), 10 * 12 - 6 * 6);
}

TEST(Graphics, PenSizeBelowOneIsOne)
{
    Surface s(5, 5);
    s.g->PenWidth(0);
    s.g->PenHeight(-4);
    EXPECT_EQ(s.g->PenWidth(), 1);
    EXPECT_EQ(s.g->PenHeight(), 1);
}

TEST(Graphics, StraightLinesIncludeBothEndsAndFollowThePen)
{
    Surface s(20, 20);
    s.g->ForeColor(kBlack);
    s.g->DrawLine(2, 3, 9, 3);
    EXPECT_EQ(s.inked(0, 0, 20, 20), 8);
    EXPECT_EQ(s.at(2, 3), kBlack);
    EXPECT_EQ(s.at(9, 3), kBlack);

    Surface t(20, 20);
    t.g->ForeColor(kBlack);
    t.g->PenWidth(2);
    t.g->PenHeight(2);
    t.g->DrawLine(4, 10, 4, 2); // upward, pen 2 x 2: x 4..5, y 2..11
    EXPECT_EQ(t.inked(0, 0, 20, 20), 2 * 10);
    EXPECT_EQ(t.at(5, 11), kBlack);
    EXPECT_EQ(t.at(4, 2), kBlack);
    EXPECT_EQ(t.at(6, 5), kWhite);
}

TEST(Graphics, DiagonalLineIsContinuousBetweenItsEnds)
{
    Surface s(20, 20);
    s.g->ForeColor(kBlack);
    s.g->DrawLine(1, 1, 15, 8);
    EXPECT_EQ(s.at(1, 1), kBlack);
    EXPECT_EQ(s.at(15, 8), kBlack);
    // Every column between the ends has ink, and nothing lies outside the bounding box.
    for (int x = 1; x <= 15; ++x)
        EXPECT_GT(s.inked(x, 0, 1, 20), 0) << "column " << x;
    EXPECT_EQ(s.inked(0, 0, 1, 20) + s.inked(16, 0, 4, 20) + s.inked(0, 9, 20, 11), 0);

    Surface t(20, 20);
    t.g->ForeColor(kBlack);
    t.g->PenWidth(3);
    t.g->PenHeight(3);
    t.g->DrawLine(2, 2, 12, 12);
    EXPECT_EQ(t.at(2, 2), kBlack);
    EXPECT_EQ(t.at(14, 14), kBlack); // far corner of the pen at the end point
    EXPECT_EQ(t.at(7, 8), kBlack);
    EXPECT_EQ(t.at(15, 15), kWhite);
    EXPECT_EQ(t.at(12, 2), kWhite);
}

TEST(Graphics, OvalsAreInscribedInTheirRectangle)
{
    Surface s(40, 40);
    s.g->ForeColor(kRed);
    s.g->FillOval(10, 10, 20, 20);
    EXPECT_EQ(s.at(20, 20), kRed);
    EXPECT_EQ(s.at(10, 10), kWhite); // corners of the rectangle stay clear
    EXPECT_EQ(s.at(29, 29), kWhite);
    EXPECT_EQ(s.inked(0, 0, 40, 10) + s.inked(0, 30, 40, 10), 0);

    Surface t(40, 40);
    t.g->ForeColor(kBlue);
    t.g->PenWidth(2);
    t.g->PenHeight(2);
    t.g->DrawOval(5, 5, 30, 20);
    EXPECT_EQ(t.at(20, 15), kWhite);    // framed only
    EXPECT_GT(t.inked(19, 5, 2, 2), 0); // top of the frame
    EXPECT_GT(t.inked(5, 14, 2, 2), 0); // left of the frame
    EXPECT_EQ(t.inked(0, 0, 40, 5) + t.inked(0, 25, 40, 15) + t.inked(35, 0, 5, 40), 0);
}

TEST(Graphics, RoundRectsStayInsideTheirRectangle)
{
    Surface s(40, 40);
    s.g->ForeColor(kRed);
    s.g->FillRoundRect(5, 5, 30, 20, 10, 10);
    EXPECT_EQ(s.at(20, 15), kRed);
    EXPECT_EQ(s.at(5, 5), kWhite); // rounded corner
    EXPECT_EQ(s.at(5, 15), kRed);
    s.g->ForeColor(kBlue);
    s.g->DrawRoundRect(5, 5, 30, 20, 10, 10);
    EXPECT_EQ(s.at(20, 15), kRed);
    EXPECT_EQ(s.inked(0, 0, 40, 5) + s.inked(0, 25, 40, 15) + s.inked(35, 0, 5, 40), 0);
}

TEST(Graphics, ClearRectErasesToTheClearColour)
{
    Surface s(10, 10);
    s.g->ForeColor(kBlack);
    s.g->FillRect(0, 0, 10, 10);
    s.g->ClearRect(2, 2, 3, 3);
    EXPECT_EQ(s.at(2, 2), kWhite);
    EXPECT_EQ(s.at(4, 4), kWhite);
    EXPECT_EQ(s.at(5, 5), kBlack);
    s.g->ClearColor(RGB(0, 255, 0));
    s.g->ClearRect(0, 0, 1, 1);
    EXPECT_EQ(s.at(0, 0), RGB(0, 255, 0));
}

TEST(Graphics, StringWidthGrowsWithTextAndBold)
{
    Surface s(10, 10);
    EXPECT_EQ(s.g->StringWidth(""), 0.0);
    const double one = s.g->StringWidth("W");
    const double three = s.g->StringWidth("WWW");
    EXPECT_GT(one, 0.0);
    EXPECT_NEAR(three, 3 * one, 1.0);
    EXPECT_GT(s.g->StringWidth("Hello world"), s.g->StringWidth("Hello"));
    const double plain = s.g->StringWidth("Hello world");
    s.g->Bold(true);
    EXPECT_GT(s.g->StringWidth("Hello world"), plain);
    s.g->Bold(false);
    s.g->TextSize(24);
    EXPECT_GT(s.g->StringWidth("Hello world"), plain * 1.5);
}

TEST(Graphics, TextIsUtf8)
{
    Surface s(10, 10);
    // Three letters, not the six that the same bytes would be in Latin-1.
    const double umlauts = s.g->StringWidth("\xC3\x84\xC3\x84\xC3\x84");
    EXPECT_NEAR(umlauts, 3 * s.g->StringWidth("\xC3\x84"), 1.0);
    EXPECT_LT(umlauts, s.g->StringWidth("\xC3\x83\xE2\x80\x9E\xC3\x83\xE2\x80\x9E\xC3\x83\xE2\x80\x9E"));
}

TEST(Graphics, TextMetricsFollowSize)
{
    Surface s(10, 10);
    s.g->TextSize(10);
    const int small = s.g->TextHeight();
    const int smallAscent = s.g->TextAscent();
    s.g->TextSize(30);
    EXPECT_GT(s.g->TextHeight(), 2 * small);
    EXPECT_GT(s.g->TextAscent(), 2 * smallAscent);
    EXPECT_GE(s.g->TextHeight(), s.g->TextAscent());
    // Size 0 is the font's default; "SmallSystem" is smaller than "System" there.
    s.g->TextSize(0);
    const int normal = s.g->TextHeight();
    EXPECT_GT(normal, 0);
    s.g->TextFont("SmallSystem");
    EXPECT_LT(s.g->TextHeight(), normal);
    // A font that does not exist still measures text.
    s.g->TextFont("No Such Font Anywhere");
    EXPECT_GT(s.g->StringWidth("abc"), 0.0);
}

TEST(Graphics, DrawStringSitsOnItsBaseline)
{
    Surface s(200, 60);
    s.g->ForeColor(kBlack);
    s.g->TextSize(20);
    const int ascent = s.g->TextAscent();
    s.g->DrawString("HHHH", 10, 40);
    // Capital letters: ink above the baseline, within the ascent, right of x.
    EXPECT_GT(s.inked(10, 40 - ascent, int(s.g->StringWidth("HHHH")) + 1, ascent), 0);
    EXPECT_EQ(s.inked(0, 41, 200, 19), 0);
    EXPECT_EQ(s.inked(0, 0, 9, 60), 0);
    EXPECT_EQ(s.inked(0, 0, 200, 40 - ascent - 1), 0);
}

TEST(Graphics, CondensedTextStaysWithinItsWidth)
{
    const std::string text = "A rather long caption that does not fit";
    Surface s(300, 40);
    s.g->ForeColor(kBlack);
    ASSERT_GT(s.g->StringWidth(text), 60.0);
    s.g->DrawString(text, 10, 25, 50, true);
    EXPECT_GT(s.inked(10, 0, 50, 40), 0);
    EXPECT_EQ(s.inked(60, 0, 240, 40), 0);

    // The same text without a width limit runs on.
    Surface t(300, 40);
    t.g->ForeColor(kBlack);
    t.g->DrawString(text, 10, 25);
    EXPECT_GT(t.inked(60, 0, 240, 40), 0);

    // A text that fits is drawn whole.
    Surface u(300, 40);
    u.g->ForeColor(kBlack);
    u.g->DrawString("ab", 10, 25, 50, true);
    Surface v(300, 40);
    v.g->ForeColor(kBlack);
    v.g->DrawString("ab", 10, 25);
    EXPECT_EQ(u.pic->image(), v.pic->image());
}

TEST(Graphics, WidthWithoutCondenseWrapsOntoFurtherLines)
{
    const std::string text = "one two three four five six";
    Surface s(300, 120);
    s.g->ForeColor(kBlack);
    const int lineHeight = s.g->TextHeight();
    s.g->DrawString(text, 10, 20, 60, false);
    EXPECT_GT(s.inked(10, 20 + lineHeight - s.g->TextAscent(), 60, lineHeight), 0); // second line
    EXPECT_EQ(s.inked(75, 0, 225, 120), 0);

    Surface t(300, 120);
    t.g->ForeColor(kBlack);
    t.g->DrawString(text, 10, 20);
    EXPECT_EQ(t.inked(0, 20 + t.g->TextHeight() - t.g->TextAscent() + 4, 300, 60), 0);
}

TEST(Graphics, OnChangedFiresAfterEachDrawingOperation)
{
    Surface s(20, 20);
    int calls = 0;
    s.g->onChanged = [&] { ++calls; };
    s.g->ForeColor(kRed);
    s.g->TextSize(14);
    (void)s.g->StringWidth("abc");
    (void)s.g->TextHeight();
    EXPECT_EQ(calls, 0);
    s.g->FillRect(0, 0, 2, 2);
    s.g->DrawRect(0, 0, 5, 5);
    s.g->DrawLine(0, 0, 3, 3);
    s.g->FillOval(0, 0, 5, 5);
    s.g->DrawOval(0, 0, 5, 5);
    s.g->ClearRect(0, 0, 1, 1);
    s.g->DrawString("x", 2, 12);
    Picture pic(2, 2);
    s.g->DrawPicture(&pic, 0, 0);
    EXPECT_EQ(calls, 8);
    s.g->DrawString("", 2, 12);
    s.g->DrawPicture(static_cast<const Picture*>(nullptr), 0, 0);
    EXPECT_EQ(calls, 8);
}

TEST(Graphics, DrawPictureAtNaturalSize)
{
    Picture pic(3, 2);
    pic.Pixel(0, 0, kRed);
    pic.Pixel(2, 1, kBlue);
    Surface s(10, 10);
    s.g->ForeColor(kBlack);
    s.g->FillRect(0, 0, 10, 10);
    s.g->DrawPicture(&pic, 4, 5);
    EXPECT_EQ(s.at(4, 5), kRed);
    EXPECT_EQ(s.at(6, 6), kBlue);
    EXPECT_EQ(s.at(5, 5), kWhite);
    EXPECT_EQ(s.at(7, 5), kBlack);
    EXPECT_EQ(s.at(4, 7), kBlack);
    EXPECT_EQ(s.at(3, 5), kBlack);
}

TEST(Graphics, TransparentPictureLeavesWhitePixelsOut)
{
    auto pic = std::make_shared<Picture>(4, 4);
    pic->Graphics().ForeColor(kBlue);
    pic->Graphics().FillRect(1, 1, 2, 2);
    Surface s(10, 10);
    s.g->ForeColor(kRed);
    s.g->FillRect(0, 0, 10, 10);

    s.g->DrawPicture(pic, 0, 0); // opaque: white shows
    EXPECT_EQ(s.at(0, 0), kWhite);
    EXPECT_EQ(s.at(1, 1), kBlue);

    pic->Transparent(true);
    s.g->DrawPicture(pic, 5, 5);
    EXPECT_EQ(s.at(5, 5), kRed);
    EXPECT_EQ(s.at(8, 8), kRed);
    EXPECT_EQ(s.at(6, 6), kBlue);
    EXPECT_EQ(s.at(7, 7), kBlue);

    // A change to the picture shows in the next drawing.
    pic->Pixel(0, 0, kBlack);
    pic->Graphics().ForeColor(kWhite);
    pic->Graphics().FillRect(1, 1, 1, 1);
    s.g->DrawPicture(pic, 5, 5);
    EXPECT_EQ(s.at(5, 5), kBlack);
    EXPECT_EQ(s.at(6, 6), kBlue); // white now, so the blue below stays
}

TEST(Graphics, DrawPictureScalesASourceRectangle)
{
    // Four 4 x 4 quadrants: red, blue / black, white.
    Picture pic(8, 8);
    auto& pg = pic.Graphics();
    pg.ForeColor(kRed);
    pg.FillRect(0, 0, 4, 4);
    pg.ForeColor(kBlue);
    pg.FillRect(4, 0, 4, 4);
    pg.ForeColor(kBlack);
    pg.FillRect(0, 4, 4, 4);

    // The blue quadrant doubled into 8 x 8 at (2, 2).
    Surface s(20, 20);
    s.g->DrawPicture(&pic, 2, 2, 8, 8, 4, 0, 4, 4);
    EXPECT_EQ(s.at(2, 2), kBlue);
    EXPECT_EQ(s.at(6, 6), kBlue);
    EXPECT_EQ(s.at(9, 9), kBlue);
    EXPECT_EQ(s.at(10, 10), kWhite);
    EXPECT_EQ(s.at(1, 5), kWhite);

    // The whole picture halved: 2 x 2 blocks per quadrant.
    Surface t(20, 20);
    t.g->DrawPicture(&pic, 0, 0, 4, 4, 0, 0, 8, 8);
    EXPECT_EQ(t.at(0, 0), kRed);
    EXPECT_EQ(t.at(3, 0), kBlue);
    EXPECT_EQ(t.at(0, 3), kBlack);
    EXPECT_EQ(t.at(5, 5), kWhite);
    EXPECT_EQ(t.inked(4, 0, 16, 20) + t.inked(0, 4, 20, 16), 0);

    // Negative source size: the rectangle copied unscaled.
    Surface u(20, 20);
    u.g->DrawPicture(&pic, 10, 10, 3, 3, 2, 2);
    EXPECT_EQ(u.at(10, 10), kRed);
    EXPECT_EQ(u.at(12, 11), kBlue);
    EXPECT_EQ(u.at(11, 12), kBlack);
    EXPECT_EQ(u.at(13, 10), kWhite);
}

TEST(Graphics, SourceRectangleOutsideThePictureIsCut)
{
    Picture pic(4, 4);
    pic.Graphics().ForeColor(kRed);
    pic.Graphics().FillRect(0, 0, 4, 4);
    Surface s(20, 20);
    // Source 2 pixels left of the picture: the first 2 target columns stay clear.
    s.g->DrawPicture(&pic, 5, 5, 6, 4, -2, 0, 6, 4);
    EXPECT_EQ(s.at(5, 6), kWhite);
    EXPECT_EQ(s.at(6, 6), kWhite);
    EXPECT_EQ(s.at(7, 6), kRed);
    EXPECT_EQ(s.at(10, 6), kRed);
    EXPECT_EQ(s.inked(0, 0, 20, 20), 16);
    // Entirely outside: nothing.
    Surface t(20, 20);
    t.g->DrawPicture(&pic, 0, 0, 5, 5, 10, 10, 5, 5);
    EXPECT_EQ(t.inked(0, 0, 20, 20), 0);
}

TEST(Graphics, PictureDrawnOntoItself)
{
    Picture pic(8, 4);
    pic.Graphics().ForeColor(kRed);
    pic.Graphics().FillRect(0, 0, 4, 4);
    pic.Graphics().DrawPicture(&pic, 4, 0, 4, 4, 0, 0, 4, 4);
    EXPECT_EQ(pic.Pixel(6, 2), kRed);
}

TEST(Graphics, ClipMovesTheOriginAndLimitsDrawing)
{
    Surface s(30, 30);
    int rootCalls = 0;
    s.g->onChanged = [&] { ++rootCalls; };
    s.g->ForeColor(kBlue);
    auto clip = s.g->Clip(10, 12, 5, 4);
    EXPECT_EQ(clip->Width(), 5);
    EXPECT_EQ(clip->Height(), 4);
    EXPECT_EQ(clip->ForeColor(), kBlue);
    clip->FillRect(-100, -100, 1000, 1000);
    EXPECT_EQ(s.inked(0, 0, 30, 30), 20);
    EXPECT_EQ(s.at(10, 12), kBlue);
    EXPECT_EQ(s.at(14, 15), kBlue);
    EXPECT_EQ(rootCalls, 1); // the copied handler

    // A clip of a clip: offsets add up, areas intersect.
    Surface t(30, 30);
    t.g->ForeColor(kRed);
    auto outer = t.g->Clip(5, 5, 10, 10);
    auto inner = outer->Clip(8, 8, 10, 10);
    inner->FillRect(0, 0, 1, 1);
    EXPECT_EQ(t.at(13, 13), kRed);
    inner->FillRect(0, 0, 30, 30);
    EXPECT_EQ(t.inked(0, 0, 30, 30), 4); // (13..14, 13..14)
    // The picture under a clip still sees the change.
    auto other = t.g->Clip(0, 0, 2, 2);
    other->ForeColor(kBlue);
    other->FillRect(0, 0, 2, 2);
    t.pic->Transparent(true);
    Surface u(30, 30);
    u.g->DrawPicture(t.pic, 0, 0);
    EXPECT_EQ(u.at(1, 1), kBlue);
}

TEST(Graphics, DrawsThroughAnActivePainter)
{
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setClipRect(0, 0, 10, 20);
    {
        Graphics g(&painter);
        EXPECT_EQ(g.Width(), 20);
        EXPECT_EQ(g.Height(), 20);
        g.ForeColor(kRed);
        g.FillRect(0, 0, 20, 20);
    }
    EXPECT_TRUE(painter.isActive());
    EXPECT_TRUE(painter.hasClipping()); // the caller's state is kept
    painter.end();
    EXPECT_EQ(image.pixelColor(5, 5), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(15, 5), QColor(255, 255, 255)); // the caller's clip held
}

TEST(Graphics, GivenSizeOverridesThePaintersDevice)
{
    QImage image(40, 40, QImage::Format_RGB32);
    QPainter painter(&image);
    Graphics g(&painter, 17, 23);
    EXPECT_EQ(g.Width(), 17);
    EXPECT_EQ(g.Height(), 23);
}

TEST(Graphics, EmptySurfaceDrawsNothingAndDoesNotCrash)
{
    QImage empty;
    Graphics g(&empty);
    int calls = 0;
    g.onChanged = [&] { ++calls; };
    EXPECT_EQ(g.Width(), 0);
    g.FillRect(0, 0, 10, 10);
    g.DrawString("text", 0, 10);
    g.DrawLine(0, 0, 5, 5);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(empty.isNull());

    QPainter inactive;
    Graphics h(&inactive);
    EXPECT_EQ(h.Width(), 0);
    h.FillRect(0, 0, 10, 10);
}

TEST(Graphics, DrawingOnAQImageShowsInIt)
{
    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    Graphics g(&image);
    EXPECT_EQ(g.Width(), 10);
    g.ForeColor(kBlue);
    g.FillRect(1, 1, 2, 2);
    EXPECT_EQ(image.pixelColor(2, 2), QColor(0, 0, 255));
    // The image may be replaced (a canvas resized) under the same object.
    image = QImage(30, 5, QImage::Format_RGB32);
    image.fill(Qt::white);
    EXPECT_EQ(g.Width(), 30);
    g.FillRect(25, 0, 5, 5);
    EXPECT_EQ(image.pixelColor(29, 4), QColor(0, 0, 255));
}

TEST(Graphics, HighDensityImageMeasuresInDrawingCoordinates)
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.setDevicePixelRatio(2.0);
    image.fill(Qt::white);
    Graphics g(&image);
    EXPECT_EQ(g.Width(), 20);
    EXPECT_EQ(g.Height(), 10);
    g.ForeColor(kRed);
    g.FillRect(10, 5, 10, 5); // the bottom-right quarter
    EXPECT_EQ(image.pixelColor(39, 19), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(20, 10), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(19, 10), QColor(255, 255, 255));
}

namespace {

TEST(Graphics, AHoldDrawsTheSameAndReportsOneChangeAtItsEnd)
{
    Surface plain(20, 10), held(20, 10);
    int changes = 0;
    held.g->onChanged = [&changes] { ++changes; };
    auto draw = [](Graphics& g) {
        g.ForeColor(kRed);
        g.FillRect(1, 1, 5, 5);
        g.ForeColor(kBlue);
        g.DrawLine(0, 8, 19, 8);
        g.DrawRect(10, 0, 6, 6);
    };
    draw(*plain.g);
    {
        Graphics::Hold hold(*held.g);
        Graphics::Hold inner(*held.g);
        draw(*held.g);
        EXPECT_EQ(changes, 0);
    }
    EXPECT_EQ(changes, 1);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            EXPECT_EQ(held.at(x, y), plain.at(x, y)) << x << "," << y;
    held.g->FillRect(0, 0, 1, 1);
    EXPECT_EQ(changes, 2);
}

} // namespace

TEST(Graphics, AHoldDrawsAMixOfOperationsAsWithoutIt)
{
    // Operations that set up the painter (clip, origin, composition, smoothing, font) between ones that only fill:
    // none leaves its set-up to the next under a hold.
    auto mark = std::make_shared<Picture>(4, 4);
    mark->Graphics().ForeColor(kBlue);
    mark->Graphics().FillRect(1, 1, 2, 2);
    mark->Transparent(true);
    auto draw = [&mark](Graphics& g) {
        g.ForeColor(kRed);
        g.FillRect(0, 0, 40, 6);
        auto clip = g.Clip(5, 5, 10, 10);
        clip->ForeColor(kBlue);
        clip->FillRect(0, 0, 40, 40);
        clip->DrawLine(0, 0, 30, 0);
        g.ForeColor(kBlack);
        g.FillRect(20, 20, 30, 3);
        g.DrawLine(0, 30, 59, 30);
        g.ClearColor(RGB(0, 255, 0));
        g.ClearRect(30, 0, 5, 5);
        g.DrawPicture(mark, 29, 0);
        g.FillOval(40, 8, 15, 9);
        g.DrawRect(0, 34, 50, 10);
        g.PenWidth(3);
        g.DrawLine(2, 50, 40, 58);
        g.PenWidth(1);
        g.Bold(true);
        g.DrawString("A long caption", 2, 48, 30, true);
        g.FillRect(0, 45, 3, 3);
        g.DrawLine(59, 0, 59, 59);
    };
    Surface plain(60, 60), held(60, 60);
    draw(*plain.g);
    {
        Graphics::Hold hold(*held.g);
        draw(*held.g);
    }
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
            ASSERT_EQ(held.at(x, y), plain.at(x, y)) << x << "," << y;
}

TEST(Graphics, FillsThroughACallersPainterKeepItsState)
{
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (const bool smooth : {false, true}) {
        painter.setRenderHint(QPainter::Antialiasing, smooth);
        Graphics g(&painter);
        g.ForeColor(kRed);
        g.FillRect(0, 0, 5, 5);
        g.DrawLine(0, 10, 19, 10);
        g.DrawRect(10, 0, 5, 5);
        auto clip = g.Clip(0, 15, 2, 2);
        clip->FillRect(0, 0, 20, 20);
        EXPECT_EQ(painter.testRenderHint(QPainter::Antialiasing), smooth);
        EXPECT_FALSE(painter.hasClipping());
        EXPECT_TRUE(painter.transform().isIdentity());
    }
    painter.end();
    EXPECT_EQ(image.pixelColor(4, 4), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(19, 10), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(12, 2), QColor(255, 255, 255));
    EXPECT_EQ(image.pixelColor(1, 16), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(3, 16), QColor(255, 255, 255));
}

TEST(Graphics, TextIsMeasuredInTheFontOfTheMoment)
{
    // The same text measured again, in other fonts in between and on other surfaces, measures as at first.
    Surface s(10, 10), t(10, 10);
    const double plain = s.g->StringWidth("Measured caption");
    const int height = s.g->TextHeight(), ascent = s.g->TextAscent();
    s.g->Bold(true);
    const double bold = s.g->StringWidth("Measured caption");
    EXPECT_GT(bold, plain);
    s.g->Bold(false);
    s.g->TextSize(30);
    EXPECT_GT(s.g->StringWidth("Measured caption"), 2 * plain);
    EXPECT_GT(s.g->TextHeight(), height);
    s.g->TextSize(0);
    EXPECT_EQ(s.g->StringWidth("Measured caption"), plain);
    EXPECT_EQ(s.g->TextHeight(), height);
    EXPECT_EQ(s.g->TextAscent(), ascent);
    t.g->Bold(true);
    EXPECT_EQ(t.g->StringWidth("Measured caption"), bold);
    EXPECT_GT(t.g->StringWidth("Measured caption!"), bold);

    // A text too wide at one size is whole at a smaller one: it is shortened by its width in the font it is drawn in.
    const std::string text = "Caption";
    Surface big(300, 60);
    big.g->TextSize(40);
    const double wide = big.g->StringWidth(text);
    big.g->TextSize(0);
    ASSERT_LT(big.g->StringWidth(text) + 2, wide);
    big.g->ForeColor(kBlack);
    big.g->DrawString(text, 10, 40, wide - 1, true);
    Surface whole(300, 60);
    whole.g->ForeColor(kBlack);
    whole.g->DrawString(text, 10, 40);
    EXPECT_EQ(big.pic->image(), whole.pic->image());
}

namespace {

// Pixels that are ink (far from the background) in one image and not in the other.
int inkDifference(const QImage& a, const QImage& b, QRgb background)
{
    auto ink = [background](QRgb p) {
        return std::max({std::abs(qRed(p) - qRed(background)), std::abs(qGreen(p) - qGreen(background)),
                         std::abs(qBlue(p) - qBlue(background))}) > 64;
    };
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (ink(a.pixel(x, y)) != ink(b.pixel(x, y))) ++n;
    return n;
}

// Runs `paint` with a Graphics on the image, or, for a scale above 0, through a painter on it scaled by that much.
void paintOn(QImage& image, double scale, const std::function<void(Graphics&)>& paint)
{
    if (scale > 0) {
        QPainter painter(&image);
        painter.scale(scale, scale);
        const QSize size = image.deviceIndependentSize().toSize();
        Graphics g(&painter, int(size.width() / scale), int(size.height() / scale));
        paint(g);
    } else {
        Graphics g(&image);
        paint(g);
    }
}

int inkCount(const QImage& a, QRgb background)
{
    QImage blank(a.size(), a.format());
    blank.fill(background);
    return inkDifference(a, blank, background);
}

} // namespace

TEST(Graphics, AnOutlineIsTheTextDrawnAtFourPlaces)
{
    // Each surface draws the outline once with DrawStringOutline and once as four DrawString calls; the two
    // agree but for the odd pixel of antialiasing, wherever the surface's origin, clip, painter or scale is. An
    // outline drawn a second time is the first to the pixel.
    struct Case
    {
        const char* name;
        double ratio; // the image's device pixel ratio
        double scale; // a painter scaled by this (a printed page's points)
        bool clipped; // through a Clip surface whose edge cuts the text
        bool held;    // inside a Hold
        bool italic;
        int distance;
        double x;
    };
    const Case cases[] = {
        {"plain", 1, 0, false, false, false, 2, 20},
        {"fractional x, one pixel", 1, 0, false, false, false, 1, 20.5},
        {"italic, wide", 1, 0, false, false, true, 4, 12},
        {"clipped", 1, 0, true, false, false, 2, 20},
        {"held", 1, 0, false, true, false, 2, 20},
        {"device pixel ratio 2", 2, 0, false, false, false, 2, 20},
        {"scaled painter", 1, 1.5, false, false, false, 2, 20},
    };
    const QRgb background = qRgb(30, 60, 140);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto draw = [&c, background](bool outline) {
            QImage image(int(320 * c.ratio), int(90 * c.ratio), QImage::Format_RGB32);
            image.setDevicePixelRatio(c.ratio);
            image.fill(background);
            auto paint = [&](Graphics& root) {
                std::unique_ptr<Graphics> clip = c.clipped ? root.Clip(40, 10, 150, 70) : nullptr;
                Graphics& g = clip ? *clip : root;
                std::optional<Graphics::Hold> hold;
                if (c.held) hold.emplace(g);
                g.ForeColor(kBlack);
                g.TextSize(32);
                g.Italic(c.italic);
                const std::string text = "Wönder fly";
                if (outline) {
                    g.DrawStringOutline(text, c.x, 50, c.distance);
                } else {
                    g.DrawString(text, c.x + c.distance, 50);
                    g.DrawString(text, c.x, 50 + c.distance);
                    g.DrawString(text, c.x - c.distance, 50);
                    g.DrawString(text, c.x, 50 - c.distance);
                }
                g.ForeColor(RGB(255, 230, 0));
                g.DrawString(text, c.x, 50);
            };
            paintOn(image, c.scale, paint);
            return image;
        };
        const QImage direct = draw(false), outlined = draw(true);
        const int ink = inkCount(direct, background);
        ASSERT_GT(ink, 500);
        EXPECT_LE(inkDifference(direct, outlined, background), ink / 50);
        // Drawn again from the text's stored shape and box: the very same pixels.
        EXPECT_EQ(draw(true), outlined);
    }
}

TEST(Graphics, AnOutlineKeepsAllTheInkOfItsText)
{
    // The outline's layer is only as large as the box the text's measures give: laid down at the four places it is
    // the very text drawn on a layer as large as the surface and laid down at the same places.
    struct Case
    {
        const char* text;
        int size;
        bool italic;
        double x;
    };
    const Case cases[] = {
        {"Twinkle, twinkle", 36, false, 20.25},
        {"fjord (j) ff", 36, true, 30.5},
        {"\u00c4g\u00e4is \u00c9\u00e9", 48, false, 24},
        {"W", 12, false, 7.75},
        {"y, \u00fd", 20, true, 10.5},
        {"\u2014!? Q", 24, false, 16},
    };
    const QRgb background = qRgb(208, 208, 208);
    const int distance = 2;
    const double y = 70;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto setUp = [&c](Graphics& g) {
            g.TextFont("Comic Sans MS");
            g.TextSize(c.size);
            g.Italic(c.italic);
            g.ForeColor(kBlack);
        };
        QImage outlined(420, 110, QImage::Format_RGB32);
        outlined.fill(background);
        {
            Graphics g(&outlined);
            setUp(g);
            g.DrawStringOutline(c.text, c.x, y, distance);
        }
        QImage layer(outlined.size(), QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        {
            Graphics g(&layer);
            setUp(g);
            g.DrawString(c.text, c.x, y);
        }
        QImage expected(outlined.size(), QImage::Format_RGB32);
        expected.fill(background);
        {
            QPainter p(&expected);
            for (const QPoint o :
                 {QPoint(distance, 0), QPoint(0, distance), QPoint(-distance, 0), QPoint(0, -distance)})
                p.drawImage(o, layer);
        }
        EXPECT_GT(inkCount(expected, background), 100);
        EXPECT_TRUE(outlined == expected) << inkDifference(outlined, expected, background) << " pixels differ";
    }
}

TEST(Graphics, AnEmptyOutlineDrawsNothing)
{
    Surface s(40, 40);
    int calls = 0;
    s.g->onChanged = [&] { ++calls; };
    s.g->ForeColor(kBlack);
    s.g->DrawStringOutline("", 5, 20, 2);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(s.inked(0, 0, 40, 40), 0);
    s.g->DrawStringOutline("x", 5, 20, 2);
    EXPECT_EQ(calls, 1);
    EXPECT_GT(s.inked(0, 0, 40, 40), 0);
}

TEST(Graphics, PreparedTextDrawsNothingAndLaterTextIsDrawnAsWithoutIt)
{
    for (const char* text : {"", "Acoustic Grand Piano", "Ägäis 12", "W"}) {
        for (const bool bold : {false, true}) {
            SCOPED_TRACE(std::string(text) + (bold ? " bold" : " plain"));
            Surface prepared(160, 40), plain(160, 40);
            int calls = 0;
            prepared.g->onChanged = [&] { ++calls; };
            for (Graphics* g : {prepared.g, plain.g}) {
                g->Bold(bold);
                g->ForeColor(kBlack);
            }
            prepared.g->PrepareText(text);
            EXPECT_EQ(calls, 0);
            EXPECT_EQ(prepared.inked(0, 0, 160, 40), 0);
            EXPECT_EQ(prepared.g->Bold(), bold);
            prepared.g->DrawString(text, 4, 24);
            plain.g->DrawString(text, 4, 24);
            EXPECT_EQ(prepared.pic->image(), plain.pic->image());
            // Outlines (drawn on the layer the preparation made), the text prepared again between them, and a
            // longer one that needs a larger layer: the same pixels as without.
            for (Graphics* g : {prepared.g, plain.g}) {
                g->DrawStringOutline(text, 4, 30, 1);
                if (g == prepared.g) g->PrepareText(text);
                g->DrawStringOutline(std::string(text) + " and a much longer line after it", 2, 36, 2);
            }
            EXPECT_EQ(prepared.pic->image(), plain.pic->image());
        }
    }
}

namespace {

// The glyphs the font library is asked for: each one a glyph the painter renders because it has not kept it.
std::atomic<long> glyphLoads{0};

} // namespace

extern "C" int FT_Load_Glyph(void* face, unsigned glyph, int32_t flags)
{
    using Load = int (*)(void*, unsigned, int32_t);
    static const Load load = reinterpret_cast<Load>(dlsym(RTLD_NEXT, "FT_Load_Glyph"));
    ++glyphLoads;
    return load(face, glyph, flags);
}

TEST(Graphics, PreparedGlyphsAreNotRenderedAgainWhereverTheTextStarts)
{
    // A glyph is kept for each place within a pixel it starts at, and a caption centred in a cell or placed after
    // another word starts anywhere. Sizes of their own, so that no other drawing in this process kept these glyphs.
    const char* text = "Acoustic Guitar (nylon) 1974 -1 Choir Aahs";
    const double starts[] = {4, 4.25, 4.5, 4.75, 5.99, 7.1, 9.6, 12.37, 15.999};
    for (const bool prepared : {false, true}) {
        for (const bool bold : {false, true}) {
            SCOPED_TRACE(std::string(prepared ? "prepared" : "not prepared") + (bold ? ", bold" : ", plain"));
            Surface s(400, 40);
            s.g->TextSize(prepared ? 29 : 31);
            s.g->Bold(bold);
            s.g->ForeColor(kBlack);
            if (prepared) s.g->PrepareText(Graphics::PrintableAscii());
            const long before = glyphLoads.load();
            for (const double x : starts)
                s.g->DrawString(text, x, 30);
            if (prepared)
                EXPECT_EQ(glyphLoads.load() - before, 0);
            else
                EXPECT_GT(glyphLoads.load() - before, 0); // the count sees what the painter renders
        }
    }
}

using testsupport::shapings;

TEST(Graphics, PreparedCaptionsAreMeasuredAndDrawnWithoutShapingThemAgain)
{
    // A size of its own, so that no other drawing in this process shaped these texts, and the texts shaped so far
    // forgotten, so that the store has room for these.
    emit qGuiApp->fontDatabaseChanged();
    const std::vector<std::string> captions = {"Acoustic Grand Piano", "127", "Standard Kit", "Ägäis", ""};
    for (const bool prepared : {false, true}) {
        for (const bool bold : {false, true}) {
            SCOPED_TRACE(std::string(prepared ? "prepared" : "not prepared") + (bold ? ", bold" : ", plain"));
            Surface s(400, 40);
            int calls = 0;
            s.g->onChanged = [&] { ++calls; };
            s.g->TextSize(prepared ? 23 : 25);
            s.g->Bold(bold);
            s.g->ForeColor(kBlack);
            if (prepared) {
                s.g->PrepareCaptions(captions);
                EXPECT_EQ(calls, 0);
                EXPECT_EQ(s.inked(0, 0, 400, 40), 0);
                EXPECT_EQ(s.g->Bold(), bold);
            }
            const long before = shapings.load();
            for (const std::string& c : captions) {
                const double width = s.g->StringWidth(c);
                s.g->DrawString(c, 4, 30);
                s.g->DrawString(c, 4, 30, width + 2, true); // centred in a cell it fits in
            }
            if (prepared)
                EXPECT_EQ(shapings.load() - before, 0);
            else
                EXPECT_GT(shapings.load() - before, 0); // the count sees the shaping
        }
    }
}

TEST(Graphics, ANewTextIsShapedOnceForItsMeasureAndItsDrawings)
{
    // Lyrics are measured to be laid out, then drawn outlined and filled: each new syllable is shaped once.
    emit qGuiApp->fontDatabaseChanged(); // the texts shaped so far forgotten
    const std::vector<std::string> syllables = {"Twin", "kle, ", "lit", "tle star; ", "How I won", "der"};
    Surface s(400, 60);
    s.g->TextSize(29); // a size of its own: no other drawing in this process shaped these texts
    s.g->ForeColor(kBlack);
    const long before = shapings.load();
    for (const std::string& text : syllables) {
        EXPECT_GT(s.g->StringWidth(text), 0);
        s.g->DrawStringOutline(text, 4, 40, 2);
        s.g->DrawString(text, 4, 40);
    }
    EXPECT_EQ(shapings.load() - before, long(syllables.size()));
    EXPECT_GT(s.inked(0, 0, 400, 60), 0);
}

TEST(Graphics, ACaptionShortenedToSeveralWidthsKeepsEachOne)
{
    // A label is drawn shortened to the room before the next label; the room differs from place to place.
    const std::string text = "Synth Strings 2 over the whole song";
    auto draw = [&](double width) {
        Surface s(300, 40);
        s.g->TextSize(19);
        s.g->ForeColor(kBlack);
        s.g->DrawString(text, 10, 25, width, true);
        return s.pic->image();
    };
    emit qGuiApp->fontDatabaseChanged(); // the texts shaped so far forgotten: room for these
    const QImage narrow = draw(60), wide = draw(140);
    EXPECT_NE(narrow, wide);
    const long before = shapings.load();
    EXPECT_EQ(draw(60), narrow);
    EXPECT_EQ(draw(140), wide);
    EXPECT_EQ(shapings.load() - before, 0);
    // What each shows is the font's own shortening to its width.
    QFont font = QGuiApplication::font();
    font.setPixelSize(19);
    Surface s(300, 40);
    s.g->TextSize(19);
    s.g->ForeColor(kBlack);
    const QString shown = QFontMetricsF(font).elidedText(QString::fromStdString(text), Qt::ElideRight, 60);
    ASSERT_NE(shown.toStdString(), text);
    s.g->DrawString(shown.toStdString(), 10, 25, 60, true); // fits: drawn whole, within the same bounds
    EXPECT_EQ(s.pic->image(), narrow);
}

TEST(Graphics, TextDrawnAgainIsDrawnAsThePaintersOwnText)
{
    // Text is shaped once per font and text; every drawing of it, the first and the later ones, gives the
    // pixels of the painter's own drawText, in any script and wherever the surface's scale or the text's place is,
    // and its width is the painter's own measure.
    struct Case
    {
        const char* text;
        int size;
        bool bold;
        bool italic;
        double x;
        double ratio;           // the image's device pixel ratio
        double scale;           // a painter scaled by this; 0: a Graphics on the image
        bool condensed = false; // drawn condensed to a width it fits in
    };
    const Case cases[] = {
        {"Acoustic Grand Piano", 12, false, false, 4, 1, 0},
        {"Condensed, fits", 12, false, false, 4, 1, 0, true},
        {"Shortened Stri…", 12, false, false, 4, 1, 0},
        {"128", 10, true, false, 4, 1, 0},
        {"Fiddle fi ffl AV To", 15, false, true, 4.4, 1, 0},
        {"Ägäis Œuvre Ελλάδα Москва", 14, false, false, 3.5, 1, 0},
        {"e\u0301 combined", 13, false, false, 4, 1, 0},
        {"High density", 12, true, false, 4, 2, 0},
        {"Scaled painter", 12, false, false, 4, 1, 1.5},
        {"Large 48", 48, false, false, 2, 1, 0},
        {"Right \u05E9\u05DC\u05D5\u05DD left", 12, false, false, 4, 1, 0},
        {"tab\there", 12, false, false, 4, 1, 0},
        {"  ", 12, false, false, 4, 1, 0},
    };
    const QRgb background = qRgb(105, 143, 163);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QSize pixels(int(420 * c.ratio), int(100 * c.ratio));
        auto blank = [&] {
            QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(c.ratio);
            image.fill(background);
            return image;
        };
        QImage reference = blank();
        QFont font = QGuiApplication::font();
        font.setPixelSize(c.size);
        font.setBold(c.bold);
        font.setItalic(c.italic);
        {
            QPainter p(&reference);
            if (c.scale > 0) p.scale(c.scale, c.scale);
            p.setFont(font);
            p.setPen(QColor(255, 255, 255));
            p.drawText(QPointF(c.x, 56), QString::fromUtf8(c.text));
        }
        if (std::string(c.text).find_first_not_of(' ') != std::string::npos) {
            ASSERT_GT(inkCount(reference, background), 20);
        }
        for (int drawing = 1; drawing <= 2; ++drawing) {
            SCOPED_TRACE(drawing);
            QImage image = blank();
            double measured = -1;
            auto paint = [&](Graphics& g) {
                g.TextSize(c.size);
                g.Bold(c.bold);
                g.Italic(c.italic);
                g.ForeColor(kWhite);
                // Measured before the first drawing and after the second: the painter's own measure.
                if (drawing == 1) measured = g.StringWidth(c.text);
                g.DrawString(c.text, c.x, 56, c.condensed ? 400 : 0, c.condensed);
                if (drawing == 2) measured = g.StringWidth(c.text);
            };
            paintOn(image, c.scale, paint);
            EXPECT_EQ(image, reference);
            EXPECT_EQ(measured, QFontMetricsF(font).horizontalAdvance(QString::fromUtf8(c.text)));
        }
    }
}
