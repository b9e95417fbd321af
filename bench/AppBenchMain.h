#pragma once

// The main of a benchmark of the program's windows: offscreen Qt, the engine with song 0 current, the benchmarks,
// then the windows and the engine closed.

#include "BenchConditions.h"
#include "core/GlobalStuff.h"
#include "core/SingleWindow.h"
#include "engine/tqseq.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdlib>

namespace benchapp {

inline int runWindowBenchmarks(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    ObjectsInit(1);
    SmfInit(0);
    GlobalStuff::CurrentSeqId = 0;
    benchconditions::print({"windows: offscreen, edition 1's engine with song 0 current", "MIDI output: none"});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    zel::destroyAllWindows();
    ObjectsClose();
    return 0;
}

} // namespace benchapp
