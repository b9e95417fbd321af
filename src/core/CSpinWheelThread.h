#pragma once

#include "platform/Thread.h"

// The auto-repeat of a spin wheel: one step at once, the second after about 220 ms, then one every 20 ms
// until the release.
class CSpinWheelThread : public plat::Thread
{
public:
    ~CSpinWheelThread() override = default;

protected:
    void Event_Run() override;
};
