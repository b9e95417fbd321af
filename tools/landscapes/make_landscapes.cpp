// Draws the five island landscapes "Tenerife1.jpg" to "Tenerife5.jpg" that the example songs show behind
// their words: the volcano over the sea at noon, a sunset over the sea, a beach with palms, the peak above a
// sea of clouds, and the crater under the night sky. Every picture is 800 x 600 and the same on every build.
//
// Usage: make_landscapes <output folder>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// The scenes below also use fixed coordinates such as 800, 840 or a summit at x = 380, so changing
// these two sizes does not scale the pictures.
constexpr int kWidth = 800;
constexpr int kHeight = 600;

// A small xorshift generator: the same pictures on every build.
class Dice
{
  public:
    // A state of zero would stay zero through every shift and xor, so a zero seed is replaced by
    // 1.
    explicit Dice(std::uint32_t seed) : s_(seed ? seed : 1u) {}
    // In [0, 1).
    double next()
    {
        // The three shifts must keep their distances and order: they map a nonzero state to
        // another nonzero one, and any change alters every number drawn after it.
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        // Keeps the low 24 bits and divides by 2 to the power 24. The largest result is 16777215 /
        // 16777216, just below 1, so int(next() * 6) cannot reach 6.
        return (s_ & 0xFFFFFF) / double(0x1000000);
    }
    // Uses up exactly one number. Adding or removing a call anywhere in a scene shifts the later
    // random details of that scene.
    double between(double lo, double hi) { return lo + (hi - lo) * next(); }

  private:
    // The whole state of the generator; it is never zero.
    std::uint32_t s_;
};

