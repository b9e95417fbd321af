// The sequencer window's bar grid and channel grid on a 16-channel, 500-bar song.
//
//   app_bargrid_bench [benchmark flags]
//
// The song: 500 bars of 4/4 at 480 ticks per quarter, on each of the 16 channels a quarter note on every beat
// and a program change every 50 bars (64,000 note events and 160 program changes), loaded as song 0.
// BM_BarGridRepaint times the bar grid's full repaint in the sequencer window 830 (its default) and 1920 pixels
// wide, scrolled to the middle of the song: its paint lays the shown bars out with BarViewCreate, then draws every
// cell, label and bar number. BM_BarViewCreateAllBars times BarViewCreate of all 500 bars at once.
// BM_ChannelGridRepaint times the channel grid's full repaint at bar 241: the chase of the channels to the bar,
// then every cell (its frame, caption, knob and mute button).

#include "core/CSeqChannel.h"
#include "core/GlobalStuff.h"
#include "core/SingleWindow.h"
#include "engine/tqseq.h"
#include "sequencer/Sequencer.h"

#include "BenchConditions.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include "BenchMidi.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

constexpr int kBars = 500;

std::string barGridSong()
{
    std::string track;
    uint32_t pending = 0;
    auto event = [&](std::initializer_list<int> bytes) {
        benchmidi::appendVlq(track, pending);
        pending = 0;
        for (int b : bytes)
            track += char(b);
    };
    for (int beat = 0; beat < kBars * 4; ++beat) {
        for (int c = 0; c < 16; ++c) {
            if (beat % 200 == 0) event({0xC0 + c, (beat / 200 + c) % 128});
            event({0x90 + c, 48 + c, 90});
        }
        pending = 470;
        for (int c = 0; c < 16; ++c)
            event({0x80 + c, 48 + c, 0});
        pending = 10;
    }
    track += std::string("\x00\xFF\x2F\x00", 4);
    return benchmidi::singleTrackFile(track);
}

void BM_BarGridRepaint(benchmark::State& state)
{
    Sequencer& window = Sequencer::instance();
    window.Show();
    window.Width(int(state.range(0)));
    window.SetSize();
    window.BarViewScrollBar.Maximum(kBars);
    window.BarViewScrollBar.Value(241);
    for (auto _ : state)
        window.BarView.Refresh(true);
    state.counters["columns"] = double(window.BarViewNumberOfBars);
    state.counters["lastBar"] = double(SmfGetLastBar(0));
}
BENCHMARK(BM_BarGridRepaint)->Arg(830)->Arg(1920)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ChannelGridRepaint(benchmark::State& state)
{
    Sequencer& window = Sequencer::instance();
    window.Show();
    GlobalStuff::playbar = 241;
    for (auto _ : state)
        window.SeqView.Refresh(true);
    state.counters["events"] = double(GlobalStuff::SeqChannel.at(0)->Events);
}
BENCHMARK(BM_ChannelGridRepaint)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_BarViewCreateAllBars(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(BarViewCreate(0, 1, kBars));
}
BENCHMARK(BM_BarViewCreateAllBars)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    ObjectsInit(1);
    SmfInit(0);
    const std::string song = barGridSong();
    SmfLoad(0, song.data(), int32_t(song.size()));
    GlobalStuff::CurrentSeqId = 0;
    for (auto& channel : GlobalStuff::SeqChannel)
        channel = std::make_shared<CSeqChannel>();
    benchconditions::print({"MIDI output: none (nothing is played)"});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    zel::destroyAllWindows();
    ObjectsClose();
    return 0;
}
