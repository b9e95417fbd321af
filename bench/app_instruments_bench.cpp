// Reading the bundled "xg.ins" and filling the patch chooser with it.
//
//   app_instruments_bench [--ins=<file>] [benchmark flags]
//
// BM_ReadAndFillChooser/<mode> times GlobalStuff::LoadIns of the first edition's "xg.ins" (from this build's
// bundle, or the file given) followed by the chooser's activation, which reads the opener's instrument and
// fills the lists in the mode: 1 the voice list by number, 2 by name, 3 the banks (with the selected bank's
// patches).

#include "core/GlobalStuff.h"
#include "core/SingleWindow.h"
#include "engine/tqseq.h"
#include "instruments/Instruments.h"
#include "patch_chooser/PatchName.h"
#include "platform/FolderItem.h"

#include "BenchConditions.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string insPath = std::string(ZEL_BUNDLE_BUILD_DIR) + "/varnolo/Files/xg.ins";

class BenchOpener : public PatchOpener
{
  public:
    plat::Window window;
    plat::Window& CallingWindow() override { return window; }
    void ReadPatch(int32_t& p, int32_t& m, int32_t& l) override
    {
        p = 40;
        m = 0;
        l = 0;
    }
    void WritePatch(int32_t, int32_t, int32_t, bool) override {}
};

void BM_ReadAndFillChooser(benchmark::State& state)
{
    const auto file = plat::FolderItem::FromPath(insPath);
    if (!file || !file->Exists()) {
        state.SkipWithError(("no file " + insPath).c_str());
        return;
    }
    BenchOpener opener;
    GlobalStuff::PatchNameOption = int32_t(state.range(0));
    PatchName& chooser = PatchName::instance();
    chooser.Opener = &opener;
    for (auto _ : state) {
        GlobalStuff::LoadIns(*file);
        chooser.Event_Activate();
        benchmark::DoNotOptimize(chooser.PatchList.ListCount());
    }
    state.counters["patches"] = double(GlobalStuff::InsPatchesCount);
    state.counters["rows"] = double(chooser.PatchList.ListCount());
    chooser.Close();
}
BENCHMARK(BM_ReadAndFillChooser)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--ins=", 6) == 0) insPath = argv[i] + 6;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    ObjectsInit(1);
    GlobalStuff::ProductCode = 1;
    benchconditions::print({"MIDI output: none (nothing is played)"});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    zel::destroyAllWindows();
    ObjectsClose();
    return 0;
}
