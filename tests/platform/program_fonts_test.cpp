// The program draws with its own faces, registered from the bundle (the test main registers those of the bundle
// built beside the tests), whatever fonts the machine has: each family name a design uses resolves to the face
// that stands for it, in controls and on canvases alike.

#include "platform/FontSetUp.h"
#include "platform/Graphics.h"
#include "platform/StaticText.h"
#include "platform/Window.h"
#include "ui_test_support.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <gtest/gtest.h>

#include <string>
#include <utility>

using uitest::RecordingApp;

namespace {

struct Face
{
    const char* design; // the name a window asks for
    const char* face;   // the program's face for it
    bool fixedPitch;
};

constexpr Face kFaces[] = {
    {"Arial", "Liberation Sans", false},    {"Courier New", "Liberation Mono", true},
    {"Courier", "Liberation Mono", true},   {"Monaco", "DejaVu Sans Mono", true},
    {"System", "DejaVu Sans", false},       {"SmallSystem", "DejaVu Sans", false},
    {"Comic Sans MS", "Comic Neue", false},
};

QFont faceAt(const char* family, int pixels, bool bold = false)
{
    QFont f{QString::fromLatin1(family)};
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

} // namespace

TEST(ProgramFonts, TheBundlesFacesAreRegisteredInEveryStyle)
{
    ASSERT_TRUE(plat::FontSetUp::programFontsRegistered());
    for (const char* family : {"Liberation Sans", "Liberation Mono", "DejaVu Sans", "DejaVu Sans Mono", "Comic Neue"}) {
        ASSERT_TRUE(QFontDatabase::hasFamily(family)) << family;
        for (const bool bold : {false, true})
            for (const bool italic : {false, true}) {
                QFont f = faceAt(family, 13, bold);
                f.setItalic(italic);
                const QFontInfo info(f);
                EXPECT_EQ(info.family(), family) << bold << italic;
                EXPECT_EQ(info.bold(), bold) << family;
                EXPECT_EQ(info.italic(), italic) << family;
            }
    }
}

TEST(ProgramFonts, EveryDesignNameDrawsWithItsFace)
{
    RecordingApp app;
    plat::Window w;
    for (const Face& f : kFaces) {
        SCOPED_TRACE(f.design);
        EXPECT_EQ(plat::FontSetUp::face(f.design), f.face);

        // A control keeps the design's name and shows its text with the face.
        plat::StaticText label(&w, "lblKey");
        label.TextFont(f.design);
        label.TextSize(14);
        EXPECT_EQ(label.TextFont(), f.design);
        const QFontInfo info(label.widget()->font());
        EXPECT_EQ(info.family(), f.face);
        EXPECT_EQ(info.fixedPitch(), f.fixedPitch);
        EXPECT_EQ(info.pixelSize(), 14);

        // A canvas measures its text with the same face.
        QImage image(40, 40, QImage::Format_RGB32);
        plat::Graphics g(&image);
        g.TextFont(f.design);
        g.TextSize(17);
        EXPECT_DOUBLE_EQ(g.StringWidth("Escape 12:03"),
                         QFontMetricsF(faceAt(f.face, 17)).horizontalAdvance("Escape 12:03"));
    }
    // A name the program has no face for stays the name.
    EXPECT_EQ(plat::FontSetUp::face("Nimbus Sans"), "Nimbus Sans");
}

// A name written otherwise (a karaoke file's font command, a configuration typed by hand) finds the same face, as
// the font configuration would match it: case and blanks aside.
TEST(ProgramFonts, ADesignNameFindsItsFaceWhateverItsCaseAndBlanks)
{
    const std::pair<const char*, const char*> names[] = {
        {"arial", "Liberation Sans"},      {" Arial ", "Liberation Sans"},     {"COURIER NEW", "Liberation Mono"},
        {"CourierNew", "Liberation Mono"}, {"comic sans ms", "Comic Neue"},    {"ComicSansMS", "Comic Neue"},
        {"Small System", "DejaVu Sans"},   {"Courier Prime", "Courier Prime"}, {"", ""},
    };
    for (const auto& [name, face] : names)
        EXPECT_EQ(plat::FontSetUp::face(name), face) << '"' << name << '"';
}

// A control the design gives no font shows the system face at 12 pixels, whatever the desktop's font is.
TEST(ProgramFonts, TheSystemFaceIsTheApplicationsFont)
{
    RecordingApp app;
    plat::Window w;
    plat::StaticText label(&w, "lblName");
    label.Text("Tempo:");
    const QFontInfo info(label.widget()->font());
    EXPECT_EQ(info.family(), "DejaVu Sans");
    EXPECT_EQ(info.pixelSize(), 12);
    EXPECT_EQ(QFontInfo(QApplication::font()).family(), "DejaVu Sans");
}
