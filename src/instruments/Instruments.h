#pragma once

#include "core/GlobalStuff.h"

#include <cstdint>
#include <string>

// A bank and a patch of the loaded instrument definitions; their fields arrive with the instrument files.
class CBank
{
};
class CPatch
{
};

namespace GlobalStuff {
// Reading and writing instrument definition files arrive with their subsystem; until then both report
// "not available" in the log and change nothing (no file is read or written).
void LoadIns(const plat::FolderItem& file);
void SaveIns(const plat::FolderItem& file);
} // namespace GlobalStuff
