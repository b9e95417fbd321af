#include "platform/Graphics.h"

#include "platform/FontSetUp.h"
#include "platform/Picture.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPolygon>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace plat {

namespace {

QColor toQColor(Color c)
{
    return QColor(c.r, c.g, c.b);
}

// Convex hull of a point set (monotone chain), for the area swept by a rectangular pen.
QPolygon convexHull(std::vector<QPoint> pts)
{
    std::sort(pts.begin(), pts.end(),
              [](const QPoint& a, const QPoint& b) { return a.x() < b.x() || (a.x() == b.x() && a.y() < b.y()); });
    pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
    if (pts.size() < 3) return QPolygon(QList<QPoint>(pts.begin(), pts.end()));
    auto cross = [](const QPoint& o, const QPoint& a, const QPoint& b) {
        return qint64(a.x() - o.x()) * (b.y() - o.y()) - qint64(a.y() - o.y()) * (b.x() - o.x());
    };
    std::vector<QPoint> hull(2 * pts.size());
    size_t k = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0)
            --k;
        hull[k++] = pts[i];
    }
    for (size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(hull[k - 2], hull[k - 1], pts[i - 1]) <= 0)
            --k;
        hull[k++] = pts[i - 1];
    }
    hull.resize(k - 1);
    return QPolygon(QList<QPoint>(hull.begin(), hull.end()));
}

// Size in drawing coordinates: images and pixmaps count device pixels, which a painter scales by their
// device pixel ratio.
QSize logicalSize(const QPaintDevice* device)
{
    if (!device) return QSize(0, 0);
    const int type = device->devType();
    if (type == QInternal::Image || type == QInternal::Pixmap) {
        const double ratio = device->devicePixelRatioF();
        if (ratio > 0 && ratio != 1.0) return QSize(int(device->width() / ratio), int(device->height() / ratio));
    }
    return QSize(device->width(), device->height());
}

// Text of this many pixels and more is drawn as outlines: Qt keeps no glyph images for it.
constexpr int kOutlinedTextPixels = 64;

// Lays the text out unwrapped, left to right (the glyph runs of a painter's drawText); whether it took one line.
// The shaped glyphs are kept past the layout, so that taking the glyph runs does not shape the text again.
bool layOutOneLine(QTextLayout& layout)
{
    layout.setCacheEnabled(true);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    const bool oneLine = line.isValid() && !layout.createLine().isValid();
    layout.endLayout();
    return oneLine;
}

// The measures and shapes of the text a thread draws, by font and text: a grid draws the same captions at every
// paint, and each one is measured to be centred or shortened. Forgotten when the fonts change.
class TextMeasures
{
  public:
    static TextMeasures& forThisThread()
    {
        thread_local TextMeasures measures;
        measures.forgetOnFontChange();
        return measures;
    }

    // Text that is drawn from its shape is measured from it (the same advance): a caption measured to be placed
    // is then shaped once for its measure and its drawing.
    double width(const QFont& font, const QString& text)
    {
        if (const Shaped* s = shaped(font, text)) return s->advance;
        return remembered(widths_, kMaxEntries, Key{font, text},
                          [&] { return QFontMetricsF(font).horizontalAdvance(text); });
    }

    // The box the text's glyphs cover, from the baseline's start: the line's height, and the glyphs' own boxes at
    // their places, each to the whole pixel after its start (as QFontMetricsF::boundingRect boxes a text, which
    // would shape it again).
    QRectF ink(const QFont& font, const QString& text)
    {
        return remembered(inks_, kMaxEntries, Key{font, text}, [&] {
            const Shaped* s = shaped(font, text);
            if (!s) return QFontMetricsF(font).boundingRect(text);
            double left = 0, top = -s->ascent, right = 0, bottom = s->descent;
            for (const QGlyphRun& run : s->runs) {
                const QRawFont raw = run.rawFont();
                const QList<quint32> glyphs = run.glyphIndexes();
                const QList<QPointF> places = run.positions();
                for (qsizetype i = 0; i < std::min(glyphs.size(), places.size()); ++i) {
                    const QRectF box = raw.boundingRect(glyphs[i]).translated(places[i].x(), places[i].y() - s->ascent);
                    left = std::min(left, box.left());
                    top = std::min(top, box.top());
                    right = std::max(right, std::ceil(box.left()) + box.width());
                    bottom = std::max(bottom, box.bottom());
                }
            }
            return QRectF(QPointF(left, top), QPointF(right, bottom));
        });
    }

