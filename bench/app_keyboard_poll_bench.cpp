// The keyboard poller with the sequencer window in front: its processor time per second while no key changes
// (the UI thread's share of one core: the cooperative threads run on it), and the time from a key press reaching
// the application to the note-on leaving the engine on the capture port.
//
//   app_keyboard_poll_bench [benchmark options]

#include "app/App.h"
#include "core/CKeyChord.h"
#include "core/CSeqChannel.h"
#include "core/GlobalStuff.h"
#include "engine/tqseq.h"
#include "engine/tqseq_testing.h"
#include "platform/Application.h"
#include "platform/Keyboard.h"
#include "sequencer/CKeyboardPoll.h"
#include "sequencer/Sequencer.h"

#include "BenchConditions.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <memory>

namespace {

double threadCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

int qtKeyOf(int code)
{
    for (int k = 0x20; k <= 0x7e; ++k)
        if (plat::Keyboard::virtualKeyCode(k, false) == code) return k;
    return 0;
}

void sendKey(int code, bool down)
{
    QKeyEvent event(down ? QEvent::KeyPress : QEvent::KeyRelease, qtKeyOf(code), Qt::NoModifier);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &event);
}

// Runs the event loop until the capture port holds more than `count` messages; false after 2 s.
bool waitForOutput(int32_t count)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (TestCaptureCount() <= count) {
        if (std::chrono::steady_clock::now() > end) return false;
        plat::Thread::YieldToNext();
    }
    return true;
}

CKeyboardPoll* poller = nullptr;

// Argument 1: the sequencer window in front, the poller passing; 0: no window whose keys it reads in front (the
// poller suspended), the UI thread's own idle cost for comparison.
void BM_PollerIdleCpuPerSecond(benchmark::State& state)
{
    GlobalStuff::foreGroundWindow = state.range(0) == 1 ? 1 : -1;
    poller->FrontWindowChanged();
    plat::DoEvents(100);
    const int64_t passes0 = poller->Passes;
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        const double cpu0 = threadCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        const auto end = start + std::chrono::seconds(1);
        for (auto now = start; now < end; now = std::chrono::steady_clock::now())
            plat::DoEvents(int(std::chrono::ceil<std::chrono::milliseconds>(end - now).count()));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double used = threadCpuSeconds() - cpu0;
        state.SetIterationTime(seconds);
        cpu += used;
        wall += seconds;
    }
    state.counters["cpu_share_pct"] = 100.0 * cpu / wall;
    state.counters["passes_per_s"] = double(poller->Passes - passes0) / wall;
    GlobalStuff::foreGroundWindow = 1;
    poller->FrontWindowChanged();
}

void BM_KeyPressToEngineOutput(benchmark::State& state)
{
    Sequencer& seq = Sequencer::instance();
    const int code = seq.PianoKey[39]->keyCode;
    double worst = 0;
    for (auto _ : state) {
        // A rest first, so that the press finds the poller resting as a player's key does.
        plat::DoEvents(20);
        const int32_t before = TestCaptureCount();
        const auto start = std::chrono::steady_clock::now();
        sendKey(code, true);
        if (!waitForOutput(before)) {
            state.SkipWithError("no note-on reached the output");
            break;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        worst = std::max(worst, seconds);
        const int32_t on = TestCaptureCount();
        sendKey(code, false);
        if (!waitForOutput(on)) {
            state.SkipWithError("no note-off reached the output");
            break;
        }
    }
    state.counters["worst_ms"] = worst * 1000.0;
}

} // namespace

BENCHMARK(BM_PollerIdleCpuPerSecond)->Arg(1)->Arg(0)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyPressToEngineOutput)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    QTemporaryDir home;
    setenv("HOME", home.path().toUtf8().constData(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication qapp(argc, argv);
    ObjectsInit(4);
    SmfInit(0);
    GlobalStuff::CurrentSeqId = 0;
    for (int i = 0; i < 16; ++i)
        GlobalStuff::SeqChannel.at(size_t(i)) = std::make_shared<CSeqChannel>();
    GlobalStuff::InitKeyChords();
    TestCaptureOpen();
    {
        App app(4);
        plat::Keyboard::install();
        Sequencer& seq = Sequencer::instance();
        seq.Show();
        GlobalStuff::foreGroundWindow = 1;
        auto poll = std::make_unique<CKeyboardPoll>();
        poller = poll.get();
        poll->Run();
        plat::DoEvents(200);
        benchconditions::print({"MIDI output: every channel to the engine's capture port (no sound)"});
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        GlobalStuff::bClosing = true;
        poll->Kill();
        seq.Close();
    }
    TestCaptureClose();
    return 0;
}
