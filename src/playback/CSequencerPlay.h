#pragma once

#include "platform/Thread.h"

// The thread that follows playback: it suspends itself at the start of every cycle until a play command
// resumes it, and ends when it is resumed after the program began closing.
class CSequencerPlay : public plat::Thread
{
protected:
    void Event_Run() override;
};