    // One line of text shaped in a font: its glyph runs, with the baseline at `ascent`.
    struct Shaped
    {
        QList<QGlyphRun> runs;
        double ascent = 0;
        double descent = 0;
        double advance = 0; // the text's width
    };
    // The text shaped as a painter's drawText shapes it; null for text it may lay out otherwise (a script
    // written right to left or with a layout of its own, a control character, a decorated font) and for large
    // text, which is drawn as outlines that the shaping costs little beside.
    const Shaped* shaped(const QFont& font, const QString& text)
    {
        if (!shapesAsDrawText(font, text)) return nullptr;
        const std::optional<Shaped>& entry = remembered(shaped_, kMaxShaped, Key{font, text}, [&] {
            QTextLayout layout(text, font);
            if (!layOutOneLine(layout)) return std::optional<Shaped>();
            const QTextLine line = layout.lineAt(0);
            return std::optional<Shaped>(
                Shaped{layout.glyphRuns(), line.ascent(), line.descent(), line.horizontalAdvance()});
        });
        return entry ? &*entry : nullptr;
    }

    // The text shortened with an ellipsis to `width`, as elidedText gives it: a caption is drawn at the same few
    // widths at every paint.
    QString elided(const QFont& font, const QString& text, double width)
    {
        std::vector<std::pair<double, QString>>& forText =
            remembered(elided_, kMaxEntries, Key{font, text}, [] { return std::vector<std::pair<double, QString>>(); });
        for (const auto& [w, shown] : forText)
            if (w == width) return shown;
        if (forText.size() >= 8) forText.clear();
        forText.emplace_back(width, QFontMetricsF(font).elidedText(text, Qt::ElideRight, width));
        return forText.back().second;
    }

    // Height, line spacing and ascent.
    const std::array<double, 3>& lines(const QFont& font)
    {
        for (const auto& [f, m] : lines_)
            if (f == font) return m;
        if (lines_.size() >= 16) lines_.clear();
        const QFontMetricsF fm(font);
        lines_.emplace_back(font, std::array<double, 3>{fm.height(), fm.lineSpacing(), fm.ascent()});
        return lines_.back().second;
    }

  private:
    static constexpr std::size_t kMaxEntries = 4096;
    static constexpr std::size_t kMaxShaped = 2048;
    // Text below the size Qt keeps glyph images for, in scripts before Hebrew (and the ellipsis of a shortened
    // caption), without control characters.
    static bool shapesAsDrawText(const QFont& font, const QString& text)
    {
        if (font.pixelSize() <= 0 || font.pixelSize() >= kOutlinedTextPixels || font.underline() || font.strikeOut() ||
            font.overline())
            return false;
        return std::all_of(text.begin(), text.end(), [](QChar c) {
            const char16_t u = c.unicode();
            return (u >= 0x20 && (u < 0x7F || u >= 0xA0) && u < 0x0590) || u == 0x2026;
        });
    }
    struct Key
    {
        QFont font;
        QString text;
        bool operator==(const Key& o) const { return text == o.text && font == o.font; }
    };
    struct KeyHash
    {
        std::size_t operator()(const Key& k) const { return qHash(k.text, qHash(k.font)); }
    };

    // The value stored for `key`, made and stored first when there is none; a full store starts afresh.
    template <class Value, class Make>
    static Value& remembered(std::unordered_map<Key, Value, KeyHash>& store, std::size_t most, Key key, Make make)
    {
        const auto it = store.find(key);
        if (it != store.end()) return it->second;
        if (store.size() >= most) store.clear();
        return store.emplace(std::move(key), make()).first->second;
    }

