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
#include <span>

namespace tq {

class PlayPosition
{
  public:
    // Player thread (and the program's thread before the player starts).
    // basis: the contents the anchor follows (compared, never read), for nanosUntil.
    void setAnchor(Nanos anchorNs, Ticks anchorTick, double nsPerTick, Ticks limitTick, const void* basis = nullptr);
    // Stops the clock at the position it shows now.
    void freeze();
    // Sets a still position (program's thread, while idle).
    void setStill(std::int64_t milliTicks);

    // Any thread: the position in thousandths of a tick at play-clock time `now`.
    std::int64_t milliAt(Nanos now) const;
    std::int64_t milliNow() const { return milliAt(playNowNs()); }
    // A tempo from a tick on.
    struct TempoChange
    {
        Ticks tick;
        double nsPerTick;
    };
    // Any thread: nanoseconds from `now` until the position reaches `tick` (0 once reached), or -1 while the
    // position stands still. From the anchor on, the position follows its tempo and then each of `changes` (in
    // tick order; those at or before the anchor's tick are passed over). It never passes the anchor's limit, where
    // the range ends (the play ends or a loop starts again): a tick beyond it is reached there. When `changes` come
    // from given contents (`basis`) other than the anchor's basis (the player has still to take an edit, a new tempo
    // perhaps), the anchor is about to move: the wait is at most kCatchUpNs, after which the answer holds again.
    Nanos nanosUntil(Ticks tick, Nanos now, std::span<const TempoChange> changes = {},
                     const void* basis = nullptr) const;
    static constexpr Nanos kCatchUpNs = 1'000'000;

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
        const void* basis;
    };
    Fields read() const;

    std::atomic<std::uint32_t> seq_{0};
    std::atomic<bool> running_{false};
    std::atomic<Nanos> anchorNs_{0};
    std::atomic<Ticks> anchorTick_{0};
    std::atomic<double> nsPerTick_{1.0};
    std::atomic<Ticks> limitTick_{0};
    std::atomic<std::int64_t> stillMilli_{0};
    std::atomic<const void*> basis_{nullptr};
};

} // namespace tq

namespace tq {

// The engine's one play position.
PlayPosition& playPosition();

} // namespace tq
