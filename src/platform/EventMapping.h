#pragma once

// Helpers shared by the window and control code: key text and wheel steps as the program receives them.

#include <QKeyEvent>
#include <QString>
#include <QWheelEvent>
#include <QWidget>

#include <string>

namespace plat::detail {

// The key of a key press as the program's KeyDown receives it: the typed character, or for the special keys
// the classic control characters (3 Enter, 8 Backspace, 9 Tab, 13 Return, 27 Escape, 28-31 the arrows
// left/right/up/down, 1 Home, 4 End, 11 Page Up, 12 Page Down, 5 Help/Insert, 127 forward delete).
// Empty for a key that gives no text (a bare modifier).
inline std::string keyText(const QKeyEvent* e)
{
    auto chr = [](int c) { return std::string(1, char(c)); };
    switch (e->key()) {
    case Qt::Key_Enter:
        return chr(3);
    case Qt::Key_Return:
        return chr(13);
    case Qt::Key_Backspace:
        return chr(8);
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return chr(9);
    case Qt::Key_Escape:
        return chr(27);
    case Qt::Key_Left:
        return chr(28);
    case Qt::Key_Right:
        return chr(29);
    case Qt::Key_Up:
        return chr(30);
    case Qt::Key_Down:
        return chr(31);
    case Qt::Key_Home:
        return chr(1);
    case Qt::Key_End:
        return chr(4);
    case Qt::Key_PageUp:
        return chr(11);
    case Qt::Key_PageDown:
        return chr(12);
    case Qt::Key_Insert:
    case Qt::Key_Help:
        return chr(5);
    case Qt::Key_Delete:
        return chr(127);
    default:
        break;
    }
    // A control character typed with Ctrl (Ctrl+A gives 1, Ctrl+C 3) is a shortcut of the field or the menu, not
    // the named key that has the same code (Home, Enter).
    const QString text = e->text();
    if ((e->modifiers() & Qt::ControlModifier) && text.size() == 1 &&
        (text[0].unicode() < 32 || text[0].unicode() == 127))
        return {};
    return text.toStdString();
}

// Wheel steps: positive deltaY when the wheel turns towards the user (content scrolls down), positive deltaX
// to the right; at least one step for any movement.
inline int wheelSteps(int angle)
{
    if (angle == 0) return 0;
    int steps = angle / 120;
    if (steps == 0) steps = angle > 0 ? 1 : -1;
    return steps;
}

inline void wheelDeltas(const QWheelEvent* e, int& dx, int& dy)
{
    const QPoint a = e->angleDelta();
    dx = -wheelSteps(a.x());
    dy = -wheelSteps(a.y());
}

// Presses and double clicks: a double click's second press counts only in the window that had its first press.
// A first press that opened another window (a modal chooser under the mouse) does not make the second press,
// which lands in that window, a click there.
void notePress(const QWidget* w);
// Whether a double click received by w pairs with a first press in w's window.
bool doubleClickPairs(const QWidget* w);

inline QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}

} // namespace plat::detail
