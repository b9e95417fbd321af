// Accompaniment of a 200-bar song with 400 chords (two per bar) from each real style of the test data (the
// benchmark's argument is the style's place in kStyles): the whole C call (AccompCreateSequence: generation and the
// edit of the song) again and again, the first one after the style was loaded, and the generation alone; and the
// song's events added one call at a time.

#include "../tests/support/TestData.h"
#include "engine/Engine.h"
#include "engine/style/Accompaniment.h"
#include "engine/style/StyleRegistry.h"
#include "engine/tqseq.h"

#include "BenchConditions.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kBars = 200;
constexpr int kBar = 1920;
const char* const kStyles[] = {"styles/16beat.S556.prs", "styles/JazzWaltzMed.S351.sst", "styles/LingusFunk.S066.sty",
                               "styles/PopBossa1.S629.prs"};
const char* kStyle = kStyles[0];

// The song's chord progression, two chords a bar (the same one the comparison with other generators uses).
const char* const kProgression[] = {"C",  "Am", "F",   "G7", "Dm7", "G7", "Em7",    "A7",
                                    "Dm", "Bb", "F/A", "G",  "C/E", "F",  "G7sus4", "C"};

// The song's style parts and chords, one call (one undo step) for each event.
void addBars(int bars)
{
    for (int b = 0; b < bars; ++b) {
        const char* part = nullptr;
        if (b == 0)
            part = "Intro A";
        else if (b == bars - 1)
            part = "Ending A";
        else if (b % 8 == 7)
            part = b % 32 < 16 ? "Fill In AA" : "Fill In BB";
        else if (b % 8 == 0)
            part = b % 32 < 16 ? "Main A" : "Main B";
        if (part) SmfAddEventNoPointer(0, b * kBar, -4, 0, 0, 0, part);
        for (int h = 0; h < 2; ++h)
            SmfAddEventNoPointer(0, b * kBar + h * kBar / 2, -2, 0, 0, 0, kProgression[(2 * b + h) % 16]);
    }
}

int32_t setUpSong()
{
    ObjectsClose();
    ObjectsInit(4);
    SmfInit(0);
    const std::string path = zeltest::testDataPath(kStyle);
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
    const int32_t ref = SmfAddEventNoPointer(0, 0, -3, 0, 0, 0, path.c_str());
    int32_t id = -1;
    StyleLoad(&id, bytes.data(), 0, ref, path.c_str(), static_cast<int32_t>(bytes.size()));
    addBars(kBars);
    return id;
}

void BM_AccompCreateSequence(benchmark::State& state)
{
    kStyle = kStyles[state.range(0)];
    state.SetLabel(kStyle);
    ZEL_BENCH_SKIP_WITHOUT_TESTDATA(state, kStyle);
    if (setUpSong() < 0) {
        state.SkipWithError("style not loaded");
        return;
    }
    std::size_t events = 0;
    for (auto _ : state) {
        state.PauseTiming();
        AccompDeleteSequence(0);
        state.ResumeTiming();
        AccompCreateSequence(0);
        events = tq::style::registry().accompaniment[0].size();
    }
    state.counters["events"] = static_cast<double>(events);
    ObjectsClose();
}
BENCHMARK(BM_AccompCreateSequence)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// The first accompaniment after the style was loaded into a fresh engine.
void BM_FirstAfterLoad(benchmark::State& state)
{
    kStyle = kStyles[state.range(0)];
    state.SetLabel(kStyle);
    ZEL_BENCH_SKIP_WITHOUT_TESTDATA(state, kStyle);
    std::size_t events = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const int32_t id = setUpSong();
        state.ResumeTiming();
        if (id < 0) {
            state.SkipWithError("style not loaded");
            return;
        }
        AccompCreateSequence(0);
        events = tq::style::registry().accompaniment[0].size();
    }
    state.counters["events"] = static_cast<double>(events);
    ObjectsClose();
}
BENCHMARK(BM_FirstAfterLoad)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// Everything a generator run does, in memory: read the style file, build the song, generate, write the MIDI file.
void BM_WholeRun(benchmark::State& state)
{
    kStyle = kStyles[state.range(0)];
    state.SetLabel(kStyle);
    ZEL_BENCH_SKIP_WITHOUT_TESTDATA(state, kStyle);
    std::size_t bytes = 0;
    for (auto _ : state) {
        if (setUpSong() < 0) {
            state.SkipWithError("style not loaded");
            return;
        }
        AccompCreateSequence(0);
        const int32_t n = SmfSavePrepare(0, "song.mid");
        std::vector<std::uint8_t> file(static_cast<std::size_t>(std::max(n, 0)));
        SmfSaveGetBuffer(0, file.data());
        bytes = file.size();
    }
    state.counters["midi_bytes"] = static_cast<double>(bytes);
    ObjectsClose();
}
BENCHMARK(BM_WholeRun)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// A song's parts and chords added one call at a time (each call its own undo step), for 200 and 1,600 bars: the
// time per song should grow with the number of events, not with its square.
void BM_AddEventsOneCallEach(benchmark::State& state)
{
    const int bars = static_cast<int>(state.range(0));
    ObjectsClose();
    ObjectsInit(4);
    for (auto _ : state) {
        SmfInit(0);
        addBars(bars);
    }
    int32_t events = 0;
    for (int32_t id = SmfGetNextEventId(0, 0); id != 0; id = SmfGetNextEventId(0, id))
        ++events;
    state.counters["events"] = events;
    // Seconds per added event.
    state.counters["per_event"] = benchmark::Counter(
        static_cast<double>(events), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    ObjectsClose();
}
BENCHMARK(BM_AddEventsOneCallEach)->Arg(200)->Arg(1600)->Unit(benchmark::kMillisecond);

void BM_GenerateOnly(benchmark::State& state)
{
    kStyle = kStyles[state.range(0)];
    state.SetLabel(kStyle);
    ZEL_BENCH_SKIP_WITHOUT_TESTDATA(state, kStyle);
    const int32_t id = setUpSong();
    if (id < 0) {
        state.SkipWithError("style not loaded");
        return;
    }
    const tq::SequenceData& song = tq::engine().sequences.dataOf(0);
    tq::style::StyleSource src{tq::style::registry().find(id), tq::engine().sequences.obtain(100 + id).snapshot()};
    std::vector<std::string> log;
    std::size_t events = 0;
    for (auto _ : state) {
        auto out = tq::style::generateAccompaniment(
            song, [&](const tq::Event&) { return src; }, log);
        events = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["events"] = static_cast<double>(events);
    ObjectsClose();
}
BENCHMARK(BM_GenerateOnly)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return benchconditions::run(argc, argv,
                                {"MIDI output: none (nothing is played): the accompaniment is made, not played"});
}
