#include "platform/BandedScrollBars.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>
#include <array>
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

// The property of a scroll bar this style has marked as painted opaque.
constexpr char kOpaqueMark[] = "zelBandedOpaque";

// A scroll bar painted opaque over the whole of its widget needs nothing painted under it: marked so, the toolkit
// repaints neither its parent nor a sibling beneath it with it. Marked after the paint (not while the toolkit is
// painting), and unmarked and repainted once the bar comes out partly transparent.
void markOpaque(const QWidget* widget, const QRect& rect, bool opaque)
{
    auto* bar = const_cast<QScrollBar*>(qobject_cast<const QScrollBar*>(widget));
    if (bar == nullptr || rect != bar->rect() || bar->property(kOpaqueMark).toBool() == opaque) return;
    if (opaque && bar->testAttribute(Qt::WA_OpaquePaintEvent)) return; // opaque by its own account
    QMetaObject::invokeMethod(
        bar,
        [bar, opaque] {
            if (bar->property(kOpaqueMark).toBool() == opaque) return;
            bar->setAttribute(Qt::WA_OpaquePaintEvent, opaque);
            bar->setProperty(kOpaqueMark, opaque);
            if (!opaque) bar->update();
        },
        Qt::QueuedConnection);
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
    // The parts of the bar each band draws: the groove (a style may fill the whole bar with it) and those within
    // a few pixels of the band (the arrows only at the ends).
    static constexpr std::array<SubControl, 7> parts{SC_ScrollBarAddLine, SC_ScrollBarSubLine, SC_ScrollBarAddPage,
                                                     SC_ScrollBarSubPage, SC_ScrollBarFirst,   SC_ScrollBarLast,
                                                     SC_ScrollBarSlider};
    std::array<QRect, parts.size()> areas;
    for (std::size_t i = 0; i < parts.size(); ++i)
        areas[i] = QProxyStyle::subControlRect(control, bar, parts[i], widget);
    QStyleOptionSlider bandOption(*bar);
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    for (int top = 0; top < height; top += kBandRows) {
        const int rows = std::min(kBandRows, height - top);
        const QRect near(r.x(), r.y() + int(std::floor(top / scale)) - kPartMargin, r.width(),
                         int(std::ceil(rows / scale)) + 2 * kPartMargin + 1);
        bandOption.subControls = bar->subControls & SC_ScrollBarGroove;
        for (std::size_t i = 0; i < parts.size(); ++i)
            if ((bar->subControls & parts[i]) && areas[i].intersects(near)) bandOption.subControls |= parts[i];
        // A band is an image of its own over the rows of the whole one: what falls outside it is not drawn.
        QImage band(image.scanLine(top), width, rows, image.bytesPerLine(), image.format());
        band.setDevicePixelRatio(scale);
        QPainter p(&band);
        p.setRenderHints(painter->renderHints());
        p.setFont(painter->font());
        p.setLayoutDirection(painter->layoutDirection());
        p.translate(-r.x(), -r.y() - top / scale);
        QProxyStyle::drawComplexControl(control, &bandOption, &p, widget);
    }
    // A bar its style leaves partly transparent is painted where it stands, to blend with what is under it.
    const bool covers = opaque(image);
    markOpaque(widget, r, covers);
    if (!covers) {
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
