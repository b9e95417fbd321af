#include "event_list/EventList.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "engine/tqseq.h"
#include "platform/Graphics.h"
#include "playback/EngineViews.h"

void EventList::ListEvents(int32_t firstEventNr)
{
    FirstRowEventNr = firstEventNr;
    Refresh(true);
}

void EventList::ListEventsTicksOffset(int32_t tick)
{
    TicksOffset = tick;
    Refresh(true);
}

void EventList::DrawRow(int32_t row)
{
    zel::guard("EventList.DrawRow", [&] {
        plat::Graphics& g = Graphics();
        g.TextSize(11);
        for (int32_t element = 0;; ++element) {
            int32_t index = element, eventId = 0, status = 0, r = 0, column = 0, left = 0, top = 0, width = 0,
                    height = 0;
            char text[512] = {};
            if (!zel::views::eventListGetElement(index, eventId, status, r, column, text, left, top, width, height))
                break;
            if (index < 0)
                break;
            if (r != row)
                continue;
            if (eventId == -1)
                GlobalStuff::LogLine(1, "Invalid eventId in EventList.DrawRow");
            text[sizeof text - 1] = 0;
            g.ForeColor(row == CursorRow ? plat::RGB(180, 210, 255) : plat::RGB(255, 255, 255));
            g.FillRect(left, top, width, height);
            g.ForeColor(plat::RGB(0, 0, 0));
            g.DrawString(text, left + 2, top + height - 4, width - 3, true);
        }
    });
}
