#pragma once

#include "platform/Thread.h"

#include <cstdint>

// The style play thread: while the engine plays a variation of the style editor it shows the position, and
// when the play ends it resets the play button and keeps a recorded take.
class CStyleEditorPlay : public plat::Thread
{
  public:
    ~CStyleEditorPlay() override;

    int32_t barsOffset = 0; // bars of the style's sequence before the playing variation
    // Pause between two looks at the play position.
    static constexpr int kFollowMs = 15;

    // The position text of a tick with its bar counted from the variation's first bar.
    static std::string PositionText(int32_t seqId, int32_t tick, int32_t barsOffset);

  protected:
    void Event_Run() override;
};
