// Every test runs with the program's windows registered, as the application object registers them at start.
#include "app/Views.h"

namespace {
const bool viewsRegistered = (zel::registerViews(), true);
} // namespace
