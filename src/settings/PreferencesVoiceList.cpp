// The Voice List tab: the banks and patches of the instrument definitions, edited in place, loaded from and
// saved to instrument definition files.

#include "core/NumberText.h"
#include "settings/Preferences.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "documents/FileTypes.h"
#include "documents/SafeSave.h"
#include "instruments/Instruments.h"
#include "platform/Dialogs.h"
#include "platform/System.h"

#include <cstdio>
#include <string>

using namespace GlobalStuff;

namespace {

// Edits the shared tables InsBank and InsPatches through two lists. Every list row carries the
// slot of its entry, in column 1 for banks and column 2 for patches; the handlers go from row to
// slot to entry, because sorting makes row numbers useless for that. Selecting a bank runs
// lstBanks_Change, which lists the patches whose BankIndex is that slot, and selecting a patch
// fills the patch fields. Deleting only marks an entry, so the slots held by rows and patches stay
// valid. Import rebuilds the lists from the tables, and export walks the bank list by selecting
// each row.
std::string voicePadded(int32_t n, int width)
{
    char buffer[16];
    // Leading zeros let a text sort follow the number: 128 becomes 00128 and comes before 01000.
    // The highest bank number that can be typed, 127 * 128 + 127 = 16383, fits the five digits.
    std::snprintf(buffer, sizeof buffer, "%0*d", width, n);
    return buffer;
}

// Also reads the padded cells: btnUpdateBank_Action counts on 00130 giving 130.
int32_t voiceCellNumber(const std::string& text)
{
    return zel::num::wholeOf(text);
}

// A typed number 0..127: digits only, blanks around them allowed; -1 for anything else.
int32_t voiceTypedNumber(const std::string& text)
{
    const auto a = text.find_first_not_of(' ');
    if (a == std::string::npos) return -1;
    const std::string digits = text.substr(a, text.find_last_not_of(' ') - a + 1);
    // At most three digits, so stoi cannot overflow. 007 is taken as 7, 0064 is refused for its
    // length, and 200 falls at the limit below.
    if (digits.size() > 3 || digits.find_first_not_of("0123456789") != std::string::npos) return -1;
    const int32_t v = std::stoi(digits);
    return v <= 127 ? v : -1;
}

// Checks against the number of slots in use and throws beyond it; the callers run inside
// zel::guard. A deleted bank is still returned, so callers that look for live ones test Deleted
// themselves.
CBank& voiceBank(int32_t slot)
{
    if (slot < 0 || slot >= InsBanksCount) throw zel::OutOfBoundsException("no bank in slot " + std::to_string(slot));
    return zel::deref(InsBank[std::size_t(slot)].get());
}

CPatch& voicePatch(int32_t slot)
{
    if (slot < 0 || slot >= InsPatchesCount)
        throw zel::OutOfBoundsException("no patch in slot " + std::to_string(slot));
    return zel::deref(InsPatches[std::size_t(slot)].get());
}

} // namespace

void Preferences::lstBanks_Open()
{
    PopulateBanks();
}

void Preferences::PopulateBanks()
{
    zel::guard("Preferences.PopulateBanks", [this] {
        lstBanks.DeleteAllRows();
        lstPatches.DeleteAllRows();
        zel::ins::FillTurns turns;
        for (int32_t i = 0; i < InsBanksCount; ++i) {
            const CBank& b = voiceBank(i);
            // Column 0 exists for sorting and column 1 is the slot; Msb, Lsb and name follow and
            // are copied to the text fields on selection.
            if (!b.Deleted)
                lstBanks.AddRow({voicePadded(b.BankNr, 5), std::to_string(i), std::to_string(b.Msb),
                                 std::to_string(b.Lsb), b.BankName});
            turns.pass();
        }
        lstBanks.SortedColumn(0);
        lstBanks.SortAscending(true);
        lstBanks.Sort();
        // Selecting the first row brings in its patches through lstBanks_Change; with no banks the
        // patch list stays empty, as cleared above.
        if (lstBanks.ListCount() > 0) lstBanks.ListIndex(0);
    });
}

void Preferences::lstBanks_Change()
{
    zel::guard("Preferences.lstBanks.Change", [this] {
        // Cleared before the row test, so that no patches stay behind when no bank is selected.
        lstPatches.DeleteAllRows();
        const int32_t row = lstBanks.ListIndex();
        if (row < 0) return;
        txtBankMsb.Text(lstBanks.Cell(row, 2));
        txtBankLsb.Text(lstBanks.Cell(row, 3));
        txtBankName.Text(lstBanks.Cell(row, 4));
        // The bank's own patches: two banks with one number each keep theirs.
        const int32_t slot = voiceCellNumber(lstBanks.Cell(row, 1));
        zel::ins::FillTurns turns;
        for (int32_t i = 0; i < InsPatchesCount; ++i) {
            const CPatch& p = voicePatch(i);
            if (p.BankIndex == slot && !p.Deleted)
                lstPatches.AddRow(
                    {voicePadded(p.PatchNr, 3), std::to_string(p.PatchNr), std::to_string(i), p.PatchName});
            turns.pass();
        }
        lstPatches.SortedColumn(0);
        lstPatches.SortAscending(true);
        lstPatches.Sort();
        if (lstPatches.ListCount() > 0) lstPatches.ListIndex(0);
    });
}

