#include "sequencer/Sequencer.h"
#include "core/ViewRegistry.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "core/CSeqChannel.h"
#include "core/PlayStop.h"
#include "patch_chooser/PatchName.h"
#include "engine/tqseq.h"
#include "platform/Graphics.h"
#include "platform/Picture.h"
#include "playback/Playback.h"
#include "core/MenuBar1.h"

#include "platform/Thread.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The number at the start of a field's text, its fraction dropped; 0 when the text does not start with one.
int32_t leadingNumber(const std::string& text)
{
    return int32_t(std::strtod(text.c_str(), nullptr));
}

bool isBlackKey(int32_t key)
{
    switch ((key + 9) % 12) { // key 0 is note 21, an A
    case 1:
    case 3:
    case 6:
    case 8:
    case 10:
        return true;
    default:
        return false;
    }
}

} // namespace

Sequencer::Sequencer()
    : btnPlay(this, "btnPlay"), lblTimeList(this, "lblTimeList"), chkMetronome(this, "chkMetronome"),
      chkLoop(this, "chkLoop"), chkRecord(this, "chkRecord"), popChannelDirection(this, "popChannelDirection"),
      txtTempo(this, "txtTempo"), txtFrom(this, "txtFrom"), txtThru(this, "txtThru"), txtMChannel(this, "txtMChannel"),
      txtCChannel(this, "txtCChannel"), txtMVelocity(this, "txtMVelocity"), txtCVelocity(this, "txtCVelocity"),
      btnTimesig(this, "btnTimesig"), BarView(this, "BarView"), SeqView(this, "SeqView"),
      BarViewScrollBar(this, "BarViewScrollBar"), SpinWheel1(this, "SpinWheel1"), Piano(this, "Piano")
{
    Name = "Sequencer";
    Title("Sequencer Main/Recorder View - Untitled");
    MenuBar(&MenuBar1());
    btnPlay.SetBounds(10, 14, 53, 21);
    btnPlay.Caption("Play");
    lblTimeList.SetBounds(75, 18, 42, 14);
    chkLoop.SetBounds(290, 15, 55, 20);
    chkLoop.Caption("Loop");
    chkRecord.SetBounds(475, 15, 68, 20);
    chkRecord.Caption("Record");
    chkMetronome.SetBounds(545, 15, 55, 20);
    chkMetronome.Caption("Ticks");
    SeqView.SetBounds(0, 45, 300, 306);
    BarView.SetBounds(303, 45, 400, 16 * BarViewSquareSize + BarViewTopMargin);
    Piano.SetBounds(0, 380, 700, 60);
    SpinWheel1.Visible(false);
    SpinWheel1.AcceptFocus(false);
    SpinWheel1.Serve(txtTempo);
    SpinWheel1.Serve(txtFrom);
    SpinWheel1.Serve(txtThru);
    SpinWheel1.Serve(txtMChannel);
    SpinWheel1.Serve(txtCChannel);
    SpinWheel1.Serve(txtMVelocity);
    SpinWheel1.Serve(txtCVelocity);
    BarViewScrollBar.Minimum(1);
    BarViewScrollBar.ValueChanged = [this] {
        BarViewFirstBar = BarViewScrollBar.Value();
        BarView.Refresh(true);
    };
    btnPlay.Action = [this] { btnPlay_Action(); };
    SeqView.startBar = [this] { return leadingNumber(txtFrom.Text()); };
    SeqView.MouseDown = [this](int x, int y) { return SeqView_MouseDown(x, y); };
}

bool Sequencer::SeqView_MouseDown(int x, int y)
{
    zel::guard("Sequencer.SeqView.MouseDown", [&] {
        const int32_t index = SeqView.ElementAt(x, y);
        if (index < 0) return;
        const int32_t row = index / 11 - 1;
        GlobalStuff::SelectedChannel = row;
        if (row < 0 || index % 11 != 1) return;
        GlobalStuff::StopPlayingAndWait();
        SequencePatchOpener opener;
        opener.Window = this;
        opener.SeqId = GlobalStuff::CurrentSeqId;
        opener.EventId = zel::deref(GlobalStuff::SeqChannel.at(size_t(row)).get()).PatchEventId;
        zel::patches::choosePatch(opener);
        SeqView.Refresh(true);
    });
    return false;
}

