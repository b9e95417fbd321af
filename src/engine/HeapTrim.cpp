/*
 * Gives freed heap memory back from one detached thread, a while after the last request. A request
 * sets a deadline and wakes the thread, which waits it out, trims with the mutex released and goes
 * back to waiting. Where the C library is not glibc the cycle runs without trimming.
 */
#include "engine/HeapTrim.h"

#include "engine/play/ThreadRole.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tq {

namespace {

class HeapTrimmer
{
  public:
    // The thread lives as long as the process, waiting when there is nothing to do.
    HeapTrimmer()
    {
        std::thread([this] { run(); }).detach();
    }

    void ask()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        due_ = std::chrono::steady_clock::now() + kFreedMemorySettles;
        wake_.notify_one();
    }

    bool settled() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return !due_ && !trimming_;
    }

  private:
    void run()
    {
        nameCurrentThread("zel heap trim");
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return due_.has_value(); });
            if (std::chrono::steady_clock::now() < *due_) {
                const auto due = *due_;
                // A newer request changes due_ and ends this wait, and the loop starts over:
                // requests at 0 and 200 ms give one trim at about 500 ms.
                wake_.wait_until(lock, due, [this, due] { return !due_ || *due_ != due; });
                continue;
            }
            // Cleared before the unlock so that a request made during the trim sets a fresh
            // deadline instead of being lost; trimming_ keeps settled() false meanwhile.
            due_.reset();
            trimming_ = true;
            lock.unlock();
#if defined(__GLIBC__)
            malloc_trim(0);
#endif
            lock.lock();
            trimming_ = false;
        }
    }

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<std::chrono::steady_clock::time_point> due_;
    bool trimming_ = false;
};

HeapTrimmer& trimmer()
{
    static HeapTrimmer* const t = new HeapTrimmer; // never deleted: its thread may be waiting on it at the exit
    return *t;
}

} // namespace

void startGivingBackFreedMemory()
{
    trimmer();
}

void giveBackFreedMemory()
{
    trimmer().ask();
}

bool freedMemoryGivenBack()
{
    return trimmer().settled();
}

} // namespace tq
