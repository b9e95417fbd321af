/*
 * Paints canvases through an off-screen image: Paint and outside drawing go to the surface, and
 * the paint event copies it to the screen. dirty_ asks for a full repaint before the next copy,
 * while painted_ and paintedState_ tell RefreshIfChanged whether that repaint can be skipped.
 * Canvas holds the handlers and its CanvasWidget the pixels, so the widget does not paint the
 * surface until attach has given it its owner. Work for later turns waits in whenShown_ until the
 * first paint.
 */
#include "platform/Canvas.h"

#include "platform/Application.h"
#include "platform/CanvasWidget.h"
#include "platform/Graphics.h"
#include "platform/Picture.h"
#include "platform/Window.h"

#include <QPainter>
#include <QResizeEvent>

#include <algorithm>

namespace plat {

// ---- CanvasWidget ----

CanvasWidget::CanvasWidget() : surface(1, 1, QImage::Format_ARGB32_Premultiplied)
{
    // A new QImage holds undefined pixels, so it is filled before anything can copy it.
    surface.fill(Qt::transparent);
    graphics = std::make_unique<Graphics>(&surface);
    graphics->onChanged = [this] { drawnOn(); };
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QColor CanvasWidget::background() const
{
    Window* w = owner_ ? owner_->ParentWindow() : nullptr;
    if (w && w->HasBackColor()) {
        const Color c = w->BackColor();
        return QColor(c.r, c.g, c.b);
    }
    return palette().color(QPalette::Window);
}

// With erase false the old pixels stay and the Backdrop is not drawn again; Paint draws over what
// is there.
void CanvasWidget::paintSurface(bool erase)
{
    if (painting_ || !owner_) return; // no repaint inside the canvas's own Paint
    painting_ = true;
    // Clears the flag however the function is left; if it stayed set, each later repaint would
    // return at the first line.
    struct PaintingEnds
    {
        bool& flag;
        ~PaintingEnds() { flag = false; }
    } ends{painting_};
    // Cleared before Paint runs, so an invalidate made during Paint still counts for the next
    // paint event.
    dirty_ = false;
    painted_ = bool(owner_->State);
    if (painted_) paintedState_ = owner_->State();
    if (erase) {
        surface.fill(background());
        if (owner_->Backdrop()) {
            Graphics g(&surface);
            g.DrawPicture(owner_->Backdrop(), 0, 0);
        }
    }
    {
        // A separate Graphics, since drawing through the member `graphics` calls drawnOn, which
        // clears painted_ and queues another update.
        Graphics g(&surface);
        owner_->Event_Paint(g);
    }
}

void CanvasWidget::paintEvent(QPaintEvent*)
{
    if (dirty_) paintSurface(true);
    {
        QPainter p(this);
        p.drawImage(0, 0, surface);
    }
    if (!whenShown_.empty()) {
        // The list is emptied first because whenShown may append to it: a hidden widget painted by
        // a grab puts the same work back to wait.
        std::vector<std::function<void()>> work;
        work.swap(whenShown_);
        for (auto& w : work)
            whenShown(std::move(w));
    }
}

void CanvasWidget::whenShown(std::function<void()> work)
{
    if (!isVisible()) {
        whenShown_.push_back(std::move(work)); // not on the way to the window's first picture
        return;
    }
    QMetaObject::invokeMethod(
        this, [work = std::move(work)] { Application::runGuarded(work); }, Qt::QueuedConnection);
}

// A surface given back is one pixel, and showing at an unchanged size need not bring a resize
// event, so the size is fitted here before painting.
void CanvasWidget::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    fitSurface(size()); // given back while hidden
    // Painted as it shows, so that drawing on the surface right after Show() is not wiped by a first paint.
    if (dirty_) paintSurface(true);
}

void CanvasWidget::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    fitSurface(e->size());
}

void CanvasWidget::fitSurface(QSize to)
{
    // An image with a zero side is null and cannot be painted on, so a widget of 0 by 30 keeps a
    // surface of 1 by 30.
    const QSize size = to.expandedTo(QSize(1, 1));
    if (size == surface.size()) return;
    QImage next(size, QImage::Format_ARGB32_Premultiplied);
    next.fill(background());
    {
        QPainter p(&next);
        // Growing from 100 to 120 columns keeps the old picture in the first 100 and leaves
        // background in the other 20 until the repaint.
        p.drawImage(0, 0, surface);
    }
    surface = std::move(next); // the same object: the Graphics on it stays valid
    dirty_ = true;
}

