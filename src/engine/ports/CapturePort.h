#pragma once

// An in-memory destination for tests and benchmarks: it keeps every message with the time it was due and
// the time it arrived, in microseconds since play start. Storage is allocated once, at construction, so
// sending never allocates; messages beyond the capacity are counted as dropped.

#include "engine/ports/OutputPort.h"

#include <memory>
#include <vector>

namespace tq {

class CapturePort : public OutputPort
{
  public:
    struct Entry
    {
        std::uint32_t offset = 0; // into the byte store
        std::uint32_t length = 0;
        Micros due = -1;
        Micros sent = 0;
    };

    CapturePort();

    bool open(std::string&) override { return true; }
    void close() override {}
    bool isOpen() const override { return true; }

    // Forgets every captured message.
    void clear();
    std::int32_t count() const { return count_.load(std::memory_order_acquire); }
    std::int64_t dropped() const { return dropped_.load(std::memory_order_relaxed); }
    // False for an index outside 0..count()-1.
    bool get(std::int32_t index, Entry& entry, const std::uint8_t*& bytes) const;

    static constexpr std::size_t kMaxMessages = 1u << 18;
    static constexpr std::size_t kByteCapacity = 4u << 20;

  protected:
    void deliver(const std::uint8_t* bytes, std::size_t length, Micros dueMicros) override;

  private:
    std::unique_ptr<Entry[]> entries_;
    std::unique_ptr<std::uint8_t[]> bytes_;
    std::size_t used_ = 0; // bytes; written under the spin flag
    std::atomic<std::int32_t> count_{0};
    std::atomic<std::int64_t> dropped_{0};
};

} // namespace tq
