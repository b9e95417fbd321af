#pragma once

// The turn that a long scan of the song sheet gives the other cooperative threads (and the event loop):
// at most once per millisecond, so that a character-by-character scan stays cheap.

#include "platform/System.h"
#include "platform/Thread.h"

namespace zel::sheet {

inline void scanYield()
{
    static double last = 0.0;
    const double now = plat::Microseconds();
    if (now - last < 1000.0) return;
    last = now;
    plat::Thread::YieldToNext();
}

} // namespace zel::sheet
