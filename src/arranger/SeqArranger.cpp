#include "arranger/SeqArranger.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "shell/MenuBar1.h"

SeqArranger::SeqArranger()
    : txtFrom(this, "txtFrom"), txtThru(this, "txtThru"), YScrollBar(this, "YScrollBar"),
      ArrangerCanvas(this, "ArrangerCanvas"), SpinWheel1(this, "SpinWheel1")
{
    Name = "SeqArranger";
    Title("Sequencer Arranger View - Untitled");
    MenuBar(&MenuBar1());
    YScrollBar.Minimum(1);
    YScrollBar.ValueChanged = [this] {
        firstbar = YScrollBar.Value();
        ArrangerPaint();
    };
    SpinWheel1.Visible(false);
    SpinWheel1.AcceptFocus(false);
}

void SeqArranger::ArrangerPaint()
{
    zel::guard("SeqArranger.ArrangerPaint", [this] { ArrangerCanvas.Refresh(true); });
}

void SeqArranger::Event_Open()
{
    GlobalStuff::OpenWindowArranger = true;
    GlobalStuff::WindowsOpen(1);
    SetBounds(GlobalStuff::SeqArrangerLeft, GlobalStuff::SeqArrangerTop, GlobalStuff::SeqArrangerWidth,
              GlobalStuff::SeqArrangerHeight);
    GlobalStuff::CorrectBorders(this);
}

void SeqArranger::Event_Close()
{
    GlobalStuff::OpenWindowArranger = false;
    GlobalStuff::WindowsOpen(-1);
}

void SeqArranger::Event_Activate()
{
    GlobalStuff::SetWindow(8);
    GlobalStuff::DisplaySequencerWindow(this);
}

void SeqArranger::Event_Paint(plat::Graphics& g)
{
    (void)g;
    GlobalStuff::PaintWallPaper(this);
}
