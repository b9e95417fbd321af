#include "platform/Thread.h"

#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/PostedCalls.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <boost/context/fiber.hpp>
#include <boost/context/protected_fixedsize_stack.hpp>

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define PLAT_FIBER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PLAT_FIBER_ASAN 1
#endif
#endif

#ifdef PLAT_FIBER_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

#if defined(__SANITIZE_THREAD__)
#define PLAT_FIBER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PLAT_FIBER_TSAN 1
#endif
#endif

#ifdef PLAT_FIBER_TSAN
#include <sanitizer/tsan_interface.h>
#endif

namespace ctx = boost::context;

namespace plat {

namespace {

using Clock = std::chrono::steady_clock;

#ifdef PLAT_FIBER_ASAN
constexpr std::size_t kStackSize = 16u << 20;
#else
constexpr std::size_t kStackSize = 4u << 20; // address space only: pages are taken as used
#endif

// A run of ready threads that keep yielding gets the processor for this long at a stretch, then the
// scheduler rests before the next turn, so that a polling loop does not burn a core.
constexpr auto kBusySlice = std::chrono::milliseconds(1);
constexpr auto kBusyRest = std::chrono::milliseconds(2);

void asanStartSwitch(void** fakeStackSave, const void* bottom, std::size_t size)
{
#ifdef PLAT_FIBER_ASAN
    __sanitizer_start_switch_fiber(fakeStackSave, bottom, size);
#else
    (void)fakeStackSave, (void)bottom, (void)size;
#endif
}

void asanFinishSwitch(void* fakeStackSave, const void** bottomOld, std::size_t* sizeOld)
{
#ifdef PLAT_FIBER_ASAN
    __sanitizer_finish_switch_fiber(fakeStackSave, bottomOld, sizeOld);
#else
    (void)fakeStackSave, (void)bottomOld, (void)sizeOld;
#endif
}

// ThreadSanitizer keeps a context per fiber; a switch between our threads is a switch between contexts, and
// orders what came before it in one thread before what follows in the other, as a switch on one stack does.
void* tsanCurrentFiber()
{
#ifdef PLAT_FIBER_TSAN
    return __tsan_get_current_fiber();
#else
    return nullptr;
#endif
}

void* tsanCreateFiber()
{
#ifdef PLAT_FIBER_TSAN
    return __tsan_create_fiber(0);
#else
    return nullptr;
#endif
}

void tsanDestroyFiber(void* fiber)
{
#ifdef PLAT_FIBER_TSAN
    if (fiber) __tsan_destroy_fiber(fiber);
#else
    (void)fiber;
#endif
}

void tsanSwitchTo(void* fiber)
{
#ifdef PLAT_FIBER_TSAN
    __tsan_switch_to_fiber(fiber, 0);
#else
    (void)fiber;
#endif
}

} // namespace

struct Thread::Impl
{
    enum class Phase {
        Idle,      // not running
        Ready,     // waits for its turn (started or not)
        Sleeping,  // parked until wakeAt
        Suspended, // parked until Resume
        Active,    // its code is on the call stack
    };

    Thread* owner = nullptr;
    Phase phase = Phase::Idle;
    bool sleepReported = false;   // the sleep comes from Sleep (state 3), not from DoEvents (state 0)
    bool killPending = false;     // unwind at the next yield point
    bool suspendPending = false;  // suspended from elsewhere while on the stack
    bool finished = false;        // the fiber's function has returned
    bool nestedSuspended = false; // suspended while an event loop runs on its own stack
    QEventLoop* nestedWait = nullptr;
    Clock::time_point wakeAt{};
    int loopLevel = 0; // event-loop level when it was last resumed

    ctx::fiber fiber;  // the parked thread
    ctx::fiber caller; // whoever resumed it, while it runs

    // Stack bounds for the sanitizer's fiber annotations.
    const void* stackBottom = nullptr;
    std::size_t stackSize = 0;
    const void* callerBottom = nullptr;
    std::size_t callerSize = 0;
    void* fakeStack = nullptr;
    // The thread sanitizer's contexts of this thread and of whoever resumed it.
    void* tsanFiber = nullptr;
    void* tsanCaller = nullptr;
};

// The scheduler: the list of started threads, the chain of threads on the call stack, and a timer on the
// event loop that gives the ready threads their turns.
struct ThreadControl
{
    using Impl = Thread::Impl;
    using Phase = Impl::Phase;

