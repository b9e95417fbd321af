/*
 * Checks the bundle's Resources folder in three ways: the listed pictures load at their expected
 * size and are not a flat fill, the folder holds the listed files and no others, and the
 * wallpapers can be repeated side by side. The table kPictures drives the first two checks, so
 * adding, renaming or removing a picture means changing its row too. The seam check keeps its own
 * list of names. The pictures are opened through plat::Picture, so one which that class cannot
 * load fails here.
 */
#include "BundleFolder.h"

#include "platform/Picture.h"

#include <QDir>
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <ostream>
#include <set>
#include <string>

namespace {

// One row becomes one test case. The file name must match the name on disk exactly, because the
// folder check compares the two as plain strings.
struct PictureCase
{
    const char* file;
    int width;
    int height;
    bool whiteTransparent; // drawn with white left out: white must surround the shape
};

// Every picture the program loads from the bundle's Resources folder, with its size.
const PictureCase kPictures[] = {
    // Spin wheel.
    {"updownarrow.bmp", 15, 22, true},
    {"updownarrowUp.bmp", 15, 22, true},
    {"updownarrowDown.bmp", 15, 22, true},
    {"updownarrowUpPressed.bmp", 15, 22, true},
    {"updownarrowDownPressed.bmp", 15, 22, true},
    // Channel grid.
    {"muteYes.bmp", 18, 18, true},
    {"muteNo.bmp", 18, 18, true},
    {"knob.bmp", 18, 18, true},
    {"knobActive.bmp", 18, 18, true},
    // Edition logos.
    {"vrn.bmp", 140, 180, true},
    {"lumetta.bmp", 140, 180, true},
    {"zel.bmp", 140, 180, true},
    // Live window.
    {"darkgrey.jpg", 64, 64, false},
    {"key.bmp", 60, 60, true},
    {"keygrey.bmp", 60, 60, true},
    {"keyblack.bmp", 40, 60, true},
    // Karaoke wallpapers.
    {"lrock003.jpg", 128, 128, false},
    {"lblue0077553563.jpg", 128, 128, false},
    {"paper002.jpg", 128, 128, false},
    {"beige051.gif", 128, 128, false},
    {"music002.gif", 128, 128, false},
    {"pearl.jpg", 128, 128, false},
    {"marb035.jpg", 128, 128, false},
    {"LichtMetaal.jpg", 128, 128, false},
    // Staff glyphs: the size is in the name.
    {"clef 22x50.bmp", 22, 50, true},
    {"clef bass 22x28.bmp", 22, 28, true},
    {"rust kwart 8x21.bmp", 8, 21, true},
    {"rust kwart 8x21 red.bmp", 8, 21, true},
    {"rust 8ste 10x14.bmp", 10, 14, true},
    {"rust 8ste 10x14 red.bmp", 10, 14, true},
    {"rust 16de 13x20.bmp", 13, 20, true},
    {"rust 16de 13x20 red.bmp", 13, 20, true},
    {"rust 32de 16x27.bmp", 16, 27, true},
    {"rust 32de 16x27 red.bmp", 16, 27, true},
    {"noot heel 12x9.bmp", 12, 9, true},
    {"noot heel 12x9 red.bmp", 12, 9, true},
    {"noot half links 11x9.bmp", 11, 9, true},
    {"noot half links 11x9 red.bmp", 11, 9, true},
    {"noot half rechts 11x9.bmp", 11, 9, true},
    {"noot half rechts 11x9 red.bmp", 11, 9, true},
    {"noot kwart links 11x9.bmp", 11, 9, true},
    {"noot kwart links 11x9 red.bmp", 11, 9, true},
    {"noot kwart rechts 11x9.bmp", 11, 9, true},
    {"noot kwart rechts 11x9 red.bmp", 11, 9, true},
    {"sharp 6x13.bmp", 6, 13, true},
    {"sharp 6x13 red.bmp", 6, 13, true},
    {"flat 5x12.bmp", 5, 12, true},
    {"flat 5x12 red.bmp", 5, 12, true},
    {"natural 4x15.bmp", 4, 15, true},
    {"natural 4x15 red.bmp", 4, 15, true},
    {"1 flag stick up 6x11.bmp", 6, 11, true},
    {"1 flag stick up 6x11 red.bmp", 6, 11, true},
    {"2 flags stick up 6x18.bmp", 6, 18, true},
    {"2 flags stick up 6x18 red.bmp", 6, 18, true},
    {"3 flags stick up 6x25.bmp", 6, 25, true},
    {"3 flags stick up 6x25 red.bmp", 6, 25, true},
    {"1 flag stick down 6x11.bmp", 6, 11, true},
    {"1 flag stick down 6x11 red.bmp", 6, 11, true},
    {"2 flags stick down 6x18.bmp", 6, 18, true},
    {"2 flags stick down 6x18 red.bmp", 6, 18, true},
    {"3 flags stick down 6x25.bmp", 6, 25, true},
    {"3 flags stick down 6x25 red.bmp", 6, 25, true},
    {"sharp brown 8x15.bmp", 8, 15, true},
    {"sharp gray 8x15.bmp", 8, 15, true},
    {"flat brown 7x14.bmp", 7, 14, true},
    {"flat gray 7x14.bmp", 7, 14, true},
    // Note-length buttons.
    {"noot heel.bmp", 32, 32, true},
    {"noot half.bmp", 32, 32, true},
    {"noot kwart.bmp", 32, 32, true},
    {"noot 8ste.bmp", 32, 32, true},
    {"noot 16de.bmp", 32, 32, true},
    {"noot 32de.bmp", 32, 32, true},
    {"noot heel punt.bmp", 32, 32, true},
    {"noot half punt.bmp", 32, 32, true},
    {"noot kwart punt.bmp", 32, 32, true},
    {"noot 8ste punt.bmp", 32, 32, true},
    {"noot 16de punt.bmp", 32, 32, true},
    {"noot 32de punt.bmp", 32, 32, true},
    {"noot heel puntpunt.bmp", 32, 32, true},
    {"noot half puntpunt.bmp", 32, 32, true},
    {"noot kwart puntpunt.bmp", 32, 32, true},
    {"noot 8ste puntpunt.bmp", 32, 32, true},
    {"noot 16de puntpunt.bmp", 32, 32, true},
    {"noot 32de puntpunt.bmp", 32, 32, true},
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of PictureCase; without it a failing case would be printed as raw bytes instead of the file
// name.
void PrintTo(const PictureCase& c, std::ostream* os)
{
    *os << c.file;
}

std::string resourcePath(const char* file)
{
    return bundletest::contentsPath(QString("Resources/") + file).toStdString();
}

class BundlePicture : public ::testing::TestWithParam<PictureCase>
{
};

} // namespace

TEST_P(BundlePicture, LoadsWithItsSizeAndHasAShape)
{
    const PictureCase& c = GetParam();
    const auto picture = plat::Picture::Open(resourcePath(c.file));
    // Fatal, because everything below dereferences the picture; the size checks that follow only
    // record a failure and let the pixel scan run.
    ASSERT_NE(picture, nullptr) << c.file << " does not load from " << resourcePath(c.file);
    EXPECT_EQ(picture->Width(), c.width) << c.file;
    EXPECT_EQ(picture->Height(), c.height) << c.file;

    int white = 0;
    std::set<std::uint32_t> colours;
    for (int y = 0; y < picture->Height(); ++y)
        for (int x = 0; x < picture->Width(); ++x) {
            const std::uint32_t rgb = picture->Pixel(x, y).rgb();
            colours.insert(rgb);
            // Only exact white counts: a pixel of 0xFFFFFE is part of the shape.
            if (rgb == 0xFFFFFF) ++white;
        }
    const int pixels = c.width * c.height;
    // Something is drawn: several colours, not one flat fill.
    EXPECT_GE(colours.size(), 2u) << c.file;
    if (c.whiteTransparent) {
        // White (left out when drawn) surrounds the shape, and the shape itself covers some of the picture.
        EXPECT_GT(white, 0) << c.file;
        EXPECT_LT(white, pixels) << c.file;
        // At least about a twentieth of the picture must be other than white. The division is in
        // whole numbers: 15x22 gives 330 pixels and a limit of 16, so 17 shape pixels are needed;
        // the smallest glyph, 4x15, has 60 pixels, a limit of 3, and needs 4.
        EXPECT_GT(pixels - white, pixels / 20) << c.file;
    }
}

INSTANTIATE_TEST_SUITE_P(Resources, BundlePicture, ::testing::ValuesIn(kPictures),
                         [](const ::testing::TestParamInfo<PictureCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores in a case
                             // name, and no name twice. "sharp 6x13 red.bmp" becomes
                             // sharp_6x13_red_bmp; two files that differ only in punctuation would
                             // collide. The cast keeps std::isalnum defined for negative chars.
                             std::string name;
                             for (const char* p = info.param.file; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST(BundlePictures, ResourcesFolderHoldsExactlyTheListedPictures)
{
    const QDir dir(bundletest::contentsPath("Resources"));
    ASSERT_TRUE(dir.exists()) << dir.path().toStdString();
    // Two sets are compared so that the order of the directory listing doesn't matter and a
    // difference in either direction fails: a listed file that is absent, or a file on disk
    // without a row.
    std::set<std::string> expected;
    for (const PictureCase& c : kPictures)
        expected.insert(c.file);
    std::set<std::string> present;
    // Hidden files are included so that a stray dot file also counts as an extra; subfolders are
    // not listed.
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden))
        present.insert(name.toStdString());
    EXPECT_EQ(present, expected);
}

TEST(BundlePictures, WallpapersTileWithoutSeams)
{
    // Opposite edges of a tile continue each other: the step across a tile border is no larger than
    // the steps inside the tile.
    for (const char* file : {"lrock003.jpg", "lblue0077553563.jpg", "paper002.jpg", "beige051.gif", "pearl.jpg",
                             "marb035.jpg", "LichtMetaal.jpg", "darkgrey.jpg"}) {
        const auto p = plat::Picture::Open(resourcePath(file));
        ASSERT_NE(p, nullptr) << file;
        const int w = p->Width();
        const int h = p->Height();
        // Brightness as the mean of the three channels; dividing by 3.0 keeps the fraction, so
        // small steps are not rounded away.
        auto level = [&](int x, int y) {
            const plat::Color c = p->Pixel(x, y);
            return (c.r + c.g + c.b) / 3.0;
        };
        double inside = 0;
        double across = 0;
        // Each row adds one step between the two middle columns and one from the last column round
        // to the first, as when tiles lie side by side. The next loop does the same for the
        // columns, so both sums hold w + h steps and can be compared directly.
        for (int y = 0; y < h; ++y) {
            inside += std::abs(level(w / 2, y) - level(w / 2 - 1, y));
            across += std::abs(level(0, y) - level(w - 1, y));
        }
        for (int x = 0; x < w; ++x) {
            inside += std::abs(level(x, h / 2) - level(x, h / 2 - 1));
            across += std::abs(level(x, 0) - level(x, h - 1));
        }
        // Per step, the mean jump over the border may be 2.5 times the mean inner jump plus 2
        // levels. In a 128x128 tile each sum has 256 steps, so the fixed part is 512; with inner
        // steps averaging 4 the border may average 12. The fixed part keeps a nearly flat tile,
        // whose inner sum is close to zero, from failing over tiny differences.
        EXPECT_LE(across, inside * 2.5 + 2 * (w + h)) << file;
    }
}
