#pragma once

#include "platform/Thread.h"

#include <cstdint>

class VortelPhone;

// Follows the arrangement while the engine plays it: copies the auto-conductor's chord sequence, tempo and metre
// into the loop window (when its auto box is checked) and sets the chord sequence's played part in bold. It works
// on the window while it exists and never makes one; a run ends when the engine no longer plays or the window has
// closed. All it shows changes at bar lines only, so between two looks it rests until the next bar line.
class CVorPlay : public plat::Thread
{
  public:
    // Pause between two looks when no bar line is ahead to wait for.
    static constexpr int kFollowMs = 15;
    // Longest rest before a bar line. What the follower cannot foresee ends a rest at once: the user's new settings
    // and Stop (Wake), a stop from elsewhere (zel::playback::wakeFollowers) and the engine's play doorbell.
    static constexpr int kLongestFollowMs = 1000;

    // One look at the arrangement: shows in the window what plays now. False once the arrangement no longer plays.
    bool FollowStep(VortelPhone& w);
    // The first tick at which what the last look showed can change (the next bar line); 0 for none known.
    int32_t NextChangeTick() const { return nextChange_; }
    // Ends a rest at once: the play was stopped or the user set the arrangement anew.
    void Wake();

  protected:
    void Event_Run() override;

  private:
    int32_t marked_ = 0; // the chord sequence's offset up to which it is bold
    int32_t nextChange_ = 0;
};
