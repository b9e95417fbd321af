// Seamless karaoke wallpapers and the noise they are made of.

#include "Art.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace art {

// Fills the table that every lookup reads. A zero seed is replaced because xorshift would stay at
// zero for ever. The size must be at least 1, as at() takes a remainder by size_ * size_.
TileNoise::TileNoise(int size, std::uint32_t seed) : size_(size), lattice_(static_cast<std::size_t>(size) * size)
{
    // A small xorshift generator: the same pictures on every build.
    std::uint32_t s = seed ? seed : 1u;
    for (double& v : lattice_) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        v = (s & 0xFFFFFF) / double(0xFFFFFF);
    }
}

double TileNoise::at(double x, double y, int cell) const
{
    return at(x, y, cell, cell);
}

// Blends the random values at the four lattice corners around (x, y). The pattern joins up at the
// tile's edges when cellX and cellY divide size_: with size 128 and cells of 32, x = 128 falls on
// lattice column 4, which wraps to 0.
double TileNoise::at(double x, double y, int cellX, int cellY) const
{
    // Lattice points every cellX by cellY pixels, wrapping at the tile's size.
    const int nx = std::max(1, size_ / std::max(1, cellX));
    const int ny = std::max(1, size_ / std::max(1, cellY));
    const double gx = x / cellX;
    const double gy = y / cellY;
    const int x0 = static_cast<int>(std::floor(gx));
    const int y0 = static_cast<int>(std::floor(gy));
    const double fx = gx - x0;
    const double fy = gy - y0;
    // The double remainder also brings negative columns into range: with nx 4, -1 becomes 3.
    // Mixing the cell sizes into the index gives the octaves different starting entries; without
    // them they would all share one value at the origin.
    auto v = [&](int i, int j) {
        const int ii = ((i % nx) + nx) % nx;
        const int jj = ((j % ny) + ny) % ny;
        // Spread the coarse lattice over the whole random table.
        return lattice_[static_cast<std::size_t>((jj * 7919 + ii * 104729 + cellX * 31 + cellY * 17) %
                                                 (size_ * size_))];
    };
    // This easing has no slope at 0 and 1, so neighbouring cells meet without a crease: fx 0.25
    // becomes 0.156.
    const double sx = fx * fx * (3 - 2 * fx);
    const double sy = fy * fy * (3 - 2 * fy);
    const double a = v(x0, y0) + (v(x0 + 1, y0) - v(x0, y0)) * sx;
    const double b = v(x0, y0 + 1) + (v(x0 + 1, y0 + 1) - v(x0, y0 + 1)) * sx;
    return a + (b - a) * sy;
}

double TileNoise::fractal(double x, double y, int cell) const
{
    double sum = 0;
    double weight = 1;
    double total = 0;
    // Cell 16 gives octaves of 16, 8, 4 and 2 with weights 1, 0.5, 0.25 and 0.125; dividing by
    // their sum, 1.875, keeps the result in [0, 1]. A cell below 2 adds no octave and gives a flat
    // 0.5.
    for (int c = cell; c >= 2; c /= 2) {
        sum += weight * at(x, y, c);
        total += weight;
        weight *= 0.5;
    }
    return total > 0 ? sum / total : 0.5;
}

