// The spin wheel's auto-repeat held on the piano roll's insert velocity: the time from the press to the second step
// (about 220 ms by design) and between the later steps (about 20 ms).
//
//   app_spinwheel_bench [benchmark options]

#include "app/Views.h"
#include "core/GlobalStuff.h"
#include "core/SingleWindow.h"
#include "core/SpinWheel.h"
#include "engine/tqseq.h"
#include "piano_roll/SeqRoll.h"
#include "platform/Application.h"
#include "platform/MemoryBlock.h"

#include "BenchConditions.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Each iteration is one hold: it presses the wheel by calling its mouse handlers directly, stamps
// every text change until twelve have come, and adds that hold's figures to sums averaged at the
// end.
void BM_HeldSpinWheel(benchmark::State& state)
{
    SeqRoll& roll = SeqRoll::instance();
    roll.Show();
    roll.widget()->activateWindow();
    QApplication::setActiveWindow(roll.widget());
    plat::DoEvents(50);
    QElapsedTimer clock;
    std::vector<qint64> times;
    roll.RollInsertVelocity.TextChange = [&] { times.push_back(clock.nsecsElapsed()); };
    double second = 0, gap = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        roll.RollInsertVelocity.Text("10");
        // Clearing after the text is reset to 10 drops any stamp the reset itself causes, so
        // times[0] belongs to the press.
        times.clear();
        clock.start();
        roll.SpinWheel1.Event_MouseDown(2, 1);
        // The repeat needs events processed to go on; the ten-second limit ends the wait if it
        // stalls.
        while (times.size() < 12 && clock.elapsed() < 10000)
            plat::DoEvents(1);
        roll.SpinWheel1.Event_MouseUp(2, 1);
        while (GlobalStuff::SpinWheelStatus != 0)
            plat::DoEvents(1);
        if (times.size() < 12) {
            state.SkipWithError("the repeat stopped");
            break;
        }
        std::vector<qint64> gaps;
        // Starts at 2 because the gap from times[0] to times[1] is the longer first delay, summed
        // separately; twelve stamps give ten gaps, and index 5 takes the sixth smallest.
        for (std::size_t i = 2; i < times.size(); ++i)
            gaps.push_back(times[i] - times[i - 1]);
        std::sort(gaps.begin(), gaps.end());
        second += double(times[1] - times[0]) / 1e6;
        gap += double(gaps[gaps.size() / 2]) / 1e6;
        ++runs;
    }
    // The handler refers to this function's locals, while the window outlives the call.
    roll.RollInsertVelocity.TextChange = nullptr;
    // With no completed hold the counters are left out, which also avoids dividing by zero.
    if (runs > 0) {
        state.counters["second_step_ms"] = second / double(runs);
        state.counters["median_step_ms"] = gap / double(runs);
    }
}
BENCHMARK(BM_HeldSpinWheel)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    setenv("HOME", home.path().toUtf8().constData(), 1);
    // Must precede the QApplication constructor, which picks the platform plugin.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    GlobalStuff::ResetToDefaults();
    zel::registerViews(); // the windows find each other through the registry
    ObjectsInit(4);
    SmfInit(0);
    GlobalStuff::SaveInfo = std::make_shared<plat::MemoryBlock>(4000);
    benchconditions::print({"MIDI output: none (nothing is played)"});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Widgets have to go while the QApplication still exists.
    zel::destroyAllWindows();
    ObjectsClose();
    return 0;
}
