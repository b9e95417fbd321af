#pragma once

// Drawing of the program's pictures. Every function paints onto a white image of the size it is
// given; pictures whose white is drawn transparent keep pure white only outside their shape.

#include <QColor>
#include <QImage>
#include <QString>

#include <cstdint>
#include <vector>

namespace art {

// A fresh white image for painting.
QImage blank(int width, int height);

// Spin wheel: state 0 rest, 1 upper half hovered, 2 lower half hovered, 3 upper pressed, 4 lower pressed.
QImage spinWheel(int width, int height, int state);

// Channel grid: the mute lamp of a channel (muted or sounding) and the controller knob.
QImage mute(int size, bool muted);
QImage knob(int size, bool active);

// Live window: the background tile and the three key faces.
QImage darkTile(int size);
enum class KeyFace { Normal, Unavailable, Black };
QImage key(int width, int height, KeyFace face);

// Edition logos with the product name under an emblem.
enum class Emblem { Arranger, Karaoke, SongSheet };
QImage logo(int width, int height, const QString& name, Emblem emblem, QColor main, QColor accent);

// Staff glyphs, drawn at their nominal size in the given colour.
enum class Glyph {
    TrebleClef,
    BassClef,
    QuarterRest,
    EighthRest,
    SixteenthRest,
    ThirtySecondRest,
    WholeHead,
    HalfHeadLeft,
    HalfHeadRight,
    QuarterHeadLeft,
    QuarterHeadRight,
    Sharp,
    Flat,
    Natural,
    FlagsUp,   // with count 1 to 3
    FlagsDown, // with count 1 to 3
};
QImage glyph(Glyph g, int width, int height, QColor colour, int count = 0);

// A note-length button picture: note value 1, 2, 4, 8, 16 or 32 with 0 to 2 dots.
QImage noteLength(int size, int value, int dots);

// Karaoke wallpapers: seamless tiles.
enum class Wallpaper { LightRock, Blue, Paper, Beige, Music, Pearl, Marble, Metal };
QImage wallpaper(Wallpaper w, int size);

// A tile built from a grey-level image and a 256-colour palette (for the indexed GIF tiles).
struct IndexedImage
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels; // row by row, one palette index each
    std::vector<QRgb> palette;        // 256 entries
};
IndexedImage indexedWallpaper(Wallpaper w, int size);

// Periodic value noise in [0, 1] that tiles over size x size pixels.
class TileNoise
{
  public:
    TileNoise(int size, std::uint32_t seed);
    // Sum of octaves with cell sizes from `cell` down to 2, each half as strong as the one before.
    double fractal(double x, double y, int cell) const;
    double at(double x, double y, int cell) const;
    // Stretched noise: lattice points every cellX by cellY pixels.
    double at(double x, double y, int cellX, int cellY) const;

  private:
    int size_;
    std::vector<double> lattice_; // size_ x size_ random values
};

} // namespace art

// GIF89a writer for one 256-colour image (LZW coded).
bool writeGif(const QString& path, const art::IndexedImage& image);