    // A font added to or taken from the font database can change any measure.
    static std::atomic<unsigned>& fontChanges()
    {
        static std::atomic<unsigned> changes{0};
        static std::once_flag watched;
        if (qGuiApp)
            std::call_once(watched, [] {
                QObject::connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, qGuiApp,
                                 [] { fontChanges().fetch_add(1); });
            });
        return changes;
    }
    void forgetOnFontChange()
    {
        const unsigned now = fontChanges().load();
        if (now == seen_) return;
        seen_ = now;
        widths_.clear();
        inks_.clear();
        lines_.clear();
        shaped_.clear();
        elided_.clear();
    }

    unsigned seen_ = 0;
    std::unordered_map<Key, double, KeyHash> widths_;
    std::unordered_map<Key, QRectF, KeyHash> inks_;
    std::unordered_map<Key, std::optional<Shaped>, KeyHash> shaped_;
    std::unordered_map<Key, std::vector<std::pair<double, QString>>, KeyHash> elided_;
    std::vector<std::pair<QFont, std::array<double, 3>>> lines_;
};

// Draws one line of text with its baseline at `at`, as drawText does, shaping it only the first time.
void drawLineOfText(QPainter& p, const QFont& font, const QString& text, QPointF at)
{
    // Text in a painter that lays it out right to left by default is left to drawText.
    const TextMeasures::Shaped* shaped =
        p.layoutDirection() != Qt::RightToLeft ? TextMeasures::forThisThread().shaped(font, text) : nullptr;
    if (!shaped) {
        p.drawText(at, text);
        return;
    }
    const QPointF origin(at.x(), at.y() - shaped->ascent);
    for (const QGlyphRun& run : shaped->runs)
        p.drawGlyphRun(origin, run);
}

} // namespace

// Gives a ready painter for one operation: the caller's painter (state saved and restored) or a new one
// on the device. Applies the origin and clip of a Clip surface. isActive() is false when nothing can be
// drawn (empty surface, painter not active). An operation that changes no painter state (keepsState) draws
// through the caller's painter as it is when that painter already draws as the scope would set it up.
class Graphics::PainterScope
{
  public:
    explicit PainterScope(Graphics& g, bool keepsState = false) : root_(*g.root_)
    {
        root_.beforeDraw();
        if (root_.painter_) {
            if (!root_.painter_->isActive()) return;
            p_ = root_.painter_;
            if (keepsState && !g.clipped_ && !g.originX_ && !g.originY_ && !p_->testRenderHint(QPainter::Antialiasing))
                return;
            p_->save();
            saved_ = true;
        } else {
            if (!root_.device_ || root_.device_->width() <= 0 || root_.device_->height() <= 0) return;
            own_.emplace();
            if (!own_->begin(root_.device_)) {
                own_.reset();
                return;
            }
            p_ = &*own_;
        }
        p_->setRenderHint(QPainter::Antialiasing, false);
        if (g.clipped_) p_->setClipRect(QRect(g.clipX_, g.clipY_, g.clipW_, g.clipH_), Qt::IntersectClip);
        if (g.originX_ || g.originY_) p_->translate(g.originX_, g.originY_);
    }
    ~PainterScope()
    {
        if (saved_) p_->restore();
    }
    PainterScope(const PainterScope&) = delete;
    PainterScope& operator=(const PainterScope&) = delete;

    bool isActive() const { return p_ != nullptr; }
    QPainter* operator->() const { return p_; }
    QPainter* get() const { return p_; }
    const QPaintDevice* device() const { return root_.painter_ ? root_.painter_->device() : root_.device_; }

  private:
    Graphics& root_;
    std::optional<QPainter> own_;
    QPainter* p_ = nullptr;
    bool saved_ = false;
};

Graphics::Hold::Hold(Graphics& g) : root_(*g.root_)
{
    if (root_.painter_ || !root_.device_ || root_.device_->width() <= 0 || root_.device_->height() <= 0) return;
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(root_.device_)) {
        painter_.reset();
        return;
    }
    root_.painter_ = painter_.get();
    root_.hold_ = this;
}

