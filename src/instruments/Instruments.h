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
// The name of program patch in bank msb * 128 + lsb; without instrument definitions the General MIDI name,
// "" for a program outside 0..127.
std::string InstrumentName(int32_t msb, int32_t lsb, int32_t patch);
} // namespace GlobalStuff
