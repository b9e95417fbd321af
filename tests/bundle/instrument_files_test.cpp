// The shipped instrument definition files, read under the rules of the program's instrument-file reader (bank
// lines, patch lines, definition lines giving the banks their numbers; other sections skipped), and held to a
// stricter standard: every line of a section means something, every bank gets its number, names are plain.

#include "BundleTools.h"

#include "core/GlobalStuff.h"
#include "instruments/Instruments.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A number of -1 means that no definition line has named the bank yet. Once numbered, msb * 128 +
// lsb equals number: bank 129 has msb 1 and lsb 1.
struct InsBank
{
    std::string name;
    int msb = 0, lsb = 0, number = -1;
    bool deleted = false;
};

// bankIndex is a position in InsTables::banks, or -1 for a patch read before the first bank.
// bankNumber is filled in only after the whole file is read, because the definitions that number
// the banks come after the patches.
struct InsPatch
{
    std::string name;
    int program = 0, bankIndex = -1, bankNumber = 0;
    bool deleted = false;
};

// Dropped banks and patches stay in their vectors with deleted set. Removing them would shift the
// positions that bankIndex refers to.
struct InsTables
{
    std::vector<InsBank> banks;
    std::vector<InsPatch> patches;
    std::map<std::string, std::map<int, std::string>> noteNames; // list name -> key -> name
    std::vector<std::string> faults;                             // what the stricter standard finds

    const InsBank* bank(const std::string& name) const
    {
        for (const InsBank& b : banks)
            if (b.name == name) return &b;
        return nullptr;
    }
    // Bank names are compared exactly here, upper and lower case apart, unlike in readIns. If a
    // program occurs twice in the bank, the later name replaces the earlier one.
    std::map<int, std::string> patchesOf(const std::string& bankName) const
    {
        std::map<int, std::string> out;
        for (const InsPatch& p : patches)
            if (p.bankIndex >= 0 && banks[std::size_t(p.bankIndex)].name == bankName && !p.deleted)
                out[p.program] = p.name;
        return out;
    }
};

std::string upper(std::string s)
{
    // toupper is undefined for negative values, which a char above 127 can be, so the character
    // goes through unsigned char first.
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string trimmed(const std::string& s)
{
    // Only blanks are cut, not tabs. For "  ab " the first other character is at 2 and the last at
    // 3, so two characters are kept; a text of blanks alone gives an empty string.
    const auto a = s.find_first_not_of(' ');
    return a == std::string::npos ? "" : s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// The integer value at a text's start (0 when it starts with no number).
int leadingNumber(const std::string& s)
{
    std::size_t i = 0;
    bool minus = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) minus = s[i++] == '-';
    long v = 0;
    // The limit on v stops the reading before a number of more than nine digits could form, so the
    // result fits an int. "48=Slow" gives 48, "-5" gives -5.
    for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])) && v < 100000000; ++i)
        v = v * 10 + (s[i] - '0');
    return int(minus ? -v : v);
}