// Mixes two colours channel by channel, alpha included: t = 0 gives a, t = 1 gives b. With alphas
// 255 and 150 and t = 0.45 the result has about 208.
QColor blend(const QColor& a, const QColor& b, double t)
{
    // Keeps each channel between those of a and b, within the 0 to 1 range that fromRgbF accepts.
    t = std::clamp(t, 0.0, 1.0);
    return QColor::fromRgbF(
        float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
        float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

// Fills the picture from the top down to the horizon. The stops are fractions of that height: with
// the horizon at 400, a stop at 0.7 lies at y = 280.
void sky(QPainter& p, double horizon, const std::vector<std::pair<double, QColor>>& stops)
{
    QLinearGradient g(0, 0, 0, horizon);
    for (const auto& [at, colour] : stops)
        g.setColorAt(at, colour);
    // One pixel more than the gradient, so that no black line of the canvas shows where the sea or
    // the cloud floor joins on.
    p.fillRect(QRectF(0, 0, kWidth, horizon + 1), g);
}

// Draws a sun or moon with its halo as one disc. The gradient reaches four times the radius, so
// the stop at 0.25 falls on the edge of the body itself.
void glow(QPainter& p, QPointF centre, double radius, const QColor& core, const QColor& halo)
{
    QRadialGradient g(centre, radius * 4);
    // The halo's own colour at alpha 0, so that towards the rim just the opacity falls and not the
    // hue.
    QColor clear = halo;
    clear.setAlpha(0);
    g.setColorAt(0, core);
    g.setColorAt(0.25, core);
    // The short step from 0.25 to 0.27 gives the body a soft edge: for a radius of 24 it runs from
    // 24 to about 26 pixels, and the halo then fades out at 96.
    g.setColorAt(0.27, halo);
    g.setColorAt(1, clear);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(centre, radius * 4, radius * 4);
}

// A ridge line from x = 0 to the width: base(x) gives its height, roughness the jagged part (midpoint
// displacement, halved at each level).
std::vector<QPointF> ridge(Dice& dice, const std::function<double(double)>& base, double roughness)
{
    // Eight halvings give 256 sections and 257 points, 3.125 pixels apart at a width of 800. The
    // count must be a power of two for the midpoints below to fall on whole indices.
    const int levels = 8;
    const int n = 1 << levels;
    // Both ends keep the offset 0, so the line meets base(x) exactly at the left and right edges.
    std::vector<double> off(n + 1, 0.0);
    double amount = roughness;
    // Works from coarse to fine, because each midpoint needs both its neighbours set: the first
    // pass sets index 128 from 0 and 256, the next sets 64 and 192, and the last sets the odd
    // ones.
    for (int step = n; step > 1; step /= 2) {
        for (int i = step / 2; i < n; i += step)
            off[i] = (off[i - step / 2] + off[i + step / 2]) / 2 + dice.between(-amount, amount);
        // Halving keeps the sum of all displacements below twice the roughness, so a roughness of
        // 34 moves the line by less than 68 pixels.
        amount /= 2;
    }
    std::vector<QPointF> pts;
    for (int i = 0; i <= n; ++i) {
        // The conversion to double comes first; otherwise the division would round down and the
        // points would sit on whole pixels.
        const double x = double(kWidth) * i / n;
        pts.emplace_back(x, base(x) + off[i]);
    }
    return pts;
}

// Closes a ridge line into an area by running down to bottom at both ends. The line must not be
// empty; ridge always delivers 257 points.
QPainterPath below(const std::vector<QPointF>& line, double bottom)
{
    QPainterPath path;
    path.moveTo(line.front().x(), bottom);
    for (const QPointF& pt : line)
        path.lineTo(pt);
    path.lineTo(line.back().x(), bottom);
    path.closeSubpath();
    return path;
}

// top and bottom set the span of the gradient, and bottom is also the lower edge of the shape. top
// does not cut anything: a peak rising above it simply keeps the colour high.
void fillRidge(QPainter& p, const std::vector<QPointF>& line, double top, double bottom, const QColor& high,
               const QColor& low)
{
    QLinearGradient g(0, top, 0, bottom);
    g.setColorAt(0, high);
    g.setColorAt(1, low);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPath(below(line, bottom));
}

// A volcano's profile: steep near the summit (cx, peak), its slopes flattening towards the foot.
double cone(double x, double cx, double peak, double foot, double halfWidth)
{
    // Distance from the summit in units of halfWidth, which must not be zero.
    const double d = std::abs(x - cx) / halfWidth;
    // The divisor makes the curve hit foot exactly at d = 1. With summit 380, peak 120, foot 404
    // and half width 360, x = 380 gives 120, x = 560 already about 343, and x = 740 gives 404.
    // Farther out the curve sinks a little below foot.
    return peak + (foot - peak) * (1 - std::exp(-2.6 * d)) / (1 - std::exp(-2.6));
}

// Light from the left: the mountain's right flank in shade, fading in from its summit line.
void shade(QPainter& p, const std::vector<QPointF>& line, double bottom, double summitX, const QColor& dark)
{
    // Saved and restored so that the clip to the mountain does not cut off what is painted
    // afterwards.
    p.save();
    p.setClipPath(below(line, bottom));
    // Fades in from 30 pixels left of the summit to 140 right of it; beyond that the gradient
    // stays at the full dark colour as far as the picture's edge.
    QLinearGradient g(summitX - 30, 0, summitX + 140, 0);
    QColor clear = dark;
    clear.setAlpha(0);
    g.setColorAt(0, clear);
    g.setColorAt(1, dark);
    p.fillRect(QRectF(summitX - 30, 0, kWidth, bottom), g);
    p.restore();
}

// Snow on the summit: the mountain's shape clipped above a wavy snow line.
void snow(QPainter& p, const std::vector<QPointF>& line, double bottom, double snowLine, Dice& dice)
{
    QPainterPath cap;
    cap.moveTo(0, snowLine);
    // The step of 16 divides the width of 800, so the wavy line ends exactly on the right edge
    // before the outline turns up to the top corners.
    for (int x = 0; x <= kWidth; x += 16)
        cap.lineTo(x, snowLine + dice.between(-8, 10));
    cap.lineTo(kWidth, 0);
    cap.lineTo(0, 0);
    cap.closeSubpath();
    p.save();
    // The cap outline covers everything above the snow line, sky included; this clip is what
    // limits it to the mountain.
    p.setClipPath(below(line, bottom));
    QLinearGradient g(0, snowLine - 60, 0, snowLine);
    g.setColorAt(0, QColor(250, 250, 255));
    g.setColorAt(1, QColor(205, 212, 228));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPath(cap);
    p.restore();
}

// Paints from the horizon to the bottom edge and so hides whatever was drawn there before. Scenes
// call it after their distant land and before anything that stands in front of the water.
void sea(QPainter& p, double horizon, const QColor& far, const QColor& near, const QColor& crest, Dice& dice, int waves)
{
    QLinearGradient g(0, horizon, 0, kHeight);
    g.setColorAt(0, far);
    g.setColorAt(1, near);
    p.fillRect(QRectF(0, horizon, kWidth, kHeight - horizon), g);
    // Wave crests: short strokes, longer and thicker towards the viewer.
    for (int i = 0; i < waves; ++i) {
        // The exponent crowds the crests near the horizon, as distance does: a draw of 0.5 becomes
        // a depth of about 0.33.
        const double depth = std::pow(dice.next(), 1.6);
        const double y = horizon + 2 + depth * (kHeight - horizon);
        // Starts up to 40 pixels outside the left edge so that strokes can also enter the picture
        // from there.
        const double x = dice.between(-40, kWidth);
        // From 6 pixels at the horizon to between 41 and 90 at the bottom edge.
        const double len = 6 + depth * 70 * dice.between(0.5, 1.2);
        QColor c = crest;
        c.setAlphaF(float(0.25 + 0.5 * dice.next()));
        p.setPen(QPen(c, 0.6 + depth * 2.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(x, y), QPointF(x + len, y + dice.between(-0.6, 0.6)));
    }
}

// A cloud of soft puffs, flatness times as wide as high.
void cloud(QPainter& p, QPointF at, double size, const QColor& light, const QColor& shade, Dice& dice,
           double flatness = 1.3)
{
    p.setPen(Qt::NoPen);
    // Gives 8 to 13 puffs.
    const int puffs = 8 + int(dice.next() * 6);
    for (int i = 0; i < puffs; ++i) {
        const double dx = dice.between(-1.6, 1.6) * size;
        // Puffs far from the middle are shifted less and, in the next line, made smaller, so the
        // cloud tapers to both sides. As dx stays within 1.6 sizes, the factors do not fall below
        // 0.2 and 0.5.
        const double dy = dice.between(-0.3, 0.1) * size * (1 - std::abs(dx) / (2 * size));
        const double r = size * dice.between(0.45, 0.8) * (1 - std::abs(dx) / (3.2 * size));
        const QPointF c = at + QPointF(dx, dy);
        // The bright centre is moved up and to the left, the side from which the light comes.
        QRadialGradient g(c + QPointF(-r * 0.2, -r * 0.3), r * flatness);
        g.setColorAt(0, light);
        g.setColorAt(0.55, blend(light, shade, 0.45));
        // Within this function shade is the colour parameter, which hides the function of the same
        // name.
        QColor edge = shade;
        edge.setAlpha(0);
        g.setColorAt(1, edge);
        p.setBrush(g);
        p.drawEllipse(c, r * flatness, r);
    }
}

// Draws one palm standing on foot. A positive lean moves the crown to the right, a negative one to
// the left, and the thickness of the trunk and the size of the leaves follow from height.
void palm(QPainter& p, QPointF foot, double height, double lean, const QColor& trunk, const QColor& leaf)
{
    const QPointF top = foot + QPointF(lean, -height);
    QPainterPath stem;
    stem.moveTo(foot);
    // The control point has a tenth of the lean at 0.6 of the height, so the trunk starts almost
    // upright and bends further up.
    stem.quadTo(foot + QPointF(lean * 0.1, -height * 0.6), top);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(trunk, height * 0.05, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(stem);
    // Rings on the trunk.
    p.setPen(QPen(trunk.darker(150), 1.2));
    // Thirteen rings, from 0.08 to 0.92 of the stem.
    for (double t = 0.08; t < 0.95; t += 0.07) {
        const QPointF at = stem.pointAtPercent(t);
        p.drawLine(at + QPointF(-height * 0.022, 0), at + QPointF(height * 0.022, 0));
    }
    // Fronds: curved leaves hanging from the crown.
    p.setPen(Qt::NoPen);
    // Degrees with y pointing down: -90 is straight up, -170 nearly level to the left, and 10
    // slightly below level to the right. Later entries are painted over earlier ones.
    const double angles[] = {-170, -140, -115, -70, -45, -15, 10, -95};
    for (double a : angles) {
        const double rad = a * M_PI / 180;
        const double len = height * 0.55;
        // The rise is flattened and a fixed drop added, so tips hang: at -15 degrees the tip lies
        // about 0.23 lengths below the crown, while the bend in the next line stays above it.
        const QPointF tip = top + QPointF(std::cos(rad) * len, std::sin(rad) * len * 0.45 + len * 0.35);
        const QPointF bend = top + QPointF(std::cos(rad) * len * 0.55, std::sin(rad) * len * 0.55 - len * 0.12);
        // Half the distance between the two control points; the upper edge runs out to the tip and
        // the lower one back, which gives the leaf its width.
        const QPointF side(0, len * 0.07);
        QPainterPath frond;
        frond.moveTo(top);
        frond.quadTo(bend - side, tip);
        frond.quadTo(bend + side, top);
        // The leaves pointing left are darker, which sets the two halves of the crown apart.
        p.setBrush(a < -90 ? leaf.darker(125) : leaf);
        p.drawPath(frond);
    }
}

QImage canvas()
{
    // A new QImage has undefined pixels, hence the fill that follows. The format has no alpha, so
    // translucent colours are mixed into what is already painted.
    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    img.fill(Qt::black);
    return img;
}

// 1: the volcano over the sea at noon.
QImage volcanoAtNoon()
{
    QImage img = canvas();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Each scene has its own generator and seed, so changing one picture leaves the random details
    // of the others alone.
    Dice dice(101);
    const double horizon = 400;
    sky(p, horizon, {{0, QColor(38, 96, 178)}, {0.7, QColor(120, 176, 228)}, {1, QColor(200, 224, 242)}});
    glow(p, QPointF(680, 84), 24, QColor(255, 253, 235), QColor(255, 240, 190, 110));
    for (int i = 0; i < 4; ++i)
        cloud(p, QPointF(dice.between(40, 760), dice.between(50, 170)), dice.between(20, 34),
              QColor(255, 255, 255, 235), QColor(196, 210, 230, 150), dice, 1.8);
    const auto far = ridge(
        dice, [](double x) { return 380 - 14 * std::sin(x / 110); }, 12);
    fillRidge(p, far, 350, horizon + 2, QColor(128, 150, 182), QColor(160, 178, 200));
    // The foot at 404 lies below the horizon at 400, so the slopes run into the water, which sea
    // paints over them.
    const auto mountain = ridge(
        dice, [](double x) { return cone(x, 380, 120, 404, 360); }, 34);
    fillRidge(p, mountain, 120, horizon + 2, QColor(138, 108, 92), QColor(86, 108, 78));
    snow(p, mountain, horizon + 2, 168, dice);
    // Comes after snow so that the right side of the white cap is darkened too.
    shade(p, mountain, horizon + 2, 380, QColor(30, 30, 60, 90));
    const auto hills = ridge(
        dice, [](double x) { return 392 - 26 * std::exp(-std::pow((x - 120) / 160, 2)); }, 8);
    fillRidge(p, hills, 360, horizon + 2, QColor(70, 110, 62), QColor(52, 86, 50));
    sea(p, horizon, QColor(52, 118, 182), QColor(12, 48, 100), QColor(230, 242, 255), dice, 420);
    return img;
}

// 2: sunset over the sea, a neighbouring island on the horizon.
QImage sunsetOverTheSea()
{
    QImage img = canvas();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    Dice dice(202);
    const double horizon = 360;
    sky(p, horizon,
        {{0, QColor(44, 28, 86)},
         {0.35, QColor(142, 58, 108)},
         {0.7, QColor(236, 112, 64)},
         {1, QColor(255, 196, 104)}});
    // With its centre at 336 and a radius of 30 the sun reaches down to 366, past the horizon at
    // 360; sea covers the lowest 6 pixels, and the sun appears to be setting.
    glow(p, QPointF(480, 336), 30, QColor(255, 236, 170), QColor(255, 150, 60, 150));
    // Long thin clouds lit from below.
    for (int i = 0; i < 7; ++i)
        cloud(p, QPointF(dice.between(0, 800), dice.between(60, 250)), dice.between(14, 24), QColor(255, 170, 120, 180),
              QColor(110, 46, 90, 110), dice, 4.0);
    const auto island = ridge(
        dice, [](double x) { return cone(x, 170, 296, 362, 150); }, 10);
    fillRidge(p, island, 290, horizon + 1, QColor(72, 40, 74), QColor(92, 52, 80));
    sea(p, horizon, QColor(196, 104, 82), QColor(40, 22, 60), QColor(255, 206, 140), dice, 380);
    // The sun's path on the water.
    for (int i = 0; i < 220; ++i) {
        const double depth = std::pow(dice.next(), 1.3);
        const double y = horizon + 3 + depth * (kHeight - horizon);
        // The path widens from 14 pixels either side at the horizon to 144 at the bottom, centred
        // on 480, the x of the sun. Moving the sun means changing both.
        const double spread = 14 + depth * 130;
        const double x = 480 + dice.between(-spread, spread);
        QColor c(255, 226, 150);
        c.setAlphaF(float(0.7 - 0.4 * depth));
        p.setPen(QPen(c, 1 + depth * 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(x - 6 - depth * 26, y), QPointF(x + 6 + depth * 26, y));
    }
    return img;
}

// 3: a beach with palms, waves running up the sand.
QImage beachWithPalms()
{
    QImage img = canvas();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    Dice dice(303);
    const double horizon = 300;
    sky(p, horizon, {{0, QColor(60, 140, 214)}, {1, QColor(182, 222, 242)}});
    for (int i = 0; i < 4; ++i)
        cloud(p, QPointF(dice.between(60, 740), dice.between(50, 190)), dice.between(18, 30),
              QColor(255, 255, 255, 235), QColor(200, 214, 232, 150), dice, 1.8);
    // A headland on the right.
    const auto headland = ridge(
        dice, [](double x) { return x < 560 ? 302 : 302 - (x - 560) * 0.28; }, 8);
    fillRidge(p, headland, 230, horizon + 2, QColor(104, 120, 112), QColor(128, 140, 130));
    sea(p, horizon, QColor(50, 150, 196), QColor(28, 172, 178), QColor(240, 255, 255), dice, 300);
    // The sand, bordered by the foam of the last wave.
    QPainterPath shore;
    shore.moveTo(0, 420);
    shore.cubicTo(220, 380, 480, 460, 800, 400);
    shore.lineTo(800, kHeight);
    shore.lineTo(0, kHeight);
    shore.closeSubpath();
    // The sand's outline moved up by 14 pixels and painted first, so that a strip of shallow water
    // stays visible above the sand.
    QPainterPath wet = shore.translated(0, -14);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 196, 196, 160));
    p.drawPath(wet);
    QLinearGradient sand(0, 380, 0, kHeight);
    sand.setColorAt(0, QColor(234, 214, 164));
    sand.setColorAt(1, QColor(206, 176, 120));
    p.setPen(QPen(QColor(250, 252, 255, 230), 6, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(sand);
    p.drawPath(shore);
    // Without this every grain would get the 6 pixel foam outline.
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 1400; ++i) {
        const QPointF at(dice.next() * kWidth, 400 + dice.next() * 200);
        // Grains that fall on the water are dropped, so fewer than 1400 may appear. They also draw
        // no colour number, so moving the shore changes the grains that follow.
        if (!shore.contains(at)) continue;
        p.setBrush(dice.next() < 0.5 ? QColor(190, 160, 110, 110) : QColor(250, 236, 200, 130));
        p.drawEllipse(at, 1.1, 1.1);
    }
    palm(p, QPointF(110, 570), 310, 70, QColor(120, 86, 52), QColor(40, 120, 50));
    palm(p, QPointF(290, 590), 190, -40, QColor(110, 80, 48), QColor(52, 140, 60));
    palm(p, QPointF(700, 560), 270, -80, QColor(118, 84, 50), QColor(44, 128, 56));
    return img;
}

// 4: the peak above a sea of clouds.
QImage peakAboveTheClouds()
{
    QImage img = canvas();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    Dice dice(404);
    const double horizon = 430;
    sky(p, horizon, {{0, QColor(16, 48, 120)}, {0.6, QColor(70, 130, 200)}, {1, QColor(206, 226, 244)}});
    glow(p, QPointF(150, 110), 22, QColor(255, 255, 240), QColor(255, 246, 210, 100));
    const auto peak = ridge(
        dice, [](double x) { return cone(x, 470, 90, 520, 460); }, 36);
    // Filled down to the bottom edge; the opaque cloud floor painted later hides the part below y
    // = 430.
    fillRidge(p, peak, 90, kHeight, QColor(160, 110, 84), QColor(96, 72, 62));
    snow(p, peak, kHeight, 146, dice);
    shade(p, peak, kHeight, 470, QColor(40, 20, 40, 100));
    // The sea of clouds, lit from above: rows of soft puffs over a bright floor.
    QLinearGradient floor(0, horizon, 0, kHeight);
    floor.setColorAt(0, QColor(232, 238, 248));
    floor.setColorAt(1, QColor(184, 196, 218));
    p.fillRect(QRectF(0, horizon, kWidth, kHeight - horizon), floor);
    // Rows go from back to front, so nearer clouds cover farther ones. They start at y = 430 to
    // 566 in steps of 34, and the size grows from 26 to 66.
    for (int row = 0; row < 5; ++row)
        for (int i = 0; i < 14; ++i)
            cloud(p, QPointF(dice.between(-40, 840), horizon + row * 34 + dice.between(-6, 10)), 26 + row * 10,
                  QColor(255, 255, 255, 245), QColor(196, 206, 226, 220), dice, 2.2);
    return img;
}

// 5: the crater rim under the night sky, an observatory on the ridge.
QImage craterAtNight()
{
    QImage img = canvas();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    Dice dice(505);
    const double horizon = 440;
    sky(p, horizon, {{0, QColor(4, 6, 24)}, {0.7, QColor(18, 26, 70)}, {1, QColor(52, 60, 116)}});
    // The band of the galaxy: a faint haze with stars crowded along it.
    p.save();
    // Moves the origin first and turns second, so the band rotates about (400, 260) and can be
    // described as a level strip around 0.
    p.translate(400, 260);
    p.rotate(-35);
    QLinearGradient band(0, -70, 0, 70);
    band.setColorAt(0, QColor(120, 120, 170, 0));
    band.setColorAt(0.5, QColor(150, 150, 200, 60));
    band.setColorAt(1, QColor(120, 120, 170, 0));
    p.fillRect(QRectF(-600, -70, 1200, 140), band);
    p.restore();
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 1100; ++i) {
        double x = dice.next() * kWidth;
        double y = std::pow(dice.next(), 1.2) * horizon;
        // Every third star, 367 of the 1100, gives up the position just drawn for one in the band.
        if (i % 3 == 0) { // along the band
            const double t = dice.between(-520, 520);
            // The sum of three draws less its mean of 1.5 lies mostly near zero, so stars gather
            // at the middle of the band and thin out towards 75 pixels either side.
            const double off = (dice.next() + dice.next() + dice.next() - 1.5) * 50;
            // The same turn by -35 degrees about (400, 260) as for the haze, worked out by hand
            // because the painter has been restored. Angle and centre must agree in both places.
            x = 400 + t * std::cos(-35 * M_PI / 180) - off * std::sin(-35 * M_PI / 180);
            y = 260 + t * std::sin(-35 * M_PI / 180) + off * std::cos(-35 * M_PI / 180);
        }
        const double r = dice.next() < 0.96 ? dice.between(0.4, 1.0) : dice.between(1.2, 2.0);
        p.setBrush(blend(QColor(255, 244, 220), QColor(200, 220, 255), dice.next()));
        p.drawEllipse(QPointF(x, y), r, r);
    }
    glow(p, QPointF(660, 90), 16, QColor(250, 248, 230), QColor(180, 190, 230, 70));
    // The far wall of the caldera with its flat top, and the near rim.
    const auto wall = ridge(
        dice, [](double x) { return 410 - 40 * std::exp(-std::pow((x - 300) / 300, 4)); }, 18);
    fillRidge(p, wall, 360, kHeight, QColor(44, 42, 60), QColor(16, 14, 22));
    // Observatory domes on the wall.
    for (const auto& [x, r] : {std::pair{210.0, 11.0}, std::pair{250.0, 8.0}, std::pair{300.0, 13.0}}) {
        double top = 0;
        // Ridge points are 3.125 pixels apart, so at least two lie within 4 pixels of x and top is
        // always set; the rightmost of them counts.
        for (const QPointF& pt : wall)
            if (std::abs(pt.x() - x) < 4) top = pt.y();
        p.setBrush(QColor(150, 156, 176));
        // Reaches 4 pixels below the ridge so that no gap opens where the ground is uneven.
        p.drawRect(QRectF(x - r, top - r * 0.8, 2 * r, r * 0.8 + 4));
        // The circle's centre lies on the upper edge of the rectangle, so its upper half forms the
        // dome. Angles are in sixteenths of a degree, hence 180 * 16.
        p.drawChord(QRectF(x - r, top - r * 1.8, 2 * r, 2 * r), 0, 180 * 16);
    }
    const auto rim = ridge(
        dice, [](double x) { return 500 + 30 * std::sin(x / 90); }, 14);
    fillRidge(p, rim, 460, kHeight, QColor(26, 22, 28), QColor(6, 5, 8));
    return img;
}

} // namespace

int main(int argc, char** argv)
{
    // Created before argc is checked because it takes Qt's own options out of the arguments, and
    // before any painting is done.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_landscapes <output folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "make_landscapes: %s cannot be made\n", argv[1]);
        return 1;
    }
    // The position in this array decides the file number: the first entry becomes "Tenerife1.jpg".
    const std::function<QImage()> pictures[] = {volcanoAtNoon, sunsetOverTheSea, beachWithPalms, peakAboveTheClouds,
                                                craterAtNight};
    int n = 0;
    for (const auto& draw : pictures) {
        ++n;
        const QString path = QDir(folder).filePath(QString("Tenerife%1.jpg").arg(n));
        // Written under a temporary name and renamed when complete, so a failed save does not
        // leave half a picture under the final name. The suffix no longer tells the format, so
        // save is given "JPG".
        const QString temp = path + ".part";
        const QImage img = draw();
        if (!img.save(temp, "JPG", 88)) {
            std::fprintf(stderr, "make_landscapes: %s cannot be written\n", qPrintable(path));
            return 1;
        }
        // On POSIX systems this replaces a picture from an earlier run, whereas QFile::rename
        // refuses when the target exists. A failure ends the run with 1 and leaves the pictures
        // already finished in place.
        if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0) {
            std::fprintf(stderr, "make_landscapes: %s cannot be written\n", qPrintable(path));
            return 1;
        }
    }
    std::printf("make_landscapes: %d pictures in %s\n", n, qPrintable(folder));
    return 0;
}
