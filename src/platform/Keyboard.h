#pragma once

#include <functional>
#include <memory>
#include <string>

class QObject;

namespace plat {

// The keyboard's state by virtual key code (0 to 127, the positional codes of the standard ANSI layout:
// 0 A, 1 S, 2 D, 3 F, 9 V, 34 I, 35 P, 36 Return, 37 L, 46 M, 48 Tab, 49 Space, 51 Delete, 53 Escape,
// 114 Help/Insert, 117 forward delete, 122 F1, 123-126 arrows …). The state follows the key events that
// reach the application (an application-wide event filter); it is cleared when the application loses the
// focus.
class Keyboard
{
  public:
    // Virtual key codes of the modifier keys.
    enum : int {
        CommandKeyCode = 55,
        ShiftKeyCode = 56,
        CapsLockKeyCode = 57,
        OptionKeyCode = 58,
        ControlKeyCode = 59,
        RightShiftKeyCode = 60,
        RightOptionKeyCode = 61,
        RightControlKeyCode = 62,
    };

    // Virtual key codes that the program names (the key's cap on an ANSI keyboard; a PC keyboard's Insert key
    // gives HelpKeyCode, its Delete key ForwardDeleteKeyCode). Codes below 96 are the character keys; the
    // function and navigation keys lie from 96 on.
    enum : int {
        AKeyCode = 0,
        DKeyCode = 2,
        FKeyCode = 3,
        VKeyCode = 9,
        IKeyCode = 34,
        PKeyCode = 35,
        LKeyCode = 37,
        MKeyCode = 46,
        F5KeyCode = 96,
        F6KeyCode = 97,
        F7KeyCode = 98,
        F3KeyCode = 99,
        F8KeyCode = 100,
        F9KeyCode = 101,
        F11KeyCode = 103,
        F10KeyCode = 109,
        F12KeyCode = 111,
        HelpKeyCode = 114,
        HomeKeyCode = 115,
        PageUpKeyCode = 116,
        ForwardDeleteKeyCode = 117,
        F4KeyCode = 118,
        EndKeyCode = 119,
        F2KeyCode = 120,
        PageDownKeyCode = 121,
        F1KeyCode = 122,
        LeftKeyCode = 123,
        RightKeyCode = 124,
        DownKeyCode = 125,
        UpKeyCode = 126,
    };

    // True while the key with that code is down; false for codes outside 0 to 127.
    static bool AsyncKeyDown(int code);
    // Modifier keys. On this platform the command key (the menu-shortcut key) is the Ctrl key, and the
    // option key is Alt.
    static bool AsyncShiftKey();
    static bool AsyncControlKey();
    static bool AsyncOptionKey();
    static bool AsyncCommandKey();

    // Printable name of a key code ("A", "1", "Return", "F1", "PageDown", "Left" …); empty for a code
    // that names no key.
    static std::string KeyName(int code);

    // The virtual key code of a Qt key (Qt::Key value), or -1. keypad: the key is on the numeric keypad.
    // nativeScanCode: the platform's scan code when known (X11/Wayland key codes give the key's
    // position whatever the layout), else 0.
    static int virtualKeyCode(int qtKey, bool keypad, unsigned nativeScanCode = 0);

    // Starts following the application's key events (idempotent; the Application object calls it).
    static void install();
    // Forgets every key that is down.
    static void reset();
    // Called on the UI thread after a key's state has changed (one listener; an empty function removes it).
    static void OnChange(std::function<void()> listener);
    // Called on the UI thread when the window or control the keys go to may have changed without a key: the
    // focus moved, a window was activated, deactivated, shown or hidden, or the application was activated or
    // deactivated (one listener; an empty function removes it).
    static void OnFocusChange(std::function<void()> listener);

    // Starts a watcher of the application's key presses that keeps the code of the last key pressed that is
    // not a modifier, whether or not the key is still held and whatever modifier is held with it (-1 for a
    // key without a code). It watches until the returned object is destroyed; made before the application
    // object, it sees no key.
    static std::unique_ptr<QObject> watchKeyPresses();
    // The code kept by a watcher from watchKeyPresses; -1 before its first key press or for no watcher.
    static int lastPressedKeyCode(const QObject* watcher);
};

} // namespace plat
