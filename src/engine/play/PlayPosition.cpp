/*
 * Publishes where play stands and works out positions and waiting times from it. A writer stores
 * either a running anchor or a still position between two increments of a sequence counter, and
 * read() copies the fields and retries until no write overlapped. Both calculations start from
 * such a copy, so they never mix two anchors. The counter scheme needs one writer at a time,
 * because two at once could make it even in the middle of a write.
 */
#include "engine/play/PlayPosition.h"

#include <algorithm>
#include <cmath>

// ThreadSanitizer does not model a standalone atomic_thread_fence. Under it the seqlock takes an equivalent form it
// does model: the field stores release and the field loads acquire, which orders them against the sequence counter
// as the fences do. Other builds keep the relaxed accesses and the fences.
#if defined(__SANITIZE_THREAD__)
#define ZEL_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZEL_TSAN 1
#endif
#endif

namespace tq {

namespace {

#ifdef ZEL_TSAN
constexpr std::memory_order kFieldStore = std::memory_order_release;
constexpr std::memory_order kFieldLoad = std::memory_order_acquire;
constexpr bool kFences = false;
#else
constexpr std::memory_order kFieldStore = std::memory_order_relaxed;
constexpr std::memory_order kFieldLoad = std::memory_order_relaxed;
constexpr bool kFences = true;
#endif

} // namespace

void PlayPosition::setAnchor(Nanos anchorNs, Ticks anchorTick, double nsPerTick, Ticks limitTick, const void* basis)
{
    seq_.fetch_add(1, std::memory_order_acq_rel); // odd: writing
    if constexpr (kFences) std::atomic_thread_fence(std::memory_order_release);
    anchorNs_.store(anchorNs, kFieldStore);
    anchorTick_.store(anchorTick, kFieldStore);
    // milliAt divides by this value, so zero or a negative tempo is replaced by 1.
    nsPerTick_.store(nsPerTick > 0 ? nsPerTick : 1.0, kFieldStore);
    limitTick_.store(limitTick, kFieldStore);
    basis_.store(basis, kFieldStore);
    running_.store(true, kFieldStore);
    seq_.fetch_add(1, std::memory_order_release); // even: done
}

void PlayPosition::freeze()
{
    // The position is read before setStill makes the counter odd. Reading it inside the write
    // would make read() wait for itself forever.
    setStill(milliNow());
}

void PlayPosition::setStill(std::int64_t milliTicks)
{
    seq_.fetch_add(1, std::memory_order_acq_rel);
    if constexpr (kFences) std::atomic_thread_fence(std::memory_order_release);
    // The anchor fields keep their old values, which readers ignore while running_ is false.
    stillMilli_.store(milliTicks, kFieldStore);
    running_.store(false, kFieldStore);
    seq_.fetch_add(1, std::memory_order_release);
}

PlayPosition::Fields PlayPosition::read() const
{
    for (;;) {
        const std::uint32_t before = seq_.load(std::memory_order_acquire);
        // An odd counter means a write is under way.
        if (before & 1u) continue;
        Fields f;
        f.running = running_.load(kFieldLoad);
        f.anchorNs = anchorNs_.load(kFieldLoad);
        f.anchorTick = anchorTick_.load(kFieldLoad);
        f.nsPerTick = nsPerTick_.load(kFieldLoad);
        f.limit = limitTick_.load(kFieldLoad);
        f.still = stillMilli_.load(kFieldLoad);
        f.basis = basis_.load(kFieldLoad);
        if constexpr (kFences) std::atomic_thread_fence(std::memory_order_acquire);
        // An unchanged counter shows that no write began while the fields were copied. The fence
        // above keeps their loads from moving past this check.
        if (seq_.load(std::memory_order_relaxed) == before) return f;
    }
}

std::int64_t PlayPosition::milliAt(Nanos now) const
{
    const Fields f = read();
    if (!f.running) return f.still;
    const std::int64_t base = std::int64_t(f.anchorTick) * 1000;
    // An anchor may lie in the future; until then the position waits at its tick.
    if (now <= f.anchorNs) return base;
    // In thousandths of a tick: at 1000000 ns per tick, 2500000 ns after the anchor give 2500.
    const double elapsed = double(now - f.anchorNs) * 1000.0 / f.nsPerTick;
    return std::min<std::int64_t>(base + static_cast<std::int64_t>(elapsed), std::int64_t(f.limit) * 1000);
}

Nanos PlayPosition::nanosUntil(Ticks tick, Nanos now, std::span<const TempoChange> changes, const void* basis) const
{
    const Fields f = read();
    if (!f.running) return -1;
    const Ticks target = std::min(tick, f.limit);
    double due = double(f.anchorNs);
    Ticks at = f.anchorTick;
    double nsPerTick = f.nsPerTick;
    // Skips changes at or before the anchor's tick, whose tempo is already in the anchor.
    auto change =
        std::upper_bound(changes.begin(), changes.end(), at, [](Ticks t, const TempoChange& c) { return t < c.tick; });
    for (; change != changes.end() && change->tick < target; ++change) {
        due += double(std::int64_t(change->tick) - std::int64_t(at)) * nsPerTick;
        at = change->tick;
        nsPerTick = change->nsPerTick > 0 ? change->nsPerTick : 1.0;
    }
    // With an anchor at tick 0, 1000000 ns per tick and a change to 500000 at tick 100, tick 300
    // is due after 100 + 100 = 200 ms.
    due += double(std::int64_t(target) - std::int64_t(at)) * nsPerTick;
    if (due <= double(now)) return 0;
    // Without a basis there is no comparison and no short cap; 1e18 merely keeps the result within
    // the range of Nanos.
    const double limit = basis && basis != f.basis ? double(kCatchUpNs) : 1e18;
    // Rounded up, so that a caller who waits this long doesn't wake just before the tick.
    return static_cast<Nanos>(std::min(std::ceil(due - double(now)), limit));
}

} // namespace tq

namespace tq {

PlayPosition& playPosition()
{
    static PlayPosition p;
    return p;
}

} // namespace tq
