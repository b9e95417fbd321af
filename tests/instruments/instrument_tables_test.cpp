// The instrument definition tables: reading and writing ".ins" files, and the name helpers.

#include "core/GlobalStuff.h"
#include "engine/ports/SynthPort.h"
#include "instruments/Instruments.h"
#include "instruments/KeyName.h"
#include "platform/Dialogs.h"
#include "platform/FolderItem.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs ".ins" texts through the reader and writer by way of files in a temporary folder, and looks
// at the result in the global bank and patch tables of GlobalStuff. A typical test calls load()
// and compares listedBanks() and listedPatches() with the lists it expects. The tables outlive a
// test, so the fixture resets them before and after each one. Message boxes are answered from a
// script, which must be used up when the test ends. The name helpers for percussion, notes and
// voices are tested without the fixture.
std::string tablesReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void tablesWriteFile(const std::string& path, const std::string& text)
{
    // Binary mode keeps "\r\n" and a cut last line as given. The temporary stream closes at the
    // end of the statement, so the file is complete before it is loaded.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The banks that are not deleted, as "name=number", and their patches as "bank:program=name", in table order.
std::vector<std::string> listedBanks()
{
    std::vector<std::string> out;
    // The count, not the container's size, tells how many slots are in use; a deleted bank still
    // takes up one of them.
    for (int32_t i = 0; i < GlobalStuff::InsBanksCount; ++i) {
        const CBank& b = *GlobalStuff::InsBank[std::size_t(i)];
        if (!b.Deleted) out.push_back(b.BankName + "=" + std::to_string(b.BankNr));
    }
    return out;
}
std::vector<std::string> listedPatches()
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < GlobalStuff::InsPatchesCount; ++i) {
        const CPatch& p = *GlobalStuff::InsPatches[std::size_t(i)];
        if (!p.Deleted) out.push_back(std::to_string(p.BankNr) + ":" + std::to_string(p.PatchNr) + "=" + p.PatchName);
    }
    return out;
}

// Serves as input and as expected output, so each blank line and the single blank under the first
// head must match what insText() gives.
const char* const kWriterExample =
    ".Patch Names\n \n\n[Piano Set]\n0=Grand\n1=Bright\n\n[Strings Plus]\n48=Slow "
    "Strings\n\n.Instrument Definitions\n\nPatch[0]=Piano Set\nPatch[129]=Strings Plus\n";

class InstrumentTables : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        GlobalStuff::ResetToDefaults();
        zel::ins::tablesEdited();
    }
    void TearDown() override
    {
        GlobalStuff::ResetToDefaults();
        // Looked at before the reset, which would otherwise hide answers that no dialog asked for.
        EXPECT_EQ(plat::DialogScript::pending(), 0u) << "answers left unused";
        plat::DialogScript::reset();
    }
    // Loads a file that gives no instruments: one message tells it, the text returned.
    std::string loadRefused(const std::string& text)
    {
        // Forgets the messages of earlier loads, so that the count of one below is about this load
        // alone.
        plat::DialogScript::reset();
        plat::DialogScript::expectMessage("OK");
        load(text);
        const auto shown = plat::DialogScript::shown();
        EXPECT_EQ(shown.size(), 1u);
        // EXPECT_EQ lets the test go on after a failure, so an empty list must not be indexed
        // here.
        return shown.empty() ? std::string() : shown[0].text;
    }

    std::string path(const std::string& name) const
    {
        return dir_.filePath(QString::fromStdString(name)).toStdString();
    }
    plat::FolderItem item(const std::string& name) const { return *plat::FolderItem::FromPath(path(name)); }
    // Each call overwrites the same "in.ins", which is why the expected messages name that path.
    void load(const std::string& text)
    {
        tablesWriteFile(path("in.ins"), text);
        GlobalStuff::LoadIns(item("in.ins"));
    }

    QTemporaryDir dir_;
};