    std::vector<Impl*> threads; // started, in order of Run
    std::vector<Impl*> chain;   // threads on the call stack, innermost last
    QPointer<QTimer> timer;
    bool busy = false;
    Clock::time_point busySince{};
    Clock::time_point restUntil{};

    static ThreadControl& get()
    {
        static ThreadControl control;
        return control;
    }

    bool registered(const Impl* impl) const { return std::find(threads.begin(), threads.end(), impl) != threads.end(); }

    void add(Impl* impl)
    {
        if (!registered(impl)) threads.push_back(impl);
    }

    void remove(Impl* impl) { threads.erase(std::remove(threads.begin(), threads.end(), impl), threads.end()); }

    Impl* current() const { return chain.empty() ? nullptr : chain.back(); }

    // The current thread may give the processor away only when no event loop was entered on its stack
    // since it was resumed: loops must end in the order they began.
    bool canPark(const Impl* impl) const
    {
        return impl && current() == impl && QThread::currentThread()->loopLevel() == impl->loopLevel;
    }

    QTimer* ensureTimer()
    {
        if (timer) return timer;
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) return nullptr;
        timer = new QTimer(app);
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, timer, [this] { tick(); });
        return timer;
    }

    // Sets the timer for the next turn: at once while threads are ready (with a rest after a busy slice),
    // else when the first sleeper is due.
    void schedule()
    {
        const auto now = Clock::now();
        bool anyReady = false;
        bool anyActive = false;
        bool anySleeping = false;
        Clock::time_point firstWake = Clock::time_point::max();
        for (Impl* impl : threads) {
            if (impl->phase == Phase::Ready) {
                anyReady = true;
            } else if (impl->phase == Phase::Active) {
                anyActive = true;
            } else if (impl->phase == Phase::Sleeping) {
                anySleeping = true;
                firstWake = std::min(firstWake, impl->wakeAt);
            }
        }
        // A busy stretch lasts while some thread is ready or running.
        if (!anyReady && !anyActive) busy = false;
        Clock::duration delay{};
        if (anyReady) {
            if (now < restUntil) {
                delay = restUntil - now;
            } else if (!busy) {
                busy = true;
                busySince = now;
            } else if (now - busySince >= kBusySlice) {
                restUntil = now + kBusyRest;
                busySince = restUntil;
                delay = kBusyRest;
            }
        } else {
            if (!anySleeping) {
                if (timer) timer->stop();
                return;
            }
            delay = firstWake > now ? firstWake - now : Clock::duration{};
        }
        QTimer* t = ensureTimer();
        if (!t) return; // no event loop any more (the program is ending)
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(delay).count();
        t->start(int(std::min<long long>(ms, 24LL * 3600 * 1000)));
    }

    // One turn: every thread that is ready (and not on the stack) runs once, up to its next yield point.
    void tick()
    {
        const auto now = Clock::now();
        // The threads that were ready come first, then the sleepers that are due, in order of their times: a
        // late turn (a busy machine) still wakes the one that went to sleep for less first.
        std::vector<std::pair<Clock::time_point, Impl*>> due;
        for (Impl* impl : threads) {
            if (impl->phase == Phase::Ready)
                due.emplace_back(Clock::time_point::min(), impl);
            else if (impl->phase == Phase::Sleeping && impl->wakeAt <= now)
                due.emplace_back(impl->wakeAt, impl);
        }
        std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<Impl*> round;
        for (const auto& [at, impl] : due) {
            impl->phase = Phase::Ready;
            round.push_back(impl);
        }
        for (Impl* impl : round)
            if (registered(impl) && impl->phase == Phase::Ready) resume(impl);
        schedule();
    }

    // Runs the thread until it parks or ends. May be called from any stack: the thread returns here.
    void resume(Impl* impl)
    {
        impl->phase = Phase::Active;
        impl->loopLevel = QThread::currentThread()->loopLevel();
        chain.push_back(impl);
        // Arms the timer for the others: the thread may run an event loop (a modal dialog) before it parks.
        schedule();
        if (!impl->fiber) impl->fiber = makeFiber(impl);
        if (!impl->tsanFiber) impl->tsanFiber = tsanCreateFiber();
        impl->tsanCaller = tsanCurrentFiber();
        void* fake = nullptr;
        asanStartSwitch(&fake, impl->stackBottom, impl->stackSize);
        tsanSwitchTo(impl->tsanFiber);
        impl->fiber = std::move(impl->fiber).resume();
        asanFinishSwitch(fake, nullptr, nullptr);
        chain.pop_back();
        if (impl->finished) {
            tsanDestroyFiber(impl->tsanFiber);
            impl->tsanFiber = nullptr;
            impl->finished = false;
            impl->phase = Phase::Idle;
            impl->killPending = false;
            impl->suspendPending = false;
            remove(impl);
        }
    }

    struct RecordingStack
    {
        ctx::protected_fixedsize_stack inner{kStackSize};
        Impl* impl;

        ctx::stack_context allocate()
        {
            ctx::stack_context sc = inner.allocate();
            impl->stackBottom = static_cast<char*>(sc.sp) - sc.size;
            impl->stackSize = sc.size;
            return sc;
        }
        void deallocate(ctx::stack_context& sc) noexcept
        {
#ifdef PLAT_FIBER_ASAN
            // The frames' red zones stay marked after the stack is unmapped; memory mapped there later must not
            // read as stack.
            __asan_unpoison_memory_region(static_cast<char*>(sc.sp) - sc.size, sc.size);
#endif
            inner.deallocate(sc);
        }
    };

    ctx::fiber makeFiber(Impl* impl)
    {
        return ctx::fiber(std::allocator_arg, RecordingStack{ctx::protected_fixedsize_stack{kStackSize}, impl},
                          [impl](ctx::fiber&& caller) {
                              asanFinishSwitch(nullptr, &impl->callerBottom, &impl->callerSize);
                              impl->caller = std::move(caller);
                              body(impl);
                              impl->finished = true;
                              asanStartSwitch(nullptr, impl->callerBottom, impl->callerSize);
                              tsanSwitchTo(impl->tsanCaller);
                              return std::move(impl->caller);
                          });
    }

    static void body(Impl* impl)
    {
        bool failed = false;
        std::string kind, message;
        try {
            impl->owner->Event_Run();
        } catch (const ThreadKilled&) {
        } catch (...) {
            failed = true;
            Application::describeCurrentException(kind, message);
        }
        if (failed) {
            try {
                Application::reportUnhandledError(kind, message);
            } catch (const ThreadKilled&) {
            }
        }
    }

    // Gives the processor back to whoever resumed the current thread; returns when it is resumed.
    void park(Impl* impl)
    {
        asanStartSwitch(&impl->fakeStack, impl->callerBottom, impl->callerSize);
        tsanSwitchTo(impl->tsanCaller);
        impl->caller = std::move(impl->caller).resume();
        asanFinishSwitch(impl->fakeStack, &impl->callerBottom, &impl->callerSize);
        if (impl->killPending) throw ThreadKilled{};
    }

    // The current thread waits in the given phase; a suspension asked for from elsewhere wins.
    void parkAs(Impl* impl, Phase phase)
    {
        if (impl->killPending) throw ThreadKilled{};
        if (impl->suspendPending) {
            impl->suspendPending = false;
            phase = Phase::Suspended;
        }
        impl->phase = phase;
        if (phase != Phase::Sleeping) impl->sleepReported = false;
        schedule();
        park(impl);
    }

    void sleepCurrent(Impl* impl, int ms, bool reported)
    {
        impl->wakeAt = Clock::now() + std::chrono::milliseconds(std::max(ms, 0));
        impl->sleepReported = reported;
        parkAs(impl, Phase::Sleeping);
    }
};

