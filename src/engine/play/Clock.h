#pragma once

// The engine's steady clock, the clock of play, and the start time of the current (or last) play.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace tq {

using Nanos = std::int64_t;  // steady-clock nanoseconds
using Micros = std::int64_t; // microseconds

inline Nanos steadyNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// What a thread sleeps on until a time of the play clock: setting `flag` and notifying `cv` (after taking `mutex`)
// wakes it early.
struct WakeSignal
{
    std::mutex mutex;
    std::condition_variable cv;
    std::atomic<bool> flag{false};

    // Any thread.
    void wake()
    {
        flag.store(true, std::memory_order_release);
        {
            std::lock_guard<std::mutex> lock(mutex);
        }
        cv.notify_one();
    }
};

// The time of play: the player's due times and sleeps, the play position and the capture port's sent times. The
// steady clock, unless a test installs one it moves on demand (setPlayClock).
class PlayClock
{
  public:
    // Any thread.
    virtual Nanos now() const = 0;
    // Whether the clock runs by itself (the steady clock): a sleeper then wakes a little early and spins the rest
    // of the way to be on time; otherwise it sleeps until the time is reached.
    virtual bool runsByItself() const = 0;
    // Sleeps until the clock reaches `until` or `wake.flag` is set; may return earlier. True when the flag is set.
    virtual bool sleepUntil(Nanos until, WakeSignal& wake) = 0;

  protected:
    ~PlayClock() = default; // not virtual: the steady clock is never destroyed, so it serves to the very end
};

// The clock in use: the steady clock unless another was installed.
PlayClock& playClock();
// Installs a clock (nullptr: the steady clock again). Only while nothing plays; the clock must outlive its use.
void setPlayClock(PlayClock* clock);

inline Nanos playNowNs()
{
    return playClock().now();
}

// Play-clock time of the current play's start; due and sent times of the capture port count from it.
// Written by the program's thread when a play starts (and when the capture port opens), read by any thread.
std::atomic<Nanos>& playStartNs();

} // namespace tq
