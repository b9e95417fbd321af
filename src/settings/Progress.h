#pragma once

// The progress dialog of a long operation on the UI thread: a bar and a "Cancel" button that sets
// GlobalStuff::OperationCanceled. The operation shows it, moves the bar, lets events run, reads the flag and
// closes it.

#include "core/SingleWindow.h"
#include "platform/ProgressBar.h"
#include "platform/PushButton.h"
#include "platform/Window.h"

class Progress : public plat::Window, public zel::SingleWindow<Progress>
{
  public:
    Progress();

    plat::ProgressBar Bar;
    plat::PushButton btnCancel;

    void btnCancel_Action();
    void btnCancel_MouseEnter();
    void btnCancel_MouseExit();
    void Event_Open() override;

    // One progress step of an operation: the bar shows item × 100 / count (whole percent), events run once
    // (a click on "Cancel" is handled here) and the bar is repainted. True when the user has cancelled.
    bool Step(int item, int count);
};
