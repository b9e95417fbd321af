#pragma once

#include "core/KeyPollTarget.h"
#include "platform/Thread.h"

#include <array>
#include <cstdint>
#include <map>

// The keyboard poller: reads the state of every computer key and turns each change into a press or a release
// for the window in front: the sequencer's melody and chord keys, the live window's keys, the piano roll's
// and staff view's hold keys and the karaoke player's buttons. While such a window is in front it passes when a
// key, the focus, the active window or the window in front changes; with no such window in front it lies
// suspended. It ends when the program closes.
class CKeyboardPoll : public plat::Thread
{
  public:
    CKeyboardPoll();
    ~CKeyboardPoll() override;

    // True for the windows whose keys the poller reads: the sequencer (1), the live window (4), the event list
    // (5), the piano roll (6), the staff view (7) and the karaoke player (9).
    static bool PollsWindow(int32_t windowCode);
    // The window in front has changed (GlobalStuff::foreGroundWindow): wakes the poller when it has keys to read.
    void FrontWindowChanged();
    // Registers (or with nullptr removes) the target of a window code (see core/KeyPollTarget.h).
    static void SetTarget(int32_t windowCode, CKeyboardPollTarget* target)
    {
        zel::setKeyPollTarget(windowCode, target);
    }
    static CKeyboardPollTarget* Target(int32_t windowCode) { return zel::keyPollTarget(windowCode); }

    // The window whose keys this pass reads: 1, 4, 5, 6, 7 or 9, or -1 for none. The window's code must be in
    // GlobalStuff::foreGroundWindow and its window must be the frontmost.
    static int32_t TargetWindow();
    // One pass over the 128 key codes for the window in front.
    void Pass();

    // Passes run (the poller's work, for tests and benchmarks).
    int64_t Passes = 0;
    // Longest rest between passes when nothing wakes the poller.
    static constexpr int kRestMs = 1000;

  protected:
    void Event_Run() override;

  private:
    // An editor window's own record of the keys: the state last seen while it was in front, and its hold
    // keys' mode from before the first mode key that is still held.
    struct EditorKeys
    {
        std::array<bool, 128> down{};
        std::array<bool, 128> modeHeld{};
        int32_t savedMode = 0;
    };
    void recordedLoop(int32_t windowCode);
    void editorLoop(int32_t windowCode);
    void editorKey(int32_t windowCode, EditorKeys& keys, int32_t code, bool down);

    std::map<int32_t, EditorKeys> editorKeys_;
    bool keyChanged_ = false;
};
