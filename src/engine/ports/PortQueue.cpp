/*
 * Cuts each message into fixed-size records on the ring for its sender's kind, whole or not at
 * all, then rings the writer's bell.
 */
#include "engine/ports/PortQueue.h"

#include "engine/play/ThreadRole.h"

#include <algorithm>
#include <cstring>

namespace tq {

PortQueue::PortQueue() = default;

bool PortQueue::pushTo(SpscRing<MidiRecord>& ring, const std::uint8_t* bytes, std::size_t length, Micros dueMicros)
{
    // Rounds up: 120 bytes need (120 + 51) / 52 = 3 records, of 52, 52 and 16 bytes.
    const std::size_t records = (length + MidiRecord::kBytes - 1) / MidiRecord::kBytes;
    // Room for all records is checked before the first goes in; no other producer can take these
    // slots meanwhile.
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
    // Rings only once the whole message is queued, with the mutex already released.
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
    // Drops a partly assembled message too, or the next one would be appended to it.
    player_.length = 0;
    others_.length = 0;
}

} // namespace tq
