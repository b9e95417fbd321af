#include "platform/BandedScrollBars.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace plat {

namespace {

bool whole(double v)
{
    return std::abs(v - std::round(v)) < 1e-9;
}

// Every pixel of the image is opaque.
bool opaque(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] >> 24) != 0xff) return false;
    }
    return true;
}

} // namespace

BandedScrollBars::BandedScrollBars(QStyle* base) : QProxyStyle(base) {}

void BandedScrollBars::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                          const QWidget* widget) const
{
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || bar == nullptr || bar->orientation != Qt::Vertical || painter == nullptr ||
        !painter->isActive()) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // Painted in bands on an image of the bar's device pixels, then laid down at once: where the painter maps the
    // bar to whole device pixels at a whole scale, with nothing of its own that the bar's painting would take.
    const QTransform& t = painter->deviceTransform();
    const double scale = t.m11();
    const QRect r = option->rect;
    const QPointF at = t.map(QPointF(r.topLeft()));
    const int width = int(std::lround(r.width() * scale)), height = int(std::lround(r.height() * scale));
    const bool banded = t.type() <= QTransform::TxScale && scale >= 1 && t.m22() == scale && whole(scale) &&
                        whole(at.x()) && whole(at.y()) && height >= kPoolRows && width > 0 && painter->opacity() == 1 &&
                        painter->compositionMode() == QPainter::CompositionMode_SourceOver;
    if (!banded) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    for (int top = 0; top < height; top += kBandRows) {
        // A band is an image of its own over the rows of the whole one: what falls outside it is not drawn.
        QImage band(image.scanLine(top), width, std::min(kBandRows, height - top), image.bytesPerLine(),
                    image.format());
        band.setDevicePixelRatio(scale);
        QPainter p(&band);
        p.setRenderHints(painter->renderHints());
        p.setFont(painter->font());
        p.setLayoutDirection(painter->layoutDirection());
        p.translate(-r.x(), -r.y() - top / scale);
        QProxyStyle::drawComplexControl(control, option, &p, widget);
    }
    // A bar its style leaves partly transparent is painted where it stands, to blend with what is under it.
    if (!opaque(image)) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // Opaque, the pixels are copied; band by band, so that a painter clipped to more than a rectangle copies few
    // rows at a time too.
    QImage pixels(image.constBits(), width, height, image.bytesPerLine(), QImage::Format_RGB32);
    for (int top = 0; top < height; top += kBandRows) {
        const int rows = std::min(kBandRows, height - top);
        painter->drawImage(QRectF(r.x(), r.y() + top / scale, width / scale, rows / scale), pixels,
                           QRectF(0, top, width, rows));
    }
}

void paintScrollBarsInBands()
{
    QStyle* current = QApplication::style();
    if (current == nullptr || dynamic_cast<BandedScrollBars*>(current) != nullptr) return;
    QStyle* base = QStyleFactory::create(current->name());
    if (base == nullptr) return; // a style the factory cannot make again: painted as it is
    QApplication::setStyle(new BandedScrollBars(base));
}

} // namespace plat
