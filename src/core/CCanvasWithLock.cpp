/*
 * Waits for the paint lock by pumping events, so that a cooperative holder can finish.
 */
#include "core/CCanvasWithLock.h"

#include "platform/Application.h"
#include "platform/Thread.h"

void CCanvasWithLock::SetLock(bool lock)
{
    if (!lock) {
        bLock = false;
        return;
    }
    int passes = 0;
    // The lock does not nest: a holder taking it again waits here too.
    while (bLock) {
        plat::DoEvents(10);
        ++passes;
        if (passes > 200) bLock = false;
        plat::Thread::YieldToNext();
    }
    bLock = true;
}
