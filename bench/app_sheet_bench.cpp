// From the typed song sheet to a playable sequence: a 200-bar sheet with 400 chords (two a bar) and lyrics
// under every bar, compiled and accompanied by the engine; and, for comparison, the mma accompaniment
// generator on the same 200-bar progression (a whole run of the mma command, text to MIDI file).

#include "../tests/support/TestData.h"
#include "core/GlobalStuff.h"
#include "documents/Documents.h"
#include "engine/tqseq.h"
#include "songsheet/SheetCompiler.h"
#include "songsheet/Zel.h"

#include "BenchConditions.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kBars = 200;
constexpr int32_t kSeq = 95;
const char* const kProgression[] = {"C",  "Am", "F",   "G7", "Dm7", "G7", "Em7",    "A7",
                                    "Dm", "Bb", "F/A", "G",  "C/E", "F",  "G7sus4", "C"};
const char* const kWords[] = {"Sing", "along", "with", "me", "under", "the", "summer", "sky"};

const char* const kStyle = "styles/16beat.S556.prs";

std::string stylePath()
{
    return zeltest::testDataPath(kStyle);
}

// The part of bar b: intro, ending, a fill every eighth bar, level A and B by turns of sixteen bars.
std::string partCode(int b)
{
    if (b == 0) return "{i}";
    if (b == kBars - 1) return "{e}";
    if (b % 8 == 7) return b % 32 < 16 ? "{fa}" : "{fb}";
    if (b % 8 == 0) return b % 32 < 16 ? "{a}" : "{b}";
    return "";
}

// 50 chord lines of four bars, each bar 16 columns wide: the part code, a chord on beats 1 and 3; below each
// line its lyrics, two words a bar.
std::string makeSheet()
{
    std::string sheet = "Summer Song\r\r";
    for (int line = 0; line < kBars / 4; ++line) {
        std::string chords = ".";
        std::string lyrics = " ";
        for (int k = 0; k < 4; ++k) {
            const int b = line * 4 + k;
            std::string bar = partCode(b) + kProgression[(2 * b) % 16] + ", , " + kProgression[(2 * b + 1) % 16];
            bar.resize(15, ' ');
            chords += bar + "|";
            std::string words = std::string(kWords[(2 * b) % 8]) + " " + kWords[(2 * b + 1) % 8];
            words.resize(16, ' ');
            lyrics += words;
        }
        sheet += chords + "\r" + lyrics + "\r";
    }
    return sheet;
}

std::vector<std::uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

int32_t countEvents(int32_t seq, int32_t status)
{
    int32_t n = 0;
    int32_t id = 0;
    int32_t tick = 0, st = 0, a = 0, b = 0, c = 0;
    for (;;) {
        SmfGetNextEvent(seq, &id, &tick, &st, &a, &b, &c);
        if (id < 100) return n;
        if (st == status) ++n;
    }
}

void startEngine()
{
    ObjectsClose();
    GlobalStuff::ProductCode = 4;
    ObjectsInit(4);
    SmfInit(0);
}

// The compiler alone: sheet text to the song's events.
void BM_CompileSheet(benchmark::State& state)
{
    startEngine();
    const std::string sheet = makeSheet();
    for (auto _ : state) {
        zel::sheet::SheetCompiler compiler(kSeq);
        compiler.Compile(sheet, 120, stylePath());
        benchmark::DoNotOptimize(compiler.seqTicks);
    }
    state.counters["chords"] = countEvents(kSeq, -2);
    state.counters["lyrics"] = countEvents(kSeq, 5);
    state.counters["ranges"] = countEvents(kSeq, -8);
    state.counters["sheet_bytes"] = static_cast<double>(sheet.size());
    ObjectsClose();
}
BENCHMARK(BM_CompileSheet)->Unit(benchmark::kMillisecond);

// For comparison: the engine's part of the compilation alone, the same number of events added one call at a
// time (each call is one edit of the sequence), without any sheet work.
void BM_EngineAddEventsOnly(benchmark::State& state)
{
    startEngine();
    const std::string sheet = makeSheet();
    {
        zel::sheet::SheetCompiler compiler(kSeq);
        compiler.Compile(sheet, 120, stylePath());
    }
    struct Add
    {
        int32_t tick, status, d1, d2;
        std::string text;
    };
    std::vector<Add> adds;
    int32_t id = 0;
    for (;;) {
        int32_t tick = 0, st = 0, a = 0, b = 0, c = 0;
        SmfGetNextEvent(kSeq, &id, &tick, &st, &a, &b, &c);
        if (id < 100) break;
        std::array<char, 1024> buf{};
        if (st == -2) {
            int32_t copy = id;
            SmfGetEventValue1(kSeq, &copy, buf.data());
        } else {
            SmfGetEventString(kSeq, id, buf.data());
        }
        adds.push_back({tick, st, a, b, buf.data()});
    }
    for (auto _ : state) {
        SmfInit(kSeq);
        SmfBatchMut(kSeq, "Compile song sheet");
        for (const Add& a : adds)
            SmfAddEventNoPointer(kSeq, a.tick, a.status, a.status == -2 ? 0 : a.d1, a.status == -2 ? 0 : a.d2, 0,
                                 a.text.c_str());
        SmfBatchMut(kSeq, "Compile song sheet");
    }
    state.counters["events"] = static_cast<double>(adds.size());
    ObjectsClose();
}
BENCHMARK(BM_EngineAddEventsOnly)->Unit(benchmark::kMillisecond);

