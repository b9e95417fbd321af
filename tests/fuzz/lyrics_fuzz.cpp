// Fuzzes the import of lyrics and karaoke text into a song sheet, two ways. Karaoke items made from the input
// (texts, chords, times, line feeds, types, a missing item) get their bar and beat marks and are laid out as chord
// and lyric lines; whatever the items, import ends cleanly or with the program's error for a missing item. An
// input that starts as a MIDI file ("MThd") is instead a MIDI or karaoke file that the user imports: the import
// command opens it from a scratch folder, the song player's karaoke display reads its words and chords, and the
// sheet is made from them. Either way the sheet made is compiled.

#include "FuzzSupport.h"
#include "QtFuzzSupport.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "core/ViewRegistry.h"
#include "engine/tqseq.h"
#include "karaoke/CKaraokeText.h"
#include "shell/AppCommands.h"
#include "songsheet/SheetCompiler.h"
#include "songsheet/SheetImport.h"
#include "songsheet/Zel.h"

#include <array>
#include <cstring>
#include <fstream>
#include <memory>

namespace {
constexpr const char* kName = "lyrics_fuzz";

std::string dataFolder;

// The input as a file the user imports into the song player: the song player's import command, its open
// dialog answered with the file and a refusal's message box closed.
std::string importedSheet(const std::uint8_t* data, std::size_t size)
{
    const std::string file = dataFolder + "import.kar";
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    Zel& zel = Zel::instance();
    zel.txtSong.Text("");
    zel.bSongIsDirty = false; // a saved sheet: the import asks nothing
    GlobalStuff::CurrentWindow = zel::codeOf(zel::WindowCode::SongSheet);
    GlobalStuff::InitialMidiFolder = dataFolder;
    plat::DialogScript::reset();
    plat::DialogScript::expectOpenFile(file);
    plat::DialogScript::expectMessage("OK");
    if (!AppCommands::_FileImportMidiFile_Action()) fuzz::failWith(kName, "the import command failed");
    if (plat::DialogScript::shown().empty() || plat::DialogScript::shown().front().title != "Select a MIDI file")
        fuzz::failWith(kName, "the import did not ask for its file");
    plat::DialogScript::reset();
    fuzz::keepLogSmall(dataFolder);
    return zel.txtSong.Text();
}

// Reads the input as records: a control byte, a time step byte, then text up to a byte 0 and a chord up to a
// byte 0.
struct Reader
{
    const std::uint8_t* p;
    const std::uint8_t* end;
    bool more() const { return p < end; }
    std::uint8_t byte() { return p < end ? *p++ : 0; }
    std::string text()
    {
        std::string s;
        while (p < end && *p != 0)
            s.push_back(char(*p++));
        if (p < end) ++p;
        return s;
    }
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    dataFolder = fuzz::useScratchHome(kName);
    fuzz::startApplication(true);
    fuzz::startEngine(dataFolder);
    SmfInit(0);
    SmfInit(95);
    GlobalStuff::ProductCode = 4;
    Zel::instance();
    fuzz::closeWindowsAtExit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size >= 4 && std::memcmp(data, "MThd", 4) == 0) {
        zel::sheet::SheetCompiler compiler(1);
        compiler.Compile(importedSheet(data, size), 120, "");
        return 0;
    }
    if (size < 2) return 0;
    Reader r{data, data + size};
    const std::int32_t numerator = r.byte() % 17;       // 0 and odd meters too
    const std::int32_t division = (r.byte() % 8) * 120; // 0 .. 840 ticks per quarter
    std::vector<std::unique_ptr<CKaraokeText>> owned;
    std::vector<CKaraokeText*> items;
    std::int32_t ticks = 0;
    while (r.more() && items.size() < 2000) {
        const std::uint8_t control = r.byte();
        if (control == 0xFF) { // a slot never filled
            items.push_back(nullptr);
            continue;
        }
        auto item = std::make_unique<CKaraokeText>();
        const std::uint8_t step = r.byte();
        ticks = (control & 0x80) ? ticks - step : ticks + step * ((control & 0x40) ? 97 : 1);
        item->Ticks = ticks;
        item->LineFeed = control & 3;
        item->Type = (control >> 2) & 1 ? 5 : ((control >> 3) & 1);
        item->NewVerse = (control >> 4) & 1;
        item->Text = r.text();
        item->Chord = r.text();
        items.push_back(item.get());
        owned.push_back(std::move(item));
    }
    auto timeOf = [](std::int32_t t) {
        std::array<char, 512> buffer{};
        SmfGetTimeA(0, t, buffer.data());
        buffer.back() = 0;
        return std::string(buffer.data());
    };
    SmfInit(0);
    std::string sheet;
    try {
        zel::sheet::annotateBarsAndBeats(items, numerator, division, timeOf);
        zel::sheet::extractSheet(items, sheet);
    } catch (const zel::NilObjectException&) {
        // a missing item ends the run: the lines before it stay
    }
    if (!sheet.empty() && sheet.back() != '\r') fuzz::failWith(kName, "the sheet's last line is not closed");
    zel::sheet::SheetCompiler compiler(1);
    compiler.Compile(sheet, 120, "");
    return 0;
}