Graphics::Hold::~Hold()
{
    if (!painter_) return;
    root_.painter_ = nullptr;
    root_.hold_ = nullptr;
    painter_->end();
    if (root_.changedWhileHeld_) {
        root_.changedWhileHeld_ = false;
        root_.changed();
    }
}

Graphics::Graphics(QPaintDevice* device) : device_(device) {}

Graphics::Graphics(QPainter* painter) : painter_(painter) {}

Graphics::Graphics(QPainter* painter, int width, int height)
    : painter_(painter), width_(std::max(0, width)), height_(std::max(0, height))
{
}

Graphics::~Graphics() = default;

void Graphics::PaintArea(int x, int y, int width, int height)
{
    paintArea_ = true;
    areaX_ = x;
    areaY_ = y;
    areaW_ = std::max(0, width);
    areaH_ = std::max(0, height);
}

bool Graphics::NeedsDrawing(int x, int y, int width, int height) const
{
    if (!paintArea_) return true;
    return x < areaX_ + areaW_ && areaX_ < x + width && y < areaY_ + areaH_ && areaY_ < y + height;
}

int Graphics::Width() const
{
    if (width_ >= 0) return width_;
    return logicalSize(device_ ? device_ : painter_ ? painter_->device() : nullptr).width();
}

int Graphics::Height() const
{
    if (height_ >= 0) return height_;
    return logicalSize(device_ ? device_ : painter_ ? painter_->device() : nullptr).height();
}

void Graphics::changed()
{
    if (root_ == this && hold_) {
        changedWhileHeld_ = true;
        return;
    }
    if (root_->touched_) root_->touched_();
    if (onChanged) onChanged();
}

void Graphics::DrawLine(int x1, int y1, int x2, int y2)
{
    {
        const bool straight = x1 == x2 || y1 == y2; // a filled rectangle
        PainterScope p(*this, straight);
        if (!p.isActive()) return;
        const QColor c = toQColor(foreColor_);
        if (straight) {
            p->fillRect(QRect(std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1) + penWidth_,
                              std::abs(y2 - y1) + penHeight_),
                        c);
        } else if (penWidth_ == 1 && penHeight_ == 1) {
            QPen pen(c, 1);
            pen.setCosmetic(false);
            p->setPen(pen);
            p->drawLine(QPointF(x1 + 0.5, y1 + 0.5), QPointF(x2 + 0.5, y2 + 0.5));
            // Both end points belong to the line.
            p->fillRect(QRect(x1, y1, 1, 1), c);
            p->fillRect(QRect(x2, y2, 1, 1), c);
        } else {
            const int w = penWidth_, h = penHeight_;
            QPolygon hull = convexHull({{x1, y1},
                                        {x1 + w, y1},
                                        {x1, y1 + h},
                                        {x1 + w, y1 + h},
                                        {x2, y2},
                                        {x2 + w, y2},
                                        {x2, y2 + h},
                                        {x2 + w, y2 + h}});
            p->setPen(Qt::NoPen);
            p->setBrush(c);
            p->drawPolygon(hull);
        }
    }
    changed();
}

void Graphics::FillRect(int x, int y, int width, int height)
{
    if (width <= 0 || height <= 0) return;
    {
        PainterScope p(*this, true);
        if (!p.isActive()) return;
        p->fillRect(QRect(x, y, width, height), toQColor(foreColor_));
    }
    changed();
}

void Graphics::DrawRect(int x, int y, int width, int height)
{
    if (width <= 0 || height <= 0) return;
    {
        PainterScope p(*this, true);
        if (!p.isActive()) return;
        const QColor c = toQColor(foreColor_);
        const int pw = std::min(penWidth_, width), ph = std::min(penHeight_, height);
        p->fillRect(QRect(x, y, width, ph), c);
        p->fillRect(QRect(x, y + height - ph, width, ph), c);
        p->fillRect(QRect(x, y, pw, height), c);
        p->fillRect(QRect(x + width - pw, y, pw, height), c);
    }
    changed();
}

