#include "engine/ports/PortQueue.h"

#include "engine/play/ThreadRole.h"

#include <algorithm>
#include <cstring>
#include <thread>

#if defined(__linux__)
#include <ctime>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace tq {

void Doorbell::ring()
{
    rung_.fetch_add(1, std::memory_order_seq_cst);
#if defined(__linux__)
    // The first ring that finds the waiter asleep wakes it; the rest of a burst make no system call.
    if (sleeping_.load(std::memory_order_seq_cst) != 0 && sleeping_.exchange(0, std::memory_order_seq_cst) != 0)
        syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&rung_), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
#endif
}

void Doorbell::wait(Nanos timeoutNs)
{
    // The bell rang if its count moved on since the waiter last looked.
    const std::uint32_t now = rung_.load(std::memory_order_acquire);
    if (now != handled_) {
        handled_ = now;
        return;
    }
#if defined(__linux__)
    sleeping_.store(1, std::memory_order_seq_cst);
    timespec ts{};
    timespec* tsp = nullptr;
    if (timeoutNs >= 0) {
        ts.tv_sec = static_cast<time_t>(timeoutNs / 1'000'000'000);
        ts.tv_nsec = static_cast<long>(timeoutNs % 1'000'000'000);
        tsp = &ts;
    }
    if (rung_.load(std::memory_order_seq_cst) == now)
        syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&rung_), FUTEX_WAIT_PRIVATE, now, tsp, nullptr, 0);
    sleeping_.store(0, std::memory_order_relaxed);
#else
    std::this_thread::sleep_for(
        std::chrono::nanoseconds(timeoutNs >= 0 ? std::min<Nanos>(timeoutNs, 1'000'000) : 1'000'000));
#endif
    handled_ = rung_.load(std::memory_order_acquire);
}

PortQueue::PortQueue() = default;

bool PortQueue::pushTo(SpscRing<MidiRecord>& ring, const std::uint8_t* bytes, std::size_t length, Micros dueMicros)
{
    const std::size_t records = (length + MidiRecord::kBytes - 1) / MidiRecord::kBytes;
    if (length > kMaxMessage || ring.freeSlots() < records) {
        dropped_.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    MidiRecord r;
    r.due = dueMicros;
    for (std::size_t at = 0; at < length; at += MidiRecord::kBytes) {
        const std::size_t n = std::min(MidiRecord::kBytes, length - at);
        std::memcpy(r.bytes, bytes + at, n);
        r.length = static_cast<std::uint16_t>(n);
        r.more = at + n < length ? 1 : 0;
        ring.push(r);
    }
    return true;
}

bool PortQueue::push(const std::uint8_t* bytes, std::size_t length, Micros dueMicros)
{
    if (length == 0) return false;
    bool ok = false;
    const bool player = currentThreadRole() == ThreadRole::Player;
    if (player) {
        ok = pushTo(fromPlayer_, bytes, length, dueMicros);
    } else {
        std::lock_guard<std::mutex> lock(othersMutex_);
        ok = pushTo(fromOthers_, bytes, length, dueMicros);
    }
    if (ok && (!player || playerRings_.load(std::memory_order_relaxed))) bell_.ring();
    return ok;
}

void PortQueue::discard()
{
    MidiRecord r;
    while (fromPlayer_.pop(r)) {
    }
    while (fromOthers_.pop(r)) {
    }
    player_.length = 0;
    others_.length = 0;
}

} // namespace tq
