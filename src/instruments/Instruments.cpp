/*
 * Turns instrument definition text into the bank and patch tables and back, and answers name
 * lookups from them. A load parses into local lists first and touches the tables only once a
 * usable bank is found, so a bad text leaves the old names in place. Patches point to their bank
 * by slot and also carry a copy of its number: writing goes by the slot, lookups by the number. A
 * flag shared by loading, editing and the write check keeps an unreadable file from being replaced
 * with empty tables.
 */
#include "instruments/Instruments.h"

#include "core/Errors.h"
#include "documents/SafeSave.h"
#include "engine/tqseq.h"
#include "platform/Dialogs.h"
#include "platform/System.h"
#include "platform/Thread.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

// Set when a load fails on a file that exists while no bank is held; cleared by a successful load
// or by an edit.
bool editionFileUnreadable = false;

std::string insUpper(std::string_view s)
{
    std::string out(s);
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // letters beyond ASCII can give.
    for (char& c : out)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// True for an empty text too, so callers can test this first and then read the first character
// without a length check.
bool insBlank(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t'; });
}

// The value of the decimal number at a text's start (blanks and a sign before it allowed); 0 without one.
int32_t insLeadingNumber(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    bool minus = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) minus = s[i++] == '-';
    int64_t v = 0;
    // Clamping at every digit keeps v small enough that the next v * 10 cannot overflow 64 bits,
    // so an overlong number ends as INT32_MAX rather than wrapping.
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
        v = std::min<int64_t>(v * 10 + (s[i] - '0'), INT32_MAX);
    return int32_t(minus ? -v : v);
}

// A bank as parsed; number stays -1 until a definition line names the bank, and such a bank is
// later stored as deleted.
struct InsReadBank
{
    std::string name;
    int32_t number = -1;
};
// A patch as parsed; bankIndex is the position in the list of parsed banks, which becomes the
// table slot unchanged.
struct InsReadPatch
{
    std::string name;
    int32_t program = 0;
    int32_t bankIndex = -1;
};

// Returns the record of a slot, creating it on first use. An existing record is reused, so its old
// field values remain until the caller overwrites them; a slot outside the table throws from at().
template <class T> T& insSlot(std::vector<std::shared_ptr<T>>& table, int32_t slot)
{
    auto& p = table.at(std::size_t(slot));
    if (!p) p = std::make_shared<T>();
    return *p;
}

} // namespace

namespace GlobalStuff {

std::vector<std::shared_ptr<CBank>> InsBank(zel::ins::kMaxBanks);
std::vector<std::shared_ptr<CPatch>> InsPatches(zel::ins::kMaxPatches);

namespace {
// The constant exists only so that its initialiser registers the reset during start-up. The reset
// swaps in tables of null slots at full size, which is why readers test each slot for null and
// insSlot creates records on demand.
const bool instrumentTablesReset = AddToResetToDefaults([] {
    InsBank = std::vector<std::shared_ptr<CBank>>(zel::ins::kMaxBanks);
    InsPatches = std::vector<std::shared_ptr<CPatch>>(zel::ins::kMaxPatches);
});
} // namespace

} // namespace GlobalStuff

