#pragma once

#include <pthread.h>

namespace plat {

// A thread for work that runs beside the calling thread, as the start-up's helpers do. A new thread is often run
// first on the processor of the thread that made it, which then waits until the new one sleeps or its time is up;
// this one is kept off the processor its maker runs on when it starts (when the maker may use another), so that
// both run at once.
class SideThread
{
  public:
    SideThread() = default;
    SideThread(const SideThread&) = delete;
    SideThread& operator=(const SideThread&) = delete;
    ~SideThread();

    // Runs work on a new thread. Throws std::system_error when no thread can be made. Needs !joinable().
    void start(void (*work)());
    bool joinable() const { return joinable_; }
    // Waits for the thread to end.
    void join();

  private:
    pthread_t thread_{};
    bool joinable_ = false;
};

} // namespace plat
