// The doorbell under orders of steps forced one by one: a futex of the test's holds a ringing thread after its count
// and the waiting thread before it sleeps, and tells whether a sleeper was woken.

#include "engine/ports/Doorbell.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace {

// A futex with a futex's rules (a wake reaches only a thread already asleep; a sleep starts only while the word
// holds the expected value, at once with respect to a wake), and places to hold the threads.
class ScriptedFutex
{
  public:
    void wait(std::atomic<std::uint32_t>& word, std::uint32_t expected, tq::Nanos)
    {
        std::unique_lock<std::mutex> lock(m_);
        if (holdSleep_) {
            holdSleep_ = false;
            sleepHeld_ = true;
            cv_.notify_all();
            cv_.wait(lock, [&] { return !sleepHeld_ || freed_; });
        }
        if (word.load() != expected) return; // the value moved on: no sleep
        asleep_ = true;
        cv_.notify_all();
        cv_.wait(lock, [&] { return woken_ || freed_; });
        asleep_ = false;
        woken_ = false;
        cv_.notify_all();
    }
    void wake(std::atomic<std::uint32_t>&)
    {
        std::lock_guard<std::mutex> lock(m_);
        ++wakes_;
        if (asleep_) woken_ = true; // else lost, as a futex's
        cv_.notify_all();
    }
    void counted()
    {
        std::unique_lock<std::mutex> lock(m_);
        if (!holdCount_) return;
        holdCount_ = false;
        countHeld_ = true;
        cv_.notify_all();
        cv_.wait(lock, [&] { return !countHeld_ || freed_; });
    }

    // The test's side.
    void holdNextCount()
    {
        set([&] { holdCount_ = true; });
    }
    void holdNextSleep()
    {
        set([&] { holdSleep_ = true; });
    }
    void releaseCount()
    {
        set([&] { countHeld_ = false; });
    }
    void releaseSleep()
    {
        set([&] { sleepHeld_ = false; });
    }
    // Changes what the threads wait on, and tells them.
    template <typename F> void set(F f)
    {
        std::lock_guard<std::mutex> lock(m_);
        f();
        cv_.notify_all();
    }

    // Lets every held or sleeping thread go, so that a failed test still ends.
    void freeAll()
    {
        set([&] { freed_ = true; });
    }

    // Waits, within a bound, until `what` holds; false (after saying what it waited for) if it never did.
    template <typename P> bool await(const char* what, P done)
    {
        std::unique_lock<std::mutex> lock(m_);
        if (cv_.wait_for(lock, std::chrono::seconds(60), [&] { return done(*this); })) return true;
        ADD_FAILURE() << "waited in vain for " << what;
        return false;
    }

    bool countHeld() const { return countHeld_; }
    bool sleepHeld() const { return sleepHeld_; }
    bool asleep() const { return asleep_; }
    bool asleepUnwoken()
    {
        std::lock_guard<std::mutex> lock(m_);
        return asleep_ && !woken_;
    }
    int wakes()
    {
        std::lock_guard<std::mutex> lock(m_);
        return wakes_;
    }

  private:
    std::mutex m_;
    std::condition_variable cv_;
    bool holdCount_ = false, countHeld_ = false, holdSleep_ = false, sleepHeld_ = false;
    bool asleep_ = false, woken_ = false, freed_ = false;
    int wakes_ = 0;
};

using TestBell = tq::BasicDoorbell<ScriptedFutex>;

// The waiting thread: waits `times` times without a timeout, counting the returns.
struct Waiter
{
    explicit Waiter(TestBell& bell, int times)
        : thread([&bell, this, times] {
              for (int i = 0; i < times; ++i) {
                  bell.wait(-1);
                  bell.futex().set([this] { returns.fetch_add(1); });
              }
          })
    {
    }
    std::atomic<int> returns{0};
    std::thread thread;
};

// A ring counted while the waiter was awake, whose look at the waiter comes only once the waiter is about to sleep,
// must not use up the wake that a later ring owes the sleeping waiter.
TEST(Doorbell, ARingCountedBeforeTheWaiterSleptLeavesTheNextRingItsWake)
{
    TestBell bell;
    ScriptedFutex& f = bell.futex();

    // 1. A sender counts its ring and is held before it looks at the waiter.
    f.holdNextCount();
    std::thread first([&] { bell.ring(); });
    ASSERT_TRUE(f.await("the first ring to be counted", [](ScriptedFutex& s) { return s.countHeld(); }));

    // 2. The waiter finds the ring (its first wait returns at once), then waits again and is held before it sleeps.
    f.holdNextSleep();
    Waiter waiter(bell, 2);
    const bool held = f.await("the waiter to be about to sleep", [](ScriptedFutex& s) { return s.sleepHeld(); });

    // 3. The first sender goes on while nobody sleeps yet.
    f.releaseCount();
    first.join();

    // 4. The waiter sleeps, or finds at once that something rang.
    f.releaseSleep();
    if (held) {
        f.await("the waiter to sleep or to return",
                [&](ScriptedFutex& s) { return s.asleep() || waiter.returns.load() == 2; });
    }

    // 5. A second sender rings: the waiter must not go on sleeping with that ring unheard.
    bell.ring();
    const bool lost = f.asleepUnwoken();
    EXPECT_FALSE(lost) << "the waiter sleeps on after a ring it has not handled";
    if (!lost)
        f.await("the waiter's second wait to return", [&](ScriptedFutex&) { return waiter.returns.load() == 2; });

    f.freeAll();
    waiter.thread.join();
}

// A burst of rings at a sleeping waiter makes one wake however its rings interleave, and none when it is awake.
TEST(Doorbell, ABurstWakesTheSleepingWaiterOnceAndAnAwakeOneNotAtAll)
{
    struct Case
    {
        const char* name;
        bool firstHeldAfterItsCount; // the first ring of the burst is held between its count and its look
    };
    const Case cases[] = {{"rings one after another", false}, {"the second ring overtakes the first", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestBell bell;
        ScriptedFutex& f = bell.futex();
        Waiter waiter(bell, 1);
        ASSERT_TRUE(f.await("the waiter to sleep", [](ScriptedFutex& s) { return s.asleep(); }));

        std::thread first;
        if (c.firstHeldAfterItsCount) {
            f.holdNextCount();
            first = std::thread([&] { bell.ring(); });
            f.await("the first ring to be counted", [](ScriptedFutex& s) { return s.countHeld(); });
        } else {
            bell.ring();
        }
        for (int i = 0; i < 5; ++i)
            bell.ring();
        f.releaseCount();
        if (first.joinable()) first.join();

        EXPECT_EQ(f.wakes(), 1) << "system calls for one burst at a sleeping waiter";
        f.await("the waiter to return", [&](ScriptedFutex&) { return waiter.returns.load() == 1; });
        f.freeAll();
        waiter.thread.join();

        // Awake (it has not waited since), the waiter costs the rings nothing.
        for (int i = 0; i < 5; ++i)
            bell.ring();
        EXPECT_EQ(f.wakes(), 1) << "system calls for rings at a waiter that is awake";
    }
}

} // namespace
