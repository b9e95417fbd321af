#pragma once

// A fixed-size single-producer single-consumer ring of small values. push and pop never block and never
// allocate; the storage is allocated once by the constructor. Exactly one thread pushes and one thread pops.
// The storage is a mapping of its own (on Linux), not written until values are pushed, so a large ring costs no
// memory pages until it is used (heap memory might come with pages freed before); populate() (any thread, at any
// time) makes its pages resident beforehand, so that pushes do not fault them in.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace tq {

template <typename T> class SpscRing
{
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "the slots are raw storage that push copies values into");

  public:
    // capacity is rounded up to a power of two.
    explicit SpscRing(std::size_t capacity)
    {
        std::size_t c = 2;
        while (c < capacity)
            c *= 2;
        mask_ = c - 1;
        const std::size_t bytes = (c * sizeof(T) + kAlignment - 1) / kAlignment * kAlignment;
#if defined(__linux__)
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
#else
        void* p = ::operator new (bytes, std::align_val_t{kAlignment});
#endif
        slots_ = std::unique_ptr<T, Free>(static_cast<T*>(p), Free{bytes});
    }

    // Makes the storage's pages resident without changing what they hold. Safe beside push and pop.
    void populate()
    {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
        madvise(static_cast<void*>(slots_.get()), slots_.get_deleter().bytes, MADV_POPULATE_WRITE);
#endif
    }

    std::size_t capacity() const
    {
        return mask_ + 1;
    }
    const void* storage() const
    {
        return slots_.get();
    }

    // Producer thread. False when the ring is full (the value is dropped).
    bool push(const T& v)
    {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        if (head - tail_.load(std::memory_order_acquire) > mask_) return false;
        ::new (static_cast<void*>(slots_.get() + (head & mask_))) T(v);
        head_.store(head + 1, std::memory_order_release);
        return true;
    }

    // Consumer thread. False when empty.
    bool pop(T& out)
    {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        if (tail == head_.load(std::memory_order_acquire)) return false;
        out = slots_.get()[tail & mask_];
        tail_.store(tail + 1, std::memory_order_release);
        return true;
    }

    // Consumer thread. The oldest value, nullptr when empty; valid until the next pop.
    const T* front() const
    {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        if (tail == head_.load(std::memory_order_acquire)) return nullptr;
        return &slots_.get()[tail & mask_];
    }

    // Producer thread: how many values a push would take now.
    std::size_t freeSlots() const
    {
        return mask_ + 1 - (head_.load(std::memory_order_relaxed) - tail_.load(std::memory_order_acquire));
    }

    bool empty() const
    {
        return tail_.load(std::memory_order_acquire) == head_.load(std::memory_order_acquire);
    }

  private:
    static constexpr std::size_t kAlignment = 4096; // whole pages, for populate
    struct Free
    {
        std::size_t bytes = 0;
        void operator()(T* p) const
        {
#if defined(__linux__)
            munmap(static_cast<void*>(p), bytes);
#else
            ::operator delete (static_cast<void*>(p), std::align_val_t{kAlignment});
#endif
        }
    };
    std::unique_ptr<T, Free> slots_;
    std::size_t mask_ = 0;
    alignas(64) std::atomic<std::size_t> head_{0};
    alignas(64) std::atomic<std::size_t> tail_{0};
};

} // namespace tq
