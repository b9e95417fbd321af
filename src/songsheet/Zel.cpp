#include "songsheet/Zel.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "shell/MenuBar1.h"

Zel::Zel() : btnPlay(this, "btnPlay"), txtTempo(this, "txtTempo")
{
    Name = "Zel";
    Title("Zoviva zud Iruroz - Untitled");
    MenuBar(&MenuBar1());
    btnPlay.Caption("Play");
    btnPlay.SetBounds(10, 10, 80, 26);
    txtTempo.SetBounds(100, 10, 50, 22);
}

void Zel::Event_Open()
{
    GlobalStuff::WindowsOpen(1);
    GlobalStuff::CorrectBorders(this);
}

void Zel::Event_Close()
{
    GlobalStuff::WindowsOpen(-1);
}

void Zel::Event_Activate()
{
    GlobalStuff::foreGroundWindow = 11;
    GlobalStuff::SetWindow(11);
}

void Zel::Event_Deactivate()
{
    if (GlobalStuff::foreGroundWindow == 11)
        GlobalStuff::foreGroundWindow = -1;
}

void Zel::Event_Paint(plat::Graphics& g)
{
    (void)g;
    GlobalStuff::PaintWallPaper(this);
}