// The strict counterpart of leadingNumber: digits only, with no sign or blank. The limit of six
// characters also keeps stoi from throwing on a number too large for an int.
bool plainNumber(const std::string& s, int lo, int hi)
{
    if (s.empty() || s.size() > 6 || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const int v = std::stoi(s);
    return v >= lo && v <= hi;
}

// Blanks inside a name are allowed, at its ends they are not. The characters must be printable
// ASCII, 32 to 126.
bool plainName(const std::string& s)
{
    return !s.empty() && s == trimmed(s) && std::all_of(s.begin(), s.end(), [](char c) { return c >= 32 && c < 127; });
}

// Reads the text line by line, with the current section deciding what a line means, and settles
// deletions and bank numbers in two loops at the end. A fault is recorded without stopping the
// reading, and a faulty bank or patch line that has the basic form is still stored, so one call
// reports all that it finds.
InsTables readIns(const std::string& text)
{
    InsTables t;
    enum class Section { None, Patches, Definitions, Notes, Other } section = Section::None;
    std::string noteList;
    std::map<std::string, int> numberedBy; // bank name (upper case) -> number from its definition lines
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    // lineNo is captured by reference, so the message carries the number of the line being read
    // when the fault is found.
    auto fault = [&](const std::string& why) { t.faults.push_back("line " + std::to_string(lineNo) + ": " + why); };
    while (std::getline(in, line)) {
        ++lineNo;
        // getline leaves the carriage return of a CR LF line end. Without this, each such line
        // would fail the ASCII check below.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!std::all_of(line.begin(), line.end(), [](char c) { return c >= 32 && c < 127; }))
            fault("a character that is not plain ASCII");
        const bool skippable = trimmed(line).empty() || line[0] == ';';
        // Heads are recognised by their first characters in any case, so text after them does no
        // harm. They are tested before the section's own lines, so a line beginning with a dot
        // ends the section before it.
        if (upper(line.substr(0, 12)) == ".PATCH NAMES") {
            section = Section::Patches;
        } else if (upper(line.substr(0, 23)) == ".INSTRUMENT DEFINITIONS") {
            section = Section::Definitions;
        } else if (!line.empty() && line[0] == '.') {
            section = upper(line.substr(0, 11)) == ".NOTE NAMES" ? Section::Notes : Section::Other;
            if (section == Section::Other) fault("a section the program has no use for: " + line);
        } else if (section == Section::Patches) {
            if (skippable) continue;
            // This has to come before the patch form: "BasedOn=Other" contains "=" and would
            // otherwise be stored as program 0 named "Other".
            if (upper(line).find("BASEDON") != std::string::npos) {
                fault("a line the reader skips for its BASEDON");
            } else if (line[0] == '[') {
                InsBank b;
                // Cuts the two brackets: "[Piano Set]" has 11 characters and gives the 9 from
                // position 1. A lone "[" gives an empty name, which plainName then refuses.
                b.name = line.substr(1, line.size() >= 2 ? line.size() - 2 : 0);
                if (line.back() != ']' || !plainName(b.name)) fault("a bank line that is not \"[name]\": " + line);
                // The comparison runs before the bank is stored, so it does not meet itself. Case
                // is ignored because definitions find their bank that way, and a second bank of
                // the same name would get no number.
                for (const InsBank& other : t.banks)
                    if (upper(other.name) == upper(b.name)) fault("a second bank named " + b.name);
                t.banks.push_back(b);
            } else if (const auto eq = line.find('='); eq != std::string::npos && eq >= 1) {
                InsPatch p;
                // The number is read loosely for the table and checked strictly below: "128=x" is
                // stored as program 128 and reported as a fault.
                p.program = leadingNumber(line.substr(0, eq));
                p.name = line.substr(eq + 1);
                // A patch belongs to the bank line last read. With no bank yet, this gives -1.
                p.bankIndex = int(t.banks.size()) - 1;
                if (!plainNumber(line.substr(0, eq), 0, 127)) fault("a program number outside 0..127: " + line);
                if (!plainName(p.name)) fault("a patch name that is empty or has blanks at an end: " + line);
                if (p.bankIndex < 0) fault("a patch before the first bank");
                // The same program may occur in several banks; only a repetition within one bank
                // is a fault.
                for (const InsPatch& other : t.patches)
                    if (other.bankIndex == p.bankIndex && other.program == p.program)
                        fault("program " + std::to_string(p.program) + " twice in one bank");
                t.patches.push_back(p);
            } else {
                fault("a line the reader skips: " + line);
            }
        } else if (section == Section::Definitions) {
            if (skippable) continue;
            const auto eq = line.find('=');
            if (eq == std::string::npos || eq == 0) {
                // The only line allowed here without a usable "=" is an instrument head in
                // brackets. Empty lines were skipped above, so the first and last characters
                // exist.
                if (line[0] != '[' || line.back() != ']')
                    fault("a line that is neither an instrument head nor a definition: " + line);
                continue;
            }
            const std::string name = line.substr(eq + 1);
            const auto open = line.find('[');
            std::string inside;
            // In "Patch[129]=Strings Plus" the brackets are at 5 and 9, so three characters are
            // taken. Without a closing bracket the length becomes huge and substr takes the rest
            // of the line, which the strict number check refuses for a Patch line.
            if (open != std::string::npos) inside = line.substr(open + 1, line.find(']', open) - open - 1);
            const int number = leadingNumber(inside);
            bool matched = false;
            // Only the first bank of the name is numbered, and a later definition replaces an
            // earlier number. This runs for any definition with a name after "=", which is why one
            // that is not a Patch line has to be reported when it matches.
            for (InsBank& b : t.banks) {
                if (upper(b.name) != upper(name)) continue;
                b.number = number;
                // The number splits into two halves of seven bits: 129 gives 1 and 1, 1024 gives 8
                // and 0.
                b.msb = number / 128;
                b.lsb = number % 128;
                matched = true;
                break;
            }
            // rfind with position 0 looks for the text only at the start of the line.
            if (line.rfind("Patch[", 0) == 0) {
                if (!plainNumber(inside, 0, 127 * 128 + 127)) fault("a bank number that is not 0..16383: " + line);
                if (!matched) fault("a definition naming no bank read before it: " + line);
                // emplace leaves an existing entry alone, so later definitions are compared with
                // the first number. Several instruments may name the same bank as long as they
                // give it the same number.
                auto [it, fresh] = numberedBy.emplace(upper(name), number);
                if (!fresh && it->second != number) fault("two numbers for the bank " + name);
            } else if (matched) {
                fault("a definition other than Patch[] that numbers a bank: " + line);
            }
        } else if (section == Section::Notes) {
            if (skippable) continue;
            if (line[0] == '[') {
                noteList = line.substr(1, line.size() - 2);
                // The bare access creates the list, so a head with no keys after it still appears
                // in noteNames.
                t.noteNames[noteList];
            } else if (const auto eq = line.find('='); eq != std::string::npos && !noteList.empty()) {
                if (!plainNumber(line.substr(0, eq), 0, 127) || !plainName(line.substr(eq + 1)))
                    fault("a note name line that is not \"key=name\": " + line);
                t.noteNames[noteList][leadingNumber(line)] = line.substr(eq + 1);
            } else {
                fault("a note names line that is not understood: " + line);
            }
        } else if (section == Section::None && !skippable) {
            fault("text before the first section: " + line);
        }
    }
    // getline returns the last line alike with or without a line end, so this can only be seen in
    // the text itself.
    if (!text.empty() && text.back() != '\n') t.faults.push_back("the last line has no line end");
    // Banks can be judged only now, because the definitions follow them. Banks go before patches,
    // since the patch loop reads the deleted flag set here.
    for (InsBank& b : t.banks) {
        b.deleted = trimmed(b.name).empty() || b.number == -1;
        if (b.deleted) t.faults.push_back("the bank " + b.name + " gets no number and is dropped with its patches");
    }
    for (InsPatch& p : t.patches) {
        if (p.bankIndex < 0 || t.banks[std::size_t(p.bankIndex)].deleted)
            p.deleted = true;
        else
            p.bankNumber = t.banks[std::size_t(p.bankIndex)].number;
    }
    return t;
}

// The program's name lookup: the bank's own name of the program, else its name in bank 0.
std::string instrumentName(const InsTables& t, int msb, int lsb, int program)
{
    // If either half is negative, the wanted number is -1, which matches no numbered bank, and the
    // lookup goes on to bank 0.
    const int wanted = msb >= 0 && lsb >= 0 ? msb * 128 + lsb : -1;
    std::string inBank, fallback;
    // A bank's own name must win wherever it stands in the file, so the search does not stop at
    // the first hit. When bank 0 itself is wanted, its name lands in inBank. With no match in
    // either, the result is empty.
    for (const InsPatch& p : t.patches) {
        if (p.program != program) continue;
        if (p.bankNumber == wanted)
            inBank = p.name;
        else if (p.bankNumber == 0)
            fallback = p.name;
    }
    return !inBank.empty() ? inBank : fallback;
}

TEST(InstrumentFileReader, ReadsTheWritersExampleAndFlagsWhatTheProgramWouldDrop)
{
    // The writer's own form: two banks, numbers 0 and 129.
    const InsTables good =
        readIns(".Patch Names\n \n\n[Piano Set]\n0=Grand\n1=Bright\n\n[Strings Plus]\n48=Slow "
                "Strings\n\n.Instrument Definitions\n\nPatch[0]=Piano Set\nPatch[129]=Strings Plus\n");
    // The message after the check is evaluated only when the check fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(good.faults.empty()) << good.faults.front();
    ASSERT_EQ(good.banks.size(), 2u);
    EXPECT_EQ(good.banks[1].msb, 1);
    EXPECT_EQ(good.banks[1].lsb, 1);
    EXPECT_EQ(good.patchesOf("Strings Plus"), (std::map<int, std::string>{{48, "Slow Strings"}}));
    // Halves 1 and 1 make 129, the number of the second bank.
    EXPECT_EQ(instrumentName(good, 1, 1, 48), "Slow Strings");
    // Halves 2 and 0 make 256, a bank this text does not have, so the name comes from bank 0.
    EXPECT_EQ(instrumentName(good, 2, 0, 1), "Bright");

    struct Bad
    {
        const char* what;
        const char* text;
    };
    const Bad bad[] = {
        {"bank without a definition", ".Patch Names\n[A]\n0=x\n.Instrument Definitions\nPatch[0]=B\n"},
        {"definitions before the banks", ".Instrument Definitions\nPatch[0]=A\n.Patch Names\n[A]\n0=x\n"},
        {"a line without \"=\"", ".Patch Names\n[A]\nGrand\n.Instrument Definitions\nPatch[0]=A\n"},
        {"BASEDON", ".Patch Names\n[A]\nBasedOn=Other\n.Instrument Definitions\nPatch[0]=A\n"},
        {"program out of range", ".Patch Names\n[A]\n128=x\n.Instrument Definitions\nPatch[0]=A\n"},
        {"name with a blank at its end", ".Patch Names\n[A]\n0=x \n.Instrument Definitions\nPatch[0]=A\n"},
        {"two banks of one name", ".Patch Names\n[A]\n[a]\n.Instrument Definitions\nPatch[0]=A\n"},
        {"no line end", ".Patch Names\n[A]\n0=x\n.Instrument Definitions\nPatch[0]=A"},
    };
    // The test asks for at least one fault and not for a particular one, since a single mistake
    // can cause several: definitions before the banks match no bank and also leave the bank
    // without a number.
    for (const Bad& b : bad)
        EXPECT_FALSE(readIns(b.text).faults.empty()) << b.what;
}

// The tool runs once for the whole suite and writes the four files into a temporary folder. The
// tests share that folder and only read from it.
class InstrumentFiles : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        folder_ = new QTemporaryDir;
        ASSERT_TRUE(folder_->isValid());
        const auto run =
            bundletest::runTool("make_instruments", {folder_->path(), "vrn.ins", "gm.ins", "xg.ins", "vor.ins"});
        ASSERT_TRUE(run.started) << bundletest::toolPath("make_instruments").toStdString() << " is not built";
        ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    }
    static void TearDownTestSuite()
    {
        // Deleting the object also removes the folder and its files from disk, so it must live
        // until the last test is done.
        delete folder_;
        folder_ = nullptr;
    }

    static std::string text(const char* name)
    {
        QFile f(folder_->filePath(name));
        // Opened without the text flag, so carriage returns reach the caller unchanged on each
        // platform; the check for line ends relies on that.
        if (!f.open(QIODevice::ReadOnly)) return {};
        const QByteArray b = f.readAll();
        return std::string(b.constData(), std::size_t(b.size()));
    }

    static QTemporaryDir* folder_;
};

