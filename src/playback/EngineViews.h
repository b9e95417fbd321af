#pragma once

// The engine's view-layout calls that the live display uses. An engine built without the view layouts
// leaves them out: then each call reports "nothing to show" (kind 0, no row, no element) and one log line
// says that the views' live display is not available.

#include <cstdint>

namespace zel::views {

bool available();
// StaffGetLiveDisplay: kind 1 highlight objectIndex, 3 page turn to bar; kind 0 when not available.
void staffGetLiveDisplay(int32_t& kind, int32_t& objectIndex, int32_t& bar);
// StaffGetDrawObject into a 512-byte text buffer; false when not available.
bool staffGetDrawObject(int32_t& index, int32_t& type, int32_t& x, int32_t& y, int32_t& width, int32_t& height,
                        int32_t& number, char* text, int32_t& value1, int32_t& value2, int32_t& value3);
// EventListGetLiveDisplay: the row of the playing event, negative none (also when not available).
int32_t eventListGetLiveDisplay();
// EventListGetElement; false when not available.
bool eventListGetElement(int32_t& element, int32_t& eventId, int32_t& status, int32_t& row, int32_t& column, char* text,
                         int32_t& left, int32_t& top, int32_t& width, int32_t& height);
// RollGetLiveDisplay: kind 1 highlight noteIndex, 3 page exit; kind 0 when not available.
void rollGetLiveDisplay(int32_t& kind, int32_t& noteIndex);
// RollGetNote (rectangle and event id); false when not available.
bool rollGetNote(int32_t& index, int32_t& left, int32_t& top, int32_t& width, int32_t& height, int32_t& eventId);

} // namespace zel::views
