#pragma once

#include <cstdint>
#include <functional>

// What the keyboard poller (sequencer/CKeyboardPoll) asks of a window whose computer keys it reads, other than the
// sequencer window (which it serves itself). A window registers its target for its window code while it exists.
class CKeyboardPollTarget
{
  public:
    virtual ~CKeyboardPollTarget() = default;
    // The target's window is the application's frontmost window.
    virtual bool IsFrontmost() = 0;

    // The live window (code 4): a key went down or up. The window records the state it handled in
    // GlobalStuff::LiveControlKeyDown itself.
    virtual void ProcessKey(int32_t keyCode, bool down)
    {
        (void)keyCode;
        (void)down;
    }

    // The editors' hold keys (codes 6 and 7). True while a text field of the window has the focus.
    virtual bool TextControlActive() { return false; }
    // The index of the window's mode pop-up (0 modify, 1 insert, 2 delete); -1 when it has none.
    virtual int32_t EditMode() { return -1; }
    virtual void SetEditMode(int32_t index) { (void)index; }
    // V (velocity) or L (length) is held or let go: the mouse wheel changes that value while it is held.
    virtual void SetWheelKey(int32_t keyCode, bool held)
    {
        (void)keyCode;
        (void)held;
    }

    // The karaoke player (code 9): true while its playlist is shown; P, A and F push its Play, Pause and Full
    // screen buttons.
    virtual bool PlayListShown() { return false; }
    virtual void PushKeyButton(int32_t keyCode) { (void)keyCode; }
};

namespace zel {

enum class WindowCode : int32_t;

// What GlobalStuff::foreGroundWindow holds while no window whose keys are read is in front.
constexpr int32_t kNoForeGroundWindow = -1;

// Registers (or with nullptr removes) the keyboard poller's target of a window code.
void setKeyPollTarget(int32_t windowCode, CKeyboardPollTarget* target);
// The target of a window code, or nullptr.
CKeyboardPollTarget* keyPollTarget(int32_t windowCode);
// Called after each change of the window in front (the program's keyboard poller wakes); empty removes it.
void onForeGroundWindowChange(std::function<void()> listener);

} // namespace zel

// Records the window in front (GlobalStuff::foreGroundWindow) and tells the keyboard poller.
void SetForeGroundWindow(int32_t windowCode);
void SetForeGroundWindow(zel::WindowCode code);

namespace zel {

// True when the window of `code` is recorded in front.
bool isForeGroundWindow(WindowCode code);
// A window went to the back: when it is the one recorded in front, none is.
void leaveForeGround(WindowCode code);

} // namespace zel
