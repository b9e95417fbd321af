// The user's paths through the C interface on the shared real files:
// - opening a MIDI file: SmfInit + SmfLoad of each real MIDI file (and of the real style files, which are MIDI
//   files too), in bytes per second of file;
// - accompaniment of a 200-bar song, two chords a bar, Main A, with each real style: the whole
//   AccompCreateSequence call, on a fresh engine each time ("First") and generated again ("Again").
// Before the benchmarks run, the very first generation of the process is timed for each style and printed
// (--first=<style file name> makes that style the process's first).

#include "engine/Engine.h"
#include "engine/tqseq.h"

#include "BenchConditions.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct RealFile
{
    std::string name;
    std::string path;
    Bytes bytes;
};

std::vector<RealFile> filesIn(const char* folder)
{
    std::vector<RealFile> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(std::string(ZEL_TESTDATA_DIR) + "/" + folder, ec)) {
        if (!e.is_regular_file()) continue;
        std::ifstream in(e.path(), std::ios::binary);
        out.push_back({e.path().filename().string(), e.path().string(),
                       Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())});
    }
    std::sort(out.begin(), out.end(), [](const RealFile& a, const RealFile& b) { return a.name < b.name; });
    return out;
}

void BM_SmfLoad(benchmark::State& state, const RealFile* file)
{
    ObjectsInit(4);
    for (auto _ : state) {
        SmfInit(0);
        const int32_t r = SmfLoad(0, file->bytes.data(), static_cast<int32_t>(file->bytes.size()));
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(file->bytes.size()));
    SmfInit(0);
}

constexpr int kBars = 200;
constexpr int kBar = 1920;
const char* const kProgression[] = {"C",  "Am", "F",   "G7", "Dm7", "G7", "Em7",    "A7",
                                    "Dm", "Bb", "F/A", "G",  "C/E", "F",  "G7sus4", "C"};

// A fresh engine with the style loaded for sequence 0 and the 200-bar song; false when the style does not load.
bool setUpSong(const RealFile& style)
{
    ObjectsClose();
    ObjectsInit(4);
    SmfInit(0);
    const int32_t ref = SmfAddEventNoPointer(0, 0, -3, 0, 0, 0, style.path.c_str());
    int32_t id = -1;
    StyleLoad(&id, style.bytes.data(), 0, ref, style.path.c_str(), static_cast<int32_t>(style.bytes.size()));
    if (id < 0) return false;
    SmfAddEventNoPointer(0, 0, -4, 0, 0, 0, "Main A");
    for (int b = 0; b < kBars; ++b)
        for (int h = 0; h < 2; ++h)
            SmfAddEventNoPointer(0, b * kBar + h * kBar / 2, -2, 0, 0, 0, kProgression[(2 * b + h) % 16]);
    return true;
}

int eventCount()
{
    return static_cast<int>(tq::engine().sequences.dataOf(0).size());
}

void BM_AccompFirst(benchmark::State& state, const RealFile* style)
{
    for (auto _ : state) {
        state.PauseTiming();
        if (!setUpSong(*style)) {
            state.SkipWithError("style not loaded");
            break;
        }
        state.ResumeTiming();
        AccompCreateSequence(0);
    }
    state.counters["events"] = eventCount();
    ObjectsClose();
}

void BM_AccompAgain(benchmark::State& state, const RealFile* style)
{
    if (!setUpSong(*style)) {
        state.SkipWithError("style not loaded");
        return;
    }
    AccompCreateSequence(0);
    for (auto _ : state)
        AccompCreateSequence(0);
    state.counters["events"] = eventCount();
    ObjectsClose();
}

} // namespace

int main(int argc, char** argv)
{
    benchconditions::print({"MIDI output: none (nothing is played)"});
    static const std::vector<RealFile> midi = [] {
        auto v = filesIn("midi");
        for (auto& s : filesIn("styles"))
            v.push_back(std::move(s));
        return v;
    }();
    static const std::vector<RealFile> styles = filesIn("styles");
    if (midi.empty()) std::fprintf(stderr, "no test data in %s\n", ZEL_TESTDATA_DIR);
    std::vector<const RealFile*> firstOrder;
    for (const RealFile& s : styles)
        firstOrder.push_back(&s);
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--first=", 0) != 0) continue;
        const auto it = std::find_if(firstOrder.begin(), firstOrder.end(),
                                     [&](const RealFile* s) { return s->name == arg.substr(8); });
        if (it != firstOrder.end()) std::rotate(firstOrder.begin(), it, it + 1);
        std::copy(argv + i + 1, argv + argc + 1, argv + i); // not for the benchmark library
        --argc;
        break;
    }

    // The first generation of the process, per style (and a second round after them).
    for (int round = 0; round < 2; ++round)
        for (const RealFile* style : firstOrder) {
            const RealFile& s = *style;
            if (!setUpSong(s)) continue;
            const auto t0 = std::chrono::steady_clock::now();
            AccompCreateSequence(0);
            const auto t1 = std::chrono::steady_clock::now();
            std::printf("%s generation of the process, %s: %.3f ms, %d events\n", round ? "second" : "first",
                        s.name.c_str(), std::chrono::duration<double, std::milli>(t1 - t0).count(), eventCount());
            ObjectsClose();
        }

    for (const RealFile& f : midi)
        benchmark::RegisterBenchmark(("BM_SmfLoad/" + f.name).c_str(), BM_SmfLoad, &f);
    for (const RealFile& s : styles) {
        benchmark::RegisterBenchmark(("BM_AccompFirst/" + s.name).c_str(), BM_AccompFirst, &s)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_AccompAgain/" + s.name).c_str(), BM_AccompAgain, &s)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
