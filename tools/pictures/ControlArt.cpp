// Spin wheel, channel-grid and live-window pictures.

#include "Art.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace art {

// Gives the drawing functions their starting canvas. The fill is needed because a new QImage holds
// undefined pixels. The format has no alpha, so the background is plain white.
QImage blank(int width, int height)
{
    QImage img(width, height, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

namespace {

// Fills a triangle centred on (cx, cy): half is half the base, and the height is 0.9 * half. With
// half = 5 the base is 10 and the height 4.5. Image y grows downwards, so the upward arrow has its
// base at the larger y.
void triangle(QPainter& p, double cx, double cy, double half, bool up, QColor c)
{
    QPainterPath t;
    const double h = half * 0.9;
    if (up) {
        t.moveTo(cx - half, cy + h / 2);
        t.lineTo(cx + half, cy + h / 2);
        t.lineTo(cx, cy - h / 2);
    } else {
        t.moveTo(cx - half, cy - h / 2);
        t.lineTo(cx + half, cy - h / 2);
        t.lineTo(cx, cy + h / 2);
    }
    t.closeSubpath();
    p.fillPath(t, c);
}

} // namespace

QImage spinWheel(int width, int height, int state)
{
    QImage img = blank(width, height);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1-pixel outline on pixel centres: at width 16 it runs from 0.5
    // to 15.5 and stays sharp.
    const QRectF body(0.5, 0.5, width - 1.0, height - 1.0);
    const double mid = height / 2.0;

    QLinearGradient face(0, 0, width, 0);
    face.setColorAt(0, QColor(0xF2, 0xF3, 0xF5));
    face.setColorAt(1, QColor(0xD2, 0xD5, 0xDA));
    QPainterPath outline;
    outline.addRoundedRect(body, 3.5, 3.5);
    p.fillPath(outline, face);

    // The hovered or pressed half.
    if (state != 0) {
        const bool upper = state == 1 || state == 3;
        const bool pressed = state >= 3;
        const QColor tint = pressed ? QColor(0x5A, 0x86, 0xC8) : QColor(0xC4, 0xDA, 0xF4);
        // The clip keeps the square-cornered tint inside the rounded body. It has to be undone
        // before the outline is drawn, since half the pen's width lies outside that path and would
        // be cut off.
        p.save();
        p.setClipPath(outline);
        p.fillRect(QRectF(0, upper ? 0 : mid, width, mid), tint);
        p.restore();
    }

    p.setPen(QPen(QColor(0x7A, 0x80, 0x8A), 1.0));
    p.drawPath(outline);
    p.setPen(QPen(QColor(0x9A, 0xA0, 0xAA), 1.0));
    p.drawLine(QPointF(2, mid), QPointF(width - 2, mid));

    const QColor arrow(0x30, 0x34, 0x3C);
    const QColor arrowPressed(0xF0, 0xF4, 0xFA);
    const double half = std::max(2.0, width * 0.28);
    // Each arrow sits in the middle of its half, moved 0.5 towards the dividing line: at height 20
    // the centres are 5.5 and 14.5.
    triangle(p, width / 2.0, mid / 2.0 + 0.5, half, true, state == 3 ? arrowPressed : arrow);
    triangle(p, width / 2.0, mid + mid / 2.0 - 0.5, half, false, state == 4 ? arrowPressed : arrow);
    return img;
}

QImage mute(int size, bool muted)
{
    QImage img = blank(size, size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The shapes are laid out on an 18-unit grid, so a 36-pixel lamp doubles every coordinate and
    // pen width.
    const double s = size / 18.0;
    // A small loudspeaker.
    QPainterPath speaker;
    speaker.moveTo(2.5 * s, 7 * s);
    speaker.lineTo(5.5 * s, 7 * s);
    speaker.lineTo(9 * s, 3.5 * s);
    speaker.lineTo(9 * s, 14.5 * s);
    speaker.lineTo(5.5 * s, 11 * s);
    speaker.lineTo(2.5 * s, 11 * s);
    speaker.closeSubpath();
    p.fillPath(speaker, muted ? QColor(0x80, 0x80, 0x84) : QColor(0x30, 0x34, 0x3A));
    if (muted) {
        p.setPen(QPen(QColor(0xD0, 0x20, 0x20), 1.8 * s, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(11 * s, 6 * s), QPointF(16 * s, 12 * s));
        p.drawLine(QPointF(16 * s, 6 * s), QPointF(11 * s, 12 * s));
    } else {
        p.setPen(QPen(QColor(0x20, 0x9A, 0x40), 1.4 * s, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock, so
        // this runs from -50 to +50 degrees and bulges away from the speaker. Both arcs are
        // centred at height 9, the speaker's middle.
        p.drawArc(QRectF(7 * s, 6 * s, 6 * s, 6 * s), -50 * 16, 100 * 16);
        p.drawArc(QRectF(6 * s, 3.5 * s, 10 * s, 11 * s), -50 * 16, 100 * 16);
    }
    return img;
}

QImage knob(int size, bool active)
{
    QImage img = blank(size, size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const double c = size / 2.0;
    const double r = size / 2.0 - 1.0;
    if (active) {
        // A coloured ring: the value comes from the song.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xF0, 0x90, 0x20));
        p.drawEllipse(QPointF(c, c), r, r);
    }
    QRadialGradient face(QPointF(c - r * 0.35, c - r * 0.35), r * 1.6);
    face.setColorAt(0, QColor(0x6A, 0x72, 0x7E));
    face.setColorAt(1, QColor(0x22, 0x26, 0x2C));
    p.setBrush(face);
    p.setPen(QPen(QColor(0x14, 0x16, 0x1A), 0.8));
    // An active knob gets a smaller face so that the ring shows: at size 20, r is 9 and the face
    // shrinks to 7.4.
    const double inner = active ? r - 1.6 : r;
    p.drawEllipse(QPointF(c, c), inner, inner);
    // The scale's end marks at 120 and 60 degrees (values 0 and 127), just outside the dot's path.
    p.setPen(QPen(QColor(0x9C, 0xA4, 0xB0), 0.9));
    // With y pointing down, 120 degrees is lower left and 60 lower right. The 6.4 is in pixels and
    // does not scale with size, while the outer end follows inner.
    for (double deg : {120.0, 60.0}) {
        const double a = deg * M_PI / 180.0;
        p.drawLine(QPointF(c + 6.4 * std::cos(a), c + 6.4 * std::sin(a)),
                   QPointF(c + inner * std::cos(a), c + inner * std::sin(a)));
    }
    return img;
}

QImage darkTile(int size)
{
    QImage img(size, size, QImage::Format_RGB32);
    const TileNoise noise(size, 0x5EED01u);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double n = noise.fractal(x, y, size / 4);
            // n stays in [0, 1], so v runs from 35 to 57 and needs no clamping, even with 3 added
            // for blue.
            const int v = static_cast<int>(0x2E + 22 * (n - 0.5));
            img.setPixel(x, y, qRgb(v, v, v + 3));
        }
    return img;
}

QImage key(int width, int height, KeyFace face)
{
    QImage img = blank(width, height);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(1, 1, width - 2.0, height - 2.0), 4.5, 4.5);
    QLinearGradient g(0, 0, 0, height);
    QColor edge;
    // Each face sets its gradient stops and the edge colour; a new face has to do the same, or
    // edge keeps QColor's invalid default.
    switch (face) {
    case KeyFace::Normal:
        g.setColorAt(0, QColor(0xF7, 0xF5, 0xEE));
        g.setColorAt(0.85, QColor(0xE2, 0xDF, 0xD4));
        g.setColorAt(1, QColor(0xC6, 0xC2, 0xB6));
        edge = QColor(0x6C, 0x68, 0x60);
        break;
    case KeyFace::Unavailable:
        g.setColorAt(0, QColor(0xA8, 0xA8, 0xA8));
        g.setColorAt(0.85, QColor(0x90, 0x90, 0x90));
        g.setColorAt(1, QColor(0x78, 0x78, 0x78));
        edge = QColor(0x58, 0x58, 0x58);
        break;
    case KeyFace::Black:
        g.setColorAt(0, QColor(0x3A, 0x3A, 0x3E));
        g.setColorAt(0.8, QColor(0x16, 0x16, 0x18));
        g.setColorAt(1, QColor(0x08, 0x08, 0x0A));
        edge = QColor(0x00, 0x00, 0x00);
        break;
    }
    p.fillPath(shape, g);
    p.setPen(QPen(edge, 1.2));
    p.drawPath(shape);
    // A soft highlight along the top edge.
    const QColor shine = face == KeyFace::Black ? QColor(0x60, 0x60, 0x66) : QColor(0xFA, 0xFA, 0xF7, 200);
    // At y 2.5 the line covers pixel row 2, just under the edge that ends at 1.6. The 5-pixel
    // margins keep it inside the rounded corners.
    p.setPen(QPen(shine, 1.0));
    p.drawLine(QPointF(5, 2.5), QPointF(width - 5.0, 2.5));
    return img;
}

} // namespace art
