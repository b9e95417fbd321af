// The first-run installation from a bundle made in a temporary folder: each edition's result, a bundle that
// keeps its files for every data folder, the record of the installed version with updates from a newer
// bundle, kept user files, missing sources, and an installation that stopped and completes at the next start.

#include "documents_test_support.h"
#include "platform/io_test_support.h"

#include "documents/InstallList.h"
#include "documents/InstalledRecord.h"
#include "platform/Dialogs.h"

#include <QDir>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <tuple>

namespace {

using namespace GlobalStuff;
namespace fs = std::filesystem;

std::set<std::string> filesIn(const std::string& folder)
{
    std::set<std::string> out;
    if (!fs::is_directory(folder)) return out;
    for (const auto& e : fs::directory_iterator(folder))
        out.insert(e.path().filename().string());
    return out;
}

class InstallTest : public doctest::DocumentsTest
{
  protected:
    void SetUp() override
    {
        DocumentsTest::SetUp();
        contents_ = homePath_ + "/App/Zelmora v3.1.app/Contents/";
    }

    // A bundle holding every file of the edition's list; each file's bytes name it.
    void makeBundle(int32_t edition, const std::string& cfg, const std::string& ins, const std::string& version = "3.1")
    {
        startEdition(edition);
        CfgFileName = cfg;
        InsFileName = ins;
        // The data folder does not exist before the first run.
        fs::remove_all(data_);
        for (const auto& group : zel::docs::installList(edition, cfg, ins))
            for (const auto& name : group.files)
                doctest::writeFile(contents_ + group.folder + "/" + name, "bundle " + name);
        fs::create_directories(contents_ + "Resources");
        doctest::writeFile(contents_ + "Version", version + "\n");
        fStartFolder = item(contents_);
    }

    // Every file of the bundle with its bytes.
    std::map<std::string, std::string> bundleFiles() const
    {
        std::map<std::string, std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(contents_))
            if (e.is_regular_file()) out[e.path().string()] = coretest::readFile(e.path().string());
        return out;
    }

    // Another user's (or another Documents folder's) data folder becomes the current one.
    void useOtherDataFolder(const std::string& home)
    {
        // The start-up makes the Documents folder; the data folder in it is the installation's to make.
        QDir().mkpath(QString::fromStdString(homePath_ + "/" + home + "/Documents"));
        data_ = homePath_ + "/" + home + "/Documents/Zelmora v3.1/";
        fDocuments = item(data_);
    }

    std::string contents_;
};

TEST_F(InstallTest, EditionFourCopiesTheDataAndTheBundleKeepsIt)
{
    makeBundle(4, "zel.cfg", "");
    const auto bundle = bundleFiles();
    ASSERT_TRUE(FirstSessionInstallPending());
    FirstSessionInstall();

    EXPECT_EQ(filesIn(data_), (std::set<std::string>{"zel.cfg", "Styles", "Songs", "installed.txt"}))
        << "no MIDI files folder in edition 4";
    EXPECT_EQ(coretest::readFile(data_ + "zel.cfg"), "bundle zel.cfg");
    const auto record = zel::docs::readInstalledRecord(coretest::readFile(data_ + "installed.txt"));
    EXPECT_EQ(record.version, "3.1");
    EXPECT_EQ(record.sums.size(), 1u + 63u + 5u) << "a sum for every installed file";
    EXPECT_EQ(record.sums.at("Files/zel.cfg"), zel::docs::contentSum("bundle zel.cfg"));
    const auto& styles = zel::docs::installedStyles();
    EXPECT_EQ(styles.size(), 63u);
    EXPECT_EQ(filesIn(data_ + "Styles"), std::set<std::string>(styles.begin(), styles.end()));
    EXPECT_EQ(filesIn(data_ + "Songs"),
              (std::set<std::string>{"Danny boy.sng", "Go down Moses.sng", "Home on the range.sng",
                                     "Pack up your troubles.sng", "Greensleeves.mid"}));
    EXPECT_EQ(coretest::readFile(data_ + "Songs/Greensleeves.mid"), "bundle Greensleeves.mid");
    EXPECT_EQ(bundleFiles(), bundle) << "the bundle keeps every file";
    EXPECT_FALSE(FirstSessionInstallPending());
}