TEST_F(InstrumentTables, ReadsTheWritersExampleAndWritesItBackLineForLine)
{
    load(kWriterExample);
    EXPECT_EQ(listedBanks(), (std::vector<std::string>{"Piano Set=0", "Strings Plus=129"}));
    EXPECT_EQ(listedPatches(), (std::vector<std::string>{"0:0=Grand", "0:1=Bright", "129:48=Slow Strings"}));
    // Bank number 129 is 1 * 128 + 1, hence MSB 1 and LSB 1.
    EXPECT_EQ(GlobalStuff::InsBank[1]->Msb, 1);
    EXPECT_EQ(GlobalStuff::InsBank[1]->Lsb, 1);
    // BankIndex is the bank's place in the table, not its number: "Slow Strings" belongs to entry
    // 1, which is numbered 129.
    EXPECT_EQ(GlobalStuff::InsPatches[2]->BankIndex, 1);
    EXPECT_EQ(zel::ins::insText(), kWriterExample);

    GlobalStuff::SaveIns(item("out.ins"));
    EXPECT_EQ(tablesReadFile(path("out.ins")), kWriterExample);
}

// The cases share one test without a reset between them, so each load must also replace whatever
// the case before left in the tables.
TEST_F(InstrumentTables, ReaderRules)
{
    struct Case
    {
        const char* what;
        const char* text;
        std::vector<std::string> banks;
        std::vector<std::string> patches;
    };
    const Case cases[] = {
        {"bank numbers split into MSB and LSB",
         ".Patch Names\n[A]\n[B]\n[C]\n.Instrument Definitions\nPatch[128]=A\nPatch[127]=b\nPatch[16383]=C\n",
         {"A=128", "B=127", "C=16383"},
         {}},
        {"a bank without a definition is dropped with its patches",
         ".Patch Names\n[A]\n0=x\n[B]\n1=y\n.Instrument Definitions\nPatch[5]=A\n",
         {"A=5"},
         {"5:0=x"}},
        {"two banks of one name: only the first is numbered",
         ".Patch Names\n[A]\n0=x\n[a]\n1=y\n.Instrument Definitions\nPatch[3]=A\n",
         {"A=3"},
         {"3:0=x"}},
        {"a blank bank name is dropped",
         ".Patch Names\n[  ]\n0=x\n[B]\n.Instrument Definitions\nPatch[1]=  \nPatch[2]=B\n",
         {"B=2"},
         {}},
        {"lower-case heads; another section closes the patch names",
         ".patch names\n[A]\n0=x\n.Note Names\n[A]\n1=y\n.instrument definitions\nPatch[0]=A\n",
         {"A=0"},
         {"0:0=x"}},
        {"lines without a name, BASEDON and an empty name",
         ".Patch Names\n[A]\n=z\nnothing\nBasedOn=Other\n7=\n8=a=b\n.Instrument Definitions\nPatch[0]=A\n",
         {"A=0"},
         {"0:7=", "0:8=a=b"}},
        {"definitions before the patch names still number the banks",
         ".Instrument Definitions\nPatch[9]=A\n.Patch Names\n[A]\n2=x\n",
         {"A=9"},
         {"9:2=x"}},
        {"a later definition wins; other definition lines count",
         ".Patch Names\n[A]\n[B]\n.Instrument Definitions\nPatch[1]=A\nPatch[2]=A\nControl=B\n",
         {"A=2", "B=0"},
         {}},
        {"a number of -1 drops the bank",
         ".Patch Names\n[A]\n[B]\n.Instrument Definitions\nPatch[-1]=A\nPatch[4]=B\n",
         {"B=4"},
         {}},
        {"a patch before the first bank is skipped",
         ".Patch Names\n5=early\n[A]\n6=x\n.Instrument Definitions\nPatch[0]=A\n",
         {"A=0"},
         {"0:6=x"}},
        {"carriage returns and a cut last line",
         ".Patch Names\r\n[A]\r\n6=x\r\n.Instrument Definitions\r\nPatch[*]=A",
         {"A=0"},
         {"0:6=x"}},
        {"bank names keep their blanks",
         ".Patch Names\n[ A ]\n1=x\n.Instrument Definitions\nPatch[3]= A \n",
         {" A =3"},
         {"3:1=x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        load(c.text);
        EXPECT_EQ(listedBanks(), c.banks);
        EXPECT_EQ(listedPatches(), c.patches);
    }
}

TEST_F(InstrumentTables, AFileWithoutUsableBanksKeepsTheTables)
{
    // Filled first, so that tables kept after a refusal can be told from tables emptied by it.
    load(kWriterExample);
    const auto banks = listedBanks();
    const auto patches = listedPatches();
    // None of these texts gives a bank a number; the last one has the definitions head but no line
    // under it.
    for (const char* text :
         {".Patch Names\n[A]\n0=x\n", "", "garbage\n", ".Patch Names\n[A]\n.Instrument Definitions\n"}) {
        SCOPED_TRACE(text);
        const std::string told = loadRefused(text);
        // rfind with position 0 matches at the start only, so this checks how the message begins.
        EXPECT_EQ(told.rfind("The instrument definition file " + path("in.ins") + " cannot be read: ", 0), 0u) << told;
        EXPECT_NE(told.find("The instrument names stay as they were."), std::string::npos) << told;
        EXPECT_EQ(listedBanks(), banks);
        EXPECT_EQ(listedPatches(), patches);
    }
    // A file that does not exist also leaves the tables alone, and the edition file may still be
    // written.
    GlobalStuff::LoadIns(item("missing.ins"));
    EXPECT_EQ(listedBanks(), banks);
    EXPECT_TRUE(zel::ins::mayWriteEditionFile());
}

TEST_F(InstrumentTables, TablesThatWouldOverflowAreRefused)
{
    load(kWriterExample);
    std::string manyBanks = ".Patch Names\n";
    // The <= makes one bank more than the table holds.
    for (int i = 0; i <= zel::ins::kMaxBanks; ++i)
        manyBanks += "[B" + std::to_string(i) + "]\n";
    manyBanks += ".Instrument Definitions\nPatch[0]=B0\n";
    std::string manyPatches = ".Patch Names\n[A]\n";
    // Programs start again at 0 after 127, so each number is in range and only the amount of
    // patches is too great.
    for (int i = 0; i <= zel::ins::kMaxPatches; ++i)
        manyPatches += std::to_string(i % 128) + "=p\n";
    manyPatches += ".Instrument Definitions\nPatch[0]=A\n";
    for (const std::string& text : {manyBanks, manyPatches}) {
        loadRefused(text);
        EXPECT_EQ(listedBanks(), (std::vector<std::string>{"Piano Set=0", "Strings Plus=129"}));
        EXPECT_EQ(GlobalStuff::InsPatchesCount, 3);
    }

    // Exactly full tables load, and nothing more can be added.
    std::string full = ".Patch Names\n";
    for (int i = 0; i < zel::ins::kMaxBanks; ++i)
        full += "[B" + std::to_string(i) + "]\n";
    full += ".Instrument Definitions\n";
    // Each bank needs its number here: one without a definition would be dropped and the table
    // would not be full.
    for (int i = 0; i < zel::ins::kMaxBanks; ++i)
        full += "Patch[" + std::to_string(i) + "]=B" + std::to_string(i) + "\n";
    load(full);
    EXPECT_EQ(GlobalStuff::InsBanksCount, zel::ins::kMaxBanks);
    // The refusal must come before the table changes, as the unchanged count below confirms.
    EXPECT_THROW(zel::ins::addBank("one more", 1, 1), std::exception);
    EXPECT_EQ(GlobalStuff::InsBanksCount, zel::ins::kMaxBanks);
}

TEST_F(InstrumentTables, SaveAndReloadKeepsEveryBankAndPatch)
{
    load(kWriterExample);
    CBank& added = zel::ins::addBank("  Spaced  ", 127, 127);
    // The first argument is the bank's table index: 2 is the bank just added, numbered 127 * 128 +
    // 127 = 16383. The blanks in both names have to survive the file.
    zel::ins::addPatch(2, 127, " Lead ");
    // Added last but belonging to the first bank, so it moves up to second place once the file is
    // read back.
    zel::ins::addPatch(0, 5, "Fifth");
    GlobalStuff::InsPatches[1]->Deleted = true; // deleted patches are not written
    EXPECT_EQ(added.BankNr, 127 * 128 + 127);
    const auto banks = listedBanks();
    const auto patches = listedPatches();

    // The longer-lived content of an existing file must be replaced, not added to.
    tablesWriteFile(path("out.ins"), "the old file");
    GlobalStuff::SaveIns(item("out.ins"));
    // Emptied first, so what is listed after the load can only come from the file.
    GlobalStuff::ResetToDefaults();
    GlobalStuff::LoadIns(item("out.ins"));
    EXPECT_EQ(listedBanks(), banks);
    // The file holds each bank's patches together, in table order within the bank.
    EXPECT_EQ(listedPatches(),
              (std::vector<std::string>{"0:0=Grand", "0:5=Fifth", "129:48=Slow Strings", "16383:127= Lead "}));
    // Three patches loaded, two added and one deleted leave 4 listed before the save. The table's
    // own count is 4 after the reload, since the deleted one never reached the file.
    EXPECT_EQ(patches.size(), 4u);
    EXPECT_EQ(GlobalStuff::InsPatchesCount, 4);
}

TEST_F(InstrumentTables, AnUnreadableFileIsNotOverwrittenWithEmptyTables)
{
    // A folder where the file should be cannot be read; an oversized file is refused before it is read.
    QDir(QString::fromStdString(path(""))).mkpath("folder.ins");
    plat::DialogScript::expectMessage("OK");
    // The tables are still empty here, so the message says the names are missing instead of saying
    // that they stay as they were.
    GlobalStuff::LoadIns(item("folder.ins"));
    ASSERT_EQ(plat::DialogScript::shown().size(), 1u);
    EXPECT_EQ(plat::DialogScript::shown()[0].text,
              "The instrument definition file " + path("folder.ins") +
                  " cannot be read: not a regular file.\n\nThe instrument names are missing. The file is kept as it "
                  "is.");
    EXPECT_EQ(GlobalStuff::InsBanksCount, 0);
    // While this is false, empty tables do not replace a file whose content could not be taken in.
    EXPECT_FALSE(zel::ins::mayWriteEditionFile());
    load(kWriterExample);
    EXPECT_TRUE(zel::ins::mayWriteEditionFile());

    // Back to empty tables: the good load above had allowed writing again, and the next refusal
    // has to withdraw it.
    GlobalStuff::ResetToDefaults();
    const std::string told = loadRefused(".Patch Names\n[A]\n0=x\n"); // banks without numbers: nothing usable
    EXPECT_NE(told.find("The instrument names are missing."), std::string::npos) << told;
    EXPECT_FALSE(zel::ins::mayWriteEditionFile());
    zel::ins::addBank("New", 0, 0); // an edit makes the tables worth writing
    EXPECT_TRUE(zel::ins::mayWriteEditionFile());
}

TEST_F(InstrumentTables, InstrumentNameTakesTheBankThenTheFallback)
{
    load(".Patch Names\n[GM]\n5=Piano\n6=Organ\n[Var]\n5=Strings\n6=\n5=Later\n[Gone]\n7=Ghost\n"
         ".Instrument Definitions\nPatch[0]=GM\nPatch[129]=Var\n");
    struct Case
    {
        int msb, lsb, program;
        const char* name;
    };
    // Bank 1/1 is number 129, "Var". Its program 5 gives the later of two entries, and its empty
    // name for 6 falls back to "Organ" in bank 0. Banks that are not in the table, such as 2/0,
    // fall back the same way. Program 7 stood only in "Gone", which has no number and was dropped,
    // so it has no name.
    const Case cases[] = {
        {1, 1, 5, "Later"}, {2, 0, 5, "Piano"}, {-1, 0, 5, "Piano"}, {1, 1, 6, "Organ"},   {0, 0, 9, ""},
        {1, 1, 7, ""},      {1, 1, 128, ""},    {1, 1, -1, ""},      {200, 1, 5, "Piano"}, {0, 0, 5, "Piano"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GlobalStuff::InstrumentName(c.msb, c.lsb, c.program), c.name)
            << c.msb << "/" << c.lsb << "/" << c.program;
    // Entry 0 is "Piano" of bank 0; a deleted patch must not serve as the fallback either.
    GlobalStuff::InsPatches[0]->Deleted = true;
    EXPECT_EQ(GlobalStuff::InstrumentName(2, 0, 5), "");
}

TEST_F(InstrumentTables, ADrumBankNamesItsKitAndTheEngineTakesItAsDrums)
{
    // The numbers are MSB * 128: 16256 is MSB 127, 16128 is 126 and 15360 is 120.
    load(".Patch Names\n[GM]\n80=Square Lead\n[Drum Kits]\n0=Standard Kit\n8=Room Kit\n[SFX Kits]\n0=SFX 1\n"
         "[Melodic]\n80=Warm Lead\n"
         ".Instrument Definitions\nPatch[0]=GM\nPatch[16256]=Drum Kits\nPatch[16128]=SFX Kits\nPatch[15360]=Melodic\n");
    struct Case
    {
        int msb, program;
        const char* name;
        bool drums;
    };
    // A program missing from a drum bank takes that bank's program 0, so 126/3 gives "SFX 1". A
    // melodic bank has its own name for 80, which shows that MSB 120 is not treated as drums.
    const Case cases[] = {
        {127, 8, "Room Kit", true},
        {127, 80, "Standard Kit", true}, // a kit the bank lacks: its standard kit, never a melodic name
        {126, 3, "SFX 1", true},         // named as kits
        {120, 80, "Warm Lead", false},
        {0, 80, "Square Lead", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GlobalStuff::InstrumentName(c.msb, 0, c.program), c.name) << c.msb << "/" << c.program;
        EXPECT_EQ(zel::ins::isDrumBank(c.msb), c.drums) << c.msb;
        EXPECT_EQ(tq::SynthPort::isDrumBank(c.msb), c.drums) << c.msb; // told at the load
    }
    // The engine's list of drum banks is static and outlives the test, so it is emptied for the
    // tests that follow.
    tq::SynthPort::setDrumBanks({});
}

// Names exist for 27 to 87. Other numbers from 0 to 127 give the number and a blank, and numbers
// outside that range give an empty string. For voices, -1 is a proper value named "none", while -2
// and 500 have no name.
TEST(InstrumentNames, PercussionAndNoteNamesCheckTheirRange)
{
    EXPECT_EQ(GlobalStuff::PercussionName(27), "27 High Q");
    EXPECT_EQ(GlobalStuff::PercussionName(36), "36 Bass Drum 1");
    EXPECT_EQ(GlobalStuff::PercussionName(87), "87 Open Surdo");
    EXPECT_EQ(GlobalStuff::PercussionName(26), "26 ");
    EXPECT_EQ(GlobalStuff::PercussionName(88), "88 ");
    EXPECT_EQ(GlobalStuff::PercussionName(-1), "");
    EXPECT_EQ(GlobalStuff::PercussionName(128), "");
    EXPECT_EQ(GlobalStuff::NoteName(-1), "");
    EXPECT_EQ(GlobalStuff::NoteName(128), "");
    EXPECT_EQ(GlobalStuff::MultiVoiceName(-1), "none");
    EXPECT_EQ(GlobalStuff::MultiVoiceName(500), "");
    EXPECT_EQ(GlobalStuff::MultiVoiceName(-2), "");
}

} // namespace