void Preferences::lstPatches_Change()
{
    const int32_t row = lstPatches.ListIndex();
    if (row < 0) return;
    txtPatchNumber.Text(lstPatches.Cell(row, 1));
    txtPatchName.Text(lstPatches.Cell(row, 3));
}

// All three fields are checked before anything changes. Then a bank that already has the number is
// renamed; failing that, the selected bank is renumbered if its name is unchanged; otherwise a new
// bank is added. With 130 Strings selected and 131 free, typing Lsb 3 instead of 2 makes it 131,
// while changing the name as well adds a second bank.
void Preferences::btnUpdateBank_Action()
{
    zel::guard("Preferences.btnUpdateBank.Action", [this] {
        const int32_t msb = voiceTypedNumber(txtBankMsb.Text());
        if (msb < 0) {
            plat::MsgBox("Msb must be 0-127.");
            return;
        }
        const int32_t lsb = voiceTypedNumber(txtBankLsb.Text());
        if (lsb < 0) {
            plat::MsgBox("Lsb must be 0-127.");
            return;
        }
        const int32_t number = msb * 128 + lsb;
        const std::string name = txtBankName.Text();
        // The instrument file keeps no bank without a name: it would be lost, with its patches, at the next start.
        if (name.find_first_not_of(" \t") == std::string::npos) {
            plat::MsgBox("Bank name must not be empty.");
            return;
        }

        // The bank that has the number gets the name.
        int32_t target = -1;
        for (int32_t row = 0; row < lstBanks.ListCount() && target < 0; ++row) {
            const CBank& b = voiceBank(voiceCellNumber(lstBanks.Cell(row, 1)));
            if (b.BankNr == number && !b.Deleted) target = row;
        }
        // Otherwise a selected bank whose name is kept takes the new number, with its patches.
        const int32_t selected = lstBanks.ListIndex();
        if (target < 0 && selected >= 0 && lstBanks.Cell(selected, 4) == name) {
            const int32_t slot = voiceCellNumber(lstBanks.Cell(selected, 1));
            CBank& b = voiceBank(slot);
            b.BankNr = number;
            b.Msb = msb;
            b.Lsb = lsb;
            // Patches belong to the bank by slot, so BankIndex stays; only their copy of the
            // number has to follow.
            for (int32_t i = 0; i < InsPatchesCount; ++i) {
                CPatch& p = voicePatch(i);
                if (p.BankIndex == slot) p.BankNr = number;
            }
            lstBanks.Cell(selected, 0, voicePadded(number, 5));
            lstBanks.Cell(selected, 2, std::to_string(msb));
            lstBanks.Cell(selected, 3, std::to_string(lsb));
            zel::ins::tablesEdited();
        } else if (target >= 0) {
            voiceBank(voiceCellNumber(lstBanks.Cell(target, 1))).BankName = name;
            lstBanks.Cell(target, 4, name);
            zel::ins::tablesEdited();
        } else {
            // Taken before addBank: the new entry goes into the first unused slot, whose number is
            // the count so far.
            const int32_t slot = InsBanksCount;
            zel::ins::addBank(name, msb, lsb); // throws at a full table, before any row is added
            lstBanks.AddRow(
                {voicePadded(number, 5), std::to_string(slot), std::to_string(msb), std::to_string(lsb), name});
        }
        lstBanks.SortedColumn(0);
        lstBanks.SortAscending(true);
        lstBanks.Sort();
        // Sorting has moved the rows, so the bank is found again by number, and selecting it
        // refills the patch list.
        for (int32_t row = 0; row < lstBanks.ListCount(); ++row)
            if (voiceCellNumber(lstBanks.Cell(row, 0)) == number) lstBanks.ListIndex(row);
    });
}

void Preferences::btnDeleteBank_Action()
{
    zel::guard("Preferences.btnDeleteBank.Action", [this] {
        int32_t row = lstBanks.ListIndex();
        if (row < 0) {
            plat::MsgBox("Select a bank first");
            return;
        }
        const int32_t slot = voiceCellNumber(lstBanks.Cell(row, 1));
        lstPatches.DeleteAllRows();
        // Patches are matched by slot, not by number, so another bank with the same number keeps
        // its own.
        for (int32_t i = 0; i < InsPatchesCount; ++i) {
            CPatch& p = voicePatch(i);
            if (p.BankIndex == slot) p.Deleted = true;
        }
        voiceBank(slot).Deleted = true;
        zel::ins::tablesEdited();
        lstBanks.RemoveRow(row);
        // The row that moved up is selected, or else the new last one: deleting row 2 of three
        // gives row 1. After the only row it becomes -1 and nothing is selected.
        if (row >= lstBanks.ListCount()) --row;
        if (row >= 0) lstBanks.ListIndex(row);
    });
}

