// The song player's sheet: the cost of one typed character and of one highlight of the follower in a long
// sheet (200 bars, two chords a bar, a lyric line under every chord line).

#include "engine/tqseq.h"
#include "songsheet/Zel.h"

#include "core/SingleWindow.h"
#include "platform/Color.h"

#include "BenchConditions.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string longSheet()
{
    static const char* chords[] = {"C", "Am", "F", "G7", "Dm", "Em", "Bb", "E7"};
    std::string sheet;
    for (int line = 0; line < 50; ++line) {
        std::string chordLine = ".";
        for (int bar = 0; bar < 4; ++bar) {
            chordLine += chords[(line + bar) % 8];
            chordLine += "  ,";
            chordLine += chords[(line + bar + 3) % 8];
            chordLine += "   |";
        }
        sheet += chordLine + "\r";
        sheet += " Some words to sing along here and some more words for the bars\r";
    }
    return sheet;
}

// Fills the sheet only while it is empty, so whichever benchmark runs first pays for it, outside
// its timed loop.
Zel& sheetWindow()
{
    Zel& w = Zel::instance();
    if (w.txtSong.Length() == 0) {
        w.Show();
        w.txtSong.Text(longSheet());
    }
    return w;
}

void BM_TypeOneCharacter(benchmark::State& state)
{
    Zel& w = sheetWindow();
    const int middle = w.txtSong.Length() / 2;
    for (auto _ : state) {
        w.txtSong.SelStart(middle);
        w.txtSong.SelText("x");
        // Selects the inserted character so that the empty text replaces it: the length is the
        // same after each pass and middle stays valid.
        w.txtSong.SelStart(middle);
        w.txtSong.SelLength(1);
        w.txtSong.SelText("");
    }
    // An insertion and a deletion count as two items per pass.
    state.SetItemsProcessed(state.iterations() * 2);
    state.counters["sheetChars"] = w.txtSong.Length();
}
BENCHMARK(BM_TypeOneCharacter)->Unit(benchmark::kMicrosecond);

void BM_ColourOneHighlight(benchmark::State& state)
{
    Zel& w = sheetWindow();
    const int length = w.txtSong.Length();
    int pos = 1;
    for (auto _ : state) {
        w.txtSong.SetTextColorRange(pos, 3, plat::Color::fromRgb(0xFF0000));
        // The remainder is at most length - 5, so the three coloured characters stay inside the
        // text.
        pos = (pos + 131) % (length - 4);
    }
    w.txtSong.SetTextColorRange(0, length, plat::Color::fromRgb(0x000080));
}
BENCHMARK(BM_ColourOneHighlight)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // Qt reads this when the application object is constructed, so it must be set first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ObjectsInit(4);
    benchconditions::print({"MIDI output: none (nothing is played)"});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    zel::destroyAllWindows();
    ObjectsClose();
    return 0;
}