QTemporaryDir* InstrumentFiles::folder_ = nullptr;

TEST_F(InstrumentFiles, EachFileReadsCleanlyWithEveryBankNumbered)
{
    struct Expect
    {
        const char* file;
        std::vector<std::pair<std::string, int>> banks; // name, bank number, in file order
    };
    const Expect files[] = {
        {"vrn.ins",
         {{"General MIDI", 0}, {"Variations", 8 * 128}, {"Variations 2", 16 * 128}, {"Drum Kits", 127 * 128}}},
        {"vor.ins",
         {{"General MIDI", 0}, {"Variations", 8 * 128}, {"Variations 2", 16 * 128}, {"Drum Kits", 127 * 128}}},
        {"gm.ins", {{"General MIDI", 0}}},
        {"xg.ins",
         {{"XG Voices", 0},
          {"XG KSP", 1},
          {"XG SFX Voices", 64 * 128},
          {"XG SFX Kits", 126 * 128},
          {"XG Drum Kits", 127 * 128}}},
    };
    for (const Expect& e : files) {
        SCOPED_TRACE(e.file);
        const std::string content = text(e.file);
        ASSERT_FALSE(content.empty());
        EXPECT_EQ(content.find('\r'), std::string::npos) << "lines end in a line feed alone";
        const InsTables t = readIns(content);
        for (const std::string& f : t.faults)
            ADD_FAILURE() << f;
        // Names and numbers are compared as one list, so a missing, added or moved bank fails as
        // well as a wrong number.
        std::vector<std::pair<std::string, int>> banks;
        for (const InsBank& b : t.banks) {
            banks.emplace_back(b.name, b.number);
            EXPECT_EQ(b.msb * 128 + b.lsb, b.number);
            EXPECT_FALSE(t.patchesOf(b.name).empty()) << b.name << " holds no patch";
        }
        EXPECT_EQ(banks, e.banks);
    }
}