// --- DoEvents ---------------------------------------------------------------------------------------------

namespace {

// While a handler waits for events (a yield or DoEvents on the UI thread inside a handler), the user's input
// stays queued, so that a second click or key cannot enter the same command again, and objects handed to
// deleteLater stay alive: code up the stack may still use them. They are handed to deleteLater again when the
// outermost wait ends, to be deleted by the loop the handler returns to.
class HandlerWait
{
  public:
    HandlerWait()
    {
        if (depth()++ == 0 && QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(filter());
    }
    ~HandlerWait()
    {
        if (--depth() != 0) return;
        if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(filter());
        std::vector<QPointer<QObject>> held;
        held.swap(filter()->held_);
        for (const QPointer<QObject>& o : held)
            if (o) o->deleteLater();
    }
    HandlerWait(const HandlerWait&) = delete;
    HandlerWait& operator=(const HandlerWait&) = delete;

    static constexpr QEventLoop::ProcessEventsFlags kFlags = QEventLoop::ExcludeUserInputEvents;
    static bool waiting() { return depth() > 0; }

  private:
    struct Filter : QObject
    {
        std::vector<QPointer<QObject>> held_;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() != QEvent::DeferredDelete || depth() == 0) return false;
            held_.emplace_back(watched);
            return true;
        }
    };
    static int& depth()
    {
        static int d = 0;
        return d;
    }
    static Filter* filter()
    {
        static Filter* f = new Filter; // lives as long as the program
        return f;
    }
};

