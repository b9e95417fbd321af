#include "sequencer/CKeyboardPoll.h"

#include "core/App.h"
#include "core/GlobalStuff.h"
#include "platform/Application.h"

bool CKeyboardPoll::PollsWindow(int32_t windowCode)
{
    switch (windowCode) {
    case 1:
    case 4:
    case 5:
    case 6:
    case 7:
    case 9: return true;
    default: return false;
    }
}

void CKeyboardPoll::FrontWindowChanged()
{
    if (State() == Suspended && PollsWindow(GlobalStuff::foreGroundWindow))
        Resume();
}

void CKeyboardPoll::Event_Run()
{
    for (;;) {
        plat::DoEvents(1);
        if (GlobalStuff::bClosing)
            return;
        ++Passes;
        // Nothing to poll: no wake-ups until a window whose keys are read comes to the front.
        if (!PollsWindow(GlobalStuff::foreGroundWindow))
            Suspend();
    }
}

void SetForeGroundWindow(int32_t windowCode)
{
    GlobalStuff::foreGroundWindow = windowCode;
    if (App* app = App::instance(); app && app->KeyboardPoll)
        app->KeyboardPoll->FrontWindowChanged();
}
