// The bar-range edits on all bars of a 100,000-event song.
//
//   bar_edits_bench [benchmark flags]
//
// The song: a format-0 file at 480 ticks per quarter in 4/4; every 16th note (120 ticks) each of the 16
// channels starts a note of one 16th, each a few ticks off the grid, pitches cycling over four octaves: 6,250
// steps, 391 bars, 100,000 notes; loaded as song 0. Each measured call is one engine call through tqseq.h, as
// the dialogs make it; the song is put back (undo, or a fresh target) outside the measured time. The synthesizer
// loads no SoundFont (its loading would compete for the memory the edits use).
//   BM_Quantize: SmfEditQuantize of bars 1 to 9999, every channel, to sixteenths (every note moves).
//   BM_Transpose: SmfEditTranspose of bars 1 to 9999, every channel, up a semitone.
//   BM_Copy: SmfEditCopy of bars 1 to 9999, every channel and kind, to the clipboard.
//   BM_PasteIntoEmpty: SmfEditPaste of that clipboard into an empty sequence at bar 1.
//   BM_PasteIntoSong: SmfEditPaste of that clipboard into the song itself at bar 1 (200,000 events after).

#include "engine/tqseq.h"
#include "engine/tqseq_testing.h"

#include <benchmark/benchmark.h>

#include "BenchMidi.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

constexpr int kSteps = 6250; // x 16 channels = 100,000 notes
constexpr const char* kAll = "1111111111111111";

std::string offGridSong()
{
    std::string track;
    int32_t now = 0;
    for (int s = 0; s < kSteps; ++s) {
        const int32_t start = s * 120 + (s * 7) % 23 + 1; // 1 to 23 ticks late
        benchmidi::appendVlq(track, uint32_t(start - now));
        now = start;
        for (int c = 0; c < 16; ++c) {
            if (c > 0)
                benchmidi::appendVlq(track, 0);
            track += char(0x90 + c);
            track += char(36 + (s + c * 3) % 48);
            track += char(90);
        }
        for (int c = 0; c < 16; ++c) {
            benchmidi::appendVlq(track, c == 0 ? 90 : 0);
            track += char(0x80 + c);
            track += char(36 + (s + c * 3) % 48);
            track += char(0);
        }
        now += 90;
    }
    track += std::string("\x00\xFF\x2F\x00", 4);
    return benchmidi::singleTrackFile(track);
}

void loadSong()
{
    static bool loaded = false;
    if (loaded)
        return;
    // The edits need no sound: without a SoundFont the synthesizer loads nothing beside the measured calls.
    setenv("ZEL_SOUNDFONT", "/nonexistent/none.sf2", 1);
    TestSynthWithoutAudio();
    ObjectsInit(4);
    const std::string song = offGridSong();
    SmfLoad(0, song.data(), int32_t(song.size()));
    loaded = true;
}

int32_t eventCount(int32_t seq)
{
    int32_t n = 0;
    for (int32_t id = SmfGetNextEventId(seq, 0); id >= 100; id = SmfGetNextEventId(seq, id))
        ++n;
    return n;
}

void BM_Quantize(benchmark::State& state)
{
    loadSong();
    for (auto _ : state) {
        SmfEditQuantize(0, 1, 9999, kAll, 4);
        state.PauseTiming();
        SmfUndo(0);
        state.ResumeTiming();
    }
    state.counters["events"] = eventCount(0);
}
BENCHMARK(BM_Quantize)->Unit(benchmark::kMillisecond);

void BM_Transpose(benchmark::State& state)
{
    loadSong();
    for (auto _ : state) {
        SmfEditTranspose(0, 1, 9999, kAll, 1, 1);
        state.PauseTiming();
        SmfUndo(0);
        state.ResumeTiming();
    }
    state.counters["events"] = eventCount(0);
}
BENCHMARK(BM_Transpose)->Unit(benchmark::kMillisecond);

void BM_Copy(benchmark::State& state)
{
    loadSong();
    for (auto _ : state)
        SmfEditCopy(0, 1, 9999, kAll, kAll, 0, 1);
    state.counters["events"] = eventCount(0);
}
BENCHMARK(BM_Copy)->Unit(benchmark::kMillisecond);

void BM_PasteIntoEmpty(benchmark::State& state)
{
    loadSong();
    SmfEditCopy(0, 1, 9999, kAll, kAll, 0, 1);
    for (auto _ : state) {
        state.PauseTiming();
        SmfInit(5);
        state.ResumeTiming();
        SmfEditPaste(5, 0, 1, 0, 1);
    }
    state.counters["events"] = eventCount(5);
}
BENCHMARK(BM_PasteIntoEmpty)->Unit(benchmark::kMillisecond);

void BM_PasteIntoSong(benchmark::State& state)
{
    loadSong();
    SmfEditCopy(0, 1, 9999, kAll, kAll, 0, 1);
    for (auto _ : state) {
        SmfEditPaste(0, 0, 1, 0, 1);
        state.PauseTiming();
        SmfUndo(0);
        state.ResumeTiming();
    }
    state.counters["events"] = eventCount(0);
}
BENCHMARK(BM_PasteIntoSong)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
