/*
 * Moves the bar, lets waiting events run and hands back the cancel flag in one call. The flag is
 * shared through GlobalStuff and nothing here clears it, so a value left true makes the next Step
 * report a cancel.
 */
#include "settings/Progress.h"

#include "core/GlobalStuff.h"
#include "platform/Application.h"
#include "platform/System.h"

Progress::Progress() : Bar(this, "Bar"), btnCancel(this, "btnCancel")
{
    Frame(FrameKind::Modal);
    Title("");
    Width(254);
    Height(100);
    Resizable(true);
    MinWidth(64);
    MinHeight(64);
    Bar.SetBounds(20, 24, 214, 20);
    Bar.Maximum(100);
    Bar.Value(0);
    btnCancel.SetBounds(87, 60, 80, 22);
    btnCancel.Caption("Cancel");
    btnCancel.Action = [this] { btnCancel_Action(); };
    btnCancel.MouseEnter = [this] { btnCancel_MouseEnter(); };
    btnCancel.MouseExit = [this] { btnCancel_MouseExit(); };
}

void Progress::btnCancel_Action()
{
    GlobalStuff::OperationCanceled = true;
}

void Progress::btnCancel_MouseEnter()
{
    plat::SetMouseCursor(plat::AppCursor::Arrow);
}

void Progress::btnCancel_MouseExit()
{
    plat::SetMouseCursor(plat::AppCursor::Wait);
}

void Progress::Event_Open() {}

bool Progress::Step(int item, int count)
{
    // 3 of 8 gives 37, the fraction being cut; a count of zero or less gives a full bar.
    const int percent = count > 0 ? int(double(item) * 100.0 / double(count)) : 100;
    Bar.Value(percent);
    // Events run before the flag is read, so a click handled here already counts in this step.
    plat::DoEvents(0);
    Bar.Refresh();
    return GlobalStuff::OperationCanceled;
}
