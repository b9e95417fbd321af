// Fuzzes the song sheet: compiled into a sequence, transposed and compiled again, and read by the chord finder,
// which writes the timing marks of each chord it finds as a live accompaniment would. Whatever the sheet, each
// returns cleanly and the chord finder moves on.

#include "FuzzSupport.h"
#include "QtFuzzSupport.h"

#include "engine/tqseq.h"
#include "songsheet/SheetChordFinder.h"
#include "songsheet/SheetCompiler.h"
#include "songsheet/SheetText.h"
#include "songsheet/SheetTranspose.h"

namespace {
constexpr const char* kName = "sheet_fuzz";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startApplication();
    ObjectsInit(4);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) return 0;
    const std::int32_t delta = std::int32_t(static_cast<std::int8_t>(data[0])) % 25;
    const std::int32_t tempo = data[1];
    std::string sheet(reinterpret_cast<const char*>(data) + 2, size - 2);
    for (char& c : sheet)
        if (c == '\n') c = '\r'; // the sheet's line end

    SmfInit(1);
    zel::sheet::SheetCompiler(1).Compile(sheet, tempo, "/styles/Pop.sty");
    const std::string moved = zel::sheet::transposeSheet(sheet, delta);
    SmfInit(1);
    zel::sheet::SheetCompiler(1).Compile(moved, tempo, "/styles/Pop.sty");
    zel::sheet::transposeSheet(moved, -delta);

    // The chord finder over the sheet, marking each chord at the next beat.
    std::u32string text = zel::sheet::toChars(sheet);
    zel::sheet::ChordScan scan;
    const zel::sheet::YieldFn yield = [] {};
    std::int32_t bar = 1, beat = 1, prevBar = 1, prevBeat = 1;
    for (int found = 0; found < 500; ++found) {
        const std::int32_t before = scan.textPos;
        const std::u32string chord = zel::sheet::nextChordName(text, scan, yield);
        if (chord.empty()) break;
        zel::sheet::isChordName(zel::sheet::toUtf8(chord));
        if (scan.textPos < 0 || std::size_t(scan.textPos) + std::size_t(scan.textLen) > text.size())
            fuzz::failWith(kName, "the chord finder points outside the sheet");
        if (scan.textPos < before) fuzz::failWith(kName, "the chord finder went back");
        beat += 1 + (found % 3);
        while (beat > 4) {
            beat -= 4;
            ++bar;
        }
        zel::sheet::insertTimingMarks(text, scan.textPos, scan.textLen, bar, beat, prevBar, prevBeat, yield);
        scan.textPos += std::max(scan.textLen, 1);
    }
    return 0;
}
