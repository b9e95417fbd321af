/*
 * Paints the oval or rounded rectangle inset by half the border, since a pen is centred on the
 * outline: a width of 4 moves each edge in by 2.
 */
#include "platform/ShapeWidget.h"

#include <QPainter>

namespace plat {

void ShapeWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal half = borderWidth / 2.0;
    const QRectF r = QRectF(rect()).adjusted(half, half, -half, -half);
    p.setBrush(QColor(fill.r, fill.g, fill.b));
    // A QPen of width 0 would still draw a thin line, so no border needs NoPen.
    if (borderWidth > 0)
        p.setPen(QPen(QColor(border.r, border.g, border.b), borderWidth));
    else
        p.setPen(Qt::NoPen);
    if (oval_)
        p.drawEllipse(r);
    else
        p.drawRoundedRect(r, cornerWidth / 2.0, cornerHeight / 2.0);
}

} // namespace plat
