// The live window at 1920 x 1080 in its three key layouts, with the bundle's key pictures.
//
//   app_live_bench [benchmark flags]
//
//   BM_KeyPaint/<layout>: the window's own paint (background tiles and the 78 keys) into a 1920 x 1080
//     picture; layout 0 computer keyboard, 1 MIDI keyboard, 2 touch grid 5 * 11.
//   BM_FullRepaint/<layout>: the whole window rendered by the toolkit (the paint above and every control over
//     it: key labels, dashboard, style list, lamps), as a full refresh draws it.
//   BM_LampStep: one beat: the lamps change colour and the events are run until they are drawn. The counter
//     "windowPaints" is the number of window paints per beat (0 when only the lamps are drawn).
//   BM_PressedKey: a live key pressed and released by the mouse (engine action and its label): the counter
//     "windowPaints" as above.

#include "core/GlobalStuff.h"
#include "core/SingleWindow.h"
#include "engine/tqseq.h"
#include "engine/tqseq_testing.h"
#include "live_view/Live.h"
#include "platform/Application.h"
#include "platform/MemoryBlock.h"
#include "platform/Picture.h"
#include "platform/WindowGrab.h"

#include "BenchConditions.h"

#include <QApplication>
#include <QImage>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

Live& liveAt(int32_t layout)
{
    static int32_t shown = -1;
    if (shown != layout) {
        if (Live* old = Live::existing()) old->Close();
        GlobalStuff::LiveUItype = layout;
        GlobalStuff::LiveUIbuttons = 2;
        shown = layout;
    }
    Live& live = Live::instance();
    live.Show();
    live.SetBounds(0, 0, 1920, 1080);
    live.DisplayUserInterface();
    plat::DoEvents(50);
    return live;
}

void BM_KeyPaint(benchmark::State& state)
{
    Live& live = liveAt(int32_t(state.range(0)));
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        plat::Graphics g(&image);
        live.Event_Paint(g);
    }
    benchmark::DoNotOptimize(image.bits());
}
BENCHMARK(BM_KeyPaint)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_FullRepaint(benchmark::State& state)
{
    Live& live = liveAt(int32_t(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(plat::GrabWindow(live));
}
BENCHMARK(BM_FullRepaint)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_LampStep(benchmark::State& state)
{
    Live& live = liveAt(0);
    live.PlayPassStarting();
    int beat = 0;
    const int64_t paints = live.PaintCount;
    int64_t steps = 0;
    for (auto _ : state) {
        beat = beat % 4 + 1;
        live.UpdateBeatLamps("1:0" + std::to_string(beat));
        plat::DoEvents(0);
        ++steps;
    }
    state.counters["windowPaints"] = double(live.PaintCount - paints) / double(steps);
}
BENCHMARK(BM_LampStep)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_PressedKey(benchmark::State& state)
{
    Live& live = liveAt(0);
    LiveSetKeyAction(20, 4, 0, 0, 60, 0, 0, -1, "", "", 0, 0, "C", "");
    const CShape s = live.KeyShape[20];
    const int64_t paints = live.PaintCount;
    int64_t steps = 0;
    for (auto _ : state) {
        live.Event_MouseDown(s.Left + 2, s.Top + 2);
        live.Event_MouseUp(s.Left + 2, s.Top + 2);
        plat::DoEvents(0);
        ++steps;
    }
    state.counters["windowPaints"] = double(live.PaintCount - paints) / double(steps);
}
BENCHMARK(BM_PressedKey)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    ObjectsInit(1);
    TestSynthWithoutAudio();
    GlobalStuff::SaveInfo = std::make_shared<plat::MemoryBlock>(4000);
    plat::Picture::setResourceFolder(std::string(ZEL_BUNDLE_BUILD_DIR) + "/Resources/");
    benchconditions::print({"MIDI output: none (nothing is played)"});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    zel::destroyAllWindows();
    ObjectsClose();
    return 0;
}