// A handler of the running program (inside an event loop) waits; at the top of a test no loop runs.
bool insideHandler()
{
    return QThread::currentThread()->loopLevel() > 0;
}

void runEventsOnce(bool held)
{
    if (!held) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return;
    }
    const HandlerWait wait;
    QCoreApplication::processEvents(HandlerWait::kFlags);
}

void uiEventTurn(int ms)
{
    // The dialogs of the events run here are theirs, not the waiting handler's.
    const DialogRedirect::Lifted lifted;
    const bool held = insideHandler();
    runEventsOnce(held);
    if (ms <= 0) return;
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    if (!held) {
        loop.exec();
        return;
    }
    const HandlerWait wait;
    loop.exec(HandlerWait::kFlags);
}

} // namespace

void DoEvents(int ms)
{
    ThreadControl& control = ThreadControl::get();
    auto* impl = control.current();
    if (control.canPark(impl)) {
        if (ms > 0)
            control.sleepCurrent(impl, ms, false);
        else
            control.parkAs(impl, ThreadControl::Phase::Ready);
        return;
    }
    uiEventTurn(ms);
}

// --- Thread -----------------------------------------------------------------------------------------------

Thread::Thread() : d_(std::make_unique<Impl>())
{
    d_->owner = this;
}

Thread::~Thread()
{
    Impl* impl = d_.get();
    if (impl->phase == Impl::Phase::Active) qFatal("plat::Thread destroyed while its body runs");
    try {
        Kill();
    } catch (const ThreadKilled&) {
        qFatal("plat::Thread destroyed by its own body");
    }
    ThreadControl::get().remove(impl);
    tsanDestroyFiber(impl->tsanFiber);
}

void Thread::Run()
{
    ThreadControl& control = ThreadControl::get();
    if (d_->phase != Impl::Phase::Idle) throw std::logic_error("The thread is already running.");
    if (!QCoreApplication::instance()) throw std::logic_error("A thread needs the application's event loop.");
    d_->killPending = false;
    d_->suspendPending = false;
    d_->sleepReported = false;
    d_->phase = Impl::Phase::Ready;
    control.add(d_.get());
    control.schedule();
}

void Thread::Suspend()
{
    ThreadControl& control = ThreadControl::get();
    Impl* impl = d_.get();
    switch (impl->phase) {
    case Impl::Phase::Idle:
    case Impl::Phase::Suspended:
        return;
    case Impl::Phase::Ready:
    case Impl::Phase::Sleeping:
        impl->phase = Impl::Phase::Suspended;
        impl->sleepReported = false;
        control.schedule();
        return;
    case Impl::Phase::Active:
        break;
    }
    if (control.current() != impl) {
        impl->suspendPending = true; // takes effect at its next yield point
        return;
    }
    if (control.canPark(impl)) {
        control.parkAs(impl, Impl::Phase::Suspended);
        return;
    }
    // An event loop runs on this thread's stack (a modal dialog): wait in a nested loop until resumed.
    QEventLoop loop;
    impl->nestedWait = &loop;
    impl->nestedSuspended = true;
    loop.exec();
    impl->nestedWait = nullptr;
    impl->nestedSuspended = false;
}

void Thread::Resume()
{
    ThreadControl& control = ThreadControl::get();
    Impl* impl = d_.get();
    switch (impl->phase) {
    case Impl::Phase::Suspended:
        impl->phase = Impl::Phase::Ready;
        control.schedule();
        return;
    case Impl::Phase::Sleeping:
        if (impl->sleepReported) {
            impl->sleepReported = false;
            impl->phase = Impl::Phase::Ready;
            control.schedule();
        }
        return;
    case Impl::Phase::Active:
        impl->suspendPending = false;
        if (impl->nestedWait) impl->nestedWait->quit();
        return;
    case Impl::Phase::Idle:
    case Impl::Phase::Ready:
        return;
    }
}

