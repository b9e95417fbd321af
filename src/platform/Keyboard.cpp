/*
 * Tracks which keys are held and turns Qt key events into key codes from 0 to 127. Once install()
 * has run with an application object, an event filter on the application passes key events through
 * virtualKeyCode and updates the key bits and modifier flags that the Async queries read. Key and
 * focus changes are each reported to a single listener, which gets no arguments and has to query
 * the state. Deactivating the application clears the keys. Separate watchers remember the last key
 * pressed for whoever owns them, and need no install().
 */
#include "platform/Keyboard.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

#include <array>
#include <bitset>
#include <functional>

#ifdef __linux__
#include <linux/input-event-codes.h>
#endif

namespace plat {

namespace {

// Indexed by key code. Written by setKeyDown and reset(), which also tell the listener, so a
// change made elsewhere would go unreported.
std::bitset<128> keysDown;
std::function<void()> keyChangeListener;
std::function<void()> focusChangeListener;

// Only a hint: several events can report one focus move, and some report none, so the listener has
// to compare with what it knew.
void focusMayHaveChanged()
{
    if (focusChangeListener) focusChangeListener();
}

// The code must be below 128, as the bitset's [] does not check it; the code tables here yield -1
// or 0 to 126, and the caller drops -1.
void setKeyDown(size_t code, bool down)
{
    // Qt can deliver one key press to several objects in turn, and auto-repeat sends more presses;
    // only the first one that changes the bit reaches the listener.
    if (keysDown[code] == down) return;
    keysDown[code] = down;
    if (keyChangeListener) keyChangeListener();
}
Qt::KeyboardModifiers eventModifiers; // from the last non-modifier input event

// clang-format off
constexpr std::array<const char*, 128> kKeyNames = {
    "A", "S", "D", "F", "H", "G", "Z", "X", "C", "V",                                        // 0-9
    "§", "B", "Q", "W", "E", "R", "Y", "T", "1", "2",                                        // 10-19
    "3", "4", "6", "5", "=", "9", "7", "-", "8", "0",                                        // 20-29
    "]", "O", "U", "[", "I", "P", "Return", "L", "J", "'",                                   // 30-39
    "K", ";", "\\", ",", "/", "N", "M", ".", "Tab", "Space",                                 // 40-49
    "`", "Delete", "", "Escape", "RightCommand", "Command", "Shift", "CapsLock", "Option",    // 50-58
    "Control", "RightShift", "RightOption", "RightControl", "Fn", "F17", "Num.", "", "Num*", // 59-67
    "", "Num+", "", "Clear", "VolumeUp", "VolumeDown", "Mute", "Num/", "Enter", "",          // 68-77
    "Num-", "F18", "F19", "Num=", "Num0", "Num1", "Num2", "Num3", "Num4", "Num5",            // 78-87
    "Num6", "Num7", "F20", "Num8", "Num9", "", "", "", "F5", "F6",                           // 88-97
    "F7", "F3", "F8", "F9", "", "F11", "", "F13", "F16", "F14",                              // 98-107
    "", "F10", "", "F12", "", "F15", "Help", "Home", "PageUp", "ForwardDelete",              // 108-117
    "F4", "End", "F2", "PageDown", "F1", "Left", "Right", "Down", "Up", "",                  // 118-127
};

// Letters A-Z and digits 0-9 by position.
constexpr std::array<int, 26> kLetterCodes = {0,  11, 8,  2,  14, 3,  5, 4,  34, 38, 40, 37, 46,
                                              45, 31, 35, 12, 15, 1, 17, 32, 9,  13, 7,  16, 6};
// Indexed by the digit. The codes do not run in order: 5 is 23 and 6 is 22.
constexpr std::array<int, 10> kDigitCodes = {29, 18, 19, 20, 21, 23, 22, 26, 28, 25};
// Not a plain 82 + digit: 90 belongs to F20, so 8 and 9 are 91 and 92.
constexpr std::array<int, 10> kKeypadDigitCodes = {82, 83, 84, 85, 86, 87, 88, 89, 91, 92};
// Indexed from F1, so index 0 gives 122 and index 19, F20, gives 90.
constexpr std::array<int, 20> kFunctionCodes = {122, 120, 99, 118, 96, 97, 98, 100, 101, 109,
                                                103, 111, 105, 107, 113, 106, 64, 79, 80, 90};

#ifdef __linux__
// Maps a kernel key number, which stands for a position whatever the layout, to a key code; -1 if
// the key has none. These codes must agree with kKeyNames and with codeFromQtKey, since both
// routes fill the same bits.
int codeFromLinuxKey(int key)
{
    switch (key) {
    case KEY_ESC: return 53;
    case KEY_1: return 18;
    case KEY_2: return 19;
    case KEY_3: return 20;
    case KEY_4: return 21;
    case KEY_5: return 23;
    case KEY_6: return 22;
    case KEY_7: return 26;
    case KEY_8: return 28;
    case KEY_9: return 25;
    case KEY_0: return 29;
    case KEY_MINUS: return 27;
    case KEY_EQUAL: return 24;
    // Code 51 is the one named "Delete" in kKeyNames; KEY_DELETE gives 117, "ForwardDelete".
    case KEY_BACKSPACE: return 51;
    case KEY_TAB: return 48;
    case KEY_Q: return 12;
    case KEY_W: return 13;
    case KEY_E: return 14;
    case KEY_R: return 15;
    case KEY_T: return 17;
    case KEY_Y: return 16;
    case KEY_U: return 32;
    case KEY_I: return 34;
    case KEY_O: return 31;
    case KEY_P: return 35;
    case KEY_LEFTBRACE: return 33;
    case KEY_RIGHTBRACE: return 30;
    case KEY_ENTER: return 36;
    case KEY_LEFTCTRL: return 59;
    case KEY_A: return 0;
    case KEY_S: return 1;
    case KEY_D: return 2;
    case KEY_F: return 3;
    case KEY_G: return 5;
    case KEY_H: return 4;
    case KEY_J: return 38;
    case KEY_K: return 40;
    case KEY_L: return 37;
    case KEY_SEMICOLON: return 41;
    case KEY_APOSTROPHE: return 39;
    case KEY_GRAVE: return 50;
    case KEY_LEFTSHIFT: return 56;
    case KEY_BACKSLASH: return 42;
    case KEY_Z: return 6;
    case KEY_X: return 7;
    case KEY_C: return 8;
    case KEY_V: return 9;
    case KEY_B: return 11;
    case KEY_N: return 45;
    case KEY_M: return 46;
    case KEY_COMMA: return 43;
    case KEY_DOT: return 47;
    case KEY_SLASH: return 44;
    case KEY_RIGHTSHIFT: return 60;
    case KEY_KPASTERISK: return 67;
    case KEY_LEFTALT: return 58;
    case KEY_SPACE: return 49;
    case KEY_CAPSLOCK: return 57;
    case KEY_F1: return 122;
    case KEY_F2: return 120;
    case KEY_F3: return 99;
    case KEY_F4: return 118;
    case KEY_F5: return 96;
    case KEY_F6: return 97;
    case KEY_F7: return 98;
    case KEY_F8: return 100;
    case KEY_F9: return 101;
    case KEY_F10: return 109;
    case KEY_NUMLOCK: return 71;
    case KEY_KP7: return 89;
    case KEY_KP8: return 91;
    case KEY_KP9: return 92;
    case KEY_KPMINUS: return 78;
    case KEY_KP4: return 86;
    case KEY_KP5: return 87;
    case KEY_KP6: return 88;
    case KEY_KPPLUS: return 69;
    case KEY_KP1: return 83;
    case KEY_KP2: return 84;
    case KEY_KP3: return 85;
    case KEY_KP0: return 82;
    case KEY_KPDOT: return 65;
    case KEY_102ND: return 10;
    case KEY_F11: return 103;
    case KEY_F12: return 111;
    case KEY_KPENTER: return 76;
    case KEY_RIGHTCTRL: return 62;
    case KEY_KPSLASH: return 75;
    case KEY_RIGHTALT: return 61;
    case KEY_HOME: return 115;
    case KEY_UP: return 126;
    case KEY_PAGEUP: return 116;
    case KEY_LEFT: return 123;
    case KEY_RIGHT: return 124;
    case KEY_END: return 119;
    case KEY_DOWN: return 125;
    case KEY_PAGEDOWN: return 121;
    // Insert shares code 114, "Help", with KEY_HELP below, as it does in codeFromQtKey.
    case KEY_INSERT: return 114;
    case KEY_DELETE: return 117;
    case KEY_MUTE: return 74;
    case KEY_VOLUMEDOWN: return 73;
    case KEY_VOLUMEUP: return 72;
    case KEY_KPEQUAL: return 81;
    case KEY_LEFTMETA: return 55;
    case KEY_RIGHTMETA: return 54;
    case KEY_HELP: return 114;
    case KEY_F13: return 105;
    case KEY_F14: return 107;
    case KEY_F15: return 113;
    case KEY_F16: return 106;
    case KEY_F17: return 64;
    case KEY_F18: return 79;
    case KEY_F19: return 80;
    case KEY_F20: return 90;
    default: return -1;
    }
}
#endif

// Maps the character or named key that Qt reports, so the result follows the keyboard layout. Left
// and right modifiers mostly look alike in Qt's key values: either Shift gives 56. Returns -1 for
// a key without a code.
int codeFromQtKey(int key, bool keypad)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return kLetterCodes[size_t(key - Qt::Key_A)];
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return keypad ? kKeypadDigitCodes[size_t(key - Qt::Key_0)] : kDigitCodes[size_t(key - Qt::Key_0)];
    if (key >= Qt::Key_F1 && key <= Qt::Key_F20)
        return kFunctionCodes[size_t(key - Qt::Key_F1)];
    // Qt uses the same key value for the keypad and the main block, so the keypad is tried first:
    // Key_Slash is 75 here but 44 below. Keypad keys not listed, such as arrows, go on to the
    // general switch.
    if (keypad) {
        switch (key) {
        case Qt::Key_Period:
        case Qt::Key_Comma:
        case Qt::Key_Delete: return 65;
        case Qt::Key_Asterisk: return 67;
        case Qt::Key_Plus: return 69;
        case Qt::Key_Slash: return 75;
        case Qt::Key_Minus: return 78;
        case Qt::Key_Equal: return 81;
        case Qt::Key_Enter:
        case Qt::Key_Return: return 76;
        default: break;
        }
    }
    switch (key) {
    // Unshifted and shifted characters of the US layout.
    case Qt::Key_Minus:
    case Qt::Key_Underscore: return 27;
    case Qt::Key_Equal:
    case Qt::Key_Plus: return 24;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return 33;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return 30;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return 39;
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return 41;
    case Qt::Key_Backslash:
    case Qt::Key_Bar: return 42;
    case Qt::Key_Comma:
    case Qt::Key_Less: return 43;
    case Qt::Key_Slash:
    case Qt::Key_Question: return 44;
    case Qt::Key_Period:
    case Qt::Key_Greater: return 47;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: return 50;
    // Shift+1 arrives as Key_Exclam. If Shift is let go first, the release arrives as Key_1; both
    // give 18, so the release clears the bit that the press set.
    case Qt::Key_Exclam: return 18;
    case Qt::Key_At: return 19;
    case Qt::Key_NumberSign: return 20;
    case Qt::Key_Dollar: return 21;
    case Qt::Key_AsciiCircum: return 22;
    case Qt::Key_Percent: return 23;
    case Qt::Key_Ampersand: return 26;
    case Qt::Key_ParenLeft: return 25;
    case Qt::Key_Asterisk: return 28;
    case Qt::Key_ParenRight: return 29;
    case Qt::Key_section: return 10;
    // Named keys.
    case Qt::Key_Return: return 36;
    case Qt::Key_Enter: return 76;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as Key_Backtab.
    case Qt::Key_Backtab: return 48;
    case Qt::Key_Space: return 49;
    case Qt::Key_Backspace: return 51;
    case Qt::Key_Escape: return 53;
    case Qt::Key_Meta: return 55;
    case Qt::Key_Shift: return 56;
    case Qt::Key_CapsLock: return 57;
    case Qt::Key_Alt: return 58;
    case Qt::Key_Control: return 59;
    case Qt::Key_AltGr: return 61;
    case Qt::Key_NumLock:
    case Qt::Key_Clear: return 71;
    case Qt::Key_VolumeUp: return 72;
    case Qt::Key_VolumeDown: return 73;
    case Qt::Key_VolumeMute: return 74;
    case Qt::Key_Help:
    case Qt::Key_Insert: return 114;
    case Qt::Key_Home: return 115;
    case Qt::Key_PageUp: return 116;
    case Qt::Key_Delete: return 117;
    case Qt::Key_End: return 119;
    case Qt::Key_PageDown: return 121;
    case Qt::Key_Left: return 123;
    case Qt::Key_Right: return 124;
    case Qt::Key_Down: return 125;
    case Qt::Key_Up: return 126;
    default: return -1;
    }
}
// clang-format on

bool isModifierCode(int code)
{
    return code >= 54 && code <= 63;
}

// True where Qt's native scan codes are kernel key numbers plus 8. The answer is kept from the
// first call, so the application object must exist by then, or the platform name is still empty.
bool scanCodesArePositional()
{
    static const bool positional = [] {
        const QString platform = QGuiApplication::platformName();
        return platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"));
    }();
    return positional;
}

class KeyTracker : public QObject
{
  public:
    using QObject::QObject;

