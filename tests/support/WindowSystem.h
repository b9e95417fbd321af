#pragma once

// Events as the window system delivers them: a click given to the top-level window, which finds the widget under
// the pointer, and a window brought to the front through the platform (the activation and the focus change), in
// whatever order a test names. Waits run the event loop (and so the cooperative threads) until a condition holds;
// their time only guards against a hang.

#include "platform/Application.h"
#include "platform/System.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <string>

namespace testsupport {

// Runs the event loop until done() holds; true when it did within the hang guard.
template <class F> bool runEventsUntil(F done, int guardMs = 60000)
{
    const double end = plat::Microseconds() + guardMs * 1000.0;
    while (!done()) {
        if (plat::Microseconds() > end) return false;
        plat::DoEvents(2);
    }
    return true;
}

// A left click on the middle of the widget, given to its top-level window as the window system gives it,
// whether or not that window is the active one.
inline void clickThroughWindow(QWidget* widget)
{
    QWidget* top = widget->window();
    const QPoint at = widget->mapTo(top, widget->rect().center());
    QTest::mousePress(top->windowHandle(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(top->windowHandle(), Qt::LeftButton, {}, at);
}

// Brings the widget's window to the front through the platform; true once it is the active window.
inline bool activate(QWidget* widget)
{
    widget->window()->activateWindow();
    return runEventsUntil([widget] { return QApplication::activeWindow() == widget->window(); });
}

// A shown message box whose text holds `part`, or nullptr.
inline QMessageBox* shownMessageBox(const std::string& part)
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (box && box->isVisible() && box->text().toStdString().find(part) != std::string::npos) return box;
    }
    return nullptr;
}

// Closes the message box with its OK button, clicked as the user clicks it; true once it is gone (a box that
// deletes itself on closing included).
inline bool clickOk(QMessageBox* box)
{
    QAbstractButton* ok = box->button(QMessageBox::Ok);
    if (!ok) return false;
    const QPointer<QMessageBox> shown(box);
    clickThroughWindow(ok);
    return runEventsUntil([&shown] { return !shown || !shown->isVisible(); });
}

} // namespace testsupport