TEST_F(InstrumentFiles, GeneralMidiHoldsTheProgramsAndTheDrumKeys)
{
    const InsTables t = readIns(text("gm.ins"));
    const auto programs = t.patchesOf("General MIDI");
    // Keys of a map are distinct, so 128 entries with 0 as the lowest and 127 as the highest leave
    // no program out. The size is asserted first because begin() and rbegin() need an entry.
    ASSERT_EQ(programs.size(), 128u);
    EXPECT_EQ(programs.begin()->first, 0);
    EXPECT_EQ(programs.rbegin()->first, 127);
    const std::map<int, std::string> samples = {{0, "Acoustic Grand Piano"},
                                                {24, "Acoustic Guitar (nylon)"},
                                                {33, "Electric Bass (finger)"},
                                                {48, "String Ensemble 1"},
                                                {73, "Flute"},
                                                {127, "Gunshot"}};
    for (const auto& [program, name] : samples)
        EXPECT_EQ(programs.at(program), name);
    std::set<std::string> distinct;
    for (const auto& [program, name] : programs)
        distinct.insert(name);
    EXPECT_EQ(distinct.size(), 128u);

    ASSERT_EQ(t.noteNames.count("General MIDI Drums"), 1u);
    const auto& drums = t.noteNames.at("General MIDI Drums");
    // From 35 to 81 there are 47 keys, so this size together with the two ends proves that no drum
    // key is left out.
    EXPECT_EQ(drums.size(), 47u);
    EXPECT_EQ(drums.begin()->first, 35);
    EXPECT_EQ(drums.rbegin()->first, 81);
    const std::map<int, std::string> drumSamples = {
        {35, "Acoustic Bass Drum"}, {36, "Bass Drum 1"},    {38, "Acoustic Snare"}, {42, "Closed Hi-Hat"},
        {46, "Open Hi-Hat"},        {49, "Crash Cymbal 1"}, {56, "Cowbell"},        {81, "Open Triangle"}};
    for (const auto& [key, name] : drumSamples)
        EXPECT_EQ(drums.at(key), name);
}

