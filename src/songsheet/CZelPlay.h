#pragma once

#include "platform/Thread.h"
#include "songsheet/CZelPlayUnstructured.h"

#include <cstdint>

// Follows structured playback of the song sheet: colours each chord stretch of the sheet red as it sounds,
// keeps it in view, shows the chord and the part, and puts the window back when the engine stops.
class CZelPlay : public plat::Thread
{
  public:
    ~CZelPlay() override;

    // Pause between two looks at the play position: the sheet follows the song closely enough for the eye.
    static constexpr int kFollowMs = 15;
    // The longest rest while waiting for the next due event. A stop, a start, an edit of the song or a new tempo
    // ends a rest at once (zel::playback::wakeFollowers, and the engine's play doorbell for what other code does).
    static constexpr int kLongestFollowMs = 1000;
    // The longest rest in use: kLongestFollowMs, unless a test lengthens it.
    int LongestFollowMs = kLongestFollowMs;
    // The rest the thread took after its last look at the play position.
    int LastRestMs = 0;

  protected:
    void Event_Run() override;

  private:
    // Handles one due event of the song sequence.
    void HandleEvent(int32_t seqId, int32_t eventId, int32_t tick, int32_t status, int32_t value1, int32_t value2);
    // Gives the sheet its colour and the selection its length back, resets the button and labels, and ends
    // the playing flag.
    void EndSteps(int32_t savedSelLength);
};
