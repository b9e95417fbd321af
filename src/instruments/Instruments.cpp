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

} // namespace GlobalStuff