TEST_F(InstrumentFiles, EditionFilesNameEveryProgramAndTheKitsOfTheBuiltInSynthesizer)
{
    const std::string vrn = text("vrn.ins");
    // As the two files are equal, what is checked below for one holds for the other.
    EXPECT_EQ(text("vor.ins"), vrn) << "editions 1 and 2 play the same synthesizer";
    const InsTables t = readIns(vrn);
    const InsTables gm = readIns(text("gm.ins"));
    // Bank 0 gives every program its General MIDI name, the fallback of every other bank.
    EXPECT_EQ(t.patchesOf("General MIDI"), gm.patchesOf("General MIDI"));
    // Bank 5 * 128 + 3 = 643 is not in the file, so these names can come only from bank 0.
    for (int program = 0; program < 128; ++program)
        EXPECT_FALSE(instrumentName(t, 5, 3, program).empty()) << program;
    // Bank 8 * 128 = 1024 has its own name for program 25, while program 0 answers with the name
    // it has in bank 0.
    EXPECT_EQ(instrumentName(t, 8, 0, 25), "12-String Guitar");
    EXPECT_EQ(instrumentName(t, 8, 0, 0), "Acoustic Grand Piano");
    EXPECT_EQ(instrumentName(t, -1, 0, 33), "Electric Bass (finger)");
    // The kits the bundled styles choose on the drum channel (by program) are named.
    const auto kits = t.patchesOf("Drum Kits");
    for (int kit : {0, 8, 16, 24, 25, 32, 40, 48})
        EXPECT_EQ(kits.count(kit), 1u) << kit;
    EXPECT_EQ(instrumentName(t, 127, 0, 40), "Brush Kit");
}

