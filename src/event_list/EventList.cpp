#include "event_list/EventList.h"

void EventList::ListEvents(int32_t firstEventNr)
{
    FirstRowEventNr = firstEventNr;
    Refresh(true);
}