namespace {

QRgb mix(QRgb a, QRgb b, double t)
{
    // Callers pass values beyond 0 and 1, such as n * 1.4 - 0.2. Without the clamp a colour
    // channel could leave 0 to 255 and wrap.
    t = std::clamp(t, 0.0, 1.0);
    return qRgb(static_cast<int>(qRed(a) + (qRed(b) - qRed(a)) * t),
                static_cast<int>(qGreen(a) + (qGreen(b) - qGreen(a)) * t),
                static_cast<int>(qBlue(a) + (qBlue(b) - qBlue(a)) * t));
}

template <typename F> QImage perPixel(int size, F colourAt)
{
    QImage img(size, size, QImage::Format_RGB32);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            img.setPixel(x, y, colourAt(x, y));
    return img;
}

// Grey levels 0..255 of the two indexed tiles.
std::vector<std::uint8_t> levels(Wallpaper w, int size)
{
    // Beige takes the first branch; any other value of w is drawn as Music.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(size) * size, 255);
    if (w == Wallpaper::Beige) {
        // A woven cloth: threads over and under in a 4-pixel plain weave, with some fibre noise.
        const TileNoise noise(size, 0xBE16E051u);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const bool warp = ((x / 4) + (y / 4)) % 2 == 0;
                // The shading peaks in the middle of a thread: its four pixels get about 0.38,
                // 0.92, 0.92 and 0.38. Warp squares shade along x, the others along y. The weave
                // repeats every 8 pixels, so a seamless tile needs a size that is a multiple of 8.
                const double across =
                    warp ? std::sin(M_PI * ((x % 4) + 0.5) / 4) : std::sin(M_PI * ((y % 4) + 0.5) / 4);
                const double n = noise.fractal(x, y, 16);
                const double v = 0.55 + 0.3 * across + 0.25 * (n - 0.5);
                out[static_cast<std::size_t>(y) * size + x] = static_cast<std::uint8_t>(std::clamp(v, 0.0, 1.0) * 255);
            }
        return out;
    }
    // Music: faint staves with scattered notes, drawn in grey levels.
    QImage img(size, size, QImage::Format_Grayscale8);
    img.fill(255);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(150, 150, 150);
    // A tile is 16 gaps high and each staff takes 8. At size 256 the lines lie at y 24 to 88 and
    // 152 to 216, and they run the full width so that they continue in the next tile.
    const double gap = size / 16.0;
    for (int staff = 0; staff < 2; ++staff) {
        const double top = staff * size / 2.0 + gap * 1.5;
        p.setPen(QPen(ink, 1.0));
        for (int line = 0; line < 5; ++line)
            p.drawLine(QPointF(0, top + line * gap), QPointF(size, top + line * gap));
        // Notes kept away from the tile's left and right edge.
        const int count = 4;
        for (int i = 0; i < count; ++i) {
            const double x = size * (i + 0.6) / (count + 0.4) + staff * gap * 1.5;
            // The step counts half gaps up from the bottom line, so even steps sit on lines and
            // odd ones between them. The first staff gets 0, 3, 6, 2 and the second 5, 1, 4, 0.
            const int step = (i * 3 + staff * 5) % 7;
            const double y = top + gap * 4 - step * gap / 2;
            QPainterPath head;
            head.addEllipse(QPointF(0, 0), gap * 0.62, gap * 0.45);
            QTransform t;
            t.translate(x, y);
            t.rotate(-20);
            p.fillPath(t.map(head), ink);
            p.setPen(QPen(ink, 1.0));
            p.drawLine(QPointF(x + gap * 0.55, y - 1), QPointF(x + gap * 0.55, y - gap * 3.2));
        }
    }
    p.end();
    // Image rows are padded to a multiple of 4 bytes while out has no padding, so the rows are
    // copied one by one.
    for (int y = 0; y < size; ++y) {
        const uchar* row = img.constScanLine(y);
        std::copy(row, row + size, out.begin() + static_cast<std::ptrdiff_t>(y) * size);
    }
    return out;
}

} // namespace

IndexedImage indexedWallpaper(Wallpaper w, int size)
{
    IndexedImage img;
    img.width = size;
    img.height = size;
    img.pixels = levels(w, size);
    QRgb dark = qRgb(0xB8, 0xA0, 0x78);
    QRgb light = qRgb(0xF2, 0xE6, 0xCC);
    if (w == Wallpaper::Music) {
        dark = qRgb(0x6E, 0x5A, 0x3C);
        light = qRgb(0xF4, 0xEC, 0xD8);
    }
    img.palette.resize(256);
    // The palette is a ramp, so a grey level from levels() serves directly as a palette index: 0
    // is dark, 255 light.
    for (int i = 0; i < 256; ++i)
        img.palette[static_cast<std::size_t>(i)] = mix(dark, light, i / 255.0);
    return img;
}