void Sequencer::btnPlay_Action()
{
    if (GlobalStuff::PlayClickTooSoon()) return;
    zel::guard("Sequencer.btnPlay.Action", [this] {
        const int32_t from = leadingNumber(txtFrom.Text());
        const int32_t thru = leadingNumber(txtThru.Text());
        GlobalStuff::PlayButtonAction(btnPlay, from, thru, chkLoop.Value(), false);
        SetFocus();
    });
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

void Sequencer::BarViewDrawBarNumber(plat::Graphics& g, int32_t column, bool highlighted)
{
    zel::guard("Sequencer.BarViewDrawBarNumber", [&] {
        if (column < 0) return;
        const int32_t sq = BarViewSquareSize, top = BarViewTopMargin;
        plat::Picture flat(top, sq);
        plat::Graphics& fg = flat.Graphics();
        const int32_t k = (column % 2) * 30;
        fg.ForeColor(highlighted ? plat::RGB(0, 0, 255) : plat::RGB(180 + k, 190 + k, 200 + k));
        fg.FillRect(0, 0, top, sq);
        const std::string number = std::to_string(BarViewFirstBar + column);
        fg.ForeColor(highlighted ? plat::RGB(255, 255, 255) : plat::RGB(0, 0, 0));
        fg.TextSize(g.TextSize());
        fg.DrawString(number, top - g.StringWidth(number) - 2, sq - 3);
        plat::Picture turned(sq, top);
        for (int32_t i = 0; i < top; ++i)
            for (int32_t j = 0; j < sq; ++j)
                turned.Pixel(j, i, flat.Pixel(i, sq - 1 - j));
        g.DrawPicture(&turned, column * sq + BarViewLeftMargin, 0);
    });
}

void Sequencer::DrawKey(int32_t key, bool pressed)
{
    zel::guard("Sequencer.DrawKey", [&] {
        if (key < 0 || key > 87) return;
        PianoKeyPressed[size_t(key)] = pressed;
        const int32_t w = std::max(1, Piano.Width() / 88);
        plat::Graphics& g = Piano.Graphics();
        const bool black = isBlackKey(key);
        g.ForeColor(pressed ? plat::RGB(255, 0, 0) : (black ? plat::RGB(0, 0, 0) : plat::RGB(255, 255, 255)));
        g.FillRect(key * w, 0, w, black ? Piano.Height() * 6 / 10 : Piano.Height());
        g.ForeColor(plat::RGB(0, 0, 0));
        g.DrawRect(key * w, 0, w, Piano.Height());
    });
}

void Sequencer::PianoClear()
{
    zel::guard("Sequencer.PianoClear", [this] {
        for (int32_t key = 0; key < 88; ++key) {
            DrawKey(key, false);
            plat::Thread::YieldToNext();
        }
    });
}

void Sequencer::SetSize()
{
    zel::guard("Sequencer.SetSize", [this] {
        if (Width() < 100 || Height() < 100) return;
        BarView.Left(SeqView.Left() + SeqView.Width() + 3);
        const int32_t available = Width() - BarView.Left();
        BarViewNumberOfBars = std::max(0, int32_t(double(available - BarViewLeftMargin) / BarViewSquareSize));
        BarView.Width(BarViewNumberOfBars * BarViewSquareSize + BarViewLeftMargin);
        BarView.Height(16 * BarViewSquareSize + BarViewTopMargin);
        BarViewScrollBar.PageStep(std::max(1, BarViewNumberOfBars));
        BarViewScrollBar.SetBounds(BarView.Left() + BarViewLeftMargin, BarView.Top() + BarView.Height(),
                                   std::max(1, BarView.Width() - BarViewLeftMargin), 16);
        BarView.Refresh(true);
        SeqView.Refresh(true);
    });
}

void Sequencer::Event_Open()
{
    for (int32_t i = 0; i <= 16; ++i)
        popChannelDirection.AddRow(i == 0 ? std::string("Unchanged") : "Channel " + std::to_string(i));
    popChannelDirection.SetIndexWithoutAction(0);
    GlobalStuff::OpenWindowSequencer = true;
    GlobalStuff::WindowsOpen(1);
    SetBounds(GlobalStuff::SequencerLeft, GlobalStuff::SequencerTop, GlobalStuff::SequencerWidth,
              GlobalStuff::SequencerHeight);
    GlobalStuff::CorrectBorders(this);
    SetSize();
}

void Sequencer::Event_Close()
{
    GlobalStuff::OpenWindowSequencer = false;
    GlobalStuff::WindowsOpen(-1);
}

void Sequencer::Event_Activate()
{
    GlobalStuff::SetWindow(zel::WindowCode::Sequencer);
    GlobalStuff::DisplaySequencerWindow(this);
}

void Sequencer::Event_Resized()
{
    SetSize();
}

void Sequencer::Event_Paint(plat::Graphics& g)
{
    (void)g;
    GlobalStuff::PaintWallPaper(this);
}

namespace {
const bool sequencerViewRegistered = zel::registerView<Sequencer>(zel::WindowCode::Sequencer, [] { return GlobalStuff::OpenWindowSequencer; });
} // namespace

void Sequencer::Redisplay(const std::string& fileSuffix)
{
    Title("Sequencer Main/Recorder View" + fileSuffix);
    DisplayTempoAndTimesig();
    txtMChannel.Text(std::to_string(GlobalStuff::PianoChannel + 1));
    txtCChannel.Text(std::to_string(GlobalStuff::ChordChannel + 1));
    txtMVelocity.Text(std::to_string(GlobalStuff::PianoVelocity));
    txtCVelocity.Text(std::to_string(GlobalStuff::ChordVelocity));
    BarView.Refresh(true);
    SeqView.Refresh(true);
}

void Sequencer::SpinWheelStep()
{
    using namespace zel::spin;
    const std::string& f = focusName(*this);
    if (f == "txtTempo") {
        clampedStep(txtTempo, 10, 1000);
        SetTempo(int32_t(valueOf(txtTempo)));
    } else if (f == "txtFrom") {
        barStep(txtFrom);
    } else if (f == "txtThru") {
        barStep(txtThru);
    } else if (f == "txtMChannel") {
        clampedStep(txtMChannel, 1, 16);
    } else if (f == "txtCChannel") {
        clampedStep(txtCChannel, 1, 16);
    } else if (f == "txtMVelocity") {
        clampedStep(txtMVelocity, 1, 127);
    } else if (f == "txtCVelocity") {
        clampedStep(txtCVelocity, 1, 127);
    }
}

void Sequencer::DocumentLoaded(bool)
{
    BarViewScrollBar.Value(0);
}
