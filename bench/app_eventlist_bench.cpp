// The event list window on songs of 10,000, 100,000 and 1,000,000 events.
//
//   app_eventlist_bench [benchmark flags]
//
// The song: a format-0 file at 480 ticks per quarter; every tenth event a controller, the others notes
// cycling over the 16 channels, one event every 48 ticks; loaded as song 0. The event list window is 586 x 426
// (its design size), its grid 536 x 342: 19 rows.
//   BM_FirstPage: the grid lists the song from its first event: the engine lays the page out, the grid draws
//     every cell (ListEvents, as the window's activation does).
//   BM_PageTurn: one page down or up with the keyboard (ListEvents from the next page), in the middle of the song.
//   BM_FirstPageFiltered: the first listing under a kind filter, which gathers the passing events once (the
//     filter alternates between controllers and notes, so every listing gathers anew).
//   BM_PageTurnFiltered: page turns under the controller filter once it is gathered.

#include "AppBenchMain.h"
#include "core/GlobalStuff.h"
#include "core/SingleWindow.h"
#include "engine/tqseq.h"
#include "event_list/SeqEventList.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include "BenchMidi.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

std::string eventListSong(int events)
{
    std::string track;
    for (int i = 0; i < events; ++i) {
        const int channel = i % 16;
        benchmidi::appendVlq(track, i == 0 ? 0 : 48);
        if (i % 10 == 9) {
            track += char(0xB0 + channel);
            track += char(7);
            track += char(i % 128);
        } else {
            track += char(0x90 + channel);
            track += char(36 + i % 48);
            track += char(90);
            // The note-off at the same tick: the note is one event of the song.
            benchmidi::appendVlq(track, 0);
            track += char(0x80 + channel);
            track += char(36 + i % 48);
            track += char(0);
        }
    }
    track += std::string("\x00\xFF\x2F\x00", 4);
    return benchmidi::singleTrackFile(track);
}

int loadedEvents = 0;

SeqEventList& windowWithSong(int events)
{
    if (loadedEvents != events) {
        const std::string song = eventListSong(events);
        SmfLoad(0, song.data(), int32_t(song.size()));
        loadedEvents = events;
    }
    SeqEventList& w = SeqEventList::instance();
    w.Show();
    w.SetBounds(100, 100, 586, 426);
    GlobalStuff::SetWindow(5);
    w.EventList.SetBounds(10, 54, 536, 342);
    w.popIncludeTypes.ListIndex(0);
    w.EventList.ListEvents(1);
    return w;
}

void counters(benchmark::State& state, const SeqEventList& w)
{
    state.counters["events"] = double(w.EventList.EventCount);
    state.counters["rows"] = double(w.EventList.NumberOfRows);
}

void BM_FirstPage(benchmark::State& state)
{
    SeqEventList& w = windowWithSong(int(state.range(0)));
    for (auto _ : state)
        w.EventList.ListEvents(1);
    counters(state, w);
}
BENCHMARK(BM_FirstPage)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_PageTurn(benchmark::State& state)
{
    SeqEventList& w = windowWithSong(int(state.range(0)));
    w.EventList.ListEvents(w.EventList.EventCount / 2);
    bool down = true;
    for (auto _ : state) {
        w.Event_KeyDown(std::string(1, char(down ? 12 : 11)));
        down = !down;
    }
    counters(state, w);
}
BENCHMARK(BM_PageTurn)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_FirstPageFiltered(benchmark::State& state)
{
    SeqEventList& w = windowWithSong(int(state.range(0)));
    int type = 2;
    for (auto _ : state) {
        w.EventList.SelectedType = type;
        w.EventList.ListEvents(1);
        type = type == 2 ? 1 : 2;
    }
    w.EventList.SelectedType = 0;
    counters(state, w);
}
BENCHMARK(BM_FirstPageFiltered)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_PageTurnFiltered(benchmark::State& state)
{
    SeqEventList& w = windowWithSong(int(state.range(0)));
    w.popIncludeTypes.ListIndex(2);
    w.EventList.ListEvents(w.EventList.EventCount / 2);
    bool down = true;
    for (auto _ : state) {
        w.Event_KeyDown(std::string(1, char(down ? 12 : 11)));
        down = !down;
    }
    counters(state, w);
    w.popIncludeTypes.ListIndex(0);
}
BENCHMARK(BM_PageTurnFiltered)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    return benchapp::runWindowBenchmarks(argc, argv);
}