  protected:
    // As a filter on the application it sees the events of all objects in the main thread. It
    // returns false throughout, so it observes events without holding them back.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            auto* key = static_cast<QKeyEvent*>(event);
            const bool pressed = event->type() == QEvent::KeyPress;
            if (!pressed && key->isAutoRepeat()) break; // the key is still held
            const int code = Keyboard::virtualKeyCode(key->key(), key->modifiers().testFlag(Qt::KeypadModifier),
                                                      key->nativeScanCode());
            // Keys without a code are not tracked, but their modifiers are still taken below.
            if (code >= 0) setKeyDown(size_t(code), pressed);
            if (code < 0 || !isModifierCode(code))
                eventModifiers = key->modifiers();
            else if (!pressed)
                eventModifiers = Qt::NoModifier;
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
            // Picks up a modifier that was pressed while another application had the keyboard and
            // so never set a bit.
            eventModifiers = static_cast<QMouseEvent*>(event)->modifiers();
            break;
        case QEvent::ApplicationDeactivate:
            // Releases now go to another application, so keys held at this moment would stay down
            // for good.
            if (watched == QCoreApplication::instance()) Keyboard::reset();
            focusMayHaveChanged();
            break;
        case QEvent::ApplicationActivate:
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            focusMayHaveChanged();
            break;
        case QEvent::Show:
        case QEvent::Hide:
            // Showing or hiding a window can move the focus; child widgets are skipped.
            if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) focusMayHaveChanged();
            break;
        default:
            break;
        }
        return false;
    }
};

