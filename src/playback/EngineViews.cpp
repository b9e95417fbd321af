/*
 * Passes the live display's questions about the staff, the event list and the roll on to the
 * engine's layout functions. Those are weak symbols, so each wrapper tests the address of the one
 * function it calls before using it, and an engine that has only some of them still serves those.
 * When the address is null the wrapper returns a value that means nothing to show, and a shared
 * flag keeps the log to one line.
 */
#include "playback/EngineViews.h"

#include "core/GlobalStuff.h"
#include "engine/tqseq.h"

// Referenced weakly: an engine without the view layouts leaves their addresses null.
#pragma weak StaffGetLiveDisplay
#pragma weak StaffGetDrawObject
#pragma weak EventListGetLiveDisplay
#pragma weak EventListGetElement
#pragma weak RollGetLiveDisplay
#pragma weak RollGetNote

namespace zel::views {

namespace {
void reportMissing()
{
    // Shared by the wrappers, which can run at each poll step: without it the log would fill up
    // during play.
    static bool reported = false;
    if (!reported) {
        reported = true;
        GlobalStuff::LogLine(1, "The engine's view layouts are not available: the views do not follow playback");
    }
}
} // namespace

bool available()
{
    return &StaffGetLiveDisplay != nullptr && &StaffGetDrawObject != nullptr && &EventListGetLiveDisplay != nullptr &&
           &EventListGetElement != nullptr && &RollGetLiveDisplay != nullptr && &RollGetNote != nullptr;
}

void staffGetLiveDisplay(int32_t& kind, int32_t& objectIndex, int32_t& bar)
{
    // Calling a null weak function would crash. Only kind is set here; objectIndex and bar keep
    // the caller's values, so kind has to be looked at first.
    if (&StaffGetLiveDisplay == nullptr) {
        reportMissing();
        kind = 0;
        return;
    }
    StaffGetLiveDisplay(&kind, &objectIndex, &bar);
}

bool staffGetDrawObject(int32_t& index, int32_t& type, int32_t& x, int32_t& y, int32_t& width, int32_t& height,
                        int32_t& number, char* text, int32_t& value1, int32_t& value2, int32_t& value3)
{
    // On false no output is written, not even text, so the caller must test the result before
    // reading any.
    if (&StaffGetDrawObject == nullptr) {
        reportMissing();
        return false;
    }
    StaffGetDrawObject(&index, &type, &x, &y, &width, &height, &number, text, &value1, &value2, &value3);
    return true;
}

int32_t eventListGetLiveDisplay()
{
    if (&EventListGetLiveDisplay == nullptr) {
        reportMissing();
        return -1;
    }
    return EventListGetLiveDisplay();
}

bool eventListGetElement(int32_t& element, int32_t& eventId, int32_t& status, int32_t& row, int32_t& column, char* text,
                         int32_t& left, int32_t& top, int32_t& width, int32_t& height)
{
    if (&EventListGetElement == nullptr) {
        reportMissing();
        return false;
    }
    EventListGetElement(&element, &eventId, &status, &row, &column, text, &left, &top, &width, &height);
    return true;
}

void rollGetLiveDisplay(int32_t& kind, int32_t& noteIndex)
{
    if (&RollGetLiveDisplay == nullptr) {
        reportMissing();
        kind = 0;
        return;
    }
    RollGetLiveDisplay(&kind, &noteIndex);
}

bool rollGetNote(int32_t& index, int32_t& left, int32_t& top, int32_t& width, int32_t& height, int32_t& eventId)
{
    if (&RollGetNote == nullptr) {
        reportMissing();
        return false;
    }
    // The engine call fills twelve values; these last six have to be given a place but are
    // dropped.
    int32_t u1 = 0, u2 = 0, u3 = 0, u4 = 0, velocity = 0, drag = 0;
    RollGetNote(&index, &left, &top, &width, &height, &eventId, &u1, &u2, &u3, &u4, &velocity, &drag);
    return true;
}

} // namespace zel::views
