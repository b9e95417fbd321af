#include "karaoke/Karaoke.h"

void Karaoke::InitKaraokeText(bool resetOffset, bool playerLayout)
{
    (void)playerLayout;
    Guard lock(*this);
    if (resetOffset)
        Offset = 0;
}

void Karaoke::Paint1(plat::Graphics& g)
{
    {
        Guard lock(*this);
        CCanvasWithLock::Event_Paint(g);
    }
    bIsDirty = false;
}

void Karaoke::Refresh1()
{
    Refresh(true);
}

void Karaoke::Event_Paint(plat::Graphics& g)
{
    Paint1(g);
}
