// The arranger: melody harmony of a 200-bar song, and the arranger window's page of a 1000-bar song.
//
//   app_arranger_bench [benchmark flags]
//
// BM_HarmonyCreate: song 0 holds 200 bars of 4/4 at 480 ticks per quarter, a melody of eight eighth notes a bar
// on channel 1 (1,600 notes), a chord on beats 1 and 3 of every bar and a multi voice every 16 bars; each
// iteration is one HarmonyCreateSequence, which removes the harmony made before and makes it again.
// BM_ArrangerPage: song 0 holds 1000 bars with chords on beats 1 and 3, a style and a part every 8 bars and a
// melody note a bar; each iteration builds and draws the arranger's page from bar 500 (ArrangerPaint: every
// box asked of the engine, measured, placed and drawn). Argument: the canvas size, 653 x 240 (the window at its
// first-start size, 90 boxes) and 1900 x 1100 (all 1000 boxes of a page).

#include "AppBenchMain.h"
#include "arranger/SeqArranger.h"
#include "core/GlobalStuff.h"
#include "core/SingleWindow.h"
#include "engine/tqseq.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

constexpr int32_t kBarTicks = 1920;

void arrangerBenchSong(int32_t bars, bool melody)
{
    SmfInit(0);
    const char* chords[] = {"C", "Am7", "Dm7", "G7", "Fmaj7", "E7/G#", "Am", "D9"};
    for (int32_t b = 0; b < bars; ++b) {
        const int32_t t = b * kBarTicks;
        SmfAddEventNoPointer(0, t, -2, 0, 0, 0, chords[b % 8]);
        SmfAddEventNoPointer(0, t + 960, -2, 0, 0, 0, chords[(b + 3) % 8]);
        if (b % 8 == 0) {
            SmfAddEventNoPointer(0, t, -3, 0, 0, 0, "Styles:Pop:PopBossa1.S629.prs");
            SmfAddEventNoPointer(0, t, -4, 0, 0, 0, b % 16 ? "Main B" : "Main A");
        }
        if (melody) {
            if (b % 16 == 0) SmfAddEventNoPointer(0, t, -5, 0, 0, 0, "3");
            for (int32_t n = 0; n < 8; ++n)
                SmfAddEventNoPointer(0, t + n * 240, 0x90, 67 + (n * 5 + b) % 12, 100, 0, "");
        } else {
            SmfAddEventNoPointer(0, t, 0x90, 72, 100, 0, "");
        }
    }
}

void BM_HarmonyCreate(benchmark::State& state)
{
    arrangerBenchSong(200, true);
    for (auto _ : state)
        HarmonyCreateSequence(0);
    HarmonyDeleteSequence(0);
    state.counters["bars"] = double(SmfGetLastBar(0));
}
BENCHMARK(BM_HarmonyCreate)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ArrangerPage(benchmark::State& state)
{
    arrangerBenchSong(1000, false);
    SeqArranger& window = SeqArranger::instance();
    window.Show();
    window.ArrangerCanvas.SetBounds(21, 37, int(state.range(0)), int(state.range(1)));
    window.firstbar = 500;
    for (auto _ : state)
        window.ArrangerPaint();
    state.counters["boxes"] = double(window.numberOfBars);
    state.counters["lastBar"] = double(SmfGetLastBar(0));
}
BENCHMARK(BM_ArrangerPage)->Args({653, 240})->Args({1900, 1100})->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    return benchapp::runWindowBenchmarks(argc, argv);
}
