#pragma once

#include <functional>

namespace plat {

// Calls listener on the UI thread for each event by which the user or the window system may change what a
// window shows: a mouse button, a drag, the wheel, a key, and a window shown, hidden, activated or resized. It
// runs before the event is handled, so work it schedules for the next turn sees the change. An empty listener
// removes it.
void OnScreenChange(std::function<void()> listener);

} // namespace plat
