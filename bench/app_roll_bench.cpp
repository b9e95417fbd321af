// The piano roll on a dense 16-channel song of 40, 400 and 4,000 bars (10,240 to 1,024,000 notes).
//
//   app_roll_bench [benchmark flags]
//
// The song: a format-0 file at 480 ticks per quarter in 4/4; every 16th note (120 ticks) each of the 16
// channels starts a note of one 16th, pitches cycling over four octaves; loaded as song 0. The window has its
// design size (canvas 751 x 450) at 20 pixels per beat: one page is 37 beats, about 600 notes of the channel
// shown among 9,600 notes of the page's time span.
//   BM_PageLayoutAndPaint: the view update of a page in the middle of the song: the engine lays the page out,
//     the window places labels and scroll bars, and the canvas paints key rows, beats and notes (RollDisplayNotes
//     with the canvas's repaint).
//   BM_PageLayout: the engine's layout of that page alone (RollPrepare), read back by RollGetNote.

#include "AppBenchMain.h"
#include "core/GlobalStuff.h"
#include "core/SingleWindow.h"
#include "engine/tqseq.h"
#include "piano_roll/SeqRoll.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include "BenchMidi.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

std::string denseSong(int bars)
{
    std::string track;
    const int steps = bars * 16;
    for (int s = 0; s < steps; ++s) {
        for (int c = 0; c < 16; ++c) {
            benchmidi::appendVlq(track, 0);
            track += char(0x90 + c);
            track += char(36 + (s + c * 3) % 48);
            track += char(90);
        }
        for (int c = 0; c < 16; ++c) {
            benchmidi::appendVlq(track, c == 0 ? 120 : 0);
            track += char(0x80 + c);
            track += char(36 + (s + c * 3) % 48);
            track += char(0);
        }
    }
    track += std::string("\x00\xFF\x2F\x00", 4);
    return benchmidi::singleTrackFile(track);
}

int loadedBars = 0;

SeqRoll& rollWithSong(int bars)
{
    if (loadedBars != bars) {
        const std::string song = denseSong(bars);
        SmfLoad(0, song.data(), int32_t(song.size()));
        loadedBars = bars;
    }
    SeqRoll& w = SeqRoll::instance();
    w.Show();
    GlobalStuff::SetWindow(6);
    w.SetBounds(100, 100, 795, 534);
    w.Roll.SetBounds(28, 69, 751, 450);
    w.Roll.BeatLength = 20;
    w.Roll.NoteHeight = 5;
    w.Roll.BottomOffset = 30;
    w.XScrollBar.Value(bars / 2 * 1920 / w.RollXScrollScale());
    return w;
}

int32_t pageNotes()
{
    int32_t count = 0;
    for (;; ++count) {
        int32_t i = count, x, y, wd, ht, id, u1, u2, u3, u4, v, d;
        RollGetNote(&i, &x, &y, &wd, &ht, &id, &u1, &u2, &u3, &u4, &v, &d);
        if (i < 0) break;
    }
    return count;
}

void BM_PageLayoutAndPaint(benchmark::State& state)
{
    SeqRoll& w = rollWithSong(int(state.range(0)));
    for (auto _ : state)
        w.RollDisplayNotes(2);
    state.counters["notes"] = double(pageNotes());
}
BENCHMARK(BM_PageLayoutAndPaint)->Arg(40)->Arg(400)->Arg(4000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_PageLayout(benchmark::State& state)
{
    SeqRoll& w = rollWithSong(int(state.range(0)));
    for (auto _ : state) {
        int32_t t = w.Roll.TicksOffset;
        RollPrepare(0, 0, &t, w.Roll.BottomOffset, w.Roll.BeatLength, w.Roll.NoteHeight, 751, 450, 2);
        benchmark::DoNotOptimize(pageNotes());
    }
    state.counters["notes"] = double(pageNotes());
}
BENCHMARK(BM_PageLayout)->Arg(40)->Arg(400)->Arg(4000)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    return benchapp::runWindowBenchmarks(argc, argv);
}