void CanvasWidget::releaseSurface()
{
    surface = QImage(1, 1, QImage::Format_ARGB32_Premultiplied); // the same object: the Graphics stays valid
    surface.fill(Qt::transparent);
    dirty_ = true;
}

// ---- Canvas ----

Canvas::Canvas(Window* window, std::string name) : Control(window, std::move(name), new CanvasWidget)
{
    // The base constructor may already have shown the widget, when it had no owner; paintSurface
    // then returned early and left dirty_ set, so the update below brings the first real paint.
    canvas()->attach(this);
    if (canvas()->isVisible()) canvas()->update(); // made on a window that shows already
}

// Runs before ~Control deletes the widget, so events during that deletion find no owner to call.
Canvas::~Canvas()
{
    canvas()->detach();
}

CanvasWidget* Canvas::canvas() const
{
    return static_cast<CanvasWidget*>(widget());
}

plat::Graphics& Canvas::Graphics()
{
    return *canvas()->graphics;
}

void Canvas::Refresh(bool eraseBackground)
{
    CanvasWidget* c = canvas();
    if (!c->isVisible()) {
        c->invalidate(); // painted when it shows
        return;
    }
    // Paints the surface now and then has Qt paint at once; with dirty_ cleared, the paint event
    // only copies.
    c->paintSurface(eraseBackground);
    c->repaint();
}

void Canvas::Invalidate()
{
    CanvasWidget* c = canvas();
    c->invalidate();
    c->update();
}

void Canvas::RefreshIfChanged(bool eraseBackground)
{
    CanvasWidget* c = canvas();
    // State is asked here and again by the repaint, which stores its own answer as the key for
    // next time.
    if (State && c->isVisible() && c->shows(State())) return;
    Refresh(eraseBackground);
}

void Canvas::Backdrop(std::shared_ptr<Picture> picture)
{
    backdrop_ = std::move(picture);
    canvas()->invalidate();
    canvas()->update();
}

void Canvas::Event_Paint(plat::Graphics& g)
{
    if (Paint) guarded([&] { Paint(g); });
}

void Canvas::PrepareText(std::string text, std::vector<bool> bold, std::string font, double size)
{
    CanvasWidget* c = canvas(); // the surface's Graphics lives with the widget, which drops the work with it
    // One turn of the event loop for each font.
    for (const bool b : bold)
        c->whenShown([c, text, b, font, size] {
            // Font, size and boldness are read when the turn runs, not when it was queued, so the
            // program's latest choice is what gets put back.
            plat::Graphics& g = *c->graphics;
            const std::string wasFont = g.TextFont();
            const double wasSize = g.TextSize();
            const bool wasBold = g.Bold();
            if (!font.empty()) g.TextFont(font);
            if (size > 0) g.TextSize(size);
            g.Bold(b);
            g.PrepareText(text);
            g.TextFont(wasFont);
            g.TextSize(wasSize);
            g.Bold(wasBold);
        });
}

void Canvas::PrepareCaptions(std::function<std::vector<std::string>()> captions, std::vector<bool> bold)
{
    CanvasWidget* c = canvas();
    c->whenShown([c, captions = std::move(captions), bold = std::move(bold)] {
        // Shared by the turns queued below, which outlive this call.
        auto texts = std::make_shared<const std::vector<std::string>>(captions());
        static constexpr std::size_t kPerTurn = 48; // some 7 µs each
        // With 100 texts and two boldnesses, from takes 0, 48 and 96 for each, making six turns of
        // 48, 48 and 4 texts; an empty list queues none.
        for (const bool b : bold)
            for (std::size_t from = 0; from < texts->size(); from += kPerTurn)
                c->whenShown([c, texts, b, from] {
                    plat::Graphics& g = *c->graphics;
                    const bool wasBold = g.Bold();
                    g.Bold(b);
                    const auto first = texts->begin() + std::ptrdiff_t(from);
                    g.PrepareCaptions({first, first + std::ptrdiff_t(std::min(kPerTurn, texts->size() - from))});
                    g.Bold(wasBold);
                });
    });
}

void Canvas::CopyDesignFrom(const Control& other)
{
    Control::CopyDesignFrom(other);
    if (auto* o = dynamic_cast<const Canvas*>(&other)) {
        // Both canvases share the one picture.
        backdrop_ = o->backdrop_;
        Paint = o->Paint;
        canvas()->invalidate();
    }
}

} // namespace plat