void Graphics::FillOval(int x, int y, int width, int height)
{
    if (width <= 0 || height <= 0) return;
    {
        PainterScope p(*this);
        if (!p.isActive()) return;
        p->setRenderHint(QPainter::Antialiasing, true);
        p->setPen(Qt::NoPen);
        p->setBrush(toQColor(foreColor_));
        p->drawEllipse(QRectF(x, y, width, height));
    }
    changed();
}

namespace {
QPolygonF polygonOf(const std::vector<double>& xy)
{
    QPolygonF poly;
    for (std::size_t i = 0; i + 1 < xy.size(); i += 2)
        poly << QPointF(xy[i], xy[i + 1]);
    return poly;
}
} // namespace

void Graphics::FillPolygon(const std::vector<double>& xy)
{
    if (xy.size() < 6) return;
    {
        PainterScope p(*this);
        if (!p.isActive()) return;
        p->setRenderHint(QPainter::Antialiasing, true);
        p->setPen(Qt::NoPen);
        p->setBrush(toQColor(foreColor_));
        p->drawPolygon(polygonOf(xy));
    }
    changed();
}

void Graphics::DrawPolyline(const std::vector<double>& xy, double lineWidth)
{
    if (xy.size() < 4 || !(lineWidth > 0)) return;
    {
        PainterScope p(*this);
        if (!p.isActive()) return;
        p->setRenderHint(QPainter::Antialiasing, true);
        QPen pen(toQColor(foreColor_), lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p->setPen(pen);
        p->setBrush(Qt::NoBrush);
        p->drawPolyline(polygonOf(xy));
    }
    changed();
}

void Graphics::DrawOval(int x, int y, int width, int height)
{
    if (width <= 0 || height <= 0) return;
    {
        PainterScope p(*this);
        if (!p.isActive()) return;
        const double pw = std::min(penWidth_, width), ph = std::min(penHeight_, height);
        p->setRenderHint(QPainter::Antialiasing, true);
        QPen pen(toQColor(foreColor_), (pw + ph) / 2);
        pen.setCosmetic(false);
        p->setPen(pen);
        p->setBrush(Qt::NoBrush);
        p->drawEllipse(QRectF(x + pw / 2, y + ph / 2, width - pw, height - ph));
    }
    changed();
}

void Graphics::FillRoundRect(int x, int y, int width, int height, int arcWidth, int arcHeight)
{
    if (width <= 0 || height <= 0) return;
    {
        PainterScope p(*this);
        if (!p.isActive()) return;
        p->setRenderHint(QPainter::Antialiasing, true);
        p->setPen(Qt::NoPen);
        p->setBrush(toQColor(foreColor_));
        p->drawRoundedRect(QRectF(x, y, width, height), std::max(0, arcWidth) / 2.0, std::max(0, arcHeight) / 2.0,
                           Qt::AbsoluteSize);
    }
    changed();
}

void Graphics::DrawRoundRect(int x, int y, int width, int height, int arcWidth, int arcHeight)
{
    if (width <= 0 || height <= 0) return;
    {
        PainterScope p(*this);
        if (!p.isActive()) return;
        const double pw = std::min(penWidth_, width), ph = std::min(penHeight_, height);
        p->setRenderHint(QPainter::Antialiasing, true);
        QPen pen(toQColor(foreColor_), (pw + ph) / 2);
        pen.setCosmetic(false);
        p->setPen(pen);
        p->setBrush(Qt::NoBrush);
        p->drawRoundedRect(QRectF(x + pw / 2, y + ph / 2, width - pw, height - ph), std::max(0, arcWidth) / 2.0,
                           std::max(0, arcHeight) / 2.0, Qt::AbsoluteSize);
    }
    changed();
}

void Graphics::ClearRect(int x, int y, int width, int height)
{
    if (width <= 0 || height <= 0) return;
    {
        PainterScope p(*this);
        if (!p.isActive()) return;
        p->setCompositionMode(QPainter::CompositionMode_Source);
        p->fillRect(QRect(x, y, width, height), toQColor(clearColor_));
    }
    changed();
}

QFont Graphics::font() const
{
    QFont f = QGuiApplication::font();
    const bool small = textFont_ == "SmallSystem";
    if (!small && textFont_ != "System" && !textFont_.empty())
        f.setFamilies({QString::fromStdString(FontSetUp::face(textFont_))});
    const double size = textSize_ > 0 ? textSize_ : (small ? 10.0 : 12.0);
    f.setPixelSize(std::max(1, int(std::lround(size))));
    f.setBold(bold_);
    f.setItalic(italic_);
    f.setUnderline(underline_);
    return f;
}

void Graphics::DrawString(const std::string& text, double x, double y, double wrapWidth, bool condense)
{
    if (text.empty()) return;
    const QString s = QString::fromUtf8(text.data(), qsizetype(text.size()));
    const QFont f = font();
    {
        PainterScope p(*this);
        if (!p.isActive()) return;
        p->setRenderHint(QPainter::TextAntialiasing, true);
        p->setFont(f);
        p->setPen(toQColor(foreColor_));
        if (wrapWidth <= 0) {
            drawLineOfText(*p.get(), f, s, QPointF(x, y));
        } else if (condense) {
            TextMeasures& measures = TextMeasures::forThisThread();
            const QString shown = measures.width(f, s) > wrapWidth ? measures.elided(f, s, wrapWidth) : s;
            const double height = measures.lines(f)[0];
            p->setClipRect(QRectF(x, y - 4 * height, wrapWidth, 8 * height), Qt::IntersectClip);
            drawLineOfText(*p.get(), f, shown, QPointF(x, y));
        } else {
            const QFontMetricsF fm(f);
            QTextLayout layout(s, f);
            layout.setCacheEnabled(true); // drawn from the layout's own glyphs, not shaped again
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            const int lineHeight = TextHeight();
            layout.beginLayout();
            for (int i = 0;; ++i) {
                QTextLine line = layout.createLine();
                if (!line.isValid()) break;
                line.setLineWidth(wrapWidth);
                line.setPosition(QPointF(0, double(i) * lineHeight));
            }
            layout.endLayout();
            layout.draw(p.get(), QPointF(x, y - fm.ascent()));
        }
    }
    changed();
}

// The surface's layer for an outline, at least `pixels` large (grown, never shrunk); null when it cannot be made.
// The painter kept on it ends first when it is made again or its density changes.
static QImage* transparentLayer(std::unique_ptr<QImage>& layer, std::unique_ptr<QPainter>& painter, QSize pixels,
                                qreal ratio)
{
    if (pixels.isEmpty()) return nullptr;
    if (layer && layer->devicePixelRatio() != ratio) painter.reset();
    if (!layer || layer->width() < pixels.width() || layer->height() < pixels.height()) {
        painter.reset();
        // Made with room for longer words: each new layer costs a new paint engine and fresh memory.
        const QSize room(pixels.width() * 2, pixels.height() * 3 / 2);
        layer = std::make_unique<QImage>(layer ? room.expandedTo(layer->size()) : room,
                                         QImage::Format_ARGB32_Premultiplied);
        if (layer->isNull()) {
            layer.reset();
            return nullptr;
        }
    }
    layer->setDevicePixelRatio(ratio);
    return layer.get();
}

void Graphics::DrawStringOutline(const std::string& text, double x, double y, int distance)
{
    if (text.empty()) return;
    const QString s = QString::fromUtf8(text.data(), qsizetype(text.size()));
    const QFont f = font();
    const std::array<QPointF, 4> offsets{QPointF(distance, 0), QPointF(0, distance), QPointF(-distance, 0),
                                         QPointF(0, -distance)};
    {
        PainterScope p(*this);
        if (!p.isActive()) return;
        p->setRenderHint(QPainter::TextAntialiasing, true);
        p->setFont(f);
        p->setPen(toQColor(foreColor_));
        // Text blended into the surface costs far more per pixel than a picture laid on it: on a raster surface the
        // text is drawn once on a layer of its own, and the layer is laid down at the four places.
        const bool raster = p->paintEngine() && p->paintEngine()->type() == QPaintEngine::Raster;
        QImage* layer = nullptr;
        QRect cell;
        QSize pixels;
        const qreal ratio = p->device()->devicePixelRatioF();
        if (raster && p->deviceTransform().type() <= QTransform::TxTranslate) {
            cell = TextMeasures::forThisThread().ink(f, s).translated(x, y).toAlignedRect().adjusted(-1, -1, 1, 1);
            pixels = QSize(int(std::ceil(cell.width() * ratio)), int(std::ceil(cell.height() * ratio)));
            layer = transparentLayer(root_->layer_, root_->layerPainter_, pixels, ratio);
        }
        if (!layer) {
            for (const QPointF& o : offsets)
                drawLineOfText(*p.get(), f, s, QPointF(x, y) + o);
        } else {
            // One painter on the layer for every outline: beginning one costs more than drawing a word.
            if (!root_->layerPainter_) root_->layerPainter_ = std::make_unique<QPainter>(layer);
            QPainter& lp = *root_->layerPainter_;
            lp.setCompositionMode(QPainter::CompositionMode_Source);
            lp.fillRect(QRect(QPoint(0, 0), cell.size()), Qt::transparent);
            lp.setCompositionMode(QPainter::CompositionMode_SourceOver);
            lp.setRenderHint(QPainter::TextAntialiasing, true);
            lp.setFont(f);
            lp.setPen(toQColor(foreColor_));
            drawLineOfText(lp, f, s, QPointF(x - cell.x(), y - cell.y()));
            const QRectF source(QPointF(0, 0), QSizeF(pixels));
            for (const QPointF& o : offsets)
                p->drawImage(QPointF(cell.topLeft()) + o, *layer, source);
        }
    }
    changed();
}

double Graphics::StringWidth(const std::string& text) const
{
    if (text.empty()) return 0;
    return TextMeasures::forThisThread().width(font(), QString::fromUtf8(text.data(), qsizetype(text.size())));
}

int Graphics::TextHeight() const
{
    return int(std::lround(TextMeasures::forThisThread().lines(font())[1]));
}

void Graphics::PrepareText(const std::string& text)
{
    if (text.empty()) return;
    const QPaintDevice* device = root_->painter_ ? root_->painter_->device() : root_->device_;
    const double ratio = device && device->devicePixelRatioF() > 0 ? device->devicePixelRatioF() : 1.0;
    const QString s = QString::fromUtf8(text.data(), qsizetype(text.size()));
    const QFont f = font();
    if (f.pixelSize() * ratio >= kOutlinedTextPixels) return;
    // The text's glyphs as a painter shapes them (a glyph another font gives included).
    QTextLayout layout(s, f);
    layOutOneLine(layout);
    QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.isEmpty()) return;
    // A glyph is kept for each place within a device pixel it starts at: the four quarters, and the last
    // 64th, which counts as the next whole pixel. Each glyph is drawn at each, all of them over each other on
    // a scratch image of the surfaces' own kind: the glyphs rendered on it serve every such surface. The scratch
    // image is the surface's outline layer, made here with room for a few letters rather than at the first
    // outline the surface draws.
    const std::array<double, 3>& lines = TextMeasures::forThisThread().lines(f);
    const double lineHeight = lines[0];
    const int whole = int(std::ceil(ratio));
    const double maxWidth = QFontMetricsF(f).maxWidth();
    const QSize pixels(std::clamp(int(std::ceil((std::max(lineHeight, 4 * maxWidth) + 2) * ratio)) + whole, 1, 4096),
                       std::clamp(int(std::ceil(2 * lineHeight * ratio)) + whole, 1, 4096));
    QImage* scratch = transparentLayer(root_->layer_, root_->layerPainter_, pixels, ratio);
    if (!scratch) return;
    root_->layerPainter_.reset();
    scratch->fill(Qt::transparent);
    QPainter p(scratch);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setPen(Qt::black);
    const double baseline = std::ceil(lines[2] * ratio) + whole;
    for (const double fraction : {0.0, 0.25, 0.5, 0.75, 63.0 / 64}) {
        const QPointF at((whole + fraction) / ratio, baseline / ratio);
        for (QGlyphRun& run : runs) {
            run.setPositions(QList<QPointF>(run.glyphIndexes().size(), at));
            p.drawGlyphRun(QPointF(0, 0), run);
        }
    }
}

