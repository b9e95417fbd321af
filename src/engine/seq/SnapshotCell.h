#pragma once

// Hand-over of an immutable snapshot from the program's thread to a real-time reader.
//
// The writer (the program's thread) publishes a new snapshot with publish(). A reader on another thread
// calls tryRead(): it never waits on the writer; when the writer holds the cell at that instant (only a publish
// does), the reader keeps the snapshot it already has, and the publish wakes it (setWaker) once it lets go. A reader
// releases an old snapshot only by taking a newer one, and the writer keeps every published snapshot in `retired_`
// until the reader has let go of it, so a snapshot is never freed on the reader's thread.

#include "engine/play/Clock.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#if defined(__SANITIZE_THREAD__)
#define TQ_SNAPSHOT_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TQ_SNAPSHOT_TSAN 1
#endif
#endif

namespace tq {

template <typename T> class SnapshotCell
{
  public:
    using Ptr = std::shared_ptr<const T>;

    // Writer thread only. Wakes the reader that asked for it (setWaker).
    void publish(Ptr snapshot)
    {
        // A retired snapshot published again (an undo) is current, not retired: kept twice it would never be
        // freed. A reader that took it before may still hold it.
        bool readBefore = false;
        std::erase_if(retired_, [&](const Retired& r) {
            const bool same = r.snapshot == snapshot;
            readBefore |= same && r.read;
            return same;
        });
        bool read = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (snapshot == current_) return;
            std::swap(current_, snapshot);
            read = currentRead_;
            currentRead_ = readBefore;
        }
        if (WakeSignal* w = waker_.load(std::memory_order_acquire)) w->wake();
        if (snapshot) retired_.push_back({std::move(snapshot), read});
        collect();
    }

    // Writer thread only: each publish from now on wakes `waker` (a reader that sleeps until its next message
    // takes an edit at once); it must outlive the cell.
    void setWaker(WakeSignal* waker) const { waker_.store(waker, std::memory_order_release); }

    // Writer thread only: frees retired snapshots that no reader holds any more.
    void collect()
    {
        std::erase_if(retired_, [](const Retired& r) { return r.snapshot.use_count() == 1; });
    }

    // Writer thread only. Takes no lock (only the writer changes current_): a reader woken by a publish that
    // found the cell held here would sleep on without the snapshot it was woken for.
    Ptr current() const
    {
        if (lookingForTests) lookingForTests();
        return current_;
    }
    // Tests: called by current() as it looks (a reader may try to read meanwhile).
    inline static void (*lookingForTests)() = nullptr;

    // Any thread; never blocks. Returns false (and leaves `out` alone) when the cell is busy.
    bool tryRead(Ptr& out) const
    {
        std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
        if (!lock.owns_lock()) return false;
        if (out != current_) out = current_; // the old `out` is still referenced by retired_ or current_
        currentRead_ = true;
        return true;
    }

    // Writer thread only: true when nothing but the caller holds the retired snapshot `mine` (the cell's and
    // the caller's references are the only ones); the cell then lets go of it, and the caller may change it.
    template <typename U> bool reclaim(const std::shared_ptr<U>& mine)
    {
        const auto it =
            std::find_if(retired_.begin(), retired_.end(), [&](const Retired& r) { return r.snapshot == mine; });
        if (it == retired_.end() || mine.use_count() != 2) return false;
        if (it->read) {
#if defined(TQ_SNAPSHOT_TSAN)
            return false; // the sanitizer does not model the fence below
#else
            // A reader lets go of a snapshot after its last read of it: see those reads before changing it.
            std::atomic_thread_fence(std::memory_order_acquire);
#endif
        }
        retired_.erase(it);
        return true;
    }

    std::size_t retiredCount() const
    {
        return retired_.size();
    }

  private:
    struct Retired
    {
        Ptr snapshot;
        bool read; // a reader took it while it was current
    };
    mutable std::mutex mutex_;
    Ptr current_;
    mutable bool currentRead_ = false; // guarded by mutex_
    mutable std::atomic<WakeSignal*> waker_{nullptr};
    std::vector<Retired> retired_; // writer thread only
};

} // namespace tq
