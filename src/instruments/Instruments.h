#pragma once

// The instrument definitions: named banks and the named patches within them, held in the program-wide tables
// GlobalStuff::InsBank and GlobalStuff::InsPatches and read from and written to instrument definition files
// (".ins", a subset of the Cakewalk text format).

#include "core/GlobalStuff.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// One bank: a bank select MSB and LSB with a name.
class CBank
{
  public:
    std::string BankName;
    int32_t Msb = 0;
    int32_t Lsb = 0;
    bool Deleted = false;
    int32_t BankNr = -1; // Msb * 128 + Lsb; -1 while a load has not found the bank's number
};

// One patch: a program number with a name, in a bank.
class CPatch
{
  public:
    std::string PatchName;
    int32_t BankNr = 0;  // a copy of its bank's number
    int32_t PatchNr = 0; // program number
    bool Deleted = false;
    int32_t BankIndex = -1; // the slot of its bank in GlobalStuff::InsBank
};

namespace GlobalStuff {
// The instrument tables: banks and patches by slot (InsBanksCount and InsPatchesCount of them in use).
extern std::vector<std::shared_ptr<CBank>> InsBank;
extern std::vector<std::shared_ptr<CPatch>> InsPatches;
} // namespace GlobalStuff

namespace zel::ins {

inline constexpr int32_t kMaxBanks = 1001;
inline constexpr int32_t kMaxPatches = 10001;
// The largest instrument file read: far beyond what the tables can hold.
inline constexpr std::int64_t kMaxInsFileBytes = std::int64_t(16) << 20;

// Fills the tables from the text of an instrument file. Definition lines number the banks of the patch names
// section wherever they stand in the file; a later one for the same name wins. A patch line before the first
// bank line is skipped. When the text gives no bank with a name and a number, or holds more banks or patches
// than the tables take, the tables stay as they were and the reason is returned; "" when the tables were
// replaced.
std::string readInsText(std::string_view text);

// The tables as the text of an instrument file: the banks that are not deleted in slot order with their
// patches (by BankIndex) in slot order, then their definition lines. Names are written as stored.
std::string insText();

// The slot of a new bank or patch: its record reset (created when the slot is empty) and the count raised.
// Throws OutOfBoundsException when the table is full.
CBank& addBank(const std::string& name, int32_t msb, int32_t lsb);
CPatch& addPatch(int32_t bankSlot, int32_t program, const std::string& name);

// Whether a bank select MSB selects drum kits: 127, or a bank whose name in the definitions says drums or kits.
bool isDrumBank(int32_t msb);
// Tells the engine the drum banks of the definitions, so that the built-in synthesizer plays their kits.
void tellDrumBanks();

// Gives the cooperative threads a turn from a loop that fills or filters a list: at most once every few
// milliseconds, so that a short fill costs nothing and a long one keeps playback and the keyboard going.
class FillTurns
{
  public:
    FillTurns();
    void pass();

  private:
    double last_;
};

// Whether the edition's file may be written at exit: false after a load that left the tables empty because
// the file was there but could not be read, until the tables are loaded or edited again.
bool mayWriteEditionFile();
void tablesEdited();

} // namespace zel::ins

namespace GlobalStuff {
// Replaces both tables with the contents of an instrument definition file; a file that cannot be read, or
// that gives no usable bank, leaves the tables as they were and is logged as "Global.LoadIns".
void LoadIns(const plat::FolderItem& file);
void LoadIns(const FileRef& file);
// Writes the tables to the file safely (a new file beside it, renamed over the old one).
void SaveIns(const plat::FolderItem& file);
void SaveIns(const FileRef& file);

// The name of a program in a bank (msb * 128 + lsb; either negative or beyond 127: no bank): the bank's own
// name, else the name of the program in bank GmBank, else "". Deleted patches give no name.
std::string InstrumentName(int32_t msb, int32_t lsb, int32_t program);
// The name of what a channel (0..15) plays with that bank and program: on a drum channel (channel 10, or a
// drum bank selected) its kit, from the definitions' drum bank or else the engine's kit names; otherwise the
// instrument of InstrumentName.
std::string ChannelInstrumentName(int32_t channel, int32_t msb, int32_t lsb, int32_t program);
} // namespace GlobalStuff
