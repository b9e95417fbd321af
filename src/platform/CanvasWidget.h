#pragma once

// The widget behind a plat::Canvas: it owns the drawing surface. Internal to the layer.

#include "platform/Graphics.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plat {

class Canvas;

class CanvasWidget : public QWidget
{
  public:
    CanvasWidget();
    // The canvas that paints it; until then (while the canvas is being built) nothing paints.
    void attach(Canvas* owner) { owner_ = owner; }

    // Repaints the surface (erase, Backdrop, Paint) now.
    void paintSurface(bool erase);
    // The next paint event repaints the surface instead of only showing it.
    void invalidate() { dirty_ = true; }
    // True while the surface holds what Paint drew for this state (see Canvas::RefreshIfChanged).
    bool shows(const std::string& state) const { return painted_ && !dirty_ && state == paintedState_; }
    // Something was drawn on the surface outside Paint.
    void drawnOn()
    {
        painted_ = false;
        update();
    }
    // Gives back the surface's memory (its window closed): a surface of one pixel until it shows again.
    void releaseSurface();
    // The canvas object is going away.
    void detach()
    {
        owner_ = nullptr;
        graphics->onChanged = nullptr;
    }

    // Runs `work` in a turn of its own once the widget shows: now when it shows already, else after its first paint.
    void whenShown(std::function<void()> work);

    QImage surface;
    std::unique_ptr<Graphics> graphics; // on surface, for drawing outside Paint

  protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

  private:
    QColor background() const;
    // Makes the surface the widget's size, keeping what it shows.
    void fitSurface(QSize to);
    Canvas* owner_ = nullptr;
    bool dirty_ = true;
    bool painting_ = false;
    bool painted_ = false;     // paintedState_ is what the surface shows
    std::string paintedState_; // the owner's State at the last repaint of the surface
    std::vector<std::function<void()>> whenShown_;
};

} // namespace plat
