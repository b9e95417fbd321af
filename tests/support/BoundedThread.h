#pragma once

// Waits on the test's own threads within a bound. A thread that has not ended by then cannot be joined or left
// behind (it uses the test's objects), so the program ends at once, saying which thread it waited for: the test
// fails instead of hanging until the test runner's limit.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace testsupport {

// Generous for a loaded machine, well under the test runner's limit.
inline constexpr std::chrono::seconds kThreadBound{60};

// A std::thread whose join waits at most a bound; it joins (within kThreadBound) when destroyed.
class BoundedThread
{
  public:
    // `what` names the thread's work in the message of a hang.
    BoundedThread(std::string what, std::function<void()> body)
        : what_(std::move(what)), thread_([this, body = std::move(body)] {
              body();
              {
                  std::lock_guard<std::mutex> lock(mutex_);
                  ended_ = true;
              }
              endedChanged_.notify_all();
          })
    {
    }
    BoundedThread(const BoundedThread&) = delete;
    BoundedThread& operator=(const BoundedThread&) = delete;
    ~BoundedThread() { join(); }

    void join(std::chrono::milliseconds bound = kThreadBound)
    {
        if (!thread_.joinable()) return;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (!endedChanged_.wait_for(lock, bound, [this] { return ended_; })) {
                std::fprintf(stderr, "FAILED: the thread that %s did not end within %lld ms\n", what_.c_str(),
                             static_cast<long long>(bound.count()));
                std::fflush(stderr);
                std::abort();
            }
        }
        thread_.join();
    }

  private:
    std::string what_;
    std::mutex mutex_;
    std::condition_variable endedChanged_;
    bool ended_ = false; // mutex_
    std::thread thread_; // last: its body uses the members above
};

// Waits until done() holds, looking every millisecond; false after `bound`.
inline bool waitWithin(const std::function<bool()>& done, std::chrono::milliseconds bound = kThreadBound)
{
    const auto until = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace testsupport