TEST_F(InstallTest, EditionsOneToThree)
{
    struct Case
    {
        int32_t edition;
        const char* cfg;
        const char* ins;
        std::size_t copied;
        std::vector<std::string> subfolders;
    };
    const Case cases[] = {
        {1, "vrn.cfg", "vrn.ins", 94, {"MIDI files", "Songs", "Styles"}},
        {2, "vor.cfg", "vor.ins", 3, {}},
        {3, "lumetta.cfg", "", 23, {"MIDI files"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edition);
        fs::remove_all(homePath_ + "/App");
        makeBundle(c.edition, c.cfg, c.ins);
        const auto bundle = bundleFiles();
        FirstSessionInstall();
        std::size_t copied = 0;
        std::vector<std::string> subfolders;
        if (fs::exists(data_))
            for (const auto& e : fs::recursive_directory_iterator(data_)) {
                const std::string name = e.path().filename().string();
                if (e.is_regular_file() && name != "log.txt" && name != "installed.txt") ++copied;
                if (e.is_directory()) subfolders.push_back(name);
            }
        std::sort(subfolders.begin(), subfolders.end());
        EXPECT_EQ(copied, c.copied);
        EXPECT_EQ(subfolders, c.subfolders);
        EXPECT_EQ(bundleFiles(), bundle);
        EXPECT_FALSE(FirstSessionInstallPending());
        if (c.edition == 2) {
            // The start-up reads the instrument file and the loops file from the data folder.
            EXPECT_EQ(filesIn(data_), (std::set<std::string>{"vor.cfg", "vor.ins", "midiloops.mid", "installed.txt"}));
            EXPECT_EQ(coretest::readFile(data_ + "midiloops.mid"), "bundle midiloops.mid");
        }
    }
    EXPECT_EQ(coretest::readFile(data_ + "MIDI files/playlist.lst"), "bundle playlist.lst");
}

TEST_F(InstallTest, EveryDataFolderIsInstalledFromTheSameBundle)
{
    makeBundle(4, "zel.cfg", "");
    const auto bundle = bundleFiles();
    FirstSessionInstall();
    const std::string first = data_;
    doctest::writeFile(first + "zel.cfg", "the first user's settings");
    doctest::writeFile(first + "Songs/Mine.sng", "the first user's song");

    // A second user of the computer, then a new Documents folder of the first one.
    for (const char* home : {"second user", "new documents"}) {
        SCOPED_TRACE(home);
        useOtherDataFolder(home);
        ASSERT_TRUE(FirstSessionInstallPending());
        FirstSessionInstall();
        EXPECT_EQ(coretest::readFile(data_ + "zel.cfg"), "bundle zel.cfg");
        EXPECT_EQ(filesIn(data_ + "Styles").size(), 63u);
        EXPECT_EQ(filesIn(data_ + "Songs").size(), 5u);
        EXPECT_FALSE(FirstSessionInstallPending());
    }
    EXPECT_EQ(bundleFiles(), bundle);
    EXPECT_EQ(coretest::readFile(first + "zel.cfg"), "the first user's settings");
    EXPECT_EQ(coretest::readFile(first + "Songs/Mine.sng"), "the first user's song");
}

TEST_F(InstallTest, AnInstalledFolderIsLeftAloneUntilANewerBundleComes)
{
    struct Case
    {
        const char* recorded; // the data folder's record (of an older program: the version alone)
        const char* bundle;   // the bundle's version
        bool update;          // the bundle is newer: its files are installed beside the user's
    };
    const Case cases[] = {
        {"3.1", "3.1", false}, {"3.1.2", "3.1", false}, {"3.10", "3.9", false},
        {"3.0", "3.1", true},  {"3.1", "3.1.1", true},  {"3.9", "3.10", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.recorded) + " then " + c.bundle);
        fs::remove_all(homePath_ + "/App");
        makeBundle(4, "zel.cfg", "", c.bundle);
        doctest::writeFile(data_ + "installed.txt", std::string(c.recorded) + "\n");
        doctest::writeFile(data_ + "zel.cfg", "the user's settings");
        doctest::writeFile(data_ + "Styles/Jazz.sty", "the user's jazz");
        doctest::writeFile(data_ + "Styles/Mine.sty", "my own style");
        plat::DialogScript::reset();
        if (c.update) plat::DialogScript::expectMessage("OK");
        EXPECT_EQ(FirstSessionInstallPending(), c.update);
        if (FirstSessionInstallPending()) FirstSessionInstall();
        // A record without sums cannot tell an installed file from the user's: every differing file is kept.
        EXPECT_EQ(coretest::readFile(data_ + "zel.cfg"), "the user's settings");
        EXPECT_EQ(coretest::readFile(data_ + "Styles/Jazz.sty"), "the user's jazz");
        EXPECT_EQ(coretest::readFile(data_ + "Styles/Mine.sty"), "my own style");
        const std::string besideCfg = data_ + "zel (version " + c.bundle + ").cfg";
        const std::string besideJazz = data_ + "Styles/Jazz (version " + c.bundle + ").sty";
        EXPECT_EQ(fs::exists(besideCfg), c.update);
        EXPECT_EQ(fs::exists(besideJazz), c.update);
        if (c.update) {
            EXPECT_EQ(coretest::readFile(besideCfg), "bundle zel.cfg");
            EXPECT_EQ(coretest::readFile(besideJazz), "bundle Jazz.sty");
            EXPECT_EQ(plat::DialogScript::shown().size(), 1u);
            EXPECT_EQ(plat::DialogScript::pending(), 0u);
        } else {
            EXPECT_TRUE(plat::DialogScript::shown().empty());
        }
        const std::string record = coretest::readFile(data_ + "installed.txt");
        EXPECT_EQ(record.substr(0, record.find('\n')), c.update ? c.bundle : c.recorded);
        EXPECT_FALSE(FirstSessionInstallPending());
    }
    plat::DialogScript::reset();
}

