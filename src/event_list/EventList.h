#pragma once

#include "core/CCanvasWithLock.h"

#include <cstdint>

// The event-list grid. Its listing, drawing and cell editing arrive with the event list editor.
class EventList : public CCanvasWithLock
{
public:
    EventList(plat::Window* window, std::string name) : CCanvasWithLock(window, std::move(name)) {}

    int32_t ContainerWindow = 0;  // 5: the song; 2: the current style
    int32_t FirstRowEventNr = 0;

    void ListEvents(int32_t firstEventNr);
};
