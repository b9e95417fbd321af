// A burst of messages at a port whose writer sleeps: the system calls and the time the senders spend ringing its
// doorbell. The burst is the channel set-up a song's open sends (about 100 messages: program, bank and controllers of
// 16 channels). The writer may wake and sleep again within a burst; each of its sleeps should cost the senders one
// system call. The anchor is a doorbell on which every ring that comes while the writer is marked asleep calls the
// system, as each ring did before a burst cost one call.

#include "BenchConditions.h"

#include "engine/ports/Doorbell.h"

#include <atomic>
#include <cstdint>
#include <thread>

namespace {

constexpr int kBurst = 100;

// The system's futex, counting the wakes (system calls) and telling when the writer is about to sleep.
struct CountingFutex
{
    std::atomic<std::int64_t> wakes{0};
    std::atomic<std::int64_t> sleeps{0};
    std::atomic<bool> sleeping{false};
    void wait(std::atomic<std::uint32_t>& word, std::uint32_t expected, tq::Nanos timeoutNs)
    {
        sleeps.fetch_add(1, std::memory_order_relaxed);
        sleeping.store(true);
        tq::SystemFutex::wait(word, expected, timeoutNs);
        sleeping.store(false);
    }
    void wake(std::atomic<std::uint32_t>& word)
    {
        wakes.fetch_add(1, std::memory_order_relaxed);
        tq::SystemFutex::wake(word);
    }
    void counted() {}
};

// The anchor: every ring that finds the writer marked asleep wakes it.
class EveryRingWakes
{
  public:
    void ring()
    {
        word_.fetch_add(1, std::memory_order_seq_cst);
        if (sleeping_.load(std::memory_order_seq_cst) != 0) futex_.wake(word_);
    }
    void wait(tq::Nanos timeoutNs)
    {
        const std::uint32_t now = word_.load(std::memory_order_seq_cst);
        if (now == handled_) {
            sleeping_.store(1, std::memory_order_seq_cst);
            if (word_.load(std::memory_order_seq_cst) == now) futex_.wait(word_, now, timeoutNs);
            sleeping_.store(0, std::memory_order_seq_cst);
        }
        handled_ = word_.load(std::memory_order_seq_cst);
    }
    CountingFutex& futex() { return futex_; }

  private:
    std::atomic<std::uint32_t> word_{0};
    std::atomic<std::uint32_t> sleeping_{0};
    std::uint32_t handled_ = 0;
    CountingFutex futex_;
};

// Each iteration: the writer has drained everything and sleeps; kBurst messages are queued, each with a ring.
template <typename Bell> void burstAtASleepingWriter(benchmark::State& state)
{
    Bell bell;
    std::atomic<std::int64_t> sent{0}, handled{0};
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        while (!stop.load()) {
            bell.wait(-1);
            handled.store(sent.load()); // drains what was queued
        }
    });
    std::int64_t bursts = 0;
    for (auto _ : state) {
        state.PauseTiming();
        while (handled.load() != sent.load() || !bell.futex().sleeping.load())
            std::this_thread::yield();
        state.ResumeTiming();
        for (int i = 0; i < kBurst; ++i) {
            sent.fetch_add(1);
            bell.ring();
        }
        ++bursts;
    }
    stop = true;
    bell.ring();
    writer.join();
    state.counters["system_calls_per_burst"] = double(bell.futex().wakes.load()) / double(bursts);
    state.counters["writer_sleeps_per_burst"] = double(bell.futex().sleeps.load()) / double(bursts);
    state.counters["system_calls_per_sleep"] = double(bell.futex().wakes.load()) / double(bell.futex().sleeps.load());
}

void BM_BurstOneWakePerSleep(benchmark::State& state)
{
    burstAtASleepingWriter<tq::BasicDoorbell<CountingFutex>>(state);
}
void BM_BurstAnchorEveryRingWakes(benchmark::State& state)
{
    burstAtASleepingWriter<EveryRingWakes>(state);
}
BENCHMARK(BM_BurstOneWakePerSleep)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_BurstAnchorEveryRingWakes)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return benchconditions::run(argc, argv,
                                {"a burst of 100 rings (a song's channel set-up) at a writer thread asleep on the "
                                 "doorbell without a timeout; the writer drains between bursts"});
}
