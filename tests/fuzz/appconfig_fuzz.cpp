// Fuzzes the program's configuration file (size and checksum made right, so that every input reaches the
// sections): loaded as the program loads it at start, the engine's state and the program's value list applied.
// Whatever the file, loading ends cleanly and a refused file changes nothing.

#include "FuzzSupport.h"
#include "QtFuzzSupport.h"

#include "core/CKeyChord.h"
#include "core/GlobalStuff.h"
#include "documents/Documents.h"
#include "engine/tqseq.h"
#include "engine/tqseq_testing.h"
#include "platform/FolderItem.h"
#include "platform/MemoryBlock.h"

#include <QTemporaryDir>

#include <fstream>

namespace {
std::string path;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startApplication(true);
    TestSynthWithoutAudio();
    static QTemporaryDir dir(fuzz::scratchTemplate("appconfig_fuzz"));
    path = dir.path().toStdString() + "/zel.cfg";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::uint8_t> image = fuzz::configImageOf(data, size);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    }
    ObjectsClose();
    GlobalStuff::ResetToDefaults();
    GlobalStuff::ProductCode = 1 + (size % 4);
    ObjectsInit(GlobalStuff::ProductCode);
    GlobalStuff::SaveInfo = std::make_shared<plat::MemoryBlock>(4000);
    GlobalStuff::InitKeyChords();
    plat::DialogScript::reset();
    GlobalStuff::LoadConfiguration(*plat::FolderItem::FromPath(path));
    return 0;
}