namespace zel::ins {

bool isDrumBank(int32_t msb)
{
    // 127 counts as drums whatever the definitions say, so tellDrumBanks needs to ask only about 0
    // to 126.
    if (msb == 127) return true;
    for (int32_t i = 0; i < GlobalStuff::InsBanksCount; ++i) {
        const CBank* b = GlobalStuff::InsBank[std::size_t(i)].get();
        if (!b || b->Deleted || b->Msb != msb) continue;
        std::string name = b->BankName;
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        // A plain substring test on the lower-cased name: "Standard Kits" and "DRUMS 2" both
        // match. One matching bank makes the whole MSB a drum bank, whatever the LSB.
        if (name.find("drum") != std::string::npos || name.find("kit") != std::string::npos) return true;
    }
    return false;
}

void tellDrumBanks()
{
    std::vector<int32_t> msbs;
    for (int32_t m = 0; m < 127; ++m)
        if (isDrumBank(m)) msbs.push_back(m);
    // The call is made even when no bank matched, then with a count of 0.
    MidiPortSetDrumBanks(msbs.data(), static_cast<int32_t>(msbs.size()));
}

std::string readInsText(std::string_view text)
{
    // Lines before the first heading belong to no section and are ignored.
    enum class Section { None, Patches, Definitions } section = Section::None;
    std::vector<InsReadBank> banks;
    std::vector<InsReadPatch> patches;
    std::vector<std::pair<std::string, int32_t>> definitions; // name, number, in file order
    // Counted rather than logged one by one, so that a successful load writes a single log line
    // for them.
    std::size_t skippedPatches = 0;

    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        pos = end;
        // Accepts CR, LF and CR LF as line ends. Taking the pair together keeps a CR LF from
        // giving an extra empty line.
        if (pos < text.size() && text[pos] == '\r') ++pos;
        if (pos < text.size() && text[pos] == '\n') ++pos;

        // Only the first 12 characters are compared, so text after the heading does no harm; the
        // next heading is matched the same way over 23.
        if (insUpper(line.substr(0, 12)) == ".PATCH NAMES") {
            section = Section::Patches;
        } else if (insUpper(line.substr(0, 23)) == ".INSTRUMENT DEFINITIONS") {
            section = Section::Definitions;
        } else if (!line.empty() && line[0] == '.') {
            // Any other heading closes the current section, so the entries below it are not
            // mistaken for patches or definitions.
            section = Section::None;
        } else if (section == Section::Patches) {
            // The blank test must come first, as it also catches the empty line for which line[0]
            // would be invalid.
            if (insBlank(line) || line[0] == ';' || insUpper(line).find("BASEDON") != std::string::npos) continue;
            if (line[0] == '[') {
                if (banks.size() >= std::size_t(kMaxBanks))
                    return "it holds more than " + std::to_string(kMaxBanks) + " banks";
                // Cuts the first and last character, so "[Piano]" gives "Piano"; a lone "[" gives
                // an empty name, which makes the bank unusable but still lets it own the patches
                // that follow.
                banks.push_back({std::string(line.substr(1, line.size() >= 2 ? line.size() - 2 : 0)), -1});
            } else if (const auto eq = line.find('='); eq != std::string_view::npos && eq >= 1) {
                if (banks.empty()) {
                    ++skippedPatches;
                    continue;
                }
                if (patches.size() >= std::size_t(kMaxPatches))
                    return "it holds more than " + std::to_string(kMaxPatches) + " patches";
                // "12=Marimba" becomes program 12 in the bank read last. The program is not
                // range-checked here; InstrumentName refuses to look up anything outside 0 to 127.
                patches.push_back({std::string(line.substr(eq + 1)), insLeadingNumber(line.substr(0, eq)),
                                   int32_t(banks.size()) - 1});
            }
        } else if (section == Section::Definitions) {
            if (insBlank(line) || line[0] == ';') continue;
            const auto eq = line.find('=');
            if (eq == std::string_view::npos || eq == 0) continue;
            const std::string_view head = line.substr(0, eq);
            std::string_view inside;
            if (const auto open = head.find('['); open != std::string_view::npos) {
                const auto close = head.find(']', open);
                inside =
                    head.substr(open + 1, close == std::string_view::npos ? std::string_view::npos : close - open - 1);
            }
            // "Patch[1025]=Strings" is kept as the pair "Strings" and 1025. Without brackets the
            // text is empty and the number is 0.
            definitions.emplace_back(std::string(line.substr(eq + 1)), insLeadingNumber(inside));
        }
    }

    // Each definition numbers the first bank of its name (letters compared without case); a later one wins.
    for (const auto& [name, number] : definitions) {
        const std::string wanted = insUpper(name);
        for (InsReadBank& b : banks)
            if (insUpper(b.name) == wanted) {
                b.number = number;
                // Only the first bank of a name takes the number; a second bank with the same name
                // stays at -1.
                break;
            }
    }
    const auto usable = [](const InsReadBank& b) {
        // The upper limit is 16383, the number of MSB 127 with LSB 127.
        return !insBlank(b.name) && b.number >= 0 && b.number <= 127 * 128 + 127;
    };
    // The last check that can refuse the text. It must stay above the reset of the counts, because
    // from there on the old tables are being overwritten.
    if (std::none_of(banks.begin(), banks.end(), usable))
        return banks.empty() ? "it names no bank" : "no bank of it has a number";

    using namespace GlobalStuff;
    InsBanksCount = 0;
    InsPatchesCount = 0;
    // Unusable banks are stored too, marked deleted, so that slots match the positions the patches
    // refer to.
    for (const InsReadBank& b : banks) {
        CBank& bank = insSlot(InsBank, InsBanksCount++);
        bank.BankName = b.name;
        bank.Deleted = !usable(b);
        bank.BankNr = bank.Deleted ? -1 : b.number;
        if (!bank.Deleted) {
            // 1025 splits into MSB 8 and LSB 1, as 8 * 128 + 1 = 1025.
            bank.Msb = b.number / 128;
            bank.Lsb = b.number % 128;
        }
    }
    for (const InsReadPatch& p : patches) {
        CPatch& patch = insSlot(InsPatches, InsPatchesCount++);
        const CBank& bank = *InsBank[std::size_t(p.bankIndex)];
        patch.PatchName = p.name;
        patch.PatchNr = p.program;
        patch.BankIndex = p.bankIndex;
        // A patch of an unusable bank is deleted with it, which keeps it out of lookups and out of
        // the written text.
        patch.Deleted = bank.Deleted;
        patch.BankNr = bank.Deleted ? -1 : bank.BankNr;
    }
    if (skippedPatches > 0)
        LogLine(1, "Global.LoadIns: " + std::to_string(skippedPatches) + " patch lines before the first bank skipped");
    return {};
}

