/*
 * Appends each message's bytes to one fixed array and its offset, length and times to another. The
 * count publishes them: deliver() stores it with release after both writes, and get() checks the
 * index against an acquire load before it copies an entry.
 */
#include "engine/ports/CapturePort.h"

#include <cstring>

namespace tq {

CapturePort::CapturePort()
    : OutputPort("Capture"), entries_(std::make_unique<Entry[]>(kMaxMessages)),
      bytes_(std::make_unique<std::uint8_t[]>(kByteCapacity))
{
}

void CapturePort::clear()
{
    exclusive([this] {
        used_ = 0;
        count_.store(0, std::memory_order_release);
        dropped_.store(0, std::memory_order_relaxed);
    });
}

bool CapturePort::get(std::int32_t index, Entry& entry, const std::uint8_t*& bytes) const
{
    if (index < 0 || index >= count()) return false;
    entry = entries_[static_cast<std::size_t>(index)];
    bytes = bytes_.get() + entry.offset;
    return true;
}

void CapturePort::deliver(const std::uint8_t* bytes, std::size_t length, Micros dueMicros)
{
    const Micros sent = (playNowNs() - playStartNs().load(std::memory_order_relaxed)) / 1000;
    const std::int32_t n = count_.load(std::memory_order_relaxed);
    // A message is kept whole or not at all: with 4,194,300 bytes used, 4 more fit exactly and 5
    // are dropped, though a shorter one may still fit later.
    if (static_cast<std::size_t>(n) >= kMaxMessages || used_ + length > kByteCapacity) {
        dropped_.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    std::memcpy(bytes_.get() + used_, bytes, length);
    entries_[static_cast<std::size_t>(n)] =
        Entry{static_cast<std::uint32_t>(used_), static_cast<std::uint32_t>(length), dueMicros, sent};
    used_ += length;
    count_.store(n + 1, std::memory_order_release);
}

} // namespace tq
