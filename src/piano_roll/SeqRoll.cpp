#include "piano_roll/SeqRoll.h"
#include <array>
#include "platform/Graphics.h"
#include "playback/EngineViews.h"
#include "core/ViewRegistry.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "engine/tqseq.h"
#include "playback/Playback.h"

#include <algorithm>
#include "core/MenuBar1.h"

SeqRoll::SeqRoll()
    : btnPlay(this, "btnPlay"), Roll(this, "Roll"), RollInsertVelocity(this, "RollInsertVelocity"), XScrollBar(this, "XScrollBar"), YScrollBar(this, "YScrollBar"),
      SpinWheel1(this, "SpinWheel1")
{
    Name = "SeqRoll";
    Title("Sequencer Pianoroll View - Untitled");
    MenuBar(&MenuBar1());
    SpinWheel1.Visible(false);
    SpinWheel1.AcceptFocus(false);
    SpinWheel1.Serve(RollInsertVelocity);
    XScrollBar.Minimum(0);
    XScrollBar.ValueChanged = [this] {
        if (XScrollBar.NoAction > 0 || !Roll.IsActive)
            return;
        Roll.TicksOffset = XScrollBar.Value() * RollXScrollScale();
        Roll.Refresh(true);
    };
    btnPlay.Caption("Play");
    btnPlay.Action = [this] {
        if (GlobalStuff::PlayClickTooSoon())
            return;
        zel::guard("SeqRoll.btnPlay.Action", [this] {
            const int32_t bar = SmfTicksToBars(GlobalStuff::CurrentSeqId, Roll.TicksOffset);
            GlobalStuff::PlayButtonAction(btnPlay, bar > 0 ? bar : 1, 0, false, false);
        });
    };
}

int32_t SeqRoll::RollXScrollScale()
{
    int32_t scale = 1;
    zel::guard("SeqRoll.RollXScrollScale", [&] { scale = std::max(1, GlobalStuff::TicksPerQuarterNote / 12); });
    return scale;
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
    GlobalStuff::SetWindow(zel::WindowCode::PianoRoll);
    GlobalStuff::DisplaySequencerWindow(this);
}

void SeqRoll::Event_Paint(plat::Graphics& g)
{
    (void)g;
    GlobalStuff::PaintWallPaper(this);
}

namespace {
const bool seqRollViewRegistered = zel::registerView<SeqRoll>(zel::WindowCode::PianoRoll, [] { return GlobalStuff::OpenWindowRoll; });
} // namespace

void SeqRoll::Redisplay(const std::string& fileSuffix)
{
    Title("Sequencer Pianoroll View" + fileSuffix);
    RollDisplayNotes(2);
}

void SeqRoll::SpinWheelStep()
{
    zel::spin::clampedStep(RollInsertVelocity, 1, 127);
}

void SeqRoll::DocumentLoaded(bool)
{
    XScrollBar.Value(0);
}

void SeqRoll::ShowPlayButton(bool playing)
{
    btnPlay.Caption(playing ? "Stop" : "Play");
}

void SeqRoll::LiveDisplayStep(zel::PlayStep& step)
{
    (void)step;
    zel::guard("CSequencerPlay.RollLiveDisplay", [this] {
        int32_t kind = 0, noteIndex = 0;
        zel::views::rollGetLiveDisplay(kind, noteIndex);
        if (kind == 1) {
            int32_t left = 0, top = 0, width = 0, height = 0, eventId = 0;
            if (!zel::views::rollGetNote(noteIndex, left, top, width, height, eventId)) return;
            plat::Graphics& g = Roll.Graphics();
            g.ForeColor(plat::RGB(255, 0, 0));
            g.FillRect(left, top, width, height);
            g.ForeColor(plat::RGB(0, 0, 0));
            g.DrawRect(left, top, width, height);
        } else if (kind == 3) {
            XScrollBar.Value(XScrollBar.Value() + XScrollBar.PageStep());
        }
    });
}

void SeqRoll::EndOfPlaybackReset(bool recordingEnded)
{
    (void)recordingEnded;
    if (!GlobalStuff::OpenWindowRoll) return;
    Roll.Refresh(true);
    btnPlay.Caption("Play");
}
