// Edition logos: an emblem in a rounded badge with the product name below.

#include "Art.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace art {

namespace {

// All measures are fractions of r, so the figure fits a box of any size. In a 100 by 100 box the
// heads lie at (30, 78) and (68, 66) and the stem tops at y 28 and 16, which makes the beam rise
// to the right.
void beamedNotes(QPainter& p, QRectF r, QColor ink)
{
    // Two eighth notes joined by a beam.
    const double hx = r.width() * 0.13;
    const double hy = r.height() * 0.09;
    const QPointF a(r.left() + r.width() * 0.3, r.top() + r.height() * 0.78);
    const QPointF b(r.left() + r.width() * 0.68, r.top() + r.height() * 0.66);
    for (QPointF c : {a, b}) {
        QPainterPath head;
        head.addEllipse(QPointF(0, 0), hx, hy);
        // The later call acts first on the points, so the head is tilted about its own centre and
        // then moved into place.
        QTransform t;
        t.translate(c.x(), c.y());
        t.rotate(-22);
        p.fillPath(t.map(head), ink);
    }
    const double stem = r.height() * 0.5;
    const double sw = r.width() * 0.045;
    QPainterPath stems;
    // The stem's right side stays at 0.85 of the head's half width, so it overlaps the head and no
    // gap shows between them.
    stems.addRect(QRectF(a.x() + hx * 0.85 - sw, a.y() - stem, sw, stem));
    stems.addRect(QRectF(b.x() + hx * 0.85 - sw, b.y() - stem, sw, stem));
    p.fillPath(stems, ink);
    QPainterPath beam;
    const double bh = r.height() * 0.09;
    beam.moveTo(a.x() + hx * 0.85 - sw, a.y() - stem);
    beam.lineTo(b.x() + hx * 0.85, b.y() - stem);
    beam.lineTo(b.x() + hx * 0.85, b.y() - stem + bh);
    beam.lineTo(a.x() + hx * 0.85 - sw, a.y() - stem + bh);
    beam.closeSubpath();
    p.fillPath(beam, ink);
}

void keys(QPainter& p, QRectF r, QColor ink)
{
    // A short piano keyboard: seven white keys with five black ones.
    const double kw = r.width() / 7.0;
    p.setPen(QPen(ink, 1.2));
    p.setBrush(QColor(0xF8, 0xF6, 0xF0));
    for (int i = 0; i < 7; ++i)
        p.drawRect(QRectF(r.left() + i * kw, r.top(), kw, r.height()));
    p.setBrush(ink);
    // Black key i is centred on the border between white keys i and i + 1: with kw = 10, key 0
    // covers 6.8 to 13.2. Leaving out 2 gives the groups of two and three. They are painted last
    // to lie over the white keys.
    for (int i : {0, 1, 3, 4, 5})
        p.drawRect(QRectF(r.left() + (i + 0.68) * kw, r.top(), kw * 0.64, r.height() * 0.6));
}

void microphone(QPainter& p, QRectF r, QColor ink)
{
    const QPointF c(r.center().x(), r.top() + r.height() * 0.3);
    const double w = r.width() * 0.3;
    QPainterPath head;
    head.addRoundedRect(QRectF(c.x() - w / 2, c.y() - w * 0.75, w, w * 1.5), w / 2, w / 2);
    p.fillPath(head, ink);
    p.setPen(QPen(ink, r.width() * 0.05, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // From 200 degrees the arc sweeps 140 degrees through the bottom and forms a cradle. Its
    // lowest point is c.y + w, exactly where the stand's line begins.
    p.drawArc(QRectF(c.x() - w * 0.85, c.y() - w * 0.6, w * 1.7, w * 1.6), 200 * 16, 140 * 16);
    p.drawLine(QPointF(c.x(), c.y() + w * 1.0), QPointF(c.x(), r.top() + r.height() * 0.85));
    p.drawLine(QPointF(c.x() - w * 0.6, r.top() + r.height() * 0.85),
               QPointF(c.x() + w * 0.6, r.top() + r.height() * 0.85));
}

void chordSheet(QPainter& p, QRectF r, QColor ink, QColor accent)
{
    // A sheet with chord names over lyric lines.
    QPainterPath sheet;
    sheet.addRoundedRect(r, 4, 4);
    p.fillPath(sheet, QColor(0xFA, 0xF8, 0xF2));
    p.setPen(QPen(ink, 1.2));
    p.drawPath(sheet);
    QFont f("DejaVu Sans");
    f.setPixelSize(static_cast<int>(r.height() * 0.17));
    f.setBold(true);
    p.setFont(f);
    p.setPen(accent);
    const double lh = r.height() / 3.0;
    const char* chords[] = {"C    G", "Am   F"};
    for (int i = 0; i < 2; ++i) {
        const double y = r.top() + lh * (i + 0.62);
        p.drawText(QPointF(r.left() + r.width() * 0.12, y), QString::fromLatin1(chords[i]));
        p.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(r.left() + r.width() * 0.12, y + lh * 0.3),
                   QPointF(r.right() - r.width() * 0.14, y + lh * 0.3));
        // Text is drawn in the pen's colour, so the accent has to return before the next chord
        // row.
        p.setPen(accent);
    }
}

} // namespace

QImage logo(int width, int height, const QString& name, Emblem emblem, QColor main, QColor accent)
{
    QImage img = blank(width, height);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // The badge is limited by width or height, whichever is tighter. For 160 by 120 the side is
    // min(152, 81.6) = 81.6, the badge starts at x 39.2, and the name box below it is 28.4 high.
    const double side = std::min(width - 8.0, height * 0.68);
    const QRectF badge((width - side) / 2, 4, side, side);
    QLinearGradient g(badge.topLeft(), badge.bottomRight());
    g.setColorAt(0, main.lighter(135));
    g.setColorAt(1, main.darker(125));
    QPainterPath round;
    round.addRoundedRect(badge, side * 0.22, side * 0.22);
    p.fillPath(round, g);
    p.setPen(QPen(main.darker(160), 1.5));
    p.drawPath(round);

    const QRectF inner = badge.adjusted(side * 0.18, side * 0.16, -side * 0.18, -side * 0.16);
    const QColor ink(0x1A, 0x1C, 0x24);
    switch (emblem) {
    case Emblem::Arranger:
        keys(p, QRectF(inner.left(), inner.top() + inner.height() * 0.52, inner.width(), inner.height() * 0.46), ink);
        beamedNotes(p, QRectF(inner.left(), inner.top() - inner.height() * 0.06, inner.width(), inner.height() * 0.6),
                    accent);
        break;
    case Emblem::Karaoke:
        // This emblem stands directly on the coloured badge, so it gets a light ink in place of
        // the dark one used with keys and paper.
        microphone(p, inner, QColor(0xF4, 0xF0, 0xF8));
        beamedNotes(p,
                    QRectF(inner.left() + inner.width() * 0.45, inner.top(), inner.width() * 0.6, inner.height() * 0.5),
                    accent);
        break;
    case Emblem::SongSheet:
        // The chord names take a darker shade of main. The accent goes to the notes, which are
        // drawn last so that they lie over the sheet's corner.
        chordSheet(p, inner.adjusted(0, inner.height() * 0.05, -inner.width() * 0.08, -inner.height() * 0.05), ink,
                   main.darker(140));
        beamedNotes(p,
                    QRectF(inner.left() + inner.width() * 0.55, inner.top() - inner.height() * 0.2,
                           inner.width() * 0.55, inner.height() * 0.55),
                    accent);
        break;
    }

    QFont f("DejaVu Sans");
    f.setBold(true);
    // The size follows the height alone, so a long name is neither shrunk nor wrapped.
    f.setPixelSize(static_cast<int>(height * 0.13));
    p.setFont(f);
    const QRectF nameBox(0, badge.bottom() + 4, width, height - badge.bottom() - 6);
    p.setPen(main.darker(150));
    p.drawText(nameBox, Qt::AlignHCenter | Qt::AlignVCenter, name);
    return img;
}

} // namespace art