QImage wallpaper(Wallpaper w, int size)
{
    switch (w) {
    case Wallpaper::LightRock: {
        const TileNoise noise(size, 0x0C0C003u);
        return perPixel(size, [&](int x, int y) {
            const double n = noise.fractal(x, y, size / 4);
            const double grain = noise.at(x, y, 2);
            // Stretching n by 1.3 and taking off 0.15 widens the contrast but leaves 0.5 where it
            // was; the grain adds up to 0.125 either way.
            return mix(qRgb(0xA8, 0xA2, 0x96), qRgb(0xE4, 0xDF, 0xD4), n * 1.3 - 0.15 + (grain - 0.5) * 0.25);
        });
    }
    case Wallpaper::Blue: {
        const TileNoise noise(size, 0xB1E0077u);
        return perPixel(size, [&](int x, int y) {
            const double n = noise.fractal(x, y, size / 2);
            return mix(qRgb(0x12, 0x2C, 0x5E), qRgb(0x3A, 0x6E, 0xB0), n * 1.4 - 0.2);
        });
    }
    case Wallpaper::Paper: {
        const TileNoise noise(size, 0x9A9E002u);
        return perPixel(size, [&](int x, int y) {
            const double fibre = noise.at(x, y, 8, 4) * 0.6 + noise.at(x, y, 2) * 0.4;
            const double n = noise.fractal(x, y, size / 4);
            return mix(qRgb(0xE0, 0xDA, 0xC8), qRgb(0xFA, 0xF6, 0xEA), 0.55 + (n - 0.5) * 0.6 + (fibre - 0.5) * 0.5);
        });
    }
    case Wallpaper::Pearl: {
        const TileNoise noise(size, 0x9EA71u);
        return perPixel(size, [&](int x, int y) {
            const double n = noise.fractal(x, y, size / 2);
            // a and b make one full turn across the tile, so the waves match at its edges.
            const double a = 2 * M_PI * x / size;
            const double b = 2 * M_PI * y / size;
            const double hue = 0.5 + 0.25 * std::sin(a + 3 * n) + 0.25 * std::cos(b - 2 * n);
            const QRgb pink = qRgb(0xF0, 0xE2, 0xE6);
            const QRgb mint = qRgb(0xE0, 0xEE, 0xEA);
            const QRgb sky = qRgb(0xE2, 0xE4, 0xF4);
            // Each half of hue is spread over a whole blend: 0.25 is halfway from pink to mint and
            // 0.75 halfway from mint to sky.
            const QRgb base = hue < 0.5 ? mix(pink, mint, hue * 2) : mix(mint, sky, hue * 2 - 1);
            return mix(qRgb(0xC8, 0xC4, 0xCC), base, 0.7 + 0.3 * n);
        });
    }
    case Wallpaper::Marble: {
        const TileNoise noise(size, 0x3A2B035u);
        return perPixel(size, [&](int x, int y) {
            const double n = noise.fractal(x, y, size / 2);
            // Veins: a sine across the tile that repeats exactly twice, bent by the noise.
            const double v = std::abs(std::sin(2 * M_PI * (x + y) / size * 2 + 7 * n));
            // The fourth root lifts all but the smallest values, 0.0625 already giving 0.5, so
            // only thin lines around the sine's zeros stay dark.
            const double vein = std::pow(v, 0.25);
            return mix(qRgb(0x7A, 0x78, 0x80), qRgb(0xEC, 0xEA, 0xE6), vein * (0.85 + 0.15 * n));
        });
    }
    case Wallpaper::Metal: {
        // The streaks use cells 32 pixels wide, so they join at the tile's edges when size is a
        // multiple of 32.
        const TileNoise noise(size, 0x11C47u);
        return perPixel(size, [&](int x, int y) {
            // Brushed: long streaks along x, a gentle sheen across y.
            const double streak = noise.at(x, y, 32, 2) * 0.7 + noise.at(x, y, 32, 4) * 0.3;
            const double sheen = 0.5 + 0.5 * std::cos(2 * M_PI * y / size);
            return mix(qRgb(0x9A, 0xA0, 0xA8), qRgb(0xDC, 0xE0, 0xE6), 0.35 + 0.35 * sheen + (streak - 0.5) * 0.5);
        });
    }
    case Wallpaper::Beige:
    case Wallpaper::Music: {
        // Building on the indexed tile gives both forms the same pixels and colours.
        const IndexedImage ind = indexedWallpaper(w, size);
        QImage img(size, size, QImage::Format_RGB32);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                img.setPixel(x, y, ind.palette[ind.pixels[static_cast<std::size_t>(y) * size + x]]);
        return img;
    }
    }
    // Reached only when w holds none of the listed values; the caller then gets a null image.
    return QImage();
}

} // namespace art
