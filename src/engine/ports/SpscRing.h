#pragma once

// A fixed-size single-producer single-consumer ring of small values. push and pop never block and never
// allocate; the storage is allocated once by the constructor. Exactly one thread pushes and one thread pops.

#include <atomic>
#include <cstddef>
#include <memory>

namespace tq {

template <typename T> class SpscRing
{
  public:
    // capacity is rounded up to a power of two.
    explicit SpscRing(std::size_t capacity)
    {
        std::size_t c = 2;
        while (c < capacity)
            c *= 2;
        mask_ = c - 1;
        slots_ = std::make_unique<T[]>(c);
    }

    // Producer thread. False when the ring is full (the value is dropped).
    bool push(const T& v)
    {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        if (head - tail_.load(std::memory_order_acquire) > mask_) return false;
        slots_[head & mask_] = v;
        head_.store(head + 1, std::memory_order_release);
        return true;
    }

    // Consumer thread. False when empty.
    bool pop(T& out)
    {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        if (tail == head_.load(std::memory_order_acquire)) return false;
        out = slots_[tail & mask_];
        tail_.store(tail + 1, std::memory_order_release);
        return true;
    }

    // Consumer thread. The oldest value, nullptr when empty; valid until the next pop.
    const T* front() const
    {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        if (tail == head_.load(std::memory_order_acquire)) return nullptr;
        return &slots_[tail & mask_];
    }

    // Producer thread: how many values a push would take now.
    std::size_t freeSlots() const
    {
        return mask_ + 1 - (head_.load(std::memory_order_relaxed) - tail_.load(std::memory_order_acquire));
    }

    bool empty() const { return tail_.load(std::memory_order_acquire) == head_.load(std::memory_order_acquire); }

  private:
    std::unique_ptr<T[]> slots_;
    std::size_t mask_ = 0;
    alignas(64) std::atomic<std::size_t> head_{0};
    alignas(64) std::atomic<std::size_t> tail_{0};
};

} // namespace tq
