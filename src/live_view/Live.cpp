#include "live_view/Live.h"
#include "core/ViewRegistry.h"

#include "core/GlobalStuff.h"
#include "core/MenuBar1.h"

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
