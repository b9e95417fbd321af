/*
 * Exercises the cooperative threads of plat::Thread as they start, yield, suspend, sleep, end, get
 * killed and wait in DoEvents or a modal box, and then runOnUiThread called from a real worker. In
 * the usual pattern a test gives a LambdaThread a body, calls Run and turns the event loop with
 * pumpUntil or pumpFor, because Run itself does not enter the body. Test and body take turns and
 * share plain locals captured by reference, without locks; only the real worker needs atomics.
 * Those locals are declared before the thread that captures them, so they still exist when its
 * destructor kills it and unwinds the body.
 */
#include "EventPump.h"

#include "platform/Application.h"
#include "platform/Thread.h"
#include "support/BoundedThread.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using plattest::pumpFor;
using plattest::pumpUntil;

namespace {

class LambdaThread : public plat::Thread
{
  public:
    explicit LambdaThread(std::function<void()> body) : body_(std::move(body)) {}
    // Kill has to run here and not wait for the base destructor: by then body_ would be destroyed,
    // and a parked body could no longer unwind through the captures it holds.
    ~LambdaThread() override { Kill(); }

  protected:
    void Event_Run() override { body_(); }

  private:
    // Kept for the life of the object, since Run may be called again after the body has ended and
    // then calls the same function.
    std::function<void()> body_;
};

// Collects each exception reported to the application as a pair of kind and message, so that a
// test can check both and also count the reports.
class ThreadErrorApp : public plat::Application
{
  public:
    std::vector<std::pair<std::string, std::string>> errors;
    bool Event_UnhandledException(const std::string& kind, const std::string& message) override
    {
        errors.emplace_back(kind, message);
        return true;
    }
};

// Placed on a body's stack to show that the stack is really unwound: the flag turns true only when
// the destructor runs. The flag has to outlive that stack, so it belongs to the test and not to
// the body.
struct Guard
{
    bool* flag;
    ~Guard() { *flag = true; }
};

} // namespace

TEST(Thread, RunStartsTheBodyOnTheNextTurnAndEnds)
{
    bool ran = false;
    bool inThread = false;
    plat::Thread* current = nullptr;
    LambdaThread t([&] {
        ran = true;
        inThread = plat::isInCooperativeThread();
        current = plat::Thread::Current();
    });
    EXPECT_EQ(t.State(), plat::Thread::NotRunning);
    t.Run();
    // The state is already Running, but the body has not been entered: that needs a turn of the
    // event loop.
    EXPECT_FALSE(ran);
    EXPECT_EQ(t.State(), plat::Thread::Running);
    ASSERT_TRUE(pumpUntil([&] { return t.State() == plat::Thread::NotRunning; }));
    EXPECT_TRUE(ran);
    EXPECT_TRUE(inThread);
    EXPECT_EQ(current, &t);
    // Both queries depend on who is executing. Once the body has ended and the test's own code
    // runs, there is no current thread any more.
    EXPECT_FALSE(plat::isInCooperativeThread());
    EXPECT_EQ(plat::Thread::Current(), nullptr);
}

TEST(Thread, RunWhileRunningThrowsAndRunAgainAfterTheEndWorks)
{
    int runs = 0;
    LambdaThread t([&] {
        ++runs;
        plat::Thread::YieldToNext();
    });
    t.Run();
    // The refused call must not queue a second start: the count of 2 at the end covers the first
    // Run and the one after the end, nothing else.
    EXPECT_THROW(t.Run(), std::logic_error);
    ASSERT_TRUE(pumpUntil([&] { return t.State() == plat::Thread::NotRunning; }));
    t.Run();
    ASSERT_TRUE(pumpUntil([&] { return t.State() == plat::Thread::NotRunning; }));
    EXPECT_EQ(runs, 2);
}

TEST(Thread, SuspendItselfWaitsForResume)
{
    std::vector<std::string> log;
    LambdaThread* self = nullptr;
    LambdaThread t([&] {
        log.push_back("before");
        self->Suspend();
        log.push_back("after");
    });
    // The body dereferences self, so it has to be set before the loop turns and lets the body in.
    self = &t;
    t.Run();
    ASSERT_TRUE(pumpUntil([&] { return t.State() == plat::Thread::Suspended; }));
    // Turns that could have continued the thread go by; the log must still hold one entry, as only
    // Resume makes it ready again.
    pumpFor(20);
    EXPECT_EQ(log, (std::vector<std::string>{"before"}));
    EXPECT_EQ(t.State(), plat::Thread::Suspended);
    t.Resume();
    // Checked without a pump in between: Resume changes the state within the call.
    EXPECT_EQ(t.State(), plat::Thread::Running);
    ASSERT_TRUE(pumpUntil([&] { return t.State() == plat::Thread::NotRunning; }));
    EXPECT_EQ(log, (std::vector<std::string>{"before", "after"}));
}

