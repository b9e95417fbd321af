// The tweaker's folder run: 100 MIDI files converted from one folder into another through the tweaker window.
//
//   app_tweaker_bench [benchmark flags]
//
// Each file: 32 bars of 4/4 at 480 ticks per quarter, channels 1 to 3 with a program, a bank select, a volume and
// an eighth note on every eighth, a drum channel with a quarter note on every beat, and two system-exclusive
// messages (about 3,600 events). The scheme: channel 1 to channel 5 with a new program and a key range that
// transposes, the drum channel's bass drum renamed and its hi-hat removed, one system-exclusive filter.
// BM_TweakerFolderRun times the Start button's multi-file run (load, convert, save every file, progress dialog
// stepped per file) into an emptied target folder; "files_per_s" is the rate.

#include "core/GlobalStuff.h"
#include "core/SingleWindow.h"
#include "engine/tqseq.h"
#include "platform/Dialogs.h"
#include "platform/FolderItem.h"
#include "tweaker/seqTweaker.h"

#include "BenchConditions.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "BenchMidi.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

constexpr int kFiles = 100;

std::string tweakerBenchSong(int variant)
{
    std::string track;
    uint32_t pending = 0;
    auto event = [&](std::initializer_list<int> bytes) {
        benchmidi::appendVlq(track, pending);
        pending = 0;
        for (int b : bytes)
            track += char(b);
    };
    auto sysex = [&](std::initializer_list<int> body) {
        benchmidi::appendVlq(track, pending);
        pending = 0;
        track += char(0xF0);
        track += char(body.size());
        for (int b : body)
            track += char(b);
    };
    sysex({0x7E, 0x7F, 0x09, 0x01, 0xF7});
    sysex({0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7});
    for (int c = 0; c < 3; ++c) {
        event({0xB0 + c, 0, 0});
        event({0xC0 + c, (variant + c * 10) % 128});
        event({0xB0 + c, 7, 100});
    }
    for (int eighth = 0; eighth < 32 * 8; ++eighth) {
        for (int c = 0; c < 3; ++c)
            event({0x90 + c, 40 + (eighth * 5 + c * 7 + variant) % 50, 70 + c * 10});
        if (eighth % 2 == 0) event({0x99, eighth % 4 == 0 ? 36 : 42, 100});
        pending = 200;
        for (int c = 0; c < 3; ++c)
            event({0x80 + c, 40 + (eighth * 5 + c * 7 + variant) % 50, 0});
        if (eighth % 2 == 0) event({0x89, eighth % 4 == 0 ? 36 : 42, 0});
        pending = 40;
    }
    track += std::string("\x00\xFF\x2F\x00", 4);
    return benchmidi::singleTrackFile(track);
}

void tweakerBenchScheme()
{
    TweakerInit();
    const int32_t lead = TweakerAddRule();
    TweakerSetRule(lead, 0, 1, 0, -1, -1, -1, 4, 24, -1, -1, 48, 84, 2);
    const int32_t drums = TweakerAddRule();
    TweakerSetRule(drums, 0, 1, 9, -1, -1, -1, -1, -1, -1, -1, 0, 127, 1);
    TweakerSetNote(drums, 36, 0, 35, 10);
    TweakerSetNote(drums, 42, 1, 42, 0);
    TweakerSetSysexFilter(0, "F0 43 10");
}

void BM_TweakerFolderRun(benchmark::State& state)
{
    QTemporaryDir root;
    const std::string from = root.path().toStdString() + "/from", to = root.path().toStdString() + "/to";
    QDir().mkpath(QString::fromStdString(from));
    for (int i = 0; i < kFiles; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/song%03d.mid", i);
        std::ofstream(from + name, std::ios::binary) << tweakerBenchSong(i);
    }
    tweakerBenchScheme();
    int dialogs = 0;
    plat::DialogRedirect redirect([&dialogs](const plat::DialogRecord&) { ++dialogs; });
    int64_t written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QDir(QString::fromStdString(to)).removeRecursively();
        QDir().mkpath(QString::fromStdString(to));
        seqTweaker& w = seqTweaker::instance();
        w.TweakerFromFolder = plat::FolderItem::FromPath(from);
        w.TweakerToFolder = plat::FolderItem::FromPath(to);
        w.popSingleMultiFile.ListIndex(1);
        state.ResumeTiming();
        w.btnStart.Push();
        state.PauseTiming();
        written += QDir(QString::fromStdString(to)).entryList(QDir::Files).size();
        state.ResumeTiming();
    }
    state.counters["files_per_s"] =
        benchmark::Counter(double(kFiles) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["files_written"] = double(written) / double(state.iterations());
    state.counters["dialogs"] = dialogs;
}
BENCHMARK(BM_TweakerFolderRun)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    ObjectsInit(1);
    SmfInit(0);
    GlobalStuff::CurrentSeqId = 0;
    GlobalStuff::CurrentWindow = 1;
    benchconditions::print({"MIDI output: none (nothing is played)"});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    zel::destroyAllWindows();
    ObjectsClose();
    return 0;
}
