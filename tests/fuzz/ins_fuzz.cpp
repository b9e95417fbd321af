// Fuzzes the instrument definition reader with any text as an ".ins" file: it ends cleanly with the tables
// either as they were or holding only what fits them, every listed bank named and numbered, every patch in a
// bank before it; and what the writer makes of the tables reads back as the same tables.

#include "FuzzSupport.h"

#include "core/GlobalStuff.h"
#include "instruments/Instruments.h"

#include <string>
#include <string_view>
#include <vector>

namespace {
constexpr const char* kName = "ins_fuzz";

// The listed tables: banks "name=number", then patches "number:program=name", deleted records left out.
std::vector<std::string> insListed()
{
    using namespace GlobalStuff;
    std::vector<std::string> out;
    for (int32_t i = 0; i < InsBanksCount; ++i)
        if (!InsBank[std::size_t(i)]->Deleted)
            out.push_back(InsBank[std::size_t(i)]->BankName + "=" + std::to_string(InsBank[std::size_t(i)]->BankNr));
    for (int32_t i = 0; i < InsPatchesCount; ++i) {
        const CPatch& p = *InsPatches[std::size_t(i)];
        if (!p.Deleted) out.push_back(std::to_string(p.BankNr) + ":" + std::to_string(p.PatchNr) + "=" + p.PatchName);
    }
    return out;
}

void insCheckTables()
{
    using namespace GlobalStuff;
    if (InsBanksCount < 0 || InsBanksCount > zel::ins::kMaxBanks || InsPatchesCount < 0 ||
        InsPatchesCount > zel::ins::kMaxPatches)
        fuzz::failWith(kName, "a count outside its table");
    for (int32_t i = 0; i < InsBanksCount; ++i) {
        const CBank& b = *InsBank[std::size_t(i)];
        if (!b.Deleted && (b.BankNr < 0 || b.BankNr > 16383 || b.BankNr != b.Msb * 128 + b.Lsb ||
                           b.BankName.find_first_not_of(" \t") == std::string::npos))
            fuzz::failWith(kName, "a listed bank without a name or a number");
    }
    for (int32_t i = 0; i < InsPatchesCount; ++i) {
        const CPatch& p = *InsPatches[std::size_t(i)];
        if (p.BankIndex < 0 || p.BankIndex >= InsBanksCount) fuzz::failWith(kName, "a patch outside the banks");
        const CBank& b = *InsBank[std::size_t(p.BankIndex)];
        if (p.Deleted != b.Deleted || (!p.Deleted && p.BankNr != b.BankNr))
            fuzz::failWith(kName, "a patch that does not follow its bank");
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    GlobalStuff::InsBanksCount = 0;
    GlobalStuff::InsPatchesCount = 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string why = zel::ins::readInsText(text);
    if (!why.empty() && (GlobalStuff::InsBanksCount != 0 || GlobalStuff::InsPatchesCount != 0))
        fuzz::failWith(kName, "a refused file changed the tables");
    insCheckTables();
    if (!why.empty()) return 0;

    // Names holding a line end cannot come from a file; every other table goes round the writer unchanged.
    const std::vector<std::string> before = insListed();
    const std::string written = zel::ins::insText();
    if (!zel::ins::readInsText(written).empty()) fuzz::failWith(kName, "the written tables do not read back");
    insCheckTables();
    if (insListed() != before) fuzz::failWith(kName, "the written tables read back different");
    return 0;
}
