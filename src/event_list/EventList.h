#pragma once

#include "core/CCanvasWithLock.h"

#include <cstdint>

// The event-list grid. Its listing and cell editing arrive with the event list editor.
class EventList : public CCanvasWithLock
{
public:
    EventList(plat::Window* window, std::string name) : CCanvasWithLock(window, std::move(name)) {}

    int32_t ContainerWindow = 0;  // 5: the song; 2: the current style
    int32_t FirstRowEventNr = 0;
    int32_t CursorRow = 0;        // the grid row drawn as the cursor (0 the header)
    int32_t NumberOfRows = 0;     // the rows of the engine's last layout
    int32_t SelectedChannel = 0;  // 1..16 the channel listed, 0 all
    int32_t TicksOffset = 0;      // the tick the listing starts from

    // Lists the events from a tick on.
    void ListEventsTicksOffset(int32_t tick);

    void ListEvents(int32_t firstEventNr);
    // Draws grid row `row` cell by cell from the engine's last layout, the cursor row in the cursor colour.
    void DrawRow(int32_t row);
};
