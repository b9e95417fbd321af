// Opening a keyboard style file into the style editor.
//
//   app_style_editor_bench [benchmark flags]
//
// BM_OpenStyle: the largest keyboard style of the test data (LingusFunk.S066.sty, 50 KB) is read from its file
// and loaded as the current style, and the open editor (advanced view, 847 x 460) shows it: the variations are
// listed, the first is shown and the channel overview is drawn (ShowStyle, as a style load does).

#include "../tests/support/TestData.h"
#include "app/Views.h"
#include "core/CSeqChannel.h"
#include "core/GlobalStuff.h"
#include "core/SingleWindow.h"
#include "documents/Documents.h"
#include "engine/tqseq.h"
#include "platform/FolderItem.h"
#include "style_editor/StyleEditor.h"

#include "BenchConditions.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

void BM_OpenStyle(benchmark::State& state)
{
    const std::string path = zeltest::testDataPath("styles/LingusFunk.S066.sty");
    const GlobalStuff::FileRef file = plat::FolderItem::FromPath(path);
    if (!file || !GlobalStuff::FileExists(file)) {
        state.SkipWithError("test data missing");
        return;
    }
    GlobalStuff::CurrentStyleId = 0;
    GlobalStuff::OpenedStyleFile = file;
    StyleEditor& editor = StyleEditor::instance();
    editor.Show();
    if (editor.bSimple) editor.btnAdvanced.Push();
    int variations = 0;
    for (auto _ : state) {
        int32_t styleId = 0;
        GlobalStuff::LoadStyle(file, styleId, 0, 0, "");
        editor.ShowStyle();
        variations = editor.PopPart.ListCount();
    }
    state.counters["variations"] = double(variations);
}
BENCHMARK(BM_OpenStyle)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The two halves: the file read and loaded by the engine, and the editor showing the loaded style.
void BM_LoadOnly(benchmark::State& state)
{
    const GlobalStuff::FileRef file = plat::FolderItem::FromPath(zeltest::testDataPath("styles/LingusFunk.S066.sty"));
    for (auto _ : state) {
        int32_t styleId = 0;
        GlobalStuff::LoadStyle(file, styleId, 0, 0, "");
    }
}
BENCHMARK(BM_LoadOnly)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_ShowOnly(benchmark::State& state)
{
    StyleEditor& editor = StyleEditor::instance();
    for (auto _ : state)
        editor.ShowStyle();
}
BENCHMARK(BM_ShowOnly)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    zel::registerViews(); // the windows find each other through the registry
    ObjectsInit(1);
    SmfInit(0);
    GlobalStuff::CurrentSeqId = 0;
    GlobalStuff::CurrentWindow = 2;
    for (int i = 0; i < 16; ++i)
        GlobalStuff::SeqChannel.at(size_t(i)) = std::make_shared<CSeqChannel>();
    benchconditions::print({"MIDI output: none (nothing is played)"});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    zel::destroyAllWindows();
    ObjectsClose();
    return 0;
}