// A record that cannot be read (beyond the largest one read, a folder, not a record's text) holds no sums: the
// installation cannot tell the files it wrote from the user's. Each file that differs from the bundle's is
// kept with the new version beside it and the user is told of it; a missing one is installed, one with the
// bundle's bytes stays; the new record holds every file's sum.
TEST_F(InstallTest, AnUnreadableRecordKeepsAndListsEveryFileThatDiffersAndTheNewRecordHoldsEverySum)
{
    struct Case
    {
        const char* what;
        std::function<void(const std::string& path)> spoil;
        bool recordWritable;
    };
    const Case cases[] = {
        {"too large",
         [](const std::string& path) {
             doctest::writeFile(path, "3.1\n" + std::string(std::size_t(zel::docs::kMaxInstalledRecordBytes), '#'));
         },
         true},
        {"a folder", [](const std::string& path) { fs::create_directories(path + "/inside"); }, false},
        {"garbage", [](const std::string& path) { doctest::writeFile(path, std::string("99\0\xff\x01\x89PNG", 9)); },
         true},
        {"not a version", [](const std::string& path) { doctest::writeFile(path, "<html>\n<body>\n"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(homePath_ + "/App");
        makeBundle(4, "zel.cfg", "", "3.1");
        FirstSessionInstall();
        ASSERT_FALSE(FirstSessionInstallPending());
        fs::remove(data_ + "installed.txt");
        c.spoil(data_ + "installed.txt");
        doctest::writeFile(data_ + "zel.cfg", "the user's settings");
        doctest::writeFile(data_ + "Styles/Jazz.sty", "an older jazz");
        fs::remove(data_ + "Styles/Waltz.sty");

        EXPECT_TRUE(FirstSessionInstallPending()) << "the version of an unreadable record is not read";
        plat::DialogScript::reset();
        plat::DialogScript::expectMessage("OK");
        FirstSessionInstall();
        const auto shown = plat::DialogScript::shown();
        EXPECT_EQ(shown.size(), 1u) << "told once";
        if (shown.size() != 1u) continue;
        EXPECT_NE(shown[0].text.find("2 files"), std::string::npos) << shown[0].text;
        for (const auto& [file, beside, bundled] :
             {std::tuple<std::string, std::string, std::string>{"zel.cfg", "zel (version 3.1).cfg", "bundle zel.cfg"},
              {"Styles/Jazz.sty", "Styles/Jazz (version 3.1).sty", "bundle Jazz.sty"}}) {
            EXPECT_NE(shown[0].text.find(data_ + file), std::string::npos) << shown[0].text;
            EXPECT_NE(shown[0].text.find(data_ + beside), std::string::npos) << shown[0].text;
            EXPECT_EQ(coretest::readFile(data_ + beside), bundled);
        }
        EXPECT_EQ(coretest::readFile(data_ + "zel.cfg"), "the user's settings");
        EXPECT_EQ(coretest::readFile(data_ + "Styles/Jazz.sty"), "an older jazz");
        EXPECT_EQ(coretest::readFile(data_ + "Styles/Waltz.sty"), "bundle Waltz.sty");
        EXPECT_FALSE(fs::exists(data_ + "Styles/Ballad (version 3.1).sty")) << "the bundle's bytes: nothing to keep";
        if (!c.recordWritable) {
            EXPECT_TRUE(fs::is_directory(data_ + "installed.txt")) << "the folder is not the program's to remove";
            continue;
        }
        const auto record = zel::docs::readInstalledRecord(coretest::readFile(data_ + "installed.txt"));
        EXPECT_EQ(record.version, "3.1");
        EXPECT_EQ(record.sums.size(), 1u + 63u + 5u) << "a sum for every installed file";
        EXPECT_EQ(record.sums.at("Files/zel.cfg"), zel::docs::contentSum("bundle zel.cfg"));
        EXPECT_EQ(record.sums.at("Styles/Jazz.sty"), zel::docs::contentSum("bundle Jazz.sty"));
        EXPECT_FALSE(FirstSessionInstallPending());
    }
    plat::DialogScript::reset();
}

// An update over an installed folder: each kind of installed file (configuration, voice list, instrument
// definitions, style, MIDI song, song sheet) that the user changed stays as it is and gets the new version
// beside it; the files as the last installation wrote them take the new version; the user is told once.
TEST_F(InstallTest, AnUpdateKeepsWhatTheUserChangedAndReplacesTheRest)
{
    makeBundle(1, "vrn.cfg", "vrn.ins", "12.2");
    FirstSessionInstall();
    ASSERT_FALSE(FirstSessionInstallPending());

    // The user's changes: one file of each kind.
    const std::vector<std::string> changed = {"vrn.cfg",
                                              "vrn.ins",
                                              "xg.ins",
                                              "Styles/Jazz.sty",
                                              "MIDI files/" + *filesIn(data_ + "MIDI files").begin(),
                                              "Songs/" + *filesIn(data_ + "Songs").begin()};
    for (const std::string& file : changed)
        doctest::writeFile(data_ + file, "the user's " + file);

    // A newer bundle whose every file differs from the last one's.
    for (const auto& group : zel::docs::installList(1, "vrn.cfg", "vrn.ins"))
        for (const auto& name : group.files)
            doctest::writeFile(contents_ + group.folder + "/" + name, "new " + name);
    doctest::writeFile(contents_ + "Version", "12.3\n");
    ASSERT_TRUE(FirstSessionInstallPending());
    plat::DialogScript::reset();
    plat::DialogScript::expectMessage("OK");
    FirstSessionInstall();

    const auto shown = plat::DialogScript::shown();
    ASSERT_EQ(shown.size(), 1u) << "told once";
    for (const std::string& file : changed) {
        SCOPED_TRACE(file);
        EXPECT_EQ(coretest::readFile(data_ + file), "the user's " + file);
        const fs::path path(file);
        const std::string beside =
            (path.parent_path() / (path.stem().string() + " (version 12.3)" + path.extension().string())).string();
        const std::string name = path.filename().string();
        EXPECT_EQ(coretest::readFile(data_ + beside), "new " + name);
        EXPECT_NE(shown[0].text.find(data_ + file), std::string::npos) << shown[0].text;
        EXPECT_NE(shown[0].text.find(data_ + beside), std::string::npos) << shown[0].text;
    }
    // The files the user left alone take the new version, without a copy.
    EXPECT_EQ(coretest::readFile(data_ + "gm.ins"), "new gm.ins");
    EXPECT_EQ(coretest::readFile(data_ + "Styles/Ballad.sty"), "new Ballad.sty");
    EXPECT_FALSE(fs::exists(data_ + "Styles/Ballad (version 12.3).sty"));
    EXPECT_FALSE(FirstSessionInstallPending());

    // The next update: a kept file is still the user's; one the user replaced by the new version is updated.
    doctest::writeFile(data_ + "xg.ins", "new xg.ins");
    for (const auto& group : zel::docs::installList(1, "vrn.cfg", "vrn.ins"))
        for (const auto& name : group.files)
            doctest::writeFile(contents_ + group.folder + "/" + name, "newer " + name);
    doctest::writeFile(contents_ + "Version", "12.4\n");
    plat::DialogScript::reset();
    plat::DialogScript::expectMessage("OK");
    FirstSessionInstall();
    EXPECT_EQ(plat::DialogScript::shown().size(), 1u);
    EXPECT_EQ(coretest::readFile(data_ + "vrn.cfg"), "the user's vrn.cfg");
    EXPECT_EQ(coretest::readFile(data_ + "vrn (version 12.4).cfg"), "newer vrn.cfg");
    EXPECT_EQ(coretest::readFile(data_ + "xg.ins"), "newer xg.ins");
    EXPECT_FALSE(fs::exists(data_ + "xg (version 12.4).ins"));
    EXPECT_EQ(coretest::readFile(data_ + "gm.ins"), "newer gm.ins");

    // Nothing kept, nothing told.
    doctest::writeFile(contents_ + "Version", "12.5\n");
    plat::DialogScript::reset();
    std::string record = coretest::readFile(data_ + "installed.txt");
    // Without the changed files the update has nothing to keep.
    for (const std::string& file : changed)
        fs::copy_file(contents_ + (file.find('/') == std::string::npos ? "Files/" + file : file), data_ + file,
                      fs::copy_options::overwrite_existing);
    FirstSessionInstall();
    EXPECT_TRUE(plat::DialogScript::shown().empty());
    record = coretest::readFile(data_ + "installed.txt");
    EXPECT_EQ(record.substr(0, record.find('\n')), "12.5");
    plat::DialogScript::reset();
}

TEST(InstalledRecordText, ReadsWhatItWritesAndOlderRecords)
{
    zel::docs::InstalledRecord r;
    r.version = "12.3";
    r.sums["Files/vrn.cfg"] = zel::docs::contentSum("a");
    r.sums["Styles/Jazz (version 2).sty"] = zel::docs::contentSum("b");
    const zel::docs::InstalledRecord back = zel::docs::readInstalledRecord(zel::docs::installedRecordText(r));
    EXPECT_EQ(back.version, r.version);
    EXPECT_EQ(back.sums, r.sums);
    EXPECT_NE(zel::docs::contentSum("a"), zel::docs::contentSum("b"));
    EXPECT_NE(zel::docs::contentSum(std::string(1, '\0')), zel::docs::contentSum(std::string(2, '\0')));

    struct Case
    {
        const char* text;
        const char* version;
        std::size_t sums;
    };
    const Case cases[] = {
        {"", "", 0},
        {"3.1\n", "3.1", 0},
        {" 3.1 \r\n", "3.1", 0},
        {"3.1", "3.1", 0},
        {"3.1\n0123456789abcdef Files/a.cfg\n", "3.1", 1},
        {"3.1\r\n0123456789abcdef Files/a.cfg\r\n", "3.1", 1},
        {"3.1\n0123456789ABCDEF Files/a.cfg\n", "3.1", 0},  // not a sum this program writes
        {"3.1\n0123456789abcde Files/a.cfg\n", "3.1", 0},   // too short
        {"3.1\n0123456789abcdef \n", "3.1", 0},             // no name
        {"3.1\n0123456789abcdef a\tb\n", "3.1", 0},         // a control character
        {"3.1\ngarbage\n\n0123456789abcdef x\n", "3.1", 1}, // the rest is read
        // A line of a form this reader does not know is skipped, whatever sum and name it holds.
        {"3.1\n0123456789abcdef Files/a.cfg\nwritten fedcba9876543210 Files/a.cfg\n", "3.1", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto read = zel::docs::readInstalledRecord(c.text);
        EXPECT_EQ(read.version, c.version);
        EXPECT_EQ(read.sums.size(), c.sums);
        EXPECT_TRUE(zel::docs::isInstalledRecordText(c.text));
    }
    // Texts that are no record: what they hold tells nothing of an installation.
    for (const std::string& text : {std::string("3.1\n\0", 5), std::string("v3.1\n"), std::string("\x89PNG\r\n"),
                                    std::string("<html>\n"), std::string("3.1\x01\n"), "3" + std::string(64, '1')})
        EXPECT_FALSE(zel::docs::isInstalledRecordText(text)) << text;
}

TEST_F(InstallTest, AFolderWithoutARecordKeepsTheUsersFilesAndGetsTheMissingOnes)
{
    makeBundle(4, "zel.cfg", "");
    doctest::writeFile(data_ + "zel.cfg", "old configuration");
    doctest::writeFile(data_ + "Styles/Jazz.sty", "old jazz");
    doctest::writeFile(data_ + "Styles/Mine.sty", "my own style");
    ASSERT_TRUE(FirstSessionInstallPending());
    FirstSessionInstall();
    EXPECT_EQ(coretest::readFile(data_ + "zel.cfg"), "old configuration");
    EXPECT_EQ(coretest::readFile(data_ + "Styles/Jazz.sty"), "old jazz");
    EXPECT_EQ(coretest::readFile(data_ + "Styles/Mine.sty"), "my own style");
    EXPECT_EQ(coretest::readFile(data_ + "Styles/Ballad.sty"), "bundle Ballad.sty");
    EXPECT_EQ(filesIn(data_ + "Styles").size(), 64u);
    EXPECT_FALSE(FirstSessionInstallPending());
}

TEST_F(InstallTest, ABundleWithoutItsDataOrWithoutAVersion)
{
    makeBundle(4, "zel.cfg", "");
    fs::remove(contents_ + "Version");
    ASSERT_TRUE(FirstSessionInstallPending());
    FirstSessionInstall();
    const std::string record = coretest::readFile(data_ + "installed.txt");
    EXPECT_EQ(record.substr(0, record.find('\n') + 1), "\n") << "an empty version line";
    EXPECT_FALSE(FirstSessionInstallPending());

    fs::remove_all(data_);
    fs::remove(contents_ + "Files/zel.cfg");
    EXPECT_FALSE(FirstSessionInstallPending()) << "a bundle without the configuration holds no data";
}

TEST_F(InstallTest, FilesMissingFromTheBundleAreReportedAndTheRestInstalled)
{
    makeBundle(4, "zel.cfg", "");
    const std::string log = openLog();
    fs::remove(contents_ + "Styles/Waltz.sty");
    fs::remove_all(contents_ + "Songs");
    doctest::writeFile(data_ + "Styles/Waltz.sty", "an older waltz");
    FirstSessionInstall();
    EXPECT_EQ(filesIn(data_ + "Styles").size(), 63u);
    EXPECT_EQ(coretest::readFile(data_ + "Styles/Waltz.sty"), "an older waltz") << "no source: target untouched";
    const std::string text = coretest::readFile(log);
    EXPECT_NE(text.find("Styles/Waltz.sty is not in the application bundle"), std::string::npos) << text;
    EXPECT_NE(text.find("has no folder"), std::string::npos) << text;
    EXPECT_FALSE(FirstSessionInstallPending());
}

TEST_F(InstallTest, AFailedCopyLeavesNoRecordAndTheNextStartCompletes)
{
    makeBundle(4, "zel.cfg", "");
    // The songs cannot be copied: a file stands where their folder would be made.
    doctest::writeFile(data_ + "Songs", "a file");
    FirstSessionInstall();
    EXPECT_EQ(coretest::readFile(data_ + "Styles/Ballad.sty"), "bundle Ballad.sty");
    EXPECT_EQ(coretest::readFile(data_ + "Songs"), "a file");
    EXPECT_FALSE(fs::exists(data_ + "installed.txt")) << "not complete: no record";
    ASSERT_TRUE(FirstSessionInstallPending());

    // The user changed the settings meanwhile; the next start completes without touching them.
    doctest::writeFile(data_ + "zel.cfg", "the user's settings");
    fs::remove(data_ + "Songs");
    FirstSessionInstall();
    EXPECT_EQ(filesIn(data_ + "Songs").size(), 5u);
    EXPECT_EQ(coretest::readFile(data_ + "zel.cfg"), "the user's settings");
    EXPECT_FALSE(FirstSessionInstallPending());
}

TEST_F(InstallTest, AFailedWriteNeverLosesTheTarget)
{
    makeBundle(4, "zel.cfg", "");
    doctest::writeFile(data_ + "Styles/Jazz.sty", "old jazz");
    fs::create_directories(data_ + "Songs");
    {
        iotest::FileSizeLimit limit(4);
        EXPECT_FALSE(MoveFile("Jazz.sty", item(contents_ + "Styles/"), data_ + "Styles/"));
    }
    EXPECT_EQ(coretest::readFile(data_ + "Styles/Jazz.sty"), "old jazz");
    EXPECT_EQ(coretest::readFile(contents_ + "Styles/Jazz.sty"), "bundle Jazz.sty");
    EXPECT_TRUE(MoveFile("Jazz.sty", item(contents_ + "Styles/"), data_ + "Styles/"));
    EXPECT_EQ(coretest::readFile(data_ + "Styles/Jazz.sty"), "bundle Jazz.sty");
    EXPECT_EQ(coretest::readFile(contents_ + "Styles/Jazz.sty"), "bundle Jazz.sty") << "the source stays";
}

TEST(InstallVersions, CompareVersionsPartByPartAsNumbers)
{
    struct Case
    {
        const char* a;
        const char* b;
        int result;
    };
    const Case cases[] = {
        {"3.1", "3.1", 0}, {"3.1", "3.1.0", 0}, {"3.1", "3.2", -1}, {"3.10", "3.9", 1},
        {"", "0", 0},      {"", "3.1", -1},     {"4", "3.99", 1},   {"3.1b", "3.1", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompareVersions(c.a, c.b), c.result) << c.a << " vs " << c.b;
        EXPECT_EQ(CompareVersions(c.b, c.a), -c.result) << c.b << " vs " << c.a;
    }
}

} // namespace
