#pragma once

#include "platform/Thread.h"

#include <cstdint>

// The auto-repeat of a spin wheel: one step at once, the second after FirstRepeatPasses + RepeatPasses passes of a
// 10 ms wait (about 220 ms), then one every RepeatPasses passes (about 20 ms) until the release.
class CSpinWheelThread : public plat::Thread
{
  public:
    ~CSpinWheelThread() override = default;

    static constexpr int FirstRepeatPasses = 20;
    static constexpr int RepeatPasses = 2;
    int64_t Passes = 0; // passes of the wait since the press

  protected:
    void Event_Run() override;
};
