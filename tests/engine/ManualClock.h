#pragma once

// A play clock that stands still until the test moves it: the player sleeps until the time it waits for is
// reached, and settle() waits until it has done all that was due by then and sleeps again.

#include "engine/play/Clock.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace tqtest {

class ManualClock final : public tq::PlayClock
{
  public:
    explicit ManualClock(tq::Nanos start) : now_(start) {}

    tq::Nanos now() const override { return now_.load(std::memory_order_acquire); }
    bool runsByItself() const override { return false; }

    bool sleepUntil(tq::Nanos until, tq::WakeSignal& wake) override
    {
        Sleeper* slot = enter(until, wake);
        bool woken = false;
        {
            std::unique_lock<std::mutex> lock(wake.mutex);
            const auto due = [&] {
                return (wake.flag.load(std::memory_order_acquire) && !held_.load(std::memory_order_acquire)) ||
                       now() >= until;
            };
            if (slot)
                wake.cv.wait(lock, due);
            else // unseen by advanceTo: it looks again now and then
                wake.cv.wait_for(lock, std::chrono::milliseconds(1), due);
            woken = wake.flag.load(std::memory_order_acquire);
        }
        leave(slot);
        return woken;
    }

    // Moves the clock on to t (never back) and wakes the sleepers.
    void advanceTo(tq::Nanos t)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            now_.store(std::max(now(), t), std::memory_order_release);
        }
        wakeSleepers();
    }

    // While held, a wake-up does not end a sleep: the sleeper stays asleep with its flag set until released (a
    // test then makes something happen at the moment the woken sleeper runs).
    void holdWakeUps() { held_.store(true, std::memory_order_release); }
    void releaseWakeUps()
    {
        held_.store(false, std::memory_order_release);
        wakeSleepers();
    }

    // Waits until a sleeper sleeps for a time still to come with no wake-up pending (it has done everything due
    // until now), or until `done` holds; false when neither came within `guard` (a hang).
    bool settle(const std::function<bool()>& done, std::chrono::milliseconds guard = std::chrono::seconds(30))
    {
        const auto limit = std::chrono::steady_clock::now() + guard;
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            if (done()) return true;
            bool any = false, quiet = true;
            for (const Sleeper& s : sleepers_)
                if (s.wake) {
                    any = true;
                    quiet = quiet && s.until > now() && !s.wake->flag.load(std::memory_order_acquire);
                }
            if (any && quiet) return true;
            if (std::chrono::steady_clock::now() >= limit) return false;
            // A wake-up of the sleeper sets its flag without telling the clock: look again now and then.
            changed_.wait_for(lock, std::chrono::milliseconds(1));
        }
    }

  private:
    void wakeSleepers()
    {
        std::array<tq::WakeSignal*, kSlots> wakes{};
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (std::size_t i = 0; i < kSlots; ++i)
                wakes[i] = sleepers_[i].wake;
        }
        for (tq::WakeSignal* w : wakes)
            if (w) {
                {
                    std::lock_guard<std::mutex> lock(w->mutex);
                }
                w->cv.notify_all();
            }
    }

    static constexpr std::size_t kSlots = 4; // sleepers at once (the player); fixed, as the player never allocates

    struct Sleeper
    {
        tq::WakeSignal* wake = nullptr;
        tq::Nanos until = 0;
    };

    Sleeper* enter(tq::Nanos until, tq::WakeSignal& wake)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (Sleeper& s : sleepers_)
            if (!s.wake) {
                s = {&wake, until};
                changed_.notify_all();
                return &s;
            }
        return nullptr; // more sleepers than slots
    }

    void leave(Sleeper* slot)
    {
        if (!slot) return;
        std::lock_guard<std::mutex> lock(mutex_);
        *slot = {};
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::atomic<tq::Nanos> now_;
    std::atomic<bool> held_{false};
    std::array<Sleeper, kSlots> sleepers_{};
};

} // namespace tqtest
