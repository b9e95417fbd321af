// Fuzzes save information, the bytes a configuration keeps to find a file again: raw bytes, and the save
// information of a real file with bytes of the input written over it. Whatever the bytes, finding and checking
// return cleanly, and a found item's own save information checks as the same item.

#include "FuzzSupport.h"
#include "QtFuzzSupport.h"

#include "platform/FolderItem.h"

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>

namespace {
constexpr const char* kName = "saveinfo_fuzz";
std::string folder, file, info;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startApplication();
    // Three folders deep in a folder of its own: the search for a moved item (its folder and two above)
    // stays inside, instead of walking the system's temporary folder for every input.
    static QTemporaryDir dir(fuzz::scratchTemplate(kName));
    folder = dir.path().toStdString() + "/a/b/c";
    std::filesystem::create_directories(folder);
    file = folder + "/song.mid";
    std::ofstream(file) << "MThd";
    info = plat::FolderItem::FromPath(file)->SaveInfo();
    if (info.empty()) fuzz::failWith(kName, "no save information for an existing file");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return 0;
    std::string bytes;
    if (data[0] & 1) {
        bytes.assign(reinterpret_cast<const char*>(data) + 1, size - 1);
    } else {
        // Pairs of (offset, byte) written over the real save information.
        bytes = info;
        for (std::size_t i = 1; i + 1 < size; i += 2)
            bytes[data[i] % bytes.size()] = char(data[i + 1]);
    }
    const auto found = plat::FolderItem::FromSaveInfo(bytes);
    plat::FolderItem::FromPath(file)->CheckSaveInfo(bytes);
    if (found && found->Exists()) {
        const std::string again = found->SaveInfo();
        if (found->CheckSaveInfo(again) != plat::FolderItem::Identity::Same)
            fuzz::failWith(kName, "an item is not the same as its own save information says");
    }
    return 0;
}
