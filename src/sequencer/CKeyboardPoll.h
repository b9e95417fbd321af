#pragma once

#include "platform/Thread.h"

#include <cstdint>

// The keyboard poller: one pass per turn of the event loop while a window whose keys it reads is in front, until
// the program closes. With any other window in front (or none) it has nothing to poll and lies suspended until
// such a window comes to the front. The routing of the computer keys to the front window arrives with the
// sequencer window.
class CKeyboardPoll : public plat::Thread
{
public:
    // True for the windows whose keys the poller reads: the sequencer (1), the live window (4), the event list
    // (5), the piano roll (6), the staff view (7) and the karaoke player (9).
    static bool PollsWindow(int32_t windowCode);
    // The window in front has changed (GlobalStuff::foreGroundWindow): wakes the poller when it has keys to read.
    void FrontWindowChanged();

    // Passes run (the poller's work, for tests).
    int64_t Passes = 0;

protected:
    void Event_Run() override;
};

// Records the window in front (GlobalStuff::foreGroundWindow) and tells the program's keyboard poller.
void SetForeGroundWindow(int32_t windowCode);
