#include "arranger/SeqArranger.h"
#include <array>
#include "playback/EngineViews.h"
#include "core/ViewRegistry.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "core/MenuBar1.h"
#include "platform/Graphics.h"
#include "playback/Playback.h"

#include <cstdlib>

SeqArranger::SeqArranger()
    : btnPlay(this, "btnPlay"), txtFrom(this, "txtFrom"), txtThru(this, "txtThru"), YScrollBar(this, "YScrollBar"),
      ArrangerCanvas(this, "ArrangerCanvas"), SpinWheel1(this, "SpinWheel1")
{
    Name = "SeqArranger";
    Title("Sequencer Arranger View - Untitled");
    MenuBar(&MenuBar1());
    YScrollBar.Minimum(1);
    YScrollBar.PageStep(numberOfBars);
    YScrollBar.ValueChanged = [this] {
        if (YScrollBar.NoAction > 0)
            return;
        firstbar = YScrollBar.Value();
        ArrangerPaint();
    };
    SpinWheel1.Visible(false);
    SpinWheel1.AcceptFocus(false);
    SpinWheel1.Serve(txtFrom);
    SpinWheel1.Serve(txtThru);
    btnPlay.Caption("Play");
    btnPlay.Action = [this] {
        if (GlobalStuff::PlayClickTooSoon())
            return;
        zel::guard("SeqArranger.btnPlay.Action", [this] {
            const int32_t from = int32_t(std::strtod(txtFrom.Text().c_str(), nullptr));
            const int32_t thru = int32_t(std::strtod(txtThru.Text().c_str(), nullptr));
            GlobalStuff::PlayButtonAction(btnPlay, from, thru, false, false);
        });
    };
}

void SeqArranger::DrawElement(plat::Graphics& g, int32_t index, bool selected)
{
    if (index < 0 || index >= numberOfBars)
        return;
    const int32_t x = index * BoxWidth;
    g.ForeColor(selected ? plat::RGB(0xBB, 0xBB, 0xFF) : plat::RGB(255, 255, 255));
    g.FillRect(x, 0, BoxWidth, BoxHeight);
    g.ForeColor(plat::RGB(0, 0, 0));
    g.DrawRect(x, 0, BoxWidth, BoxHeight);
    g.DrawString(std::to_string(firstbar + index), x + 3, BoxHeight - 6);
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
    GlobalStuff::SetWindow(zel::WindowCode::Arranger);
    GlobalStuff::DisplaySequencerWindow(this);
}

void SeqArranger::Event_Paint(plat::Graphics& g)
{
    (void)g;
    GlobalStuff::PaintWallPaper(this);
}

namespace {
const bool seqArrangerViewRegistered = zel::registerView<SeqArranger>(zel::WindowCode::Arranger, [] { return GlobalStuff::OpenWindowArranger; });
} // namespace

void SeqArranger::Redisplay(const std::string& fileSuffix)
{
    Title("Sequencer Arranger View" + fileSuffix);
    ArrangerPaint();
}

void SeqArranger::SpinWheelStep()
{
    const std::string& f = zel::spin::focusName(*this);
    if (f == "txtFrom")
        zel::spin::barStep(txtFrom);
    else if (f == "txtThru")
        zel::spin::barStep(txtThru);
}

void SeqArranger::DocumentLoaded(bool)
{
    YScrollBar.Value(0);
}

void SeqArranger::ShowPlayButton(bool playing)
{
    btnPlay.Caption(playing ? "Stop" : "Play");
}

void SeqArranger::LiveDisplayBar(const zel::PlayStep& step)
{
    zel::guard("CSequencerPlay.ArrangerLiveDisplay", [this, bar = step.bar] {
        if (liveBar_ - firstbar >= 0) DrawElement(ArrangerCanvas.Graphics(), liveBar_ - firstbar, false);
        if (bar >= firstbar + numberOfBars) YScrollBar.Value(YScrollBar.Value() + YScrollBar.PageStep());
        DrawElement(ArrangerCanvas.Graphics(), bar - firstbar, true);
        liveBar_ = bar;
    });
}

void SeqArranger::EndOfPlaybackReset(bool recordingEnded)
{
    (void)recordingEnded;
    if (!GlobalStuff::OpenWindowArranger) return;
    Refresh(true);
    btnPlay.Caption("Play");
}
