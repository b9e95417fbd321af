// Staff glyphs and note-length pictures, drawn with paths.

#include "Art.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <cmath>

namespace art {

namespace {

// A note head: a tilted ellipse centred at c with half axes rx, ry; hollow heads keep a slanted hole.
void noteHead(QPainter& p, QPointF c, double rx, double ry, QColor colour, bool hollow, bool whole)
{
    // The head is built around the origin, then tilted and moved, so that it turns about its own
    // centre. A whole note's outline stays level; the others rise 20 degrees to the right.
    QPainterPath head;
    head.addEllipse(QPointF(0, 0), rx, ry);
    QTransform t;
    t.translate(c.x(), c.y());
    t.rotate(whole ? 0 : -20);
    head = t.map(head);
    if (hollow) {
        QPainterPath hole;
        if (whole)
            hole.addEllipse(QPointF(0, 0), rx * 0.42, ry * 0.62);
        else
            hole.addEllipse(QPointF(0, 0), rx * 0.78, ry * 0.36);
        QTransform h;
        h.translate(c.x(), c.y());
        h.rotate(whole ? 35 : -20);
        // The hole is cut out of the path, so nothing is painted there. With rx 5 and ry 3.5 a
        // half note's hole is a slit with half axes 3.9 and 1.26, tilted like the head; a whole
        // note's is rounder and turned 35 degrees the other way.
        head = head.subtracted(h.map(hole));
    }
    p.fillPath(head, colour);
}

// One flag hanging from a stem at x = 0: down from y (stem up) or up from y (stem down).
void flag(QPainter& p, double y, double w, double len, bool stemUp, QColor colour)
{
    // dir mirrors the flag vertically. The first curve runs from the stem to the tip, the second
    // back to the stem at 45% of the length. For y 3, w 7, len 9 and stem up, the tip is (5.95,
    // 12) and the return point (0.3, 7.05).
    const double dir = stemUp ? 1.0 : -1.0;
    QPainterPath f;
    f.moveTo(0.3, y);
    f.cubicTo(0.8, y + dir * len * 0.35, w, y + dir * len * 0.45, w * 0.85, y + dir * len);
    f.cubicTo(w * 0.95, y + dir * len * 0.6, w * 0.3, y + dir * len * 0.55, 0.3, y + dir * len * 0.45);
    f.closeSubpath();
    p.fillPath(f, colour);
}

void drawTrebleClef(QPainter& p, double w, double h, QColor c)
{
    p.save();
    // The clef is designed on a 22 by 50 grid and stretched to w by h. The scale also affects the
    // pen, so the line's thickness changes with the size.
    p.scale(w / 22.0, h / 50.0);
    QPainterPath s;
    s.moveTo(12.5, 34.5);
    s.cubicTo(9.0, 35.5, 8.0, 30.5, 11.5, 29.0);
    s.cubicTo(16.5, 27.0, 19.5, 32.5, 16.5, 36.5);
    s.cubicTo(13.5, 40.5, 5.0, 40.0, 4.0, 33.0);
    s.cubicTo(3.0, 26.0, 10.0, 21.5, 13.5, 16.5);
    s.cubicTo(16.5, 12.0, 17.0, 3.5, 14.0, 2.0);
    s.cubicTo(11.0, 1.5, 9.5, 8.0, 10.0, 14.0);
    s.lineTo(12.5, 44.5);
    s.cubicTo(12.8, 48.5, 8.0, 49.0, 6.8, 46.5);
    p.setPen(QPen(c, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(s);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(7.5, 45.0), 2.3, 2.3);
    p.restore();
}

void drawBassClef(QPainter& p, double w, double h, QColor c)
{
    p.save();
    p.scale(w / 22.0, h / 28.0);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(4.5, 8.0), 2.8, 2.8);
    // One closed outline: the outer edge goes over the top and down to the tail at (2.0, 26.5),
    // and the inner edge comes back, which gives the line its changing thickness.
    QPainterPath arc;
    arc.moveTo(2.2, 7.5);
    arc.cubicTo(3.0, 1.0, 16.5, 0.5, 16.0, 9.5);
    arc.cubicTo(15.5, 17.0, 9.0, 22.5, 2.0, 26.5);
    arc.cubicTo(7.5, 22.0, 12.5, 17.0, 12.6, 9.5);
    arc.cubicTo(12.8, 3.0, 6.0, 3.2, 4.0, 6.0);
    arc.closeSubpath();
    p.drawPath(arc);
    p.drawEllipse(QPointF(19.5, 5.5), 1.6, 1.6);
    p.drawEllipse(QPointF(19.5, 12.5), 1.6, 1.6);
    p.restore();
}

void drawQuarterRest(QPainter& p, double w, double h, QColor c)
{
    p.save();
    p.scale(w / 8.0, h / 21.0);
    QPainterPath z;
    z.moveTo(2.0, 0.5);
    z.lineTo(7.2, 6.5);
    z.cubicTo(5.0, 8.5, 4.2, 10.5, 7.0, 13.5);
    z.lineTo(6.4, 14.2);
    z.cubicTo(3.0, 12.8, 1.5, 15.5, 5.0, 20.5);
    z.cubicTo(0.0, 17.5, 0.0, 12.5, 4.5, 13.0);
    z.lineTo(0.8, 8.5);
    z.cubicTo(3.5, 6.5, 4.0, 4.5, 1.5, 1.2);
    z.closeSubpath();
    p.fillPath(z, c);
    p.restore();
}

// Eighth and shorter rests: a diagonal stem with `hooks` blobs on its left.
void drawHookRest(QPainter& p, double w, double h, int hooks, QColor c)
{
    // For w 10, h 16 and two hooks, step is 5 and slant 0.35, so the stem runs from (9, 1) to
    // (4.1, 15). Limiting slant to w / h keeps a narrow rest from leaning further than its width.
    const double step = h / (hooks + 1.2);
    const double slant = std::min(0.35, w / h);
    p.setPen(QPen(c, std::max(1.0, w / 9.0), Qt::SolidLine, Qt::RoundCap));
    // The stem from the top right down to the bottom, leaning left.
    const QPointF top(w - 1.0, 1.0);
    const QPointF bottom(w - 1.0 - slant * (h - 2.0), h - 1.0);
    p.drawLine(top, bottom);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    for (int i = 0; i < hooks; ++i) {
        const double y = 1.0 + i * step;
        // x is the stem's position at height y, so each hook meets the leaning stem: in the same
        // example the second hook has y 6 and x 7.25. The radius limit of 0.42 * step keeps
        // neighbouring blobs apart.
        const double x = w - 1.0 - slant * (y - 1.0);
        const double r = std::min(2.3, step * 0.42);
        const QPointF blob(x - (w * 0.55), y + r);
        p.drawEllipse(blob, r, r);
        QPainterPath hook;
        hook.moveTo(blob.x(), blob.y() + r * 0.6);
        hook.cubicTo(blob.x() + r * 2.0, blob.y() + r * 1.6, x - 1.0, y + r * 0.8, x, y);
        hook.lineTo(x - 0.6, y + r * 1.6);
        hook.cubicTo(x - 2.0, y + r * 2.2, blob.x() + r, blob.y() + r * 1.9, blob.x(), blob.y() + r * 0.6);
        p.drawPath(hook);
    }
}

void drawSharp(QPainter& p, double w, double h, QColor c)
{
    const double lw = std::max(0.9, w / 7.0);
    p.setPen(QPen(c, lw));
    p.drawLine(QPointF(w * 0.32, 0.5), QPointF(w * 0.32, h - 1.0));
    p.drawLine(QPointF(w * 0.68, 0.0), QPointF(w * 0.68, h - 1.5));
    p.setPen(QPen(c, std::max(1.6, h / 7.0)));
    p.drawLine(QPointF(0.0, h * 0.40), QPointF(w, h * 0.30));
    p.drawLine(QPointF(0.0, h * 0.72), QPointF(w, h * 0.62));
}

void drawFlat(QPainter& p, double w, double h, QColor c)
{
    p.setPen(QPen(c, std::max(0.9, w / 6.0)));
    p.drawLine(QPointF(0.8, 0.0), QPointF(0.8, h - 0.5));
    QPainterPath bowl;
    bowl.moveTo(0.8, h * 0.62);
    // The control point at 1.15 * w lies outside the picture but only pulls the curve; at w 8 the
    // bowl reaches an x of about 5.8. The second curve returns inside the first and leaves the
    // bowl open.
    bowl.cubicTo(w * 0.7, h * 0.42, w * 1.15, h * 0.62, 0.8, h - 0.5);
    bowl.cubicTo(w * 0.7, h * 0.76, w * 0.6, h * 0.58, 0.8, h * 0.70);
    bowl.closeSubpath();
    p.fillPath(bowl, c);
}

void drawNatural(QPainter& p, double w, double h, QColor c)
{
    p.setPen(QPen(c, std::max(0.9, w / 5.0)));
    // The left upright stops just below the lower bar and the right one starts at the upper bar,
    // so the two bars join them into one sign.
    p.drawLine(QPointF(0.6, 0.0), QPointF(0.6, h * 0.72));
    p.drawLine(QPointF(w - 0.6, h * 0.28), QPointF(w - 0.6, h));
    p.setPen(QPen(c, std::max(1.5, h / 8.0)));
    p.drawLine(QPointF(0.0, h * 0.36), QPointF(w, h * 0.28));
    p.drawLine(QPointF(0.0, h * 0.70), QPointF(w, h * 0.62));
}

} // namespace

QImage glyph(Glyph g, int width, int height, QColor colour, int count)
{
    QImage img = blank(width, height);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = width;
    const double h = height;
    switch (g) {
    case Glyph::TrebleClef:
        drawTrebleClef(p, w, h, colour);
        break;
    case Glyph::BassClef:
        drawBassClef(p, w, h, colour);
        break;
    case Glyph::QuarterRest:
        drawQuarterRest(p, w, h, colour);
        break;
    case Glyph::EighthRest:
        drawHookRest(p, w, h, 1, colour);
        break;
    case Glyph::SixteenthRest:
        drawHookRest(p, w, h, 2, colour);
        break;
    case Glyph::ThirtySecondRest:
        drawHookRest(p, w, h, 3, colour);
        break;
    case Glyph::WholeHead:
        noteHead(p, QPointF(w / 2, h / 2), w / 2 - 0.5, h / 2 - 0.5, colour, true, true);
        break;
    // The left and right variants of a head differ only in a shift of 0.25 pixels from the middle,
    // towards the side named.
    case Glyph::HalfHeadLeft:
        noteHead(p, QPointF(w / 2 - 0.25, h / 2), w / 2 - 0.75, h / 2 - 1.2, colour, true, false);
        break;
    case Glyph::HalfHeadRight:
        noteHead(p, QPointF(w / 2 + 0.25, h / 2), w / 2 - 0.75, h / 2 - 1.2, colour, true, false);
        break;
    case Glyph::QuarterHeadLeft:
        noteHead(p, QPointF(w / 2 - 0.25, h / 2), w / 2 - 0.75, h / 2 - 1.2, colour, false, false);
        break;
    case Glyph::QuarterHeadRight:
        noteHead(p, QPointF(w / 2 + 0.25, h / 2), w / 2 - 0.75, h / 2 - 1.2, colour, false, false);
        break;
    case Glyph::Sharp:
        drawSharp(p, w, h, colour);
        break;
    case Glyph::Flat:
        drawFlat(p, w, h, colour);
        break;
    case Glyph::Natural:
        drawNatural(p, w, h, colour);
        break;
    case Glyph::FlagsUp:
    case Glyph::FlagsDown: {
        const bool up = g == Glyph::FlagsUp;
        for (int i = 0; i < count; ++i) {
            // Flags start 7 pixels apart: y is 0, 7, 14 with the stem up, or h, h - 7, h - 14 with
            // it down. Each is 10.5 long, so three need a height of 24.5. A count of 0 leaves the
            // picture white.
            const double y = up ? i * 7.0 : h - i * 7.0;
            flag(p, y, w, 10.5, up, colour);
        }
        break;
    }
    }
    return img;
}

QImage noteLength(int size, int value, int dots)
{
    QImage img = blank(size, size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0);
    const QColor ink(0x10, 0x10, 0x18);
    const QPointF head(10.5, 24.0);
    const bool hollow = value <= 2;
    noteHead(p, head, value == 1 ? 5.6 : 5.0, value == 1 ? 3.9 : 3.5, ink, hollow, value == 1);
    if (value >= 2) {
        const double stemX = head.x() + 4.3;
        p.setPen(QPen(ink, 1.3));
        p.drawLine(QPointF(stemX, head.y() - 1.2), QPointF(stemX, 3.0));
        // Values 1, 2 and 4 get no flag; 2 and 4 differ only in the hollow head.
        int flags = value == 8 ? 1 : value == 16 ? 2 : value == 32 ? 3 : 0;
        p.save();
        // flag draws from a stem at x = 0 and begins 0.3 to its right, so this shift brings its
        // edge onto the stem's centre at 14.8. The flags start at y 3, 8 and 13, and the last ends
        // at 22, above the head's centre.
        p.translate(stemX - 0.3, 0);
        for (int i = 0; i < flags; ++i)
            flag(p, 3.0 + i * 5.0, 7.0, 9.0, true, ink);
        p.restore();
    }
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    for (int d = 0; d < dots; ++d)
        p.drawEllipse(QPointF(20.5 + d * 5.0, 24.5), 1.6, 1.6);
    return img;
}

} // namespace art
