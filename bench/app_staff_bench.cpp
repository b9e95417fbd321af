// The staff view on a 4-voice song of 50, 500 and 5,000 bars.
//
//   app_staff_bench [benchmark flags]
//
// The song: a format-0 file at 480 ticks per quarter in 4/4; four channels play at once: a melody of eighths,
// two inner voices of quarters and a bass of half notes, with a lyric on every beat of the melody; loaded as
// song 0. The staff shows all channels at line height 8 on a canvas of 800 x 600 pixels (the four rows of a
// system fit; about three systems of four or five bars each).
//   BM_FirstPage: the engine's layout of the first page (StaffCreate with the text measuring), read back
//     object by object (StaffGetDrawObject).
//   BM_FirstPagePaint: the canvas's whole repaint of the first page: measuring, layout and the drawing of
//     every object into the staff picture and onto the canvas.
//   BM_FirstPageAfterEdit: as BM_FirstPage right after an edit of the song (a note's velocity changes), so the
//     pass over the whole snapshot that the layout keeps per snapshot is made again each time.
//   BM_PageTurn: a page turn in the middle of the song: the next page's layout and repaint, alternating
//     between two neighbouring pages.

#include "AppBenchMain.h"
#include "core/GlobalStuff.h"
#include "core/SingleWindow.h"
#include "engine/tqseq.h"
#include "staff/SeqStaff.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include "BenchMidi.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string fourVoiceSong(int bars)
{
    // Events as (tick, bytes); written in tick order.
    struct Ev
    {
        int tick;
        std::string bytes;
    };
    std::vector<Ev> evs;
    auto note = [&](int tick, int length, int channel, int pitch) {
        evs.push_back({tick, std::string{char(0x90 + channel), char(pitch), char(90)}});
        evs.push_back({tick + length, std::string{char(0x80 + channel), char(pitch), char(0)}});
    };
    for (int bar = 0; bar < bars; ++bar) {
        const int t0 = bar * 1920;
        for (int i = 0; i < 8; ++i)
            note(t0 + i * 240, 240, 0, 67 + (bar + i) % 10);
        for (int i = 0; i < 4; ++i) {
            note(t0 + i * 480, 480, 1, 60 + (bar + i) % 7);
            note(t0 + i * 480, 480, 2, 55 + (bar + 2 * i) % 7);
            const std::string word = "la" + std::to_string(i);
            evs.push_back({t0 + i * 480, std::string("\xFF\x05", 2) + char(word.size()) + word});
        }
        note(t0, 960, 3, 36 + bar % 12);
        note(t0 + 960, 960, 3, 43 + bar % 5);
    }
    std::stable_sort(evs.begin(), evs.end(), [](const Ev& a, const Ev& b) { return a.tick < b.tick; });
    std::string track;
    int now = 0;
    for (const Ev& e : evs) {
        benchmidi::appendVlq(track, uint32_t(e.tick - now));
        now = e.tick;
        track += e.bytes;
    }
    track += std::string("\x00\xFF\x2F\x00", 4);
    return benchmidi::singleTrackFile(track);
}

int loadedBars = 0;

SeqStaff& staffWithSong(int bars)
{
    if (loadedBars != bars) {
        const std::string song = fourVoiceSong(bars);
        SmfLoad(0, song.data(), int32_t(song.size()));
        loadedBars = bars;
    }
    SeqStaff& w = SeqStaff::instance();
    w.Show();
    GlobalStuff::SetWindow(7);
    w.SetBounds(100, 100, 834, 710);
    w.Staff.SetBounds(10, 60, 800, 600);
    w.popStaffChannel.SetIndexWithoutAction(1); // all channels
    w.popStaffResolution.SetIndexWithoutAction(1);
    return w;
}

int32_t readObjects()
{
    std::array<char, 512> text{};
    int32_t count = 0;
    for (;; ++count) {
        int32_t i = count, type, x, y, wd, ht, n, a, b, c;
        StaffGetDrawObject(&i, &type, &x, &y, &wd, &ht, &n, text.data(), &a, &b, &c);
        if (i < 0) break;
    }
    return count;
}

int32_t layout(int32_t firstBar)
{
    std::array<char, 512> text{};
    int32_t index = 0, kind = 0;
    SmfSetEventPixels(0, &index, 0, 0, text.data(), &kind);
    while (index > 0)
        SmfSetEventPixels(0, &index, 40, 14, text.data(), &kind);
    int32_t row = 0, rows = 0, bar = firstBar;
    StaffCreate(0, -1, 0, &bar, 800, 600, 16, 8, 8, &row, &rows);
    return bar;
}

void BM_FirstPage(benchmark::State& state)
{
    staffWithSong(int(state.range(0)));
    int32_t objects = 0, next = 0;
    for (auto _ : state) {
        next = layout(1);
        objects = readObjects();
    }
    state.counters["objects"] = double(objects);
    state.counters["bars"] = double(next - 1);
}
BENCHMARK(BM_FirstPage)->Arg(50)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_FirstPageAfterEdit(benchmark::State& state)
{
    staffWithSong(int(state.range(0)));
    int32_t objects = 0, velocity = 90;
    int32_t id = -1;
    {
        int32_t index = 0, type, x, y, wd, ht, n, tick, c;
        std::array<char, 512> text{};
        layout(1);
        for (;; ++index) {
            int32_t i = index;
            StaffGetDrawObject(&i, &type, &x, &y, &wd, &ht, &n, text.data(), &id, &tick, &c);
            if (i < 0 || (type >= 9 && type <= 13)) break;
        }
    }
    for (auto _ : state) {
        velocity = velocity == 90 ? 91 : 90;
        SmfSetEventValue2(0, id, std::to_string(velocity).c_str());
        layout(1);
        objects = readObjects();
    }
    state.counters["objects"] = double(objects);
}
BENCHMARK(BM_FirstPageAfterEdit)->Arg(50)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_FirstPagePaint(benchmark::State& state)
{
    SeqStaff& w = staffWithSong(int(state.range(0)));
    w.StaffXScrollBar.SetValueWithoutAction(1);
    for (auto _ : state)
        w.Staff.Refresh(true);
    state.counters["objects"] = double(readObjects());
}
BENCHMARK(BM_FirstPagePaint)->Arg(50)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_PageTurn(benchmark::State& state)
{
    const int bars = int(state.range(0));
    SeqStaff& w = staffWithSong(bars);
    const int32_t first = bars / 2;
    const int32_t second = layout(first);
    bool flip = false;
    for (auto _ : state) {
        w.StaffXScrollBar.Value(flip ? first : second); // its change handler repaints the staff
        flip = !flip;
    }
    state.counters["objects"] = double(readObjects());
}
BENCHMARK(BM_PageTurn)->Arg(50)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    return benchapp::runWindowBenchmarks(argc, argv);
}