void Graphics::PrepareCaptions(const std::vector<std::string>& texts)
{
    const QFont f = font();
    TextMeasures& measures = TextMeasures::forThisThread();
    for (const std::string& text : texts)
        if (!text.empty()) measures.width(f, QString::fromUtf8(text.data(), qsizetype(text.size())));
}

const std::string& Graphics::PrintableAscii()
{
    static const std::string text = [] {
        std::string t;
        for (char c = ' '; c <= '~'; ++c)
            t += c;
        return t;
    }();
    return text;
}

int Graphics::TextAscent() const
{
    return int(std::lround(TextMeasures::forThisThread().lines(font())[2]));
}

void Graphics::DrawPicture(const Picture* picture, int x, int y)
{
    if (!picture) return;
    DrawPicture(picture, x, y, picture->Width(), picture->Height(), 0, 0, picture->Width(), picture->Height());
}

void Graphics::DrawPicture(const Picture* picture, int x, int y, int width, int height, int sourceX, int sourceY,
                           int sourceWidth, int sourceHeight)
{
    if (!picture || picture->Width() <= 0 || picture->Height() <= 0) return;
    if (sourceWidth < 0) sourceWidth = width;
    if (sourceHeight < 0) sourceHeight = height;
    if (width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0) return;
    // Keep the part of the source rectangle that lies in the picture, and the matching part of the target.
    const QRect source(sourceX, sourceY, sourceWidth, sourceHeight);
    const QRect inside = source.intersected(QRect(0, 0, picture->Width(), picture->Height()));
    if (inside.isEmpty()) return;
    const double sx = double(width) / sourceWidth, sy = double(height) / sourceHeight;
    const QRectF target(x + (inside.x() - sourceX) * sx, y + (inside.y() - sourceY) * sy, inside.width() * sx,
                        inside.height() * sy);
    {
        PainterScope p(*this);
        if (!p.isActive()) return;
        const QImage& image = picture->drawable();
        p->setRenderHint(QPainter::SmoothPixmapTransform, sx != 1.0 || sy != 1.0);
        if (static_cast<const QPaintDevice*>(&picture->image()) == p.device()) {
            const QImage copy = image.copy(inside); // drawing a picture onto itself
            p->drawImage(target, copy);
        } else {
            p->drawImage(target, image, inside);
        }
    }
    changed();
}