void Preferences::btnUpdatePatch_Action()
{
    zel::guard("Preferences.btnUpdatePatch.Action", [this] {
        const int32_t bankRow = lstBanks.ListIndex();
        if (bankRow < 0) {
            plat::MsgBox("Select a Bank first");
            return;
        }
        const int32_t bankSlot = voiceCellNumber(lstBanks.Cell(bankRow, 1));
        const int32_t program = voiceTypedNumber(txtPatchNumber.Text());
        if (program < 0) {
            plat::MsgBox("Patchnumber must be 0-127.");
            return;
        }
        const std::string name = txtPatchName.Text();
        int32_t found = -1;
        // The list holds only the selected bank's patches, so the same number in another bank is
        // left alone.
        for (int32_t row = 0; row < lstPatches.ListCount() && found < 0; ++row) {
            const CPatch& p = voicePatch(voiceCellNumber(lstPatches.Cell(row, 2)));
            if (p.PatchNr == program && !p.Deleted) found = row;
        }
        if (found >= 0) {
            voicePatch(voiceCellNumber(lstPatches.Cell(found, 2))).PatchName = name;
            lstPatches.Cell(found, 3, name);
            zel::ins::tablesEdited();
        } else {
            const int32_t slot = InsPatchesCount;
            zel::ins::addPatch(bankSlot, program, name); // throws at a full table, before any row is added
            lstPatches.AddRow({voicePadded(program, 3), std::to_string(program), std::to_string(slot), name});
        }
        lstPatches.SortedColumn(0);
        lstPatches.SortAscending(true);
        lstPatches.Sort();
        for (int32_t row = 0; row < lstPatches.ListCount(); ++row)
            if (voiceCellNumber(lstPatches.Cell(row, 1)) == program) lstPatches.ListIndex(row);
    });
}

void Preferences::btnDeletePatch_Action()
{
    zel::guard("Preferences.btnDeletePatch.Action", [this] {
        int32_t row = lstPatches.ListIndex();
        if (row < 0) {
            plat::MsgBox("Select a patch first");
            return;
        }
        voicePatch(voiceCellNumber(lstPatches.Cell(row, 2))).Deleted = true;
        zel::ins::tablesEdited();
        lstPatches.RemoveRow(row);
        if (row >= lstPatches.ListCount()) --row;
        if (row >= 0) lstPatches.ListIndex(row);
    });
}

void Preferences::btnImport_Action()
{
    zel::guard("Preferences.btnImport.Action", [this] {
        plat::OpenFileDialog dialog;
        dialog.Title = "Select an instrument definition file";
        dialog.Filter = {FileTypes::InsFiles()};
        dialog.InitialFolder = fDocuments;
        const FileRef file = dialog.ShowModal();
        if (!file || !FileExists(file)) return;
        plat::SetMouseCursor(plat::AppCursor::Wait);
        LoadIns(*file);
        // The rows hold slots of the tables as they were, so both lists are rebuilt after the
        // load.
        PopulateBanks();
        plat::SetMouseCursor(plat::AppCursor::Arrow);
    });
}

void Preferences::btnExport_Action()
{
    zel::guard("Preferences.btnExport.Action", [this] {
        plat::SaveFileDialog dialog;
        dialog.Title = "Save a voicelist";
        dialog.Filter = {FileTypes::InsFiles()};
        dialog.InitialFolder = fDocuments;
        const FileRef file = dialog.ShowModal();
        if (!file) return;
        // The banks in list order, each with the patches its selection lists; names as stored, so that a
        // name with blanks at its ends finds its bank again when the file is read.
        std::string text = ".Patch Names\n \n";
        // Collected apart, since the definitions come after all the name sections: bank 130
        // Strings with patch 48 Slow gives [Strings] and 48=Slow above, and Patch[130]=Strings
        // here.
        std::string definitions;
        for (int32_t row = 0; row < lstBanks.ListCount(); ++row) {
            // Has to come before the inner loop: the selection makes lstBanks_Change fill
            // lstPatches with this bank's patches, which are then written. Deleted banks have no
            // row and are left out; the last bank stays selected at the end.
            lstBanks.ListIndex(row);
            const CBank& b = voiceBank(voiceCellNumber(lstBanks.Cell(row, 1)));
            text += "\n[" + b.BankName + "]\n";
            for (int32_t p = 0; p < lstPatches.ListCount(); ++p) {
                const CPatch& patch = voicePatch(voiceCellNumber(lstPatches.Cell(p, 2)));
                text += std::to_string(patch.PatchNr) + "=" + patch.PatchName + "\n";
            }
            definitions += "Patch[" + std::to_string(b.BankNr) + "]=" + b.BankName + "\n";
        }
        text += "\n.Instrument Definitions\n\n" + definitions;
        zel::docs::saveUserDocument(*file, text);
    });
}
