#pragma once

// The Qt widgets behind a plat::Window: the top-level window and its content area. Internal to the layer.

#include <QMainWindow>
#include <QWidget>

namespace plat {

class Window;

class WindowWidget : public QMainWindow
{
    Q_OBJECT
  public:
    explicit WindowWidget(Window* owner);
    Window* owner_;
    // Gives back what the window was painted into: each canvas's surface, and the window system's window with
    // its own surface (made again if it is shown).
    void releaseSurfaces();

  protected:
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
};

class ContentWidget : public QWidget
{
    Q_OBJECT
  public:
    explicit ContentWidget(Window* owner);
    Window* owner_;

  protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

  private:
    bool fromControl(QPointF p) const;
};

} // namespace plat
