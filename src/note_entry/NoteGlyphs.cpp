/*
 * Draws music glyphs such as clefs, rests, heads, flags and accidentals from polygons and lines,
 * without a music font. Each shape is described in its own small units with y growing downward,
 * and a pen moves and scales the points onto the target. drawGlyph picks the shape by type number
 * and glyphSize gives its box in the same units, so the two have to change together.
 * noteValuePicture joins head, stem, flags and dots into a small picture and keeps it for later
 * calls.
 */
#include "note_entry/NoteGlyphs.h"

#include <array>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

namespace zel::notes {

namespace {

using GlyphPoints = std::vector<double>;

// A smooth curve through the points (Catmull-Rom), as a polyline.
GlyphPoints glyphCurve(const GlyphPoints& p, int steps = 6)
{
    // Points are stored as x, y pairs. With fewer than three there is nothing to bend, and they
    // are returned as they are.
    const std::size_t n = p.size() / 2;
    if (n < 3) return p;
    GlyphPoints out;
    auto at = [&](std::ptrdiff_t i, int c) {
        // Beyond the ends the first or last point is repeated. The index is signed because the
        // first segment asks for point -1.
        i = std::max<std::ptrdiff_t>(0, std::min<std::ptrdiff_t>(std::ptrdiff_t(n) - 1, i));
        return p[std::size_t(i) * 2 + std::size_t(c)];
    };
    for (std::size_t i = 0; i + 1 < n; ++i) {
        // Stops before t = 1, where the next segment begins, so that no joint comes twice; the
        // last point is added after the loops. Three points in 6 steps give 2 * 6 + 1 = 13.
        for (int s = 0; s < steps; ++s) {
            const double t = double(s) / steps, t2 = t * t, t3 = t2 * t;
            for (int c = 0; c < 2; ++c) {
                const double p0 = at(std::ptrdiff_t(i) - 1, c), p1 = at(std::ptrdiff_t(i), c),
                             p2 = at(std::ptrdiff_t(i) + 1, c), p3 = at(std::ptrdiff_t(i) + 2, c);
                // At t = 0 this is p1 itself, so the curve passes through the given points. Evenly
                // spaced values 0, 10, 20, 30 give 15 at t = 0.5.
                out.push_back(0.5 * (2 * p1 + (-p0 + p2) * t + (2 * p0 - 5 * p1 + 4 * p2 - p3) * t2 +
                                     (-p0 + 3 * p1 - 3 * p2 + p3) * t3));
            }
        }
    }
    out.push_back(p[p.size() - 2]);
    out.push_back(p[p.size() - 1]);
    return out;
}

// An ellipse centred at (cx, cy), tilted by `angle` radians.
GlyphPoints glyphEllipse(double cx, double cy, double rx, double ry, double angle)
{
    // The points lie about 12.9 degrees apart before flattening. As y grows downward, a negative
    // angle lifts the right side.
    GlyphPoints out;
    for (int i = 0; i < 28; ++i) {
        const double a = 2 * M_PI * i / 28;
        const double ex = rx * std::cos(a), ey = ry * std::sin(a);
        out.push_back(cx + ex * std::cos(angle) - ey * std::sin(angle));
        out.push_back(cy + ex * std::sin(angle) + ey * std::cos(angle));
    }
    return out;
}

// x and y are where the glyph's origin lands, and s is the scale: with x = 9 and s = 1.2, unit 10
// lands at 21. The Graphics is held by reference and must outlive the pen.
struct GlyphPen
{
    plat::Graphics& g;
    double x, y, s;
    GlyphPoints place(const GlyphPoints& p) const
    {
        GlyphPoints out(p.size());
        for (std::size_t i = 0; i + 1 < p.size(); i += 2) {
            out[i] = x + p[i] * s;
            out[i + 1] = y + p[i + 1] * s;
        }
        return out;
    }
    void fill(const GlyphPoints& p) const { g.FillPolygon(place(p)); }
    // The width scales with the glyph but stays at 0.8 or more, so that lines do not fade in small
    // glyphs.
    void line(const GlyphPoints& p, double width) const { g.DrawPolyline(place(p), std::max(0.8, width * s)); }
    void curve(const GlyphPoints& p, double width) const { line(glyphCurve(p), width); }
    void dot(double cx, double cy, double r) const { fill(glyphEllipse(cx, cy, r, r, 0)); }
};

// The centre lies 4.5 below the top, half the height of 9 that glyphSize gives for heads. With w =
// 12 and thickness 2.2 the outer half width is 5.7 and the inner 3.5.
void glyphHead(const GlyphPen& pen, double w, bool hollow, double thickness)
{
    const double cx = w / 2, cy = 4.5;
    if (!hollow) {
        pen.fill(glyphEllipse(cx, cy, w / 2 - 0.3, 3.3, -0.35));
        return;
    }
    // A ring: outline of the outer ellipse, thick where the tilted inner ellipse leaves room.
    const GlyphPoints outer = glyphEllipse(cx, cy, w / 2 - 0.3, 3.5, -0.35);
    const GlyphPoints inner = glyphEllipse(cx, cy, w / 2 - 0.3 - thickness, 1.6, -0.6);
    pen.line(outer, 1.1);
    pen.line(inner, 0.9);
    // Fill between them along the long axis.
    pen.fill(glyphEllipse(cx - w / 2 + 1.6, cy + 0.6, 1.2, 2.0, -0.35));
    // Sits higher than its counterpart on the left, following the tilt of the head.
    pen.fill(glyphEllipse(cx + w / 2 - 1.6, cy - 0.6, 1.2, 2.0, -0.35));
}

void glyphFlags(const GlyphPen& pen, int count, bool up)
{
    for (int i = 0; i < count; ++i) {
        const double o = i * 7.0;
        if (up)
            pen.fill({0, o, 0.5, o, 2.5, o + 3, 5.5, o + 5.5, 5.2, o + 10.5, 4.3, o + 10.8, 4.4, o + 7, 2.2, o + 5.2, 0,
                      o + 4.5});
        else {
            // For a downward stem the flags are mirrored and placed from the bottom up: three
            // start at 25, 18 and 11, so the last tip ends near 0 and the box is 25 high.
            const double b = 11.0 + (count - 1) * 7.0 - o;
            pen.fill({0, b, 0.5, b, 2.5, b - 3, 5.5, b - 5.5, 5.2, b - 10.5, 4.3, b - 10.8, 4.4, b - 7, 2.2, b - 5.2, 0,
                      b - 4.5});
        }
    }
}

void glyphSharp(const GlyphPen& pen, double w, double h)
{
    // Designed for a box of 6 by 13 and stretched to w and h, without stretching the line widths.
    // At 8 by 15 the left bar stands at 1.8 * 8 / 6 = 2.4.
    const double sx = w / 6, sy = h / 13;
    pen.line({1.8 * sx, 0.5 * sy, 1.8 * sx, 12.5 * sy}, 0.8);
    pen.line({4.2 * sx, 0.2 * sy, 4.2 * sx, 12.2 * sy}, 0.8);
    pen.line({0.3 * sx, 5.0 * sy, 5.7 * sx, 3.6 * sy}, 1.6);
    pen.line({0.3 * sx, 9.4 * sy, 5.7 * sx, 8.0 * sy}, 1.6);
}

void glyphFlat(const GlyphPen& pen, double w, double h)
{
    const double sx = w / 5, sy = h / 12;
    pen.line({1.0 * sx, 0, 1.0 * sx, 11.6 * sy}, 0.9);
    // The bowl begins and ends at the stem's x, so the two join.
    pen.curve({1.0 * sx, 8.0 * sy, 2.8 * sx, 6.6 * sy, 4.5 * sx, 7.2 * sy, 4.0 * sx, 9.4 * sy, 1.0 * sx, 11.6 * sy},
              1.3);
}

} // namespace

// Gives sizes before scaling. For a type without an entry it returns false and leaves width and
// height as they were.
bool glyphSize(int32_t type, int& width, int& height)
{
    static const std::map<int32_t, std::pair<int, int>> sizes = {
        {1, {22, 50}},           {5, {8, 21}},   {6, {10, 14}},
        {7, {13, 20}},           {8, {16, 27}},  {9, {12, 9}},
        {10, {11, 9}},           {11, {11, 9}},  {12, {11, 9}},
        {13, {11, 9}},           {15, {6, 13}},  {16, {5, 12}},
        {17, {4, 15}},           {22, {6, 11}},  {23, {6, 18}},
        {24, {6, 25}},           {25, {6, 11}},  {26, {6, 18}},
        {27, {6, 25}},           {31, {22, 28}}, {GlyphMarkSharp, {8, 15}},
        {GlyphMarkFlat, {7, 14}}};
    auto it = sizes.find(type);
    if (it == sizes.end()) return false;
    width = it->second.first;
    height = it->second.second;
    return true;
}

void drawGlyph(plat::Graphics& g, int32_t type, double x, double y, double scale, plat::Color c)
{
    plat::Graphics::Hold hold(g);
    g.ForeColor(c);
    const GlyphPen pen{g, x, y, scale};
    switch (type) {
    case 1: // treble clef
        pen.curve({9.5,  44,   7.5,  46.5, 10,   48.5, 13,   47,   13.6, 42,   12.2, 24,   11.8, 12,
                   13.5, 4,    16.5, 1.5,  17.8, 5,    15.5, 11,   9,    18,   4.5,  25,   4.5,  32,
                   9.5,  36.5, 16,   36,   18.5, 31,   16,   26.5, 11,   26.5, 8.5,  30.5, 11,   34},
                  2.2);
        pen.dot(9.2, 45.5, 2.1);
        break;
    case 31: // bass clef
        pen.dot(4, 7, 3.2);
        pen.curve({2.5, 5.5, 5, 1.5, 11, 0.8, 16.5, 4.5, 17, 11, 12.5, 19, 3.5, 26.5}, 2.4);
        pen.dot(20.2, 5.5, 1.6);
        pen.dot(20.2, 12.5, 1.6);
        break;
    case 5: // quarter rest
        pen.fill({2.2,  0.5, 7.2,  6.5, 4.2,  10.5, 7.5,  15.2, 6.8,  15.5, 3.5, 14.2, 2.2, 16.2, 5.0,
                  20.5, 4.0, 20.8, 0.8, 17.0, 1.4,  13.5, 4.0,  13.2, 1.0,  9.8, 3.8,  6.2, 1.6,  1.0});
        break;
    case 6: // eighth rest
        pen.dot(3, 3.2, 2.2);
        pen.curve({2.0, 5.0, 5.0, 5.2, 9.3, 2.2}, 1.2);
        pen.line({9.3, 2.2, 4.5, 13.5}, 1.3);
        break;
    case 7: // sixteenth rest
        pen.dot(5, 3.2, 2.2);
        pen.curve({4.0, 5.0, 7.5, 5.2, 12.0, 2.2}, 1.2);
        pen.dot(3, 9.2, 2.2);
        pen.curve({2.0, 11.0, 5.5, 11.2, 10.2, 8.2}, 1.2);
        pen.line({12.0, 2.2, 5.0, 19.5}, 1.3);
        break;
    case 8: // thirty-second rest
        // Each further hook sits 6 units lower and 2 to the left of the one before, along the
        // slanted stem that is drawn last.
        pen.dot(7, 3.2, 2.2);
        pen.curve({6.0, 5.0, 10.0, 5.2, 15.0, 2.2}, 1.2);
        pen.dot(5, 9.2, 2.2);
        pen.curve({4.0, 11.0, 8.0, 11.2, 12.8, 8.2}, 1.2);
        pen.dot(3, 15.2, 2.2);
        pen.curve({2.0, 17.0, 6.0, 17.2, 10.6, 14.2}, 1.2);
        pen.line({15.0, 2.2, 6.0, 26.5}, 1.3);
        break;
    case 9:
        glyphHead(pen, 12, true, 2.2);
        break;
    case 10:
    case 11:
        glyphHead(pen, 11, true, 1.6);
        break;
    case 12:
    case 13:
    case 29:
        glyphHead(pen, 11, false, 0);
        break;
    case 15:
        glyphSharp(pen, 6, 13);
        break;
    case GlyphMarkSharp:
        glyphSharp(pen, 8, 15);
        break;
    case 16:
        glyphFlat(pen, 5, 12);
        break;
    case GlyphMarkFlat:
        glyphFlat(pen, 7, 14);
        break;
    case 17: // natural
        pen.line({0.8, 0.3, 0.8, 11.2}, 0.8);
        pen.line({3.2, 3.8, 3.2, 14.7}, 0.8);
        pen.line({0.8, 5.0, 3.2, 4.0}, 1.6);
        pen.line({0.8, 11.0, 3.2, 10.0}, 1.6);
        break;
    // 22 to 24 are one to three flags for an upward stem, 25 to 27 the same for a downward one.
    case 22:
        glyphFlags(pen, 1, true);
        break;
    case 23:
        glyphFlags(pen, 2, true);
        break;
    case 24:
        glyphFlags(pen, 3, true);
        break;
    case 25:
        glyphFlags(pen, 1, false);
        break;
    case 26:
        glyphFlags(pen, 2, false);
        break;
    case 27:
        glyphFlags(pen, 3, false);
        break;
    default:
        break;
    }
}

// Each combination is drawn once and then shared, so drawing on a returned picture would change it
// for later callers too.
std::shared_ptr<plat::Picture> noteValuePicture(int32_t noteLength, int32_t dots)
{
    static std::map<std::pair<int32_t, int32_t>, std::shared_ptr<plat::Picture>> made;
    // Creates an empty entry on the first call. It is filled only after the drawing, so a call
    // left by an exception is tried afresh next time.
    auto& slot = made[{noteLength, dots}];
    if (slot) return slot;
    auto pic = std::make_shared<plat::Picture>(38, 38);
    pic->Transparent(true);
    plat::Graphics& g = pic->Graphics();
    const plat::Color black = plat::RGB(0, 0, 0);
    const int32_t flags = noteLength == 8 ? 1 : noteLength == 16 ? 2 : noteLength == 32 ? 3 : 0;
    // The dots beside the head. Three flags reach down to their rows: there the dots stand right of the flags, and
    // the note a little to the left to leave them room.
    const bool dotsAfterFlags = flags == 3 && dots > 0;
    const double s = 1.2, hx = dotsAfterFlags ? 7 : 9, hy = 23;
    // Length 1 gets the wide hollow head, 2 the narrower hollow one, and the others the solid one.
    const int32_t head = noteLength == 1 ? 9 : noteLength == 2 ? 11 : 13;
    drawGlyph(g, head, hx, hy, s, black);
    // Ten head units right of hx: 9 + 12 = 21, or 19 when the note is moved left. For length 1 no
    // stem is drawn, but the dots are still measured from here.
    const double stemX = hx + 10 * s;
    if (noteLength >= 2) {
        g.ForeColor(black);
        g.DrawPolyline({stemX, hy + 4, stemX, hy - 18}, 1.2);
    }
    // Gives types 22 to 24, hung from the stem's top at y = 5 and not enlarged by s.
    if (flags > 0) drawGlyph(g, 21 + flags, stemX - 0.6, hy - 18, 1.0, black);
    // Three flags reach down to about 5 + 25 = 30, across the dots' row at 26. The first dot then
    // stands at 19 + 7 = 26, otherwise at 21 + 4 = 25.
    const double firstDot = stemX + (dotsAfterFlags ? 7 : 4);
    for (int32_t d = 0; d < dots; ++d) {
        g.ForeColor(black);
        g.FillOval(int(firstDot + d * 5), int(hy + 3), 3, 3);
    }
    slot = pic;
    return pic;
}

} // namespace zel::notes
