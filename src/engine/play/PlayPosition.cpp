#include "engine/play/PlayPosition.h"

#include <algorithm>

namespace tq {

void PlayPosition::setAnchor(Nanos anchorNs, Ticks anchorTick, double nsPerTick, Ticks limitTick)
{
    seq_.fetch_add(1, std::memory_order_acq_rel); // odd: writing
    std::atomic_thread_fence(std::memory_order_release);
    anchorNs_.store(anchorNs, std::memory_order_relaxed);
    anchorTick_.store(anchorTick, std::memory_order_relaxed);
    nsPerTick_.store(nsPerTick > 0 ? nsPerTick : 1.0, std::memory_order_relaxed);
    limitTick_.store(limitTick, std::memory_order_relaxed);
    running_.store(true, std::memory_order_relaxed);
    seq_.fetch_add(1, std::memory_order_release); // even: done
}

void PlayPosition::freeze()
{
    setStill(milliNow());
}

void PlayPosition::setStill(std::int64_t milliTicks)
{
    seq_.fetch_add(1, std::memory_order_acq_rel);
    std::atomic_thread_fence(std::memory_order_release);
    stillMilli_.store(milliTicks, std::memory_order_relaxed);
    running_.store(false, std::memory_order_relaxed);
    seq_.fetch_add(1, std::memory_order_release);
}

std::int64_t PlayPosition::milliAt(Nanos now) const
{
    for (;;) {
        const std::uint32_t before = seq_.load(std::memory_order_acquire);
        if (before & 1u)
            continue;
        const bool running = running_.load(std::memory_order_relaxed);
        const Nanos anchorNs = anchorNs_.load(std::memory_order_relaxed);
        const Ticks anchorTick = anchorTick_.load(std::memory_order_relaxed);
        const double nsPerTick = nsPerTick_.load(std::memory_order_relaxed);
        const Ticks limit = limitTick_.load(std::memory_order_relaxed);
        const std::int64_t still = stillMilli_.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (seq_.load(std::memory_order_relaxed) != before)
            continue;
        if (!running)
            return still;
        const std::int64_t base = std::int64_t(anchorTick) * 1000;
        if (now <= anchorNs)
            return base;
        const double elapsed = double(now - anchorNs) * 1000.0 / nsPerTick;
        return std::min<std::int64_t>(base + static_cast<std::int64_t>(elapsed), std::int64_t(limit) * 1000);
    }
}

} // namespace tq

namespace tq {

PlayPosition& playPosition()
{
    static PlayPosition p;
    return p;
}

} // namespace tq
