#pragma once

// Hand-over of an immutable snapshot from the program's thread to a real-time reader.
//
// The writer (the program's thread) publishes a new snapshot with publish(). A reader on another thread
// calls tryRead(): it never waits on the writer; when the writer holds the cell at that instant, the reader
// keeps the snapshot it already has and tries again on its next pass. A reader releases an old snapshot only
// by taking a newer one, and the writer keeps every published snapshot in `retired_` until the reader has let
// go of it, so a snapshot is never freed on the reader's thread.

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace tq {

template <typename T>
class SnapshotCell
{
public:
    using Ptr = std::shared_ptr<const T>;

    // Writer thread only.
    void publish(Ptr snapshot)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            std::swap(current_, snapshot);
        }
        if (snapshot)
            retired_.push_back(std::move(snapshot));
        collect();
    }

    // Writer thread only: frees retired snapshots that no reader holds any more.
    void collect()
    {
        std::erase_if(retired_, [](const Ptr& p) { return p.use_count() == 1; });
    }

    // Writer thread only.
    Ptr current() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return current_;
    }

    // Any thread; never blocks. Returns false (and leaves `out` alone) when the cell is busy.
    bool tryRead(Ptr& out) const
    {
        std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
        if (!lock.owns_lock())
            return false;
        if (out != current_)
            out = current_; // the old `out` is still referenced by retired_ or current_
        return true;
    }

    // Writer thread only: true when no reader holds the retired snapshot `mine` (the caller's own reference
    // being the only other one); the cell then lets go of it, and the caller may change it.
    template <typename U>
    bool reclaim(const std::shared_ptr<U>& mine)
    {
        const auto it = std::find(retired_.begin(), retired_.end(), mine);
        if (it == retired_.end() || mine.use_count() != 2)
            return false;
        retired_.erase(it);
        // A reader lets go of a snapshot after its last read of it: see those reads before changing it.
        std::atomic_thread_fence(std::memory_order_acquire);
        return true;
    }

    std::size_t retiredCount() const { return retired_.size(); }

private:
    mutable std::mutex mutex_;
    Ptr current_;
    std::vector<Ptr> retired_; // writer thread only
};

} // namespace tq
