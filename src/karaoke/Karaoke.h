#pragma once

#include "core/CCanvasWithLock.h"

#include <cstdint>

// The karaoke display. Building, laying out and colouring the lyric items arrive with the karaoke display;
// the paint lock is taken as every drawing routine of the display does.
class Karaoke : public CCanvasWithLock
{
public:
    Karaoke(plat::Window* window, std::string name) : CCanvasWithLock(window, std::move(name)) {}

    int32_t Offset = 0;
    int32_t CurrentText = -1;
    int32_t CurrentPicture = -1;

    void InitKaraokeText(bool resetOffset, bool playerLayout);
    void Paint1(plat::Graphics& g);
    void Refresh1();
    void Event_Paint(plat::Graphics& g) override;
};
