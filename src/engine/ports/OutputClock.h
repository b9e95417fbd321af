#pragma once

// The clock of an audio output: the steady time of its frame 0, told by when it asks for frames.
//
// An output asks for frames once it has room for them, or later when its thread was held up, never earlier. So
// the earliest requests tell its clock, and a late one (however late, and the burst that catches up after it)
// tells nothing: the clock is the earliest a request came for its frames within the last half window to window
// (kWindowNs, kept as two halves). When the output's own clock moves on (it drifts against the steady clock, or it
// ran dry and started again), its requests come later from then on, and the clock follows within a window. The origin
// it gives moves only when the clock has moved more than kSlackNs away from it, so that notes keep their distance
// within a play.

#include "engine/play/Clock.h"

#include <algorithm>

namespace tq {

class OutputClock
{
  public:
    static constexpr Nanos kWindowNs = 1'000'000'000;
    static constexpr Nanos kSlackNs = 2'000'000;

    // Forgets what it knew: the next request sets the origin.
    void reset() { known_ = false; }
    bool known() const { return known_; }

    // The output asks at steady time `now` for the frame it reaches after `playedNs` of sound. Returns the
    // origin to schedule by.
    Nanos request(Nanos now, Nanos playedNs)
    {
        const Nanos origin = now - playedNs;
        if (!known_) {
            known_ = true;
            origin_ = earlier_ = earliest_ = origin;
            since_ = now;
            return origin_;
        }
        // Two halves of the window: the earliest of the half before and of this one.
        if (now - since_ >= kWindowNs / 2) {
            earlier_ = earliest_;
            earliest_ = origin;
            since_ = now;
        } else {
            earliest_ = std::min(earliest_, origin);
        }
        const Nanos clock = std::min(earlier_, earliest_);
        if (clock < origin_ - kSlackNs || clock > origin_ + kSlackNs) origin_ = clock;
        return origin_;
    }

    Nanos origin() const { return origin_; }

  private:
    bool known_ = false;
    Nanos origin_ = 0;
    Nanos earlier_ = 0;  // the earliest origin a request showed in the half window before this one
    Nanos earliest_ = 0; // and in this half, which began at since_
    Nanos since_ = 0;
};

} // namespace tq
