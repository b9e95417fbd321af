#pragma once

#include <functional>
#include <memory>

namespace plat {

// Thrown at a thread's yield point when the thread has been killed; it unwinds the thread's stack so that
// destructors run. It is no std::exception: a handler that catches everything must rethrow it.
struct ThreadKilled
{
};

// A cooperative thread. The program subclasses it and overrides Event_Run, the thread's body.
// Every thread runs on a fiber of its own on the UI thread: only one piece of code runs at a time and a
// thread gives the processor away only at its yield points (YieldToNext, Sleep, Suspend, DoEvents).
// The threads are scheduled from the Qt event loop, so a body may touch widgets, show a modal dialog or
// call DoEvents.
class Thread
{
  public:
    enum StateCode : int {
        Running = 0,    // running or ready to run
        Waiting = 1,    // waiting for a lock (not used by this layer)
        Suspended = 2,  // suspended until Resume
        Sleeping = 3,   // in Sleep
        NotRunning = 4, // never run, ended or killed
    };

    Thread();
    // Destroying a thread kills it. A thread must not destroy its own object while its body runs. A subclass
    // whose body's locals use the subclass's members calls Kill() in its own destructor, before they go.
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts the body; it begins at the next turn of the event loop. Throws std::logic_error when the
    // thread is running already.
    void Run();
    // Called by the thread itself: it stops until Resume. Called from elsewhere: the thread is marked
    // suspended and does not run again until Resume.
    void Suspend();
    // Makes a suspended thread (or one in Sleep) ready to run again.
    void Resume();
    // Ends a timed wait early: a thread waiting in DoEvents(ms) or Sleep runs at the next turn. A thread that is
    // suspended, ready or running is left as it is.
    void EndWait();
    // Called by the thread itself: sleeps ms milliseconds while the UI and the other threads run. Called
    // from elsewhere on a thread that waits at a yield point: it stays parked for ms milliseconds.
    void Sleep(int ms);
    // Ends the thread: its stack is unwound at the yield point where it waits. A thread that kills itself
    // unwinds at once.
    void Kill();
    // 0 running, 1 waiting, 2 suspended, 3 sleeping, 4 not running.
    int State() const;

    // Yield: inside a thread, lets the UI and the other threads run before this one goes on. On the UI
    // thread outside any thread, lets pending events run once (which gives the ready threads a turn).
    static void YieldToNext();
    static void Yield() { YieldToNext(); }
    // The thread whose code runs now, or nullptr on the UI thread outside any thread.
    static Thread* Current();

  protected:
    // The body. An exception escaping it ends the thread and reaches Application::Event_UnhandledException.
    virtual void Event_Run() {}

  private:
    friend struct ThreadControl;
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// True while code of a cooperative thread runs.
bool isInCooperativeThread();
// True while a handler waits for events on the UI thread (DoEvents or a yield inside a handler): the code up the
// stack goes on when the wait ends.
bool isHandlerWaiting();

// True on the thread that runs the event loop (the UI thread), and on any thread before the application
// object exists.
bool isUiThread();
// Runs f on the UI thread: at once when called there, else queued to the event loop. Safe from any thread.
void runOnUiThread(std::function<void()> f);
// Queues f to the UI thread's event loop, from any thread, the UI thread too; dropped when there is no
// application object.
void postToUiThread(std::function<void()> f);

} // namespace plat