// Text to playable sequence with the style already in the engine: compile, then generate the accompaniment.
void BM_CompileAndAccompany(benchmark::State& state)
{
    ZEL_BENCH_SKIP_WITHOUT_TESTDATA(state, kStyle);
    startEngine();
    const std::vector<std::uint8_t> style = readFile(stylePath());
    int32_t id = 10;
    StyleLoad(&id, style.data(), -1, -1, stylePath().c_str(), static_cast<int32_t>(style.size()));
    if (id < 0) {
        state.SkipWithError("style not loaded");
        return;
    }
    const std::string sheet = makeSheet();
    for (auto _ : state) {
        zel::sheet::SheetCompiler compiler(kSeq);
        compiler.Compile(sheet, 120, stylePath());
        // The style reference event points at the loaded style, as the style loading does.
        int32_t ref = 0;
        int32_t eid = 0, tick = 0, st = 0, a = 0, b = 0, c = 0;
        for (;;) {
            SmfGetNextEvent(kSeq, &eid, &tick, &st, &a, &b, &c);
            if (eid < 100 || st == -3) break;
        }
        ref = eid;
        state.PauseTiming();
        int32_t again = id;
        StyleLoad(&again, style.data(), kSeq, ref, stylePath().c_str(), static_cast<int32_t>(style.size()));
        state.ResumeTiming();
        AccompCreateSequence(kSeq);
    }
    state.counters["notes"] = countEvents(kSeq, 0x99) + countEvents(kSeq, 0x98) + countEvents(kSeq, 0x9A) +
                              countEvents(kSeq, 0x9B) + countEvents(kSeq, 0x9C) + countEvents(kSeq, 0x9D) +
                              countEvents(kSeq, 0x9E) + countEvents(kSeq, 0x9F);
    ObjectsClose();
}
BENCHMARK(BM_CompileAndAccompany)->Unit(benchmark::kMillisecond);

// For comparison: the accompaniment generation alone on the compiled sheet.
void BM_AccompanyOnly(benchmark::State& state)
{
    ZEL_BENCH_SKIP_WITHOUT_TESTDATA(state, kStyle);
    startEngine();
    GlobalStuff::CurrentSeqId = kSeq;
    {
        zel::sheet::SheetCompiler compiler(kSeq);
        compiler.Compile(makeSheet(), 120, stylePath());
    }
    GlobalStuff::LoadSequenceStyles(kSeq);
    if (GlobalStuff::bStyleMissing) {
        state.SkipWithError("style missing");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        AccompDeleteSequence(kSeq);
        state.ResumeTiming();
        AccompCreateSequence(kSeq);
    }
    GlobalStuff::CurrentSeqId = 0;
    ObjectsClose();
}
BENCHMARK(BM_AccompanyOnly)->Unit(benchmark::kMillisecond);

// The window's whole compilation: the sheet read from the edit field, compiled, the style file read and
// loaded, the accompaniment generated.
void BM_ZelCreateSeq(benchmark::State& state)
{
    ZEL_BENCH_SKIP_WITHOUT_TESTDATA(state, kStyle);
    startEngine();
    Zel& w = Zel::instance();
    w.txtSong.Text(makeSheet());
    w.txtTempo.Text("120");
    w.songStyleName = stylePath();
    GlobalStuff::CurrentSeqId = kSeq;
    for (auto _ : state) {
        w.CreateSeq();
        if (GlobalStuff::bStyleMissing) {
            state.SkipWithError("style missing");
            break;
        }
    }
    GlobalStuff::CurrentSeqId = 0;
    ObjectsClose();
}
BENCHMARK(BM_ZelCreateSeq)->Unit(benchmark::kMillisecond);

// mma: the same 200 bars (chords on beats 1 and 3, the same parts as grooves, a lyric per bar), one whole
// run of the command from its text file to its MIDI file, as a user runs it.
void BM_Mma(benchmark::State& state)
{
    if (std::system("command -v mma >/dev/null 2>&1") != 0) {
        state.SkipWithError("mma is not installed");
        return;
    }
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "zel-sheet-bench-mma";
    std::filesystem::create_directories(dir);
    const std::filesystem::path song = dir / "song200.mma";
    {
        std::ofstream out(song);
        out << "Tempo 120\nTime 4\n";
        for (int b = 0; b < kBars; ++b) {
            const std::string code = partCode(b);
            const char* groove = nullptr;
            if (code == "{i}")
                groove = "50sRockIntro";
            else if (code == "{e}")
                groove = "50sRockEnd";
            else if (code == "{fa}" || code == "{fb}")
                groove = "50sRockSus";
            else if (code == "{a}" || b == 1)
                groove = "50sRock";
            else if (code == "{b}")
                groove = "50sRock1";
            if (groove) out << "Groove " << groove << "\n";
            out << (b + 1) << " " << kProgression[(2 * b) % 16] << " / " << kProgression[(2 * b + 1) % 16] << " / ["
                << kWords[(2 * b) % 8] << " " << kWords[(2 * b + 1) % 8] << "]\n";
        }
    }
    const std::string command = "cd '" + dir.string() + "' && mma -f song200.mid song200.mma >run.log 2>&1";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("mma failed (see run.log)");
            break;
        }
    }
    state.counters["midi_bytes"] = static_cast<double>(std::filesystem::file_size(dir / "song200.mid"));
}
BENCHMARK(BM_Mma)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchconditions::print({"MIDI output: none (nothing is played)"});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
