#pragma once

#include "platform/Thread.h"

// The keyboard poller: one pass per turn of the event loop until the program closes. The routing of the
// computer keys to the front window arrives with the sequencer window.
class CKeyboardPoll : public plat::Thread
{
protected:
    void Event_Run() override;
};
