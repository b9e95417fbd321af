// Draws every picture of the application bundle's Resources folder.
//
// Usage: make_pictures <Resources folder>

#include "Art.h"

#include <QDir>
#include <QGuiApplication>
#include <QImageWriter>
#include <QSaveFile>

#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

namespace {

using art::Glyph;
using art::Wallpaper;

// Builds a list of the bundle's pictures, each a file name with either a drawing function or a GIF
// wallpaper kind, then draws and writes them one after another. Nothing is drawn while the list is
// built: pictures() stores lambdas, and main calls each one just before its file is written. BMP
// and JPEG pictures go through save(), which takes the format from the file name, while GIF tiles
// go through writeGif as indexed pictures. A picture that cannot be written is reported and
// counted, and the loop carries on with the next.
struct Entry
{
    QString file;
    std::function<QImage()> draw;         // BMP and JPEG pictures
    std::optional<Wallpaper> indexedTile; // GIF pictures
};

const QColor kBlack(0x00, 0x00, 0x00);
const QColor kRed(0xE0, 0x00, 0x00);
// The colours of the insert marks; the staff glyphs use black, and red for their twins.
const QColor kBrown(0x8B, 0x5A, 0x2B);
const QColor kGray(0x90, 0x90, 0x90);

std::vector<Entry> pictures()
{
    // File names must differ: a later entry with the same name would replace the file written by
    // an earlier one.
    std::vector<Entry> list;
    // Leaves indexedTile empty, which is how main knows to call draw.
    auto add = [&](const QString& file, std::function<QImage()> draw) { list.push_back({file, std::move(draw), {}}); };

    // Spin wheel: 15 x 22, rest look and the four hover and press looks.
    const char* wheel[] = {"updownarrow.bmp", "updownarrowUp.bmp", "updownarrowDown.bmp", "updownarrowUpPressed.bmp",
                           "updownarrowDownPressed.bmp"};
    // The state is captured by value, since the lambda runs after this loop has ended.
    for (int state = 0; state < 5; ++state)
        add(wheel[state], [state] { return art::spinWheel(15, 22, state); });

    // Channel grid cells: 18 x 18.
    add("muteYes.bmp", [] { return art::mute(18, true); });
    add("muteNo.bmp", [] { return art::mute(18, false); });
    add("knob.bmp", [] { return art::knob(18, false); });
    add("knobActive.bmp", [] { return art::knob(18, true); });

    // Edition logos for the About window: 140 x 180.
    add("vrn.bmp", [] {
        return art::logo(140, 180, "Varnolo", art::Emblem::Arranger, QColor(0xE0, 0x6A, 0x1E),
                         QColor(0x7A, 0x1E, 0x10));
    });
    add("lumetta.bmp", [] {
        return art::logo(140, 180, "Lumetta", art::Emblem::Karaoke, QColor(0x8E, 0x3C, 0xB0), QColor(0xF6, 0xD0, 0x3C));
    });
    add("zel.bmp", [] {
        return art::logo(140, 180, "Zelmora", art::Emblem::SongSheet, QColor(0x1E, 0x78, 0xA8),
                         QColor(0xE8, 0x8A, 0x1A));
    });

    // Live window: background tile 64 x 64, keys 60 x 60 and black keys 40 x 60.
    add("darkgrey.jpg", [] { return art::darkTile(64); });
    add("key.bmp", [] { return art::key(60, 60, art::KeyFace::Normal); });
    add("keygrey.bmp", [] { return art::key(60, 60, art::KeyFace::Unavailable); });
    add("keyblack.bmp", [] { return art::key(40, 60, art::KeyFace::Black); });

    // Karaoke wallpapers: 128 x 128 seamless tiles.
    add("lrock003.jpg", [] { return art::wallpaper(Wallpaper::LightRock, 128); });
    add("lblue0077553563.jpg", [] { return art::wallpaper(Wallpaper::Blue, 128); });
    add("paper002.jpg", [] { return art::wallpaper(Wallpaper::Paper, 128); });
    // GIF entries leave draw empty, so indexedTile must be set: main would otherwise call an empty
    // std::function, which throws.
    list.push_back({"beige051.gif", {}, Wallpaper::Beige});
    list.push_back({"music002.gif", {}, Wallpaper::Music});
    add("pearl.jpg", [] { return art::wallpaper(Wallpaper::Pearl, 128); });
    add("marb035.jpg", [] { return art::wallpaper(Wallpaper::Marble, 128); });
    add("LichtMetaal.jpg", [] { return art::wallpaper(Wallpaper::Metal, 128); });

    // Staff glyphs at their nominal size; most have a red twin for the notes being played.
    struct GlyphFile
    {
        const char* stem; // the file name without " red" and ".bmp"
        Glyph glyph;
        // The count is the number of flags, 1 to 3, and 0 for glyphs without flags; it must agree
        // with the flag count in the file name.
        int w, h, count;
        bool redTwin;
    };
    const GlyphFile glyphs[] = {
        {"clef 22x50", Glyph::TrebleClef, 22, 50, 0, false},
        {"clef bass 22x28", Glyph::BassClef, 22, 28, 0, false},
        {"rust kwart 8x21", Glyph::QuarterRest, 8, 21, 0, true},
        {"rust 8ste 10x14", Glyph::EighthRest, 10, 14, 0, true},
        {"rust 16de 13x20", Glyph::SixteenthRest, 13, 20, 0, true},
        {"rust 32de 16x27", Glyph::ThirtySecondRest, 16, 27, 0, true},
        {"noot heel 12x9", Glyph::WholeHead, 12, 9, 0, true},
        {"noot half links 11x9", Glyph::HalfHeadLeft, 11, 9, 0, true},
        {"noot half rechts 11x9", Glyph::HalfHeadRight, 11, 9, 0, true},
        {"noot kwart links 11x9", Glyph::QuarterHeadLeft, 11, 9, 0, true},
        {"noot kwart rechts 11x9", Glyph::QuarterHeadRight, 11, 9, 0, true},
        {"sharp 6x13", Glyph::Sharp, 6, 13, 0, true},
        {"flat 5x12", Glyph::Flat, 5, 12, 0, true},
        {"natural 4x15", Glyph::Natural, 4, 15, 0, true},
        {"1 flag stick up 6x11", Glyph::FlagsUp, 6, 11, 1, true},
        {"2 flags stick up 6x18", Glyph::FlagsUp, 6, 18, 2, true},
        {"3 flags stick up 6x25", Glyph::FlagsUp, 6, 25, 3, true},
        {"1 flag stick down 6x11", Glyph::FlagsDown, 6, 11, 1, true},
        {"2 flags stick down 6x18", Glyph::FlagsDown, 6, 18, 2, true},
        {"3 flags stick down 6x25", Glyph::FlagsDown, 6, 25, 3, true},
    };
    // The lambdas copy g because the table is gone when they run. Its stem pointer stays valid, as
    // it points to a string literal.
    for (const GlyphFile& g : glyphs) {
        add(QString(g.stem) + ".bmp", [g] { return art::glyph(g.glyph, g.w, g.h, kBlack, g.count); });
        // The stem "sharp 6x13" gives "sharp 6x13.bmp" and "sharp 6x13 red.bmp"; the two clefs get
        // the black picture alone.
        if (g.redTwin) add(QString(g.stem) + " red.bmp", [g] { return art::glyph(g.glyph, g.w, g.h, kRed, g.count); });
    }
    // The insert marks of the staff.
    add("sharp brown 8x15.bmp", [] { return art::glyph(Glyph::Sharp, 8, 15, kBrown); });
    add("sharp gray 8x15.bmp", [] { return art::glyph(Glyph::Sharp, 8, 15, kGray); });
    add("flat brown 7x14.bmp", [] { return art::glyph(Glyph::Flat, 7, 14, kBrown); });
    add("flat gray 7x14.bmp", [] { return art::glyph(Glyph::Flat, 7, 14, kGray); });

    // Note-length buttons: 32 x 32.
    const struct
    {
        const char* name;
        int value;
    } lengths[] = {{"heel", 1}, {"half", 2}, {"kwart", 4}, {"8ste", 8}, {"16de", 16}, {"32de", 32}};
    const char* dotNames[] = {"", " punt", " puntpunt"};
    // Six lengths with 0, 1 or 2 dots make 18 files; "kwart" with 2 dots becomes "noot kwart
    // puntpunt.bmp".
    for (const auto& l : lengths)
        for (int dots = 0; dots < 3; ++dots) {
            const int value = l.value;
            add(QString("noot ") + l.name + dotNames[dots] + ".bmp",
                [value, dots] { return art::noteLength(32, value, dots); });
        }
    return list;
}

// QSaveFile collects the data in a temporary file and commit() puts it in place of the target.
// Each early return skips the commit, so a failed write leaves an existing picture as it was.
bool save(const QImage& img, const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    // The test is case-sensitive, and a name without ".jpg" at its end is written as BMP.
    const bool jpeg = path.endsWith(".jpg");
    QImageWriter writer(&file, jpeg ? "jpg" : "bmp");
    if (jpeg) writer.setQuality(92);
    if (!writer.write(img)) return false;
    return file.commit();
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before QGuiApplication is constructed, which reads the variable to choose its
    // platform plugin. "offscreen" lets the tool run without a display; a value already set is
    // kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Checked after the application object exists, because Qt takes argc by reference and removes
    // the options it handles itself.
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_pictures <Resources folder>\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    // mkpath also succeeds when the folder is already there, so the tool can be run again on the
    // same folder.
    if (!QDir().mkpath(dir.path())) {
        std::fprintf(stderr, "make_pictures: cannot make %s\n", argv[1]);
        return 1;
    }
    int failed = 0;
    for (const Entry& e : pictures()) {
        const QString path = dir.filePath(e.file);
        const bool ok =
            e.indexedTile ? writeGif(path, art::indexedWallpaper(*e.indexedTile, 128)) : save(e.draw(), path);
        if (!ok) {
            std::fprintf(stderr, "make_pictures: cannot write %s\n", qPrintable(path));
            ++failed;
        }
    }
    // Exit codes: 0 when the loop wrote each picture, 1 when the folder or a picture failed, 2 for
    // wrong usage.
    return failed == 0 ? 0 : 1;
}
