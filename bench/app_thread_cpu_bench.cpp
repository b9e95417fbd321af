// The cooperative threads' cost: the share of one core the process uses while a thread polls with DoEvents(1)
// (was under 50 %) and while a thread only yields (throttled to 1 ms of every 3, was under 70 %), and the time
// DoEvents(0) takes on the UI thread with nothing to do.
//
//   app_thread_cpu_bench [benchmark options]

#include "platform/Application.h"
#include "platform/Thread.h"

#include "BenchConditions.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <functional>

namespace {

class LambdaThread : public plat::Thread
{
  public:
    explicit LambdaThread(std::function<void()> body) : body_(std::move(body)) {}
    ~LambdaThread() override { Kill(); }

  protected:
    void Event_Run() override { body_(); }

  private:
    std::function<void()> body_;
};

double processCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void pumpFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Argument 0: a polling loop (DoEvents(1) and a yield per pass); 1: a loop that only yields.
void BM_LoopCpuShare(benchmark::State& state)
{
    bool stop = false;
    long passes = 0;
    LambdaThread t([&] {
        while (!stop) {
            ++passes;
            if (state.range(0) == 0) plat::DoEvents(1);
            plat::Thread::YieldToNext();
        }
    });
    t.Run();
    pumpFor(20);
    double share = 0;
    for (auto _ : state) {
        const double cpu0 = processCpuSeconds();
        QElapsedTimer clock;
        clock.start();
        pumpFor(300);
        share += (processCpuSeconds() - cpu0) / (double(clock.nsecsElapsed()) / 1e9);
    }
    stop = true;
    while (t.State() != plat::Thread::NotRunning)
        pumpFor(2);
    state.counters["cpu_share"] = share / double(state.iterations());
    state.counters["passes"] = double(passes);
}
BENCHMARK(BM_LoopCpuShare)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_DoEventsWithoutTime(benchmark::State& state)
{
    for (auto _ : state)
        plat::DoEvents(0);
}
BENCHMARK(BM_DoEventsWithoutTime)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchconditions::print({"MIDI output: none (nothing is played)"});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
