#include "piano_roll/SeqRoll.h"

#include "core/GlobalStuff.h"
#include "shell/MenuBar1.h"

SeqRoll::SeqRoll()
    : RollInsertVelocity(this, "RollInsertVelocity"), XScrollBar(this, "XScrollBar"), YScrollBar(this, "YScrollBar"),
      SpinWheel1(this, "SpinWheel1")
{
    Name = "SeqRoll";
    Title("Sequencer Pianoroll View - Untitled");
    MenuBar(&MenuBar1());
    SpinWheel1.Visible(false);
    SpinWheel1.AcceptFocus(false);
}

void SeqRoll::RollDisplayNotes(int32_t mode)
{
    (void)mode;
    Refresh();
}

void SeqRoll::Event_Open()
{
    GlobalStuff::OpenWindowRoll = true;
    GlobalStuff::WindowsOpen(1);
    SetBounds(GlobalStuff::seqRollLeft, GlobalStuff::seqRollTop, GlobalStuff::seqRollWidth,
              GlobalStuff::seqRollHeight);
    GlobalStuff::CorrectBorders(this);
}

void SeqRoll::Event_Close()
{
    GlobalStuff::OpenWindowRoll = false;
    GlobalStuff::WindowsOpen(-1);
}

void SeqRoll::Event_Activate()
{
    GlobalStuff::SetWindow(6);
    GlobalStuff::DisplaySequencerWindow(this);
}

void SeqRoll::Event_Paint(plat::Graphics& g)
{
    (void)g;
    GlobalStuff::PaintWallPaper(this);
}
