// The audio output's clock, told by when the output asks for frames.

#include "engine/ports/OutputClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr tq::Nanos kMs = 1'000'000;
constexpr tq::Nanos kPeriodNs = 5'804'988; // 256 frames at 44.1 kHz
constexpr tq::Nanos kStart = 1'000'000 * kMs;

struct Case
{
    std::string what;
    // The output's own clock: the steady time of its frame 0 when it is due to ask for period k.
    std::function<tq::Nanos(int k)> origin;
    // The earliest its thread runs to ask for period k (0: when due).
    std::function<tq::Nanos(tq::Nanos due)> heldUntil;
    tq::Nanos settle = 0; // from then on the clock's origin is checked
};

// Requests come up to 1 ms late (a thread's wake-up), and a held-up thread asks for the periods it missed one
// right after the other.
tq::Nanos jitter(int k)
{
    return tq::Nanos(k * 7919 % 1000) * 1000;
}

} // namespace

TEST(OutputClock, TheOriginFollowsTheOutputsOwnClockAndNotItsLateRequests)
{
    const std::vector<Case> cases = {
        {"on time, with jitter", [](int) { return kStart; }, [](tq::Nanos) { return tq::Nanos(0); }, 0},
        {"a thread held up for 100 ms, then catching up", [](int) { return kStart; },
         [](tq::Nanos due) {
             return due >= kStart + 3000 * kMs && due < kStart + 3100 * kMs ? kStart + 3100 * kMs : 0;
         },
         0},
        {"held up for 2 s", [](int) { return kStart; },
         [](tq::Nanos due) {
             return due >= kStart + 3000 * kMs && due < kStart + 5000 * kMs ? kStart + 5000 * kMs : 0;
         },
         0},
        {"the first request 20 ms late (a thread starting)", [](int) { return kStart; },
         [](tq::Nanos due) { return due == kStart ? kStart + 20 * kMs : 0; }, 50 * kMs},
        {"the output ran dry and went on 30 ms later", [](int k) { return k < 500 ? kStart : kStart + 30 * kMs; },
         [](tq::Nanos) { return tq::Nanos(0); }, 0},
        {"the output's clock 0.1 % slower than the steady clock", [](int k) { return kStart + k * kPeriodNs / 1000; },
         [](tq::Nanos) { return tq::Nanos(0); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tq::OutputClock clock;
        tq::Nanos previous = 0;
        tq::Nanos worst = 0;
        int worstAt = -1;
        int shifted = -1; // the first period after the output's clock moved
        for (int k = 0; k < 2000; ++k) {
            const tq::Nanos due = c.origin(k) + k * kPeriodNs;
            const tq::Nanos now = std::max({due + jitter(k), previous + 20'000, c.heldUntil(due)});
            previous = now;
            const tq::Nanos origin = clock.request(now, k * kPeriodNs);
            if (k > 0 && c.origin(k) - c.origin(k - 1) > kMs) shifted = k;
            // After its clock moved, the output's requests tell it within a window.
            if (shifted >= 0 && now - (c.origin(shifted) + shifted * kPeriodNs) < tq::OutputClock::kWindowNs * 3 / 2)
                continue;
            if (now - kStart < c.settle) continue;
            // A note scheduled by this origin sounds this far from its time.
            const tq::Nanos off = std::abs(origin - c.origin(k));
            if (off > worst) {
                worst = off;
                worstAt = k;
            }
        }
        EXPECT_LE(worst, tq::OutputClock::kSlackNs + 1 * kMs) << "at period " << worstAt;
    }
}
