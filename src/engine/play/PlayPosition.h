#pragma once

// The play position shared by the player (writer) and any reader (GetSeqPlayTime, the MIDI input thread).
//
// The player publishes an anchor (a play-clock time, the tick playing at that time, and the tempo from there) when
// play starts, at each tempo change and at each loop; readers compute the position at any moment from it. A
// sequence counter guards the fields (a seqlock): readers never wait, they retry when the player was writing.

#include "engine/play/Clock.h"
#include "engine/seq/Units.h"

#include <atomic>
#include <cstdint>

namespace tq {

class PlayPosition
{
  public:
    // Player thread (and the program's thread before the player starts).
    void setAnchor(Nanos anchorNs, Ticks anchorTick, double nsPerTick, Ticks limitTick);
    // Stops the clock at the position it shows now.
    void freeze();
    // Sets a still position (program's thread, while idle).
    void setStill(std::int64_t milliTicks);

    // Any thread: the position in thousandths of a tick at play-clock time `now`.
    std::int64_t milliAt(Nanos now) const;
    std::int64_t milliNow() const { return milliAt(playNowNs()); }
    // Any thread: nanoseconds from `now` until the position reaches `tick` at the tempo of the current anchor
    // (0 once reached), or -1 while the position stands still.
    Nanos nanosUntil(Ticks tick, Nanos now) const;

  private:
    // The fields as one consistent set, read without a lock.
    struct Fields
    {
        bool running;
        Nanos anchorNs;
        Ticks anchorTick;
        double nsPerTick;
        Ticks limit;
        std::int64_t still;
    };
    Fields read() const;

    std::atomic<std::uint32_t> seq_{0};
    std::atomic<bool> running_{false};
    std::atomic<Nanos> anchorNs_{0};
    std::atomic<Ticks> anchorTick_{0};
    std::atomic<double> nsPerTick_{1.0};
    std::atomic<Ticks> limitTick_{0};
    std::atomic<std::int64_t> stillMilli_{0};
};

} // namespace tq

namespace tq {

// The engine's one play position.
PlayPosition& playPosition();

} // namespace tq
