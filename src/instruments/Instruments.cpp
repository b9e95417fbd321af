#include "instruments/Instruments.h"

#include "core/Errors.h"
#include "engine/tqseq.h"

namespace GlobalStuff {

void LoadIns(const plat::FolderItem& file)
{
    LogLine(1, "Global.LoadIns: reading instrument files is not available yet; not read: " + file.AbsolutePath());
}

void SaveIns(const plat::FolderItem& file)
{
    LogLine(1, "Global.SaveIns: writing instrument files is not available yet; not written: " + file.AbsolutePath());
}

std::string MultiVoiceName(int32_t index)
{
    std::string name;
    zel::guard("Global.MultivoiceName", [&] {
        if (index == -1) {
            name = "none";
            return;
        }
        char buffer[80] = {};
        GetVoiceName(index, buffer);
        buffer[sizeof buffer - 1] = 0;
        name = buffer;
    });
    return name;
}

} // namespace GlobalStuff
