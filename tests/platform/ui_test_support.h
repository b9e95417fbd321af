#pragma once

// Helpers for the window, control and menu tests: an application object that records its events, and
// synthetic mouse, wheel and key events sent straight to a widget.

#include "platform/Application.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

#include <string>
#include <vector>

namespace uitest {

class RecordingApp : public plat::Application
{
  public:
    std::vector<std::string> log;
    void Event_EnableMenuItems() override { log.push_back("EnableMenuItems"); }
    bool Event_UnhandledException(const std::string& kind, const std::string& message) override
    {
        (void)kind;
        log.push_back("Unhandled:" + message);
        return true;
    }
    void Event_Close() override { log.push_back("AppClose"); }
};

inline void mouse(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton button = Qt::LeftButton,
                  Qt::MouseButtons buttons = Qt::LeftButton)
{
    const QPointF local(p);
    const QPointF global(w->mapToGlobal(p));
    QMouseEvent e(type, local, global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

inline void press(QWidget* w, QPoint p)
{
    mouse(w, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
}
inline void drag(QWidget* w, QPoint p)
{
    mouse(w, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
}
inline void hover(QWidget* w, QPoint p)
{
    mouse(w, QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton);
}
inline void release(QWidget* w, QPoint p)
{
    mouse(w, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
}

// A wheel turned by `notches` (positive: away from the user) at p.
inline bool wheel(QWidget* w, QPoint p, int notches)
{
    QWheelEvent e(QPointF(p), QPointF(w->mapToGlobal(p)), QPoint(), QPoint(0, notches * 120), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    e.setAccepted(false);
    QApplication::sendEvent(w, &e);
    return e.isAccepted();
}

inline void key(QWidget* w, int qtKey, const QString& text = {})
{
    QKeyEvent e(QEvent::KeyPress, qtKey, Qt::NoModifier, text);
    QApplication::sendEvent(w, &e);
}

} // namespace uitest
