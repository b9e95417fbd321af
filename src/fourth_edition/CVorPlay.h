#pragma once

#include "platform/Thread.h"

#include <cstdint>

// Follows the arrangement while the engine plays it: copies the auto-conductor's chord sequence, tempo and metre
// into the loop window (when its auto box is checked) and sets the chord sequence's played part in bold. It works
// on the window while it exists and never makes one; a run ends when the engine no longer plays or the window has
// closed.
class CVorPlay : public plat::Thread
{
  public:
    // Pause between two looks at the arrangement's position.
    static constexpr int kFollowMs = 15;

  protected:
    void Event_Run() override;
};
