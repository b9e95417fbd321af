#include "live_view/Live.h"
#include "core/ViewRegistry.h"

#include "core/GlobalStuff.h"
#include "core/MenuBar1.h"
#include "platform/Thread.h"
#include "platform/Window.h"

#include <cstdlib>

Live::Live() : BeatDisplay(this, "BeatDisplay"), Karaoke(this, "Karaoke")
{
    Name = "Live";
    Title("Live - Untitled.sty");
    MenuBar(&MenuBar1());
    BeatDisplay->Visible(false);
    BeatDisplay->FillColor(plat::RGB(0, 0, 0));
    for (int i = 1; i <= 4; ++i) {
        plat::OvalShape& lamp = BeatDisplay.Add(i);
        lamp.SetBounds(24 + 20 * i, 25, 8, 9);
        lamp.FillColor(plat::RGB(0, 0, 0));
        lamp.Visible(true);
    }
    Karaoke.SetBounds(0, 60, 600, 300);
    Karaoke.Visible(false);
}

void Live::Event_Open()
{
    GlobalStuff::OpenWindowLive = true;
    GlobalStuff::WindowsOpen(1);
    SetBounds(GlobalStuff::LiveLeft, GlobalStuff::LiveTop, GlobalStuff::LiveWidth, GlobalStuff::LiveHeight);
    GlobalStuff::CorrectBorders(this);
}

void Live::Event_Close()
{
    GlobalStuff::OpenWindowLive = false;
    GlobalStuff::WindowsOpen(-1);
}

void Live::Event_Activate()
{
    GlobalStuff::SetWindow(zel::WindowCode::Live);
    if (GlobalStuff::liveFileType == 2) {
        Karaoke.InitKaraokeText(false, true);
        Karaoke.Refresh1();
    }
}

namespace {
const bool liveViewRegistered = zel::registerView<Live>(zel::WindowCode::Live);
} // namespace

namespace {

const plat::Color kLampOff = plat::RGB(0, 0, 0);

bool liveIsFront(const Live& live)
{
    return plat::Window::front() == &live;
}

} // namespace

void Live::PlayPassStarting()
{
    lastBeat_ = 0;
}

void Live::LiveDisplayStep(zel::PlayStep& step)
{
    if (!liveIsFront(*this)) return;
    if (step.timeChanged) UpdateBeatLamps(step.timeText);
    if (GlobalStuff::liveFileType == 2) Karaoke.LiveDisplay(step.tick);
}

void Live::UpdateBeatLamps(const std::string& timeText)
{
    if (LyricsIsFullSize) return;
    const std::string tail = timeText.size() >= 2 ? timeText.substr(timeText.size() - 2) : timeText;
    const int32_t beat = int32_t(std::strtol(tail.c_str(), nullptr, 10));
    if (beat == lastBeat_) return;
    lastBeat_ = beat;
    if (beat > 4) return;
    for (int i = 1; i <= 4; ++i) {
        plat::OvalShape* lamp = BeatDisplay(i);
        if (!lamp) continue;
        if (i == beat)
            lamp->FillColor(i == 1 ? plat::RGB(255, 0, 0) : plat::RGB(0, 255, 0));
        else if (lamp->FillColor() != kLampOff)
            lamp->FillColor(kLampOff);
    }
}

void Live::EndOfPlaybackReset(bool recordingEnded)
{
    (void)recordingEnded;
    if (!liveIsFront(*this)) return;
    if (GlobalStuff::liveFileType == 2) {
        Karaoke.Offset = 0;
        Karaoke.CurrentText = -1;
        Karaoke.CurrentPicture = -1;
        Karaoke.Refresh1();
    }
    for (int i = 1; i <= 4; ++i) {
        if (Live* l = Live::existing())
            if (plat::OvalShape* lamp = l->BeatDisplay(i)) lamp->FillColor(kLampOff);
        plat::Thread::YieldToNext();
    }
}
