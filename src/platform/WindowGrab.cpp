#include "platform/WindowGrab.h"

#include "platform/Picture.h"
#include "platform/Window.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace plat {

namespace {

// Ends the loop once a widget of the watched window has painted (after that paint has returned).
class WindowPaintWatch : public QObject
{
  public:
    WindowPaintWatch(QWidget* top, QEventLoop& loop) : top_(top), loop_(loop) {}
    bool painted = false;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!painted && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == top_) {
            painted = true;
            QTimer::singleShot(0, &loop_, [this] { loop_.quit(); });
        }
        return false;
    }

  private:
    QPointer<QWidget> top_;
    QEventLoop& loop_;
};

} // namespace

bool WaitUntilPainted(Window& window, int timeoutMs)
{
    QWidget* top = window.widget();
    if (!top || !top->isVisible() || !QApplication::instance()) return false;
    QEventLoop loop;
    WindowPaintWatch watch(top, loop);
    QApplication::instance()->installEventFilter(&watch);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(timeoutMs);
    top->update();
    loop.exec();
    QApplication::instance()->removeEventFilter(&watch);
    return watch.painted;
}

std::shared_ptr<Picture> GrabWindow(const Window& window)
{
    QWidget* top = window.widget();
    if (!top || !top->isVisible()) return std::make_shared<Picture>(0, 0);
    return std::make_shared<Picture>(top->grab().toImage());
}

} // namespace plat
