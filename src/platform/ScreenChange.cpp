/*
 * Holds one listener for the whole process and calls it from an event filter on the application
 * object, which Qt asks before the receiver sees the event. A new listener replaces the old one;
 * the filter, once installed, stays and does nothing while the listener is empty.
 */
#include "platform/ScreenChange.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

#include <utility>

namespace plat {

namespace {

std::function<void()> screenChangeListener;

bool isWindow(const QObject* watched)
{
    // The application's filter also sees events of objects that are not widgets, so the type test
    // must come before the cast.
    return watched->isWidgetType() && static_cast<const QWidget*>(watched)->isWindow();
}

bool changesTheScreen(const QObject* watched, const QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return true;
    case QEvent::MouseMove:
        return static_cast<const QMouseEvent*>(event)->buttons() != Qt::NoButton; // a drag
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowActivate:
    case QEvent::Resize:
        return isWindow(watched);
    default:
        return false;
    }
}

class ScreenChangeFilter : public QObject
{
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (screenChangeListener && changesTheScreen(watched, event)) screenChangeListener();
        // False lets the event go on to its receiver.
        return false;
    }
};

// Becomes null when the application deletes the filter, its child.
QPointer<ScreenChangeFilter> filter;

} // namespace

void OnScreenChange(std::function<void()> listener)
{
    screenChangeListener = std::move(listener);
    QCoreApplication* app = QCoreApplication::instance();
    if (screenChangeListener && app && !filter) {
        filter = new ScreenChangeFilter(app);
        app->installEventFilter(filter);
    }
}

} // namespace plat
