#pragma once

// Presses and releases computer keys by virtual key code through the application's key events, as the
// keyboard does.

#include "platform/Keyboard.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace computerkeys {

// A Qt key that gives the virtual key code `code` (no keypad), or 0.
inline int qtKeyOf(int code)
{
    for (int k = 0x20; k <= 0x7e; ++k)
        if (plat::Keyboard::virtualKeyCode(k, false) == code) return k;
    for (int k = Qt::Key_Escape; k <= Qt::Key_F35; ++k)
        if (plat::Keyboard::virtualKeyCode(k, false) == code) return k;
    return 0;
}

inline void send(int code, bool down)
{
    plat::Keyboard::install();
    QKeyEvent event(down ? QEvent::KeyPress : QEvent::KeyRelease, qtKeyOf(code), Qt::NoModifier);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &event);
}

inline void press(int code)
{
    send(code, true);
}
inline void release(int code)
{
    send(code, false);
}

} // namespace computerkeys
