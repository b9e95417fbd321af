#include "sequencer/Sequencer.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "shell/MenuBar1.h"
#include "engine/tqseq.h"

Sequencer::Sequencer()
    : txtTempo(this, "txtTempo"), txtFrom(this, "txtFrom"), txtThru(this, "txtThru"),
      txtMChannel(this, "txtMChannel"), txtCChannel(this, "txtCChannel"), txtMVelocity(this, "txtMVelocity"),
      txtCVelocity(this, "txtCVelocity"), btnTimesig(this, "btnTimesig"), BarView(this, "BarView"),
      SeqView(this, "SeqView"), BarViewScrollBar(this, "BarViewScrollBar"), SpinWheel1(this, "SpinWheel1")
{
    Name = "Sequencer";
    Title("Sequencer Main/Recorder View - Untitled");
    MenuBar(&MenuBar1());
    SpinWheel1.Visible(false);
    SpinWheel1.AcceptFocus(false);
    BarViewScrollBar.ValueChanged = [this] {
        BarViewFirstBar = BarViewScrollBar.Value();
        BarView.Refresh(true);
    };
}

void Sequencer::DisplayTempoAndTimesig()
{
    zel::guard("Sequencer.DisplayTempoAndTimesig", [this] {
        const int32_t seq = GlobalStuff::CurrentSeqId;
        txtTempo.Text(std::to_string(SmfGetTempo(seq)));
        int32_t num = 4, den = 4, tpq = 480;
        SmfGetTimesig(seq, &num, &den, &tpq);
        btnTimesig.Caption(std::to_string(num) + "/" + std::to_string(den));
    });
}

void Sequencer::SetTempo(int32_t tempo)
{
    zel::guard("Sequencer.SetTempo", [tempo] { SmfSetTempo(GlobalStuff::CurrentSeqId, tempo); });
}

void Sequencer::Event_Open()
{
    GlobalStuff::OpenWindowSequencer = true;
    GlobalStuff::WindowsOpen(1);
    SetBounds(GlobalStuff::SequencerLeft, GlobalStuff::SequencerTop, GlobalStuff::SequencerWidth,
              GlobalStuff::SequencerHeight);
    GlobalStuff::CorrectBorders(this);
}

void Sequencer::Event_Close()
{
    GlobalStuff::OpenWindowSequencer = false;
    GlobalStuff::WindowsOpen(-1);
}

void Sequencer::Event_Activate()
{
    GlobalStuff::SetWindow(1);
    GlobalStuff::DisplaySequencerWindow(this);
}

void Sequencer::Event_Paint(plat::Graphics& g)
{
    (void)g;
    GlobalStuff::PaintWallPaper(this);
}
