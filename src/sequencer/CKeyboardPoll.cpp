#include "sequencer/CKeyboardPoll.h"

#include "core/GlobalStuff.h"
#include "platform/Application.h"

void CKeyboardPoll::Event_Run()
{
    for (;;) {
        plat::DoEvents(1);
        if (GlobalStuff::bClosing)
            return;
    }
}
