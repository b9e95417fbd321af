// The Voice List tab: banks and patches added, renamed, renumbered and deleted in the tables, and the lists
// loaded from and saved to instrument definition files.

#include "settings_test_support.h"

#include "instruments/Instruments.h"

using namespace settingstest;
using namespace GlobalStuff;

namespace {

// The voices are out of number order on purpose (10 before 3), so a sorted list can be told from
// one in file order. A Patch number is Msb * 128 + Lsb: 129 is 1/1 and 131 is 1/3.
const char* const kVoiceIns = ".Patch Names\n[Piano Set]\n10=Ten\n3=Three\n[Strings Plus]\n48=Slow\n"
                              "[Twin]\n1=Twin one\n.Instrument Definitions\nPatch[0]=Piano Set\n"
                              "Patch[129]=Strings Plus\nPatch[131]=Twin\n";

class VoiceList : public SettingsTest
{
  protected:
    // The file is loaded before the window is asked for, so that its first fill already finds the
    // banks. The file text is a parameter because the save test needs two banks with one number.
    Preferences& open(const char* ins = kVoiceIns)
    {
        edition(1);
        doctest::writeFile(path("voices.ins"), ins);
        LoadIns(item(path("voices.ins")));
        return Preferences::instance();
    }
    // Reads one column of a list from top to bottom, so a single comparison checks content, order
    // and row count together. In lstBanks column 0 is the number and 4 the name; in lstPatches
    // column 3 is the name.
    static std::vector<std::string> column(const plat::ListBox& list, int c)
    {
        std::vector<std::string> out;
        for (int row = 0; row < list.ListCount(); ++row)
            out.push_back(list.Cell(row, c));
        return out;
    }
    // Text of the latest dialog, or an empty string when none was shown, so a missing message
    // fails the comparison instead of reading past an empty list.
    static std::string message()
    {
        const auto shown = plat::DialogScript::shown();
        return shown.empty() ? "" : shown.back().text;
    }
};

TEST_F(VoiceList, OpensWithTheBanksInNumberOrderAndTheFirstBanksPatches)
{
    Preferences& p = open();
    EXPECT_EQ(column(p.lstBanks, 4), (std::vector<std::string>{"Piano Set", "Strings Plus", "Twin"}));
    EXPECT_EQ(column(p.lstBanks, 0), (std::vector<std::string>{"00000", "00129", "00131"}));
    EXPECT_EQ(column(p.lstPatches, 3), (std::vector<std::string>{"Three", "Ten"}));
    EXPECT_EQ(p.txtBankName.Text(), "Piano Set");
    // The edit fields follow the selected rows, so the first patch by number is shown, not the
    // first one in the file.
    EXPECT_EQ(p.txtPatchNumber.Text(), "3");
}

TEST_F(VoiceList, BankNumbersAreCheckedBeforeAnythingChanges)
{
    Preferences& p = open();
    // In the last row both halves are wrong and the Msb message is expected: Msb is checked first
    // and only one message appears. Blank text is refused, not read as 0.
    const struct
    {
        const char* msb;
        const char* lsb;
        const char* message;
    } cases[] = {
        {"", "0", "Msb must be 0-127."},    {"  ", "0", "Msb must be 0-127."},  {"-1", "0", "Msb must be 0-127."},
        {"128", "0", "Msb must be 0-127."}, {"abc", "0", "Msb must be 0-127."}, {"1", "x", "Lsb must be 0-127."},
        {"1", "128", "Lsb must be 0-127."}, {"-1", "x", "Msb must be 0-127."},
    };
    for (const auto& c : cases) {
        // Each round drops the dialogs recorded before it, so message() cannot return the text of
        // the previous case.
        plat::DialogScript::reset();
        plat::DialogScript::expectMessage("OK");
        p.txtBankMsb.Text(c.msb);
        p.txtBankLsb.Text(c.lsb);
        p.btnUpdateBank_Action();
        EXPECT_EQ(message(), c.message) << c.msb << "/" << c.lsb;
    }
    EXPECT_EQ(InsBanksCount, 3);
}

TEST_F(VoiceList, ABankWithoutANameIsRefused)
{
    Preferences& p = open();
    const std::string kept = InsBank[1]->BankName;
    // Renaming an existing bank (1/1) to nothing, and adding a new one (4/4) without a name.
    for (const char* msb : {"1", "4"}) {
        for (const char* name : {"", "   "}) {
            plat::DialogScript::reset();
            plat::DialogScript::expectMessage("OK");
            p.txtBankMsb.Text(msb);
            // Gives 1/1, which is bank 129 and exists, or 4/4, which is 4 * 128 + 4 = 516 and is
            // not in use.
            p.txtBankLsb.Text(msb[0] == '1' ? "1" : "4");
            p.txtBankName.Text(name);
            p.btnUpdateBank_Action();
            EXPECT_EQ(message(), "Bank name must not be empty.") << msb << " '" << name << "'";
        }
    }
    EXPECT_EQ(InsBank[1]->BankName, kept);
    EXPECT_EQ(InsBanksCount, 3);
    EXPECT_EQ(p.lstBanks.ListCount(), 3);
}

TEST_F(VoiceList, UpdateBankAddsRenamesAndRenumbers)
{
    Preferences& p = open();
    // A new number and a new name: a new bank, between 129 and 131, selected and without patches.
    p.txtBankMsb.Text("1");
    // 1 * 128 + 2 = 130, which is not in use, so the update adds a bank instead of renaming the
    // selected one.
    p.txtBankLsb.Text("2");
    p.txtBankName.Text("New");
    p.btnUpdateBank_Action();
    EXPECT_EQ(column(p.lstBanks, 4), (std::vector<std::string>{"Piano Set", "Strings Plus", "New", "Twin"}));
    EXPECT_EQ(p.lstBanks.ListIndex(), 2);
    EXPECT_EQ(p.lstPatches.ListCount(), 0);
    // The table appends the new record at index 3, while the sorted list shows it in row 2. A row
    // number is therefore no index into InsBank.
    EXPECT_EQ(InsBank[3]->BankNr, 130);

    // The number of an existing bank: that bank is renamed and keeps its patches.
    p.txtBankMsb.Text("1");
    p.txtBankLsb.Text("1");
    p.txtBankName.Text(" Strings ");
    p.btnUpdateBank_Action();
    // The name is stored as typed, with its outer spaces; only a name made of nothing but spaces
    // counts as empty.
    EXPECT_EQ(InsBank[1]->BankName, " Strings ");
    EXPECT_EQ(column(p.lstPatches, 3), (std::vector<std::string>{"Slow"}));
    EXPECT_EQ(InsBanksCount, 4);

    // The selected bank with its name kept and another number: renumbered, with its patches.
    p.txtBankMsb.Text("3");
    p.txtBankLsb.Text("0");
    // The name field is left alone and still matches the selected bank, which makes this a
    // renumbering to 3 * 128 + 0 = 384 and not a new bank.
    p.btnUpdateBank_Action();
    EXPECT_EQ(InsBanksCount, 4);
    EXPECT_EQ(InsBank[1]->BankNr, 384);
    EXPECT_EQ(InsBank[1]->Msb, 3);
    // A patch finds its bank by number, so its own BankNr has to change together with the bank's
    // or it would be orphaned.
    EXPECT_EQ(InsPatches[2]->BankNr, 384);
    EXPECT_EQ(column(p.lstBanks, 0), (std::vector<std::string>{"00000", "00130", "00131", "00384"}));
    // 384 is now the highest number, so the row moves to the end and the selection goes with it.
    EXPECT_EQ(p.lstBanks.ListIndex(), 3);
    EXPECT_EQ(InstrumentName(3, 0, 48), "Slow");
}

TEST_F(VoiceList, PatchesAreAddedRenamedAndDeletedInTheSelectedBank)
{
    Preferences& p = open();
    p.txtPatchNumber.Text("5");
    p.txtPatchName.Text("Five");
    p.btnUpdatePatch_Action();
    EXPECT_EQ(column(p.lstPatches, 3), (std::vector<std::string>{"Three", "Five", "Ten"}));
    EXPECT_EQ(p.lstPatches.ListIndex(), 1);
    // The number field still holds 5, which now exists, so the same button renames the patch.
    p.txtPatchName.Text("Fifth");
    p.btnUpdatePatch_Action();
    EXPECT_EQ(column(p.lstPatches, 3), (std::vector<std::string>{"Three", "Fifth", "Ten"}));
    p.btnDeletePatch_Action();
    EXPECT_EQ(column(p.lstPatches, 3), (std::vector<std::string>{"Three", "Ten"}));
    EXPECT_EQ(InstrumentName(0, 0, 5), "");

    // Too large, empty and not starting with a digit: none of them may fall back to patch 0 or 5.
    for (const char* bad : {"128", "", "x5"}) {
        plat::DialogScript::reset();
        plat::DialogScript::expectMessage("OK");
        p.txtPatchNumber.Text(bad);
        p.btnUpdatePatch_Action();
        EXPECT_EQ(message(), "Patchnumber must be 0-127.");
    }

    // Deleting the middle bank selects the one that moved up.
    p.lstBanks.ListIndex(1);
    p.btnDeleteBank_Action();
    EXPECT_EQ(column(p.lstBanks, 4), (std::vector<std::string>{"Piano Set", "Twin"}));
    EXPECT_EQ(p.lstBanks.ListIndex(), 1);
    // Records are not removed from the table but marked, and deleting a bank marks its patches
    // too. Index 2 is "Slow", the only patch of the deleted bank.
    EXPECT_TRUE(InsPatches[2]->Deleted);
    // Two deletions with no selection made between them: after the last row goes, the row above
    // must be selected.
    p.btnDeleteBank_Action();
    p.btnDeleteBank_Action();
    EXPECT_EQ(p.lstBanks.ListCount(), 0);
    // With no bank left, each button has to stop at its own message before it uses a selected row.
    for (auto [action, text] :
         {std::pair<void (Preferences::*)(), const char*>{&Preferences::btnDeleteBank_Action, "Select a bank first"},
          {&Preferences::btnUpdatePatch_Action, "Select a Bank first"},
          {&Preferences::btnDeletePatch_Action, "Select a patch first"}}) {
        plat::DialogScript::reset();
        plat::DialogScript::expectMessage("OK");
        (p.*action)();
        EXPECT_EQ(message(), text);
    }
}

TEST_F(VoiceList, SaveWritesEachBankWithItsOwnPatchesAndLoadReadsItBack)
{
    // Two banks with one number: each keeps its own patches in the file.
    Preferences& p =
        open(".Patch Names\n[A]\n9=a9\n1=a1\n[B]\n2=b2\n.Instrument Definitions\nPatch[5]=A\nPatch[5]=B\n");
    plat::DialogScript::expectSaveFile(path("saved.ins"));
    p.btnExport_Action();
    // Patches come out sorted by number (1 before 9) and the banks keep their order. As both banks
    // are number 5, a search for patches by number alone would write all three under each name.
    EXPECT_EQ(coretest::readFile(path("saved.ins")), ".Patch Names\n \n\n[A]\n1=a1\n9=a9\n\n[B]\n2=b2\n\n"
                                                     ".Instrument Definitions\n\nPatch[5]=A\nPatch[5]=B\n");
    EXPECT_EQ(p.lstBanks.ListIndex(), 1) << "the last bank ends selected";

    ResetToDefaults();
    plat::DialogScript::expectOpenFile(path("saved.ins"));
    p.btnImport_Action();
    EXPECT_EQ(column(p.lstBanks, 4), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(InsPatchesCount, 3);

    // Cancelling the file dialog must leave the loaded tables as they were.
    plat::DialogScript::expectCancel();
    p.btnImport_Action();
    EXPECT_EQ(InsPatchesCount, 3);
}

TEST_F(VoiceList, FullTablesTakeNoNewBankOrPatch)
{
    Preferences& p = open();
    // Deleted records fill the rest of both tables; they count.
    for (int32_t i = InsBanksCount; i < zel::ins::kMaxBanks; ++i)
        InsBank[std::size_t(i)] = std::make_shared<CBank>(CBank{"gone", 0, 0, true, -1});
    // The records above were put in directly, so the count has to be raised by hand to make the
    // table full.
    InsBanksCount = zel::ins::kMaxBanks;
    for (int32_t i = InsPatchesCount; i < zel::ins::kMaxPatches; ++i)
        InsPatches[std::size_t(i)] = std::make_shared<CPatch>(CPatch{"gone", 0, 0, true, 0});
    InsPatchesCount = zel::ins::kMaxPatches;

    // 5/5 is 645, a number no bank has, so the update would need a new record. No dialog answer is
    // prepared, since the refusal is silent.
    p.txtBankMsb.Text("5");
    p.txtBankLsb.Text("5");
    p.txtBankName.Text("Over");
    p.btnUpdateBank_Action();
    EXPECT_EQ(InsBanksCount, zel::ins::kMaxBanks);
    EXPECT_EQ(p.lstBanks.ListCount(), 3);

    p.lstBanks.ListIndex(0);
    p.txtPatchNumber.Text("77");
    p.txtPatchName.Text("Over");
    p.btnUpdatePatch_Action();
    EXPECT_EQ(InsPatchesCount, zel::ins::kMaxPatches);
    EXPECT_EQ(column(p.lstPatches, 3), (std::vector<std::string>{"Three", "Ten"}));
    // Renaming still works at a full table.
    p.txtPatchNumber.Text("3");
    p.txtPatchName.Text("Third");
    p.btnUpdatePatch_Action();
    EXPECT_EQ(column(p.lstPatches, 3), (std::vector<std::string>{"Third", "Ten"}));
}

} // namespace