// Owned by the application object. The pointer turns null when that is destroyed, so install() can
// then serve a new one.
QPointer<KeyTracker> tracker;

// The watcher behind Keyboard::watchKeyPresses.
class LastKeyPressWatcher : public QObject
{
  public:
    // -1 until a key is pressed, and again after a press of a key without a code. Modifier presses
    // leave it as it was.
    int lastCode = -1;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const int code = Keyboard::virtualKeyCode(key->key(), key->modifiers().testFlag(Qt::KeypadModifier),
                                                      key->nativeScanCode());
            if (!isModifierCode(code)) lastCode = code;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

// Any int may be passed; a code out of range counts as not held.
bool Keyboard::AsyncKeyDown(int code)
{
    return code >= 0 && code < 128 && keysDown[size_t(code)];
}

// Either Shift key's bit or the flag of the last event is enough, so Shift is also noticed when
// its own press was never seen.
bool Keyboard::AsyncShiftKey()
{
    return keysDown[ShiftKeyCode] || keysDown[RightShiftKeyCode] || eventModifiers.testFlag(Qt::ShiftModifier);
}

bool Keyboard::AsyncControlKey()
{
    return keysDown[ControlKeyCode] || keysDown[RightControlKeyCode] || eventModifiers.testFlag(Qt::ControlModifier);
}

bool Keyboard::AsyncOptionKey()
{
    return keysDown[OptionKeyCode] || keysDown[RightOptionKeyCode] || eventModifiers.testFlag(Qt::AltModifier);
}

// Control plays the part of Command; the keys coded 54 and 55 do not count here.
bool Keyboard::AsyncCommandKey()
{
    return AsyncControlKey();
}

// Empty for a code out of range and for the unassigned places in the table, such as 52.
std::string Keyboard::KeyName(int code)
{
    if (code < 0 || code >= 128) return {};
    return kKeyNames[size_t(code)];
}

// Prefers the position over the character. Scan code 38 becomes kernel key 30, KEY_A, and gives 0
// even where the layout puts Q on that key. A scan code of 8 or less, as in events made by a
// program, or a key missing from the table falls back to Qt's key value.
int Keyboard::virtualKeyCode(int qtKey, bool keypad, unsigned nativeScanCode)
{
#ifdef __linux__
    if (nativeScanCode > 8 && scanCodesArePositional()) {
        const int code = codeFromLinuxKey(int(nativeScanCode) - 8);
        if (code >= 0) return code;
    }
#else
    (void)nativeScanCode;
#endif
    return codeFromQtKey(qtKey, keypad);
}

// Does nothing without an application object or when the tracker already exists, so it may be
// called repeatedly.
void Keyboard::install()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || tracker) return;
    tracker = new KeyTracker(app);
    app->installEventFilter(tracker);
    if (auto* gui = qobject_cast<QGuiApplication*>(app)) {
        // Passing the tracker as context ends the connection with it. This and
        // ApplicationDeactivate may both fire for one switch; the second reset() finds no key down
        // and stays silent.
        QObject::connect(gui, &QGuiApplication::applicationStateChanged, tracker, [](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive) Keyboard::reset();
        });
    }
}

void Keyboard::reset()
{
    // Read before clearing, while the listener runs after it and so sees all keys up. Dropping
    // only modifier flags is not reported.
    const bool anyDown = keysDown.any();
    keysDown.reset();
    eventModifiers = Qt::NoModifier;
    if (anyDown && keyChangeListener) keyChangeListener();
}

// Replaces the previous listener; an empty function turns reporting off.
void Keyboard::OnChange(std::function<void()> listener)
{
    keyChangeListener = std::move(listener);
}

void Keyboard::OnFocusChange(std::function<void()> listener)
{
    focusChangeListener = std::move(listener);
}

// The caller owns the watcher, and destroying it also removes the filter. Created without an
// application object, it is never installed and keeps -1.
std::unique_ptr<QObject> Keyboard::watchKeyPresses()
{
    auto watcher = std::make_unique<LastKeyPressWatcher>();
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(watcher.get());
    return watcher;
}

int Keyboard::lastPressedKeyCode(const QObject* watcher)
{
    // The cast is unchecked, so the watcher must come from watchKeyPresses(); null gives -1.
    return watcher ? static_cast<const LastKeyPressWatcher*>(watcher)->lastCode : -1;
}

} // namespace plat
