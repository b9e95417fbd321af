#pragma once

// A doorbell: any thread rings it without waiting, one thread waits for it.
//
// One 32-bit word holds both the count of rings (from bit 1 up) and the mark that the waiter is asleep (bit 0), so
// that a ring sees, in the very step that counts it, whether the waiter was asleep when it came. The waiter sets the
// mark only while the count is the one it has handled, and sleeps only while the word is still that value with the
// mark. A ring after the mark changes the word, so the waiter cannot fall asleep past it; the first ring that finds
// the mark clears it and wakes the waiter, the rest of a burst make no system call.
//
// The futex is a parameter so that a test can stand between the steps; `Doorbell` is the system's.

#include "engine/play/Clock.h"

#include <atomic>
#include <cstdint>

namespace tq {

// The system's futex on a word (Linux); elsewhere a wait is a short sleep and a wake does nothing.
struct SystemFutex
{
    // Sleeps while word == expected, until woken or the timeout (< 0: none); may return early.
    static void wait(std::atomic<std::uint32_t>& word, std::uint32_t expected, Nanos timeoutNs);
    static void wake(std::atomic<std::uint32_t>& word);
    // A ring has been counted (a place where a test may hold the ringing thread).
    static void counted() {}
};

template <typename Futex> class BasicDoorbell
{
  public:
    static constexpr std::uint32_t kAsleep = 1;
    static constexpr std::uint32_t kRing = 2;

    // Any thread; never blocks.
    void ring()
    {
        const std::uint32_t before = word_.fetch_add(kRing, std::memory_order_seq_cst);
        futex_.counted();
        if ((before & kAsleep) != 0 && (word_.fetch_and(~kAsleep, std::memory_order_seq_cst) & kAsleep) != 0)
            futex_.wake(word_);
    }

    // One waiting thread: returns when rung since the last wait, or after timeoutNs (< 0: no timeout), or early.
    void wait(Nanos timeoutNs)
    {
        std::uint32_t now = word_.load(std::memory_order_seq_cst);
        if ((now & ~kAsleep) == handled_ &&
            word_.compare_exchange_strong(now, now | kAsleep, std::memory_order_seq_cst)) {
            futex_.wait(word_, now | kAsleep, timeoutNs);
            word_.fetch_and(~kAsleep, std::memory_order_seq_cst);
        }
        handled_ = word_.load(std::memory_order_seq_cst) & ~kAsleep;
    }

    Futex& futex() { return futex_; }

  private:
    std::atomic<std::uint32_t> word_{0};
    std::uint32_t handled_ = 0; // the waiter's: the count it has seen
    [[no_unique_address]] Futex futex_;
};

using Doorbell = BasicDoorbell<SystemFutex>;

} // namespace tq
