/*
 * Supplies the steady clock as the default play clock and holds the pointer through which another
 * can be installed.
 */
#include "engine/play/Clock.h"

namespace tq {

namespace {

class SteadyPlayClock final : public PlayClock
{
  public:
    Nanos now() const override { return steadyNowNs(); }
    bool runsByItself() const override { return true; }
    bool sleepUntil(Nanos until, WakeSignal& wake) override
    {
        std::unique_lock<std::mutex> lock(wake.mutex);
        const std::chrono::steady_clock::time_point at{std::chrono::nanoseconds(until)};
        // The flag is tested before sleeping and after each wake-up, so an earlier wake() isn't
        // missed and a spurious one doesn't end the sleep.
        return wake.cv.wait_until(lock, at, [&] { return wake.flag.load(std::memory_order_acquire); });
    }
};

SteadyPlayClock steadyClock;
std::atomic<PlayClock*> installed{&steadyClock};

} // namespace

PlayClock& playClock()
{
    return *installed.load(std::memory_order_acquire);
}

void setPlayClock(PlayClock* clock)
{
    installed.store(clock ? clock : &steadyClock, std::memory_order_release);
}

std::atomic<Nanos>& playStartNs()
{
    // Zero until a play start is first stored.
    static std::atomic<Nanos> start{0};
    return start;
}

} // namespace tq