std::unique_ptr<Graphics> Graphics::Clip(int x, int y, int width, int height)
{
    auto g = std::unique_ptr<Graphics>(new Graphics(static_cast<QPaintDevice*>(nullptr)));
    g->root_ = root_;
    g->originX_ = originX_ + x;
    g->originY_ = originY_ + y;
    QRect r(g->originX_, g->originY_, std::max(0, width), std::max(0, height));
    if (clipped_) r = r.intersected(QRect(clipX_, clipY_, clipW_, clipH_));
    g->width_ = std::max(0, width);
    g->height_ = std::max(0, height);
    g->clipped_ = true;
    g->clipX_ = r.x();
    g->clipY_ = r.y();
    g->clipW_ = r.isEmpty() ? 0 : r.width();
    g->clipH_ = r.isEmpty() ? 0 : r.height();
    g->onChanged = onChanged;
    g->touched_ = nullptr;
    g->foreColor_ = foreColor_;
    g->clearColor_ = clearColor_;
    g->penWidth_ = penWidth_;
    g->penHeight_ = penHeight_;
    g->textFont_ = textFont_;
    g->textSize_ = textSize_;
    g->bold_ = bold_;
    g->italic_ = italic_;
    g->underline_ = underline_;
    return g;
}

} // namespace plat
