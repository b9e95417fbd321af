#include "live_view/Live.h"

#include "core/GlobalStuff.h"
#include "shell/MenuBar1.h"

Live::Live()
{
    Name = "Live";
    Title("Live - Untitled.sty");
    MenuBar(&MenuBar1());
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
    GlobalStuff::SetWindow(4);
}