TEST_F(InstrumentFiles, XgFileNamesTheVoicesKitsAndEffects)
{
    const InsTables t = readIns(text("xg.ins"));
    const auto voices = t.patchesOf("XG Voices");
    ASSERT_EQ(voices.size(), 128u);
    EXPECT_EQ(voices.at(0), "GrandPno");
    EXPECT_EQ(voices.at(127), "Gunshot");
    EXPECT_EQ(instrumentName(t, 0, 1, 0), "GrndPnoK");
    EXPECT_EQ(instrumentName(t, 0, 1, 40), "Violin") << "a variation bank falls back to bank 0";
    EXPECT_EQ(instrumentName(t, 127, 0, 0), "Standard Kit");
    EXPECT_EQ(instrumentName(t, 126, 0, 0), "SFX Kit 1");
    EXPECT_EQ(instrumentName(t, 64, 0, 33), "Thunder");
}

TEST_F(InstrumentFiles, TheProgramsReaderLoadsEveryFileAsTheRulesRead)
{
    for (const char* name : {"vrn.ins", "gm.ins", "xg.ins", "vor.ins"}) {
        SCOPED_TRACE(name);
        // Starting from the defaults makes the counts below belong to this file alone, not to the
        // one loaded in the round before.
        GlobalStuff::ResetToDefaults();
        GlobalStuff::LoadIns(*plat::FolderItem::FromPath(folder_->filePath(name).toStdString()));
        const InsTables t = readIns(text(name));
        // The counts are asserted before the loops, because both tables are read with the same
        // index.
        ASSERT_EQ(GlobalStuff::InsBanksCount, int32_t(t.banks.size()));
        ASSERT_EQ(GlobalStuff::InsPatchesCount, int32_t(t.patches.size()));
        for (std::size_t i = 0; i < t.banks.size(); ++i) {
            const CBank& b = *GlobalStuff::InsBank[i];
            EXPECT_EQ(b.BankName, t.banks[i].name);
            EXPECT_EQ(b.BankNr, t.banks[i].number);
            EXPECT_FALSE(b.Deleted);
        }
        for (std::size_t i = 0; i < t.patches.size(); ++i) {
            const CPatch& p = *GlobalStuff::InsPatches[i];
            EXPECT_EQ(p.PatchName, t.patches[i].name);
            EXPECT_EQ(p.PatchNr, t.patches[i].program);
            EXPECT_EQ(p.BankNr, t.patches[i].bankNumber);
            EXPECT_FALSE(p.Deleted);
        }
        // What the program writes back reads as the same tables.
        const std::string written = zel::ins::insText();
        const InsTables again = readIns(written);
        EXPECT_TRUE(again.faults.empty()) << again.faults.front();
        EXPECT_EQ(again.banks.size(), t.banks.size());
        EXPECT_EQ(again.patches.size(), t.patches.size());
    }
    // These tables are static and outlive the test, so the last file's banks are not left behind
    // for other tests.
    GlobalStuff::ResetToDefaults();
}

} // namespace