TEST(Thread, SuspendFromOutsideStopsAYieldingLoopUntilResume)
{
    int passes = 0;
    bool stop = false;
    LambdaThread t([&] {
        while (!stop) {
            ++passes;
            plat::Thread::YieldToNext();
        }
    });
    t.Run();
    ASSERT_TRUE(pumpUntil([&] { return passes >= 3; }));
    // Whenever the test's code runs, the body is parked inside YieldToNext. The suspension
    // therefore falls between two passes, and the count read next cannot move until Resume.
    t.Suspend();
    EXPECT_EQ(t.State(), plat::Thread::Suspended);
    const int frozen = passes;
    pumpFor(30);
    EXPECT_EQ(passes, frozen);
    t.Resume();
    // Asks for several new passes, not just one left over: with frozen at 3 it waits for the
    // sixth.
    ASSERT_TRUE(pumpUntil([&] { return passes > frozen + 2; }));
    stop = true;
    ASSERT_TRUE(pumpUntil([&] { return t.State() == plat::Thread::NotRunning; }));
}

TEST(Thread, SleepersWakeInOrderOfTheirTimes)
{
    std::vector<std::string> log;
    LambdaThread* slowSelf = nullptr;
    LambdaThread* fastSelf = nullptr;
    QElapsedTimer clock;
    qint64 slowWoke = 0;
    int slowStateSeenByFast = -1;
    // Each first yields once, so that both go to sleep in one turn, whatever it cost to start them.
    LambdaThread slow([&] {
        plat::Thread::YieldToNext();
        slowSelf->Sleep(60);
        slowWoke = clock.elapsed();
        log.push_back("slow");
    });
    LambdaThread fast([&] {
        plat::Thread::YieldToNext();
        slowStateSeenByFast = slowSelf->State(); // the slow one went first and sleeps
        fastSelf->Sleep(10);
        log.push_back("fast");
    });
    slowSelf = &slow;
    fastSelf = &fast;
    // Started before either thread, so the time read in the slow one covers its whole sleep.
    clock.start();
    slow.Run();
    fast.Run();
    ASSERT_TRUE(pumpUntil([&] { return log.size() == 2; }));
    EXPECT_EQ(slowStateSeenByFast, plat::Thread::Sleeping);
    // The slow one was started first and fell asleep first, yet its 60 ms end after the 10 ms of
    // the other: the time decides, not the order of starting.
    EXPECT_EQ(log, (std::vector<std::string>{"fast", "slow"}));
    // One millisecond of slack, because the clock and the sleep both count in whole milliseconds.
    EXPECT_GE(slowWoke, 59);
}

