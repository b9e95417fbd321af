#pragma once

namespace zel {

// Registers every window of the program with the view registry (core/ViewRegistry.h); called once at start by
// the application object, before the menu bar is set for an edition. Calling it again registers them afresh.
void registerViews();

} // namespace zel