// Builds the text in the form readInsText accepts. Deleted banks are left out with their patches,
// so banks behind them move to lower slots when the text is loaded again.
std::string insText()
{
    using namespace GlobalStuff;
    std::string out = ".Patch Names\n \n";
    for (int32_t b = 0; b < InsBanksCount; ++b) {
        const CBank* bank = InsBank[std::size_t(b)].get();
        if (!bank || bank->Deleted) continue;
        out += "\n[" + bank->BankName + "]\n";
        for (int32_t i = 0; i < InsPatchesCount; ++i) {
            const CPatch* p = InsPatches[std::size_t(i)].get();
            // Patches are chosen by slot, not by bank number, so two banks sharing a number keep
            // their patches apart.
            if (p && !p->Deleted && p->BankIndex == b) out += std::to_string(p->PatchNr) + "=" + p->PatchName + "\n";
        }
    }
    out += "\n.Instrument Definitions\n\n";
    for (int32_t b = 0; b < InsBanksCount; ++b) {
        const CBank* bank = InsBank[std::size_t(b)].get();
        if (bank && !bank->Deleted) out += "Patch[" + std::to_string(bank->BankNr) + "]=" + bank->BankName + "\n";
    }
    return out;
}

// The count rises only after the record is filled. The whole record is assigned because the slot
// may hold an earlier one. MSB 8 and LSB 1 give the number 1025; neither is range-checked here.
CBank& addBank(const std::string& name, int32_t msb, int32_t lsb)
{
    using namespace GlobalStuff;
    if (InsBanksCount >= kMaxBanks) throw OutOfBoundsException("the bank table is full");
    CBank& bank = insSlot(InsBank, InsBanksCount);
    bank = CBank{name, msb, lsb, false, msb * 128 + lsb};
    ++InsBanksCount;
    tablesEdited();
    return bank;
}

CPatch& addPatch(int32_t bankSlot, int32_t program, const std::string& name)
{
    using namespace GlobalStuff;
    if (InsPatchesCount >= kMaxPatches) throw OutOfBoundsException("the patch table is full");
    if (bankSlot < 0 || bankSlot >= InsBanksCount) throw OutOfBoundsException("no such bank");
    const CBank& bank = zel::deref(InsBank[std::size_t(bankSlot)].get());
    CPatch& patch = insSlot(InsPatches, InsPatchesCount);
    // The bank's number is copied as it is now. Changing the bank's number later does not reach
    // the patch, and InstrumentName searches by this copy.
    patch = CPatch{name, bank.BankNr, program, false, bankSlot};
    ++InsPatchesCount;
    tablesEdited();
    return patch;
}

// Starting the clock at construction means a fill shorter than 5 milliseconds never yields.
FillTurns::FillTurns() : last_(plat::Microseconds()) {}

void FillTurns::pass()
{
    if (plat::Microseconds() - last_ < 5000) return;
    plat::Thread::YieldToNext();
    // The clock is read again after the yield, so time spent in other threads does not count
    // towards the next interval.
    last_ = plat::Microseconds();
}

bool mayWriteEditionFile()
{
    return !editionFileUnreadable;
}
void tablesEdited()
{
    // Once the user's tables have been edited there is something worth writing, so the block on
    // writing ends.
    editionFileUnreadable = false;
}

} // namespace zel::ins