TEST(Thread, SleepersDueInOneLateTurnWakeInOrderOfTheirTimes)
{
    // Both sleepers are due by the time the event loop next runs (as on a machine that stalls): the one whose time
    // came first still runs first, whatever the order they were started in.
    std::vector<std::string> log;
    int asleep = 0;
    LambdaThread* selves[2] = {};
    LambdaThread later([&] {
        plat::Thread::YieldToNext(); // started: both go to sleep in the next turn
        // Counted just before the sleep. Nothing else runs between this line and the parking in
        // Sleep, so once the test sees 2, both threads are asleep.
        ++asleep;
        selves[0]->Sleep(30);
        log.push_back("later");
    });
    LambdaThread sooner([&] {
        plat::Thread::YieldToNext();
        ++asleep;
        selves[1]->Sleep(5);
        log.push_back("sooner");
    });
    selves[0] = &later;
    selves[1] = &sooner;
    later.Run();
    sooner.Run();
    ASSERT_TRUE(pumpUntil([&] { return asleep == 2; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(60)); // no turn meanwhile: both are due at the next one
    ASSERT_TRUE(pumpUntil([&] { return log.size() == 2; }));
    // The due times are 30 ms and 5 ms after falling asleep, and the stall of 60 ms covers both.
    // Waking in order of starting would give "later" first.
    EXPECT_EQ(log, (std::vector<std::string>{"sooner", "later"}));
}

TEST(Thread, ResumeWakesASleeper)
{
    bool woke = false;
    LambdaThread* self = nullptr;
    LambdaThread t([&] {
        self->Sleep(24 * 3600 * 1000); // far beyond any wait of the test: only the resume can end it
        woke = true;
    });
    self = &t;
    t.Run();
    ASSERT_TRUE(pumpUntil([&] { return t.State() == plat::Thread::Sleeping; }));
    t.Resume();
    ASSERT_TRUE(pumpUntil([&] { return woke; }));
}

TEST(Thread, EndWaitEndsAWaitInDoEventsOrSleepAndLeavesASuspendedThread)
{
    // Each waits far beyond any wait of the test: only the early end can let it go on.
    constexpr int kDay = 24 * 3600 * 1000;
    int passes = 0;
    bool started = false;
    LambdaThread* self = nullptr;
    LambdaThread t([&] {
        started = true;
        plat::DoEvents(kDay);
        ++passes;
        self->Sleep(kDay);
        ++passes;
        self->Suspend();
        ++passes;
    });
    self = &t;
    t.EndWait(); // not started yet: nothing
    t.Run();
    ASSERT_TRUE(pumpUntil([&] { return started; }));
    pumpFor(5); // turns go by: the thread waits on
    // This also shows that the EndWait made before Run was not saved up: had it been, the first
    // DoEvents would have returned at once.
    ASSERT_EQ(passes, 0);
    t.EndWait();
    ASSERT_TRUE(pumpUntil([&] { return passes == 1; }));
    // The end of the first wait lets the body run on into its Sleep. The next EndWait must find it
    // there, so the state is awaited first.
    ASSERT_TRUE(pumpUntil([&] { return t.State() == plat::Thread::Sleeping; }));
    t.EndWait();
    ASSERT_TRUE(pumpUntil([&] { return t.State() == plat::Thread::Suspended; }));
    EXPECT_EQ(passes, 2);
    t.EndWait(); // a suspended thread stays suspended
    pumpFor(5);
    EXPECT_EQ(t.State(), plat::Thread::Suspended);
    EXPECT_EQ(passes, 2);
    t.Resume();
    ASSERT_TRUE(pumpUntil([&] { return passes == 3; }));
}

TEST(Thread, YieldingThreadsTakeTurns)
{
    std::string log;
    auto body = [&](char id) {
        // The id is copied because the parameter is gone once this function has returned; the log
        // is shared by reference, so that both bodies write to the same string.
        return [&log, id] {
            for (int i = 0; i < 3; ++i) {
                log += id;
                plat::Thread::YieldToNext();
            }
        };
    };
    LambdaThread a(body('a'));
    LambdaThread b(body('b'));
    a.Run();
    b.Run();
    // The wait ends with the sixth letter, when the last yields may still be pending. The
    // destructors end whatever is left of the two threads.
    ASSERT_TRUE(pumpUntil([&] { return log.size() == 6; }));
    EXPECT_EQ(log, "ababab");
}

namespace {

// Yields at the bottom of a recursion and checks each frame on the way back. Every frame adds the
// length of its own string, six for a one-digit depth, and 1000 more if that string has changed
// meanwhile. From depth 5 there are six frames, so an intact stack gives 36. The depth must not be
// negative, or the recursion never reaches its end.
int nestedYield(int depth, std::string& log)
{
    std::string local = "depth" + std::to_string(depth);
    if (depth == 0) {
        log += "[yield]";
        plat::Thread::YieldToNext();
        log += "[back]";
        return int(local.size());
    }
    const int below = nestedYield(depth - 1, log);
    return below + int(local.size()) + (local == "depth" + std::to_string(depth) ? 0 : 1000);
}

} // namespace

TEST(Thread, YieldFromNestedCallsKeepsTheStack)
{
    std::string log;
    int result = 0;
    LambdaThread deep([&] { result = nestedYield(5, log); });
    LambdaThread other([&] { log += "[other]"; });
    deep.Run();
    other.Run();
    ASSERT_TRUE(pumpUntil([&] { return deep.State() == plat::Thread::NotRunning; }));
    // The other body ran exactly between the yield and its return, so the nested frames really
    // were set aside while another thread used the processor.
    EXPECT_EQ(log, "[yield][other][back]");
    EXPECT_EQ(result, 6 * 6);
}

TEST(Thread, ModalBoxInAThreadLetsTheOtherThreadsRun)
{
    int otherPasses = 0;
    int passesWhileOpen = -1;
    bool stop = false;
    int answer = -1;
    plat::Thread* currentAfter = nullptr;
    LambdaThread shower([&] {
        QMessageBox box(QMessageBox::Information, "Title", "Text", QMessageBox::Ok);
        // Close once the other thread has made some passes (the time is only a guard against a hang).
        QElapsedTimer opened;
        opened.start();
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &box, [&] {
            // If the time limit closes the box, the count noted is below 6 and the last check of
            // the test fails, so a starved thread ends in a failure and not in a hang.
            if (otherPasses >= 6 || opened.elapsed() > 60000) {
                passesWhileOpen = otherPasses;
                box.done(QMessageBox::Ok);
            }
        });
        poll.start(10);
        // Runs the box's own event loop on this thread's stack. The other thread must get its
        // turns from inside that loop, since this call does not return before the box is closed.
        answer = box.exec();
        currentAfter = plat::Thread::Current();
        // Yielding works again once the box is closed.
        plat::Thread::YieldToNext();
    });
    LambdaThread other([&] {
        while (!stop) {
            ++otherPasses;
            plat::DoEvents(1);
        }
    });
    shower.Run();
    other.Run();
    // Waits longer than the 60000 after which the box closes itself, so that the box's own limit
    // comes first and the thread can still end normally.
    ASSERT_TRUE(pumpUntil([&] { return shower.State() == plat::Thread::NotRunning; }, 90000));
    stop = true;
    ASSERT_TRUE(pumpUntil([&] { return other.State() == plat::Thread::NotRunning; }));
    EXPECT_EQ(answer, int(QMessageBox::Ok));
    // Other bodies ran during exec, so the current thread must have been put back to this one by
    // the time it returned.
    EXPECT_EQ(currentAfter, &shower);
    EXPECT_GT(passesWhileOpen, 5);
}

TEST(Thread, KillUnwindsASuspendedThread)
{
    bool destroyed = false;
    bool continued = false;
    LambdaThread* self = nullptr;
    LambdaThread t([&] {
        Guard guard{&destroyed};
        auto buffer = std::make_unique<std::vector<int>>(1000, 7); // must not leak
        self->Suspend();
        continued = true;
    });
    self = &t;
    t.Run();
    ASSERT_TRUE(pumpUntil([&] { return t.State() == plat::Thread::Suspended; }));
    t.Kill();
    // No pump comes between Kill and this check: the stack of the parked thread is unwound before
    // Kill returns.
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(continued);
    EXPECT_EQ(t.State(), plat::Thread::NotRunning);
    pumpFor(10);
    EXPECT_FALSE(continued);
}

TEST(Thread, KillUnwindsASleepingThreadAndAThreadInDoEvents)
{
    bool sleeperDestroyed = false;
    bool pollerDestroyed = false;
    LambdaThread* self = nullptr;
    LambdaThread sleeper([&] {
        Guard guard{&sleeperDestroyed};
        self->Sleep(5000);
    });
    self = &sleeper;
    LambdaThread poller([&] {
        Guard guard{&pollerDestroyed};
        // The loop has no exit of its own; only the unwinding started by Kill gets out of it and
        // lets the guard run.
        for (;;)
            plat::DoEvents(5);
    });
    sleeper.Run();
    poller.Run();
    ASSERT_TRUE(pumpUntil([&] { return sleeper.State() == plat::Thread::Sleeping; }));
    // Gives the poller time for several passes, so that the kill meets it in the middle of its
    // loop, parked in DoEvents.
    pumpFor(20);
    sleeper.Kill();
    poller.Kill();
    EXPECT_TRUE(sleeperDestroyed);
    EXPECT_TRUE(pollerDestroyed);
    EXPECT_EQ(poller.State(), plat::Thread::NotRunning);
}

TEST(Thread, KillingItselfUnwindsAtOnce)
{
    bool destroyed = false;
    bool continued = false;
    LambdaThread* self = nullptr;
    LambdaThread t([&] {
        Guard guard{&destroyed};
        // Called from the thread's own body, Kill does not return: it leaves the body by
        // unwinding, so the line after it is never reached.
        self->Kill();
        continued = true;
    });
    self = &t;
    t.Run();
    ASSERT_TRUE(pumpUntil([&] { return t.State() == plat::Thread::NotRunning; }));
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(continued);
}

TEST(Thread, DestroyingTheObjectKillsTheThread)
{
    bool destroyed = false;
    auto t = std::make_unique<LambdaThread>([&] {
        Guard guard{&destroyed};
        for (;;)
            plat::Thread::YieldToNext();
    });
    t->Run();
    // The body must have been entered before the object goes. Without these turns the guard would
    // not exist yet, and the destructor would have nothing to unwind.
    pumpFor(10);
    EXPECT_EQ(t->State(), plat::Thread::Running);
    t.reset();
    EXPECT_TRUE(destroyed);
    pumpFor(10); // nothing left to schedule
}

TEST(Thread, KillBeforeTheFirstTurnRunsNothing)
{
    bool ran = false;
    LambdaThread t([&] { ran = true; });
    t.Run();
    // The start is still waiting for a turn of the loop. Kill withdraws it, so the turns pumped
    // below do not enter the body.
    t.Kill();
    EXPECT_EQ(t.State(), plat::Thread::NotRunning);
    pumpFor(10);
    EXPECT_FALSE(ran);
}

TEST(Thread, AnExceptionEndsTheThreadAndReachesUnhandledException)
{
    ThreadErrorApp app;
    bool after = false;
    LambdaThread t([&] {
        // Lets the thread be parked and continued once, so that the exception is thrown on a
        // resumed stack and has to be caught there too.
        plat::Thread::YieldToNext();
        throw std::runtime_error("boom");
        after = true;
    });
    t.Run();
    ASSERT_TRUE(pumpUntil([&] { return t.State() == plat::Thread::NotRunning; }));
    EXPECT_FALSE(after);
    // Exactly one report: the exception ends in the application's handler and does not come out of
    // pumpUntil into the test.
    ASSERT_EQ(app.errors.size(), 1u);
    EXPECT_EQ(app.errors[0].first, "std::runtime_error");
    EXPECT_EQ(app.errors[0].second, "boom");
}

TEST(Thread, DoEventsInsideAThreadWaitsWhileTheUiRuns)
{
    QObject context; // ends the timer with the test
    bool uiTimerFired = false;
    bool firedBeforeReturn = false;
    qint64 waited = 0;
    int stateDuring = -1;
    LambdaThread* self = nullptr;
    LambdaThread t([&] {
        // Due after 5 ms, well within the 40 ms of the wait below. It can only fire in time if the
        // event loop keeps turning while this thread waits.
        QTimer::singleShot(5, &context, [&] {
            uiTimerFired = true;
            stateDuring = self->State(); // the thread waits in DoEvents meanwhile
        });
        QElapsedTimer clock;
        clock.start();
        plat::DoEvents(40);
        waited = clock.elapsed();
        // Copied right after DoEvents returns, so that a timer firing later cannot pass for one
        // that fired during the wait.
        firedBeforeReturn = uiTimerFired;
    });
    self = &t;
    t.Run();
    ASSERT_TRUE(pumpUntil([&] { return t.State() == plat::Thread::NotRunning; }));
    EXPECT_TRUE(firedBeforeReturn);
    EXPECT_GE(waited, 39);
    EXPECT_EQ(stateDuring, plat::Thread::Running); // a DoEvents wait is no Sleep
}

TEST(Thread, DoEventsOnTheUiThreadRunsEventsAndThreadsForTheTime)
{
    int passes = 0;
    bool stop = false;
    LambdaThread t([&] {
        while (!stop) {
            ++passes;
            plat::DoEvents(1);
        }
    });
    t.Run();
    // Started first: what it costs to start a thread (much under a sanitizer) is not part of the time measured.
    ASSERT_TRUE(pumpUntil([&] { return passes > 0; }));
    const int passesBefore = passes;
    bool timerFired = false;
    QObject context;
    QTimer::singleShot(5, &context, [&] { timerFired = true; });
    QElapsedTimer clock;
    clock.start();
    // Here the caller is the UI thread itself and no pump helps: this one call has to turn the
    // event loop, run the thread's passes and last the full time.
    plat::DoEvents(40);
    EXPECT_GE(clock.elapsed(), 40) << "never shorter than asked";
    EXPECT_TRUE(timerFired);
    EXPECT_GT(passes - passesBefore, 0) << "the thread ran while the UI thread waited";

    // Without a time: the pending events once (bench/app_thread_cpu_bench times the call).
    for (int ms : {-1, 0}) {
        bool posted = false;
        QTimer::singleShot(0, &context, [&] { posted = true; });
        plat::DoEvents(ms);
        EXPECT_TRUE(posted) << ms;
    }
    stop = true;
    ASSERT_TRUE(pumpUntil([&] { return t.State() == plat::Thread::NotRunning; }));
}

TEST(Thread, YieldOnTheUiThreadGivesTheReadyThreadsATurn)
{
    int passes = 0;
    bool stop = false;
    LambdaThread t([&] {
        while (!stop) {
            ++passes;
            plat::Thread::YieldToNext();
        }
    });
    t.Run();
    // No pump here: the yields alone have to start the thread and run it. How many passes five of
    // them bring is left open, so one is enough.
    for (int i = 0; i < 5; ++i)
        plat::Thread::YieldToNext();
    EXPECT_GE(passes, 1);
    stop = true;
    ASSERT_TRUE(pumpUntil([&] { return t.State() == plat::Thread::NotRunning; }));
}

TEST(Thread, AnIdlePollingLoopWaitsOnEveryPass)
{
    // Each pass waits at least its millisecond, so a polling loop makes no more passes than milliseconds go by
    // (bench/app_thread_cpu_bench measures the processor time it takes).
    int passes = 0;
    bool stop = false;
    LambdaThread poll([&] {
        while (!stop) {
            ++passes;
            plat::DoEvents(1);
            plat::Thread::YieldToNext();
        }
    });
    poll.Run();
    ASSERT_TRUE(pumpUntil([&] { return passes > 0; }));
    const int before = passes;
    QElapsedTimer clock;
    clock.start();
    pumpFor(300);
    const qint64 elapsed = clock.elapsed();
    const int made = passes - before;
    stop = true;
    ASSERT_TRUE(pumpUntil([&] { return poll.State() == plat::Thread::NotRunning; }));
    EXPECT_GT(made, 0);
    // The 2 allows for passes already under way at either end of the measured stretch: in 300 ms
    // at most 302 passes.
    EXPECT_LE(made, elapsed + 2);
}

TEST(Thread, APureYieldLoopLeavesTheEventLoopItsTurns)
{
    // A thread that only yields is throttled: the UI's own events keep coming between its stretches.
    long passes = 0;
    bool stop = false;
    LambdaThread spin([&] {
        while (!stop) {
            ++passes;
            plat::Thread::YieldToNext();
        }
    });
    spin.Run();
    ASSERT_TRUE(pumpUntil([&] { return passes > 0; }));
    int uiTurns = 0;
    QObject context;
    QTimer ui;
    QObject::connect(&ui, &QTimer::timeout, &context, [&] { ++uiTurns; });
    // A timer of interval zero fires each time the loop gets round to its events, so its count
    // tells how often the spinning thread let the loop go on.
    ui.start(0);
    // Both counts have to grow: the UI must not starve behind the yielding thread, nor the thread
    // behind a timer that is always due.
    ASSERT_TRUE(pumpUntil([&] { return uiTurns >= 50 && passes > 100; }, 60000));
    ui.stop();
    stop = true;
    ASSERT_TRUE(pumpUntil([&] { return spin.State() == plat::Thread::NotRunning; }));
}

TEST(Thread, KillingAThreadInAModalBoxTakesEffectAtItsNextYield)
{
    bool destroyed = false;
    bool afterBox = false;
    bool afterYield = false;
    LambdaThread* shower = nullptr;
    LambdaThread t([&] {
        Guard guard{&destroyed};
        QMessageBox box(QMessageBox::Information, "Title", "Text", QMessageBox::Ok);
        // Fires in the box's loop, which runs on the stack of the thread to be killed. The thread
        // cannot be unwound from there, so the kill stays pending while the box closes and exec
        // returns.
        QTimer::singleShot(20, &box, [&] { shower->Kill(); });
        QTimer::singleShot(40, &box, [&] { box.done(QMessageBox::Ok); });
        box.exec();
        afterBox = true;
        // The first yield after the box is where the pending kill takes effect, so the line after
        // it does not run but the guard does.
        plat::Thread::YieldToNext();
        afterYield = true;
    });
    shower = &t;
    t.Run();
    ASSERT_TRUE(pumpUntil([&] { return destroyed; }));
    EXPECT_TRUE(afterBox);
    EXPECT_FALSE(afterYield);
    EXPECT_EQ(t.State(), plat::Thread::NotRunning);
}

TEST(Thread, SuspendInsideAModalBoxWaitsThereUntilResume)
{
    QObject context;
    int stateWhileSuspended = -1;
    bool resumedInHandler = false;
    LambdaThread* shower = nullptr;
    LambdaThread t([&] {
        QMessageBox box(QMessageBox::Information, "Title", "Text", QMessageBox::Ok);
        QTimer::singleShot(10, &box, [&] {
            // A handler of the box's loop runs on the thread's stack: the thread cannot leave it, so it
            // waits in a nested loop.
            QTimer::singleShot(20, &context, [&] {
                stateWhileSuspended = shower->State();
                shower->Resume();
            });
            shower->Suspend();
            resumedInHandler = true;
            box.done(QMessageBox::Ok);
        });
        box.exec();
    });
    shower = &t;
    t.Run();
    ASSERT_TRUE(pumpUntil([&] { return t.State() == plat::Thread::NotRunning; }));
    EXPECT_EQ(stateWhileSuspended, plat::Thread::Suspended);
    EXPECT_TRUE(resumedInHandler);
}

TEST(Thread, SleepFromOutsideKeepsAParkedThreadWaiting)
{
    int passes = 0;
    bool stop = false;
    LambdaThread t([&] {
        while (!stop) {
            ++passes;
            plat::Thread::YieldToNext();
        }
    });
    t.Run();
    ASSERT_TRUE(pumpUntil([&] { return passes > 0; }));
    QElapsedTimer slept;
    slept.start();
    // Called from outside, it puts the thread to sleep and not the caller: the test goes on at
    // once and sees the state Sleeping.
    t.Sleep(60);
    EXPECT_EQ(t.State(), plat::Thread::Sleeping);
    const int frozen = passes;
    pumpFor(30);
    // Read before the clock is looked at. If less than 60 ms have passed by then, the count surely
    // dates from within the sleep.
    const int afterPump = passes;
    // Within its 60 ms it makes no pass (a loaded machine may take longer than that for the pump: nothing to see).
    if (slept.elapsed() < 60) {
        EXPECT_EQ(afterPump, frozen);
    }
    ASSERT_TRUE(pumpUntil([&] { return passes > frozen; }));
    stop = true;
    ASSERT_TRUE(pumpUntil([&] { return t.State() == plat::Thread::NotRunning; }));
}

TEST(UiThread, RunOnUiThreadRunsAtOnceThereAndQueuesFromOtherThreads)
{
    EXPECT_TRUE(plat::isUiThread());
    bool ranAtOnce = false;
    plat::runOnUiThread([&] { ranAtOnce = true; });
    EXPECT_TRUE(ranAtOnce);

    // Starts as true, so that the check for false also proves that the worker ran and wrote it.
    std::atomic<bool> workerSawUi{true};
    std::atomic<bool> ranOnUi{false};
    std::atomic<bool> ranOnWorker{false};
    testsupport::BoundedThread worker("posts a call to the UI thread", [&] {
        workerSawUi = plat::isUiThread();
        plat::runOnUiThread([&] {
            ranOnUi = plat::isUiThread();
            ranOnWorker = !ranOnUi;
        });
    });
    worker.join();
    EXPECT_FALSE(workerSawUi);
    // After the join the call has been posted, but the UI thread has not turned its loop since, so
    // it must still be waiting in the queue.
    EXPECT_FALSE(ranOnUi) << "ran before the event loop turned";
    // Either flag ends the wait, so a call run on the wrong thread fails at the check below and
    // does not use up the whole time.
    EXPECT_TRUE(pumpUntil([&] { return ranOnUi || ranOnWorker; }, 20000));
    EXPECT_TRUE(ranOnUi);
}