void Thread::EndWait()
{
    Impl* impl = d_.get();
    if (impl->phase != Impl::Phase::Sleeping) return;
    impl->sleepReported = false;
    impl->phase = Impl::Phase::Ready;
    ThreadControl::get().schedule();
}

void Thread::Sleep(int ms)
{
    ThreadControl& control = ThreadControl::get();
    Impl* impl = d_.get();
    if (impl->phase == Impl::Phase::Active) {
        if (control.current() != impl) return; // a thread further down the stack cannot be put to sleep
        if (control.canPark(impl))
            control.sleepCurrent(impl, ms, true);
        else
            uiEventTurn(ms);
        return;
    }
    if (impl->phase == Impl::Phase::Ready || impl->phase == Impl::Phase::Sleeping) {
        impl->wakeAt = Clock::now() + std::chrono::milliseconds(std::max(ms, 0));
        impl->sleepReported = true;
        impl->phase = Impl::Phase::Sleeping;
        control.schedule();
    }
}

void Thread::Kill()
{
    ThreadControl& control = ThreadControl::get();
    Impl* impl = d_.get();
    switch (impl->phase) {
    case Impl::Phase::Idle:
        return;
    case Impl::Phase::Active:
        impl->killPending = true;
        if (control.current() == impl && control.canPark(impl)) throw ThreadKilled{};
        if (impl->nestedWait) impl->nestedWait->quit();
        return; // unwinds at its next yield point
    case Impl::Phase::Ready:
    case Impl::Phase::Sleeping:
    case Impl::Phase::Suspended:
        break;
    }
    if (!impl->fiber) {
        // Never started: nothing to unwind.
        impl->phase = Impl::Phase::Idle;
        control.remove(impl);
        control.schedule();
        return;
    }
    impl->killPending = true;
    control.resume(impl); // throws ThreadKilled at its yield point and unwinds
    control.schedule();
}

int Thread::State() const
{
    const Impl* impl = d_.get();
    if (impl->killPending) return NotRunning;
    switch (impl->phase) {
    case Impl::Phase::Idle:
        return NotRunning;
    case Impl::Phase::Suspended:
        return Suspended;
    case Impl::Phase::Sleeping:
        return impl->sleepReported ? Sleeping : Running;
    case Impl::Phase::Active:
        return impl->nestedSuspended ? Suspended : Running;
    case Impl::Phase::Ready:
        return Running;
    }
    return NotRunning;
}

void Thread::YieldToNext()
{
    ThreadControl& control = ThreadControl::get();
    Impl* impl = control.current();
    if (control.canPark(impl)) {
        control.parkAs(impl, Impl::Phase::Ready);
        return;
    }
    runEventsOnce(true); // only handlers yield on the UI thread
}

Thread* Thread::Current()
{
    Impl* impl = ThreadControl::get().current();
    return impl ? impl->owner : nullptr;
}

bool isInCooperativeThread()
{
    return ThreadControl::get().current() != nullptr;
}

bool isHandlerWaiting()
{
    return HandlerWait::waiting();
}

bool isUiThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

namespace {

std::mutex postedMutex;
std::vector<std::function<void()>> posted; // postedMutex
// Made as the program loads, on its main thread (the UI thread), so that no other thread makes it; never deleted.
PostedCalls* const postedReceiver = new PostedCalls;

} // namespace

void PostedCalls::runPosted()
{
    std::vector<std::function<void()>> calls;
    {
        std::lock_guard<std::mutex> lock(postedMutex);
        calls.swap(posted);
    }
    for (std::function<void()>& call : calls)
        call();
}

void postToUiThread(std::function<void()> f)
{
    if (!QCoreApplication::instance()) return;
    bool first = false;
    {
        std::lock_guard<std::mutex> lock(postedMutex);
        first = posted.empty();
        posted.push_back(std::move(f));
    }
    if (first) QMetaObject::invokeMethod(postedReceiver, "runPosted", Qt::QueuedConnection);
}

void runOnUiThread(std::function<void()> f)
{
    if (isUiThread())
        f();
    else
        postToUiThread(std::move(f));
}

} // namespace plat
