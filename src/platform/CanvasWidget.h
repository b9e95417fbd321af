#pragma once

// The widget behind a plat::Canvas: it owns the drawing surface. Internal to the layer.

#include "platform/Graphics.h"

#include <QImage>
#include <QWidget>

#include <memory>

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
    // The canvas object is going away.
    void detach()
    {
        owner_ = nullptr;
        graphics->onChanged = nullptr;
    }

    QImage surface;
    std::unique_ptr<Graphics> graphics; // on surface, for drawing outside Paint

  protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

  private:
    QColor background() const;
    Canvas* owner_ = nullptr;
    bool dirty_ = true;
    bool painting_ = false;
};

} // namespace plat
