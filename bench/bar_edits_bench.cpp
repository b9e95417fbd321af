// The bar-range edits on all bars of a 100,000-event song.
//
//   bar_edits_bench [benchmark flags]
//   bar_edits_bench --first-edits[=RUNS]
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
// With --first-edits each run starts this program afresh, loads the song and times the first quantize and then the
// first transpose of that process (as a user's first edits after opening a song); it prints the median over the runs.

#include "engine/tqseq.h"
#include "engine/tqseq_testing.h"

#include "BenchConditions.h"

#include <benchmark/benchmark.h>

#include "BenchMidi.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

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
            if (c > 0) benchmidi::appendVlq(track, 0);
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
    if (loaded) return;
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

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The first quantize and transpose of a fresh process; prints both in milliseconds.
int firstEditsChild()
{
    loadSong();
    auto start = std::chrono::steady_clock::now();
    SmfEditQuantize(0, 1, 9999, kAll, 4);
    const double quantize = msSince(start);
    start = std::chrono::steady_clock::now();
    SmfEditTranspose(0, 1, 9999, kAll, 1, 1);
    const double transpose = msSince(start);
    std::printf("%.3f %.3f\n", quantize, transpose);
    return 0;
}

int firstEdits(const char* self, int runs)
{
    std::vector<double> quantize, transpose;
    for (int r = 0; r < runs; ++r) {
        int fds[2];
        if (pipe(fds) != 0) return 1;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        char arg[] = "--first-edits-child";
        char* args[] = {const_cast<char*>(self), arg, nullptr};
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, args, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        std::string out;
        char buf[128];
        for (ssize_t n; spawned == 0 && (n = read(fds[0], buf, sizeof buf)) > 0;)
            out.append(buf, std::size_t(n));
        close(fds[0]);
        int status = 0;
        if (spawned == 0) waitpid(pid, &status, 0);
        double q = 0, t = 0;
        if (std::sscanf(out.c_str(), "%lf %lf", &q, &t) != 2) {
            std::printf("run %d failed\n", r + 1);
            return 1;
        }
        quantize.push_back(q);
        transpose.push_back(t);
    }
    std::sort(quantize.begin(), quantize.end());
    std::sort(transpose.begin(), transpose.end());
    std::printf("first edits of a fresh process on the 100,000-note song, median of %d runs: quantize %.2f ms, "
                "transpose %.2f ms\n",
                runs, quantize[quantize.size() / 2], transpose[transpose.size() / 2]);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--first-edits-child") == 0) return firstEditsChild();
        if (std::strncmp(argv[i], "--first-edits", 13) == 0)
            return firstEdits(argv[0], argv[i][13] == '=' ? std::max(1, std::atoi(argv[i] + 14)) : 7);
    }
    // No SoundFont, no audio output: the synthesizer loads nothing beside the measured calls.
    setenv("ZEL_SOUNDFONT", "/nonexistent/none.sf2", 1);
    TestSynthWithoutAudio();
    benchconditions::print({"MIDI output: none (nothing is played)"});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
