// Building and laying out the karaoke display's items for a 10,000-syllable karaoke song.
//
//   app_karaoke_bench [benchmark flags]
//
// The song: 10,000 lyric syllables, one per eighth note, with a line mark every 8 syllables and a verse mark
// every 32, loaded as song 0. BM_BuildAndLayOut times Karaoke::InitKaraokeText (items built from the song's
// events, then lines, verses and pages laid out) on the karaoke player window's display. BM_PaintPage times a
// whole page of it drawn again (a page turn, the window uncovered) in a window of 1600 x 900, with the lyric font
// at 36 and 72 pixels, outlined 1 pixel wide or not at all.

#include "core/GlobalStuff.h"
#include "core/SingleWindow.h"
#include "engine/tqseq.h"
#include "karaoke/SeqKaraoke.h"

#include "BenchConditions.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include "BenchMidi.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// A format-0 file at 480 ticks per quarter: `syllables` lyric events an eighth apart.
std::string karaokeSong(int syllables)
{
    std::string track;
    for (int i = 0; i < syllables; ++i) {
        std::string text;
        if (i > 0 && i % 32 == 0)
            text = "\\";
        else if (i > 0 && i % 8 == 0)
            text = "/";
        text += (i % 2 == 0) ? "la" : "lo ";
        benchmidi::appendVlq(track, i == 0 ? 0 : 240);
        track += char(0xFF);
        track += char(0x05);
        benchmidi::appendVlq(track, uint32_t(text.size()));
        track += text;
    }
    track += std::string("\x00\xFF\x2F\x00", 4);
    return benchmidi::singleTrackFile(track);
}

void BM_BuildAndLayOut(benchmark::State& state)
{
    const int syllables = int(state.range(0));
    SmfInit(0);
    const std::string song = karaokeSong(syllables);
    SmfLoad(0, song.data(), int32_t(song.size()));
    GlobalStuff::CurrentSeqId = 0;
    SeqKaraoke& window = SeqKaraoke::instance();
    window.Show();
    Karaoke& display = window.Karaoke;
    for (auto _ : state) {
        display.InitKaraokeText(true, true);
        benchmark::DoNotOptimize(display.TextCount);
    }
    state.counters["items"] = double(display.TextCount);
}
BENCHMARK(BM_BuildAndLayOut)->Arg(10000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_PaintPage(benchmark::State& state)
{
    GlobalStuff::SaveFontSize = int32_t(state.range(0));
    GlobalStuff::KaraokeOutlineThickness = int32_t(state.range(1));
    SmfInit(0);
    const std::string song = karaokeSong(2000);
    SmfLoad(0, song.data(), int32_t(song.size()));
    GlobalStuff::CurrentSeqId = 0;
    SeqKaraoke& window = SeqKaraoke::instance();
    window.Width(1600);
    window.Height(900);
    window.Show();
    QApplication::processEvents();
    Karaoke& display = window.Karaoke;
    display.InitKaraokeText(true, true);
    display.Refresh1();
    for (auto _ : state)
        display.Refresh1();
    int shown = 0;
    for (int32_t i = 0; i < display.TextCount; ++i)
        shown += display.KaraokeText[size_t(i)] && display.KaraokeText[size_t(i)]->OnScreen ? 1 : 0;
    state.counters["items shown"] = shown;
    state.counters["width"] = display.Width();
    state.counters["height"] = display.Height();
    GlobalStuff::SaveFontSize = 20;
    GlobalStuff::KaraokeOutlineThickness = 0;
}
BENCHMARK(BM_PaintPage)
    ->ArgNames({"font", "outline"})
    ->Args({36, 1})
    ->Args({36, 0})
    ->Args({72, 1})
    ->Args({72, 0})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    ObjectsInit(4);
    SmfInit(0);
    GlobalStuff::SaveFontName = "DejaVu Sans";
    GlobalStuff::SaveFontSize = 20;
    GlobalStuff::KaraokeWallpaper = 0;
    benchconditions::print({"MIDI output: none (nothing is played)"});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    zel::destroyAllWindows();
    ObjectsClose();
    return 0;
}
