#pragma once

#include <functional>
#include <memory>

namespace plat {

// A one-shot timer on the UI thread's event loop: Start(ms) runs Action once, ms milliseconds later (0: at the
// next turn of the loop). Starting it again while it waits moves the time; Stop cancels it. Action runs
// guarded: an exception reaches Application::Event_UnhandledException.
class Timer
{
  public:
    Timer();
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    void Start(int ms);
    // Start(ms) once a window of the program is on screen (its first paint done): at once when one is already.
    void StartOnScreen(int ms);
    void Stop();
    bool IsActive() const;

    std::function<void()> Action;

  private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace plat
