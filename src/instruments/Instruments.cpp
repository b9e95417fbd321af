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

std::string InstrumentName(int32_t msb, int32_t lsb, int32_t patch)
{
    (void)msb;
    (void)lsb;
    char name[512] = {};
    GetPatchName(patch, name);
    return name;
}

} // namespace GlobalStuff