namespace GlobalStuff {

void LoadIns(const plat::FolderItem& file)
{
    // The tables stay as they were. When they hold nothing, writing them would replace a file that is there
    // but could not be read with an empty one; a missing file loses nothing.
    const auto unreadable = [&] {
        // With banks still held from before, the flag is left alone, since writing them would not
        // empty the file.
        if (InsBanksCount == 0 && file.Exists()) editionFileUnreadable = true;
    };
    // A file that is there but gives no instruments is told: the user sees the names missing.
    const auto tell = [&](const std::string& why) {
        LogLine(1, "Global.LoadIns: " + file.AbsolutePath() + " not loaded: " + why);
        plat::MsgBox("The instrument definition file " + file.AbsolutePath() + " cannot be read: " + why + ".\n\n" +
                     (InsBanksCount == 0 ? "The instrument names are missing. The file is kept as it is."
                                         : "The instrument names stay as they were."));
    };
    zel::guard("Global.LoadIns", [&] {
        std::string text;
        try {
            text = zel::docs::readWholeFile(file, zel::ins::kMaxInsFileBytes);
        } catch (const plat::IOException& e) {
            unreadable();
            if (file.Exists()) {
                std::string why = e.what();
                const std::string prefix = "cannot read " + file.AbsolutePath() + ": ";
                // The message box already names the path, so the prefix is cut when the error text
                // starts with it.
                if (why.rfind(prefix, 0) == 0) why = why.substr(prefix.size());
                tell(why);
                return;
            }
            // A missing file gets no message box; the exception goes on to the surrounding guard.
            throw;
        }
        const std::string why = zel::ins::readInsText(text);
        if (!why.empty()) {
            unreadable();
            tell(why);
            return;
        }
        editionFileUnreadable = false;
        // Must follow the load, because the drum banks are recognised by the names now in the
        // tables.
        zel::ins::tellDrumBanks();
    });
}

void LoadIns(const FileRef& file)
{
    if (!file) {
        // Thrown inside a guard so that a null reference takes the same error route as a failed
        // load.
        zel::guard("Global.LoadIns", [] { throw zel::NilObjectException("no instrument file"); });
        return;
    }
    LoadIns(*file);
}

void SaveIns(const plat::FolderItem& file)
{
    zel::guard("Global.SaveIns", [&] { zel::docs::saveDocument(file, zel::ins::insText()); });
}

void SaveIns(const FileRef& file)
{
    // Unlike LoadIns, a null reference is passed over silently.
    if (file) SaveIns(*file);
}

// Collects an exact match and a fallback in one pass over the patches. The result is assigned
// last, so an error on the way leaves it empty.
std::string InstrumentName(int32_t msb, int32_t lsb, int32_t program)
{
    std::string name;
    zel::guard("Global.InstrumentName", [&] {
        if (program < 0 || program > 127) return;
        const bool bank = msb >= 0 && msb <= 127 && lsb >= 0 && lsb <= 127;
        const int32_t wanted = bank ? msb * 128 + lsb : -1;
        // A drum bank plays a kit: its own, else the standard kit (as the synthesizer does), never a melodic
        // instrument of bank 0.
        const bool drums = bank && zel::ins::isDrumBank(msb);
        std::string inBank, fallback;
        for (int32_t i = 0; i < InsPatchesCount; ++i) {
            const CPatch* p = InsPatches[std::size_t(i)].get();
            if (!p || p->Deleted) continue;
            if (drums) {
                if (p->BankNr / 128 != msb) continue;
                // Any LSB under the drum MSB will do, but the exact bank wins. For MSB 120, LSB 5
                // and program 8, a kit in bank 15360 is taken first and replaced if bank 15365
                // also has program 8. Program 0 serves as the fallback by the same rule.
                if (p->PatchNr == program && (p->BankNr == wanted || inBank.empty()))
                    inBank = p->PatchName;
                else if (p->PatchNr == 0 && (p->BankNr == wanted || fallback.empty()))
                    fallback = p->PatchName;
                continue;
            }
            if (p->PatchNr != program) continue;
            // There is no test for an earlier hit, so among several matching patches the last slot
            // wins.
            if (p->BankNr == wanted)
                inBank = p->PatchName;
            else if (p->BankNr == GmBank)
                fallback = p->PatchName;
        }
        name = !inBank.empty() ? inBank : fallback;
    });
    return name;
}

// Channels count from 0, so channel 9 is the drum channel. There, without a drum bank selected,
// the kit is looked up in bank 127, LSB 0; the engine's kit name is used only if the definitions
// give none.
std::string ChannelInstrumentName(int32_t channel, int32_t msb, int32_t lsb, int32_t program)
{
    if (program < 0 || program > 127) return {};
    const bool drumBank = msb >= 0 && msb <= 127 && zel::ins::isDrumBank(msb);
    if (channel != 9 && !drumBank) return InstrumentName(msb, lsb, program);
    std::string name = drumBank ? InstrumentName(msb, lsb, program) : InstrumentName(127, 0, program);
    if (name.empty()) {
        // Zeroed beforehand, so the name is empty if the engine writes nothing.
        char kit[512] = {};
        GetDrumKitName(program, kit);
        name = kit;
    }
    return name;
}

} // namespace GlobalStuff
