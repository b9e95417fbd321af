#include "staff/SeqStaff.h"

#include "core/GlobalStuff.h"
#include "shell/MenuBar1.h"

SeqStaff::SeqStaff()
    : Staff(this, "Staff"), StaffInsertVelocity(this, "StaffInsertVelocity"), StaffXScrollBar(this, "StaffXScrollBar"),
      StaffYScrollBar(this, "StaffYScrollBar"), SpinWheel1(this, "SpinWheel1")
{
    Name = "SeqStaff";
    Title("Sequencer Staff View - Untitled");
    MenuBar(&MenuBar1());
    StaffXScrollBar.Minimum(1);
    StaffXScrollBar.ValueChanged = [this] { Staff.Refresh(true); };
    SpinWheel1.Visible(false);
    SpinWheel1.AcceptFocus(false);
}

void SeqStaff::Event_Open()
{
    GlobalStuff::OpenWindowStaff = true;
    GlobalStuff::WindowsOpen(1);
    SetBounds(GlobalStuff::seqStaffLeft, GlobalStuff::seqStaffTop, GlobalStuff::seqStaffWidth,
              GlobalStuff::seqStaffHeight);
    GlobalStuff::CorrectBorders(this);
}

void SeqStaff::Event_Close()
{
    GlobalStuff::OpenWindowStaff = false;
    GlobalStuff::WindowsOpen(-1);
}

void SeqStaff::Event_Activate()
{
    GlobalStuff::SetWindow(7);
    GlobalStuff::DisplaySequencerWindow(this);
}
