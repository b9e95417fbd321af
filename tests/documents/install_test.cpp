// The first-run installation from a bundle made in a temporary folder: each edition's result, replaced and
// kept files, missing sources, and an installation that stopped halfway and completes at the next start.

#include "documents_test_support.h"
#include "platform/io_test_support.h"

#include "documents/InstallList.h"

#include <filesystem>
#include <set>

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
    void makeBundle(int32_t edition, const std::string& cfg, const std::string& ins)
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
        fStartFolder = item(contents_);
    }

    std::string contents_;
};

TEST_F(InstallTest, EditionFour)
{
    makeBundle(4, "zel.cfg", "");
    ASSERT_TRUE(FirstSessionInstallPending());
    FirstSessionInstall();

    EXPECT_EQ(filesIn(data_), (std::set<std::string>{"zel.cfg", "Styles", "Songs"}))
        << "no MIDI files folder in edition 4";
    EXPECT_EQ(coretest::readFile(data_ + "zel.cfg"), "bundle zel.cfg");
    const auto& styles = zel::docs::installedStyles();
    EXPECT_EQ(styles.size(), 63u);
    EXPECT_EQ(filesIn(data_ + "Styles"), std::set<std::string>(styles.begin(), styles.end()));
    EXPECT_EQ(filesIn(data_ + "Songs"),
              (std::set<std::string>{"Danny boy.sng", "Go down Moses.sng", "Home on the range.sng",
                                     "Pack up your troubles.sng", "Greensleeves.mid"}));
    EXPECT_EQ(coretest::readFile(data_ + "Songs/Greensleeves.mid"), "bundle Greensleeves.mid");
    EXPECT_TRUE(fs::is_directory(contents_ + "Files"));
    EXPECT_TRUE(filesIn(contents_ + "Files").empty());
    EXPECT_FALSE(fs::exists(contents_ + "Styles"));
    EXPECT_FALSE(fs::exists(contents_ + "Songs"));
    EXPECT_TRUE(fs::exists(contents_ + "Resources"));
    EXPECT_FALSE(FirstSessionInstallPending());
}

TEST_F(InstallTest, EditionsOneToThree)
{
    struct Case
    {
        int32_t edition;
        const char* cfg;
        const char* ins;
        std::size_t moved;
        std::vector<std::string> removedFolders;
        std::vector<std::string> subfolders;
    };
    const Case cases[] = {
        {1, "vrn.cfg", "vrn.ins", 94, {"Styles", "MIDI files", "Songs"}, {"MIDI files", "Songs", "Styles"}},
        {2, "vor.cfg", "vor.ins", 0, {}, {}},
        {3, "lumetta.cfg", "", 23, {"MIDI files"}, {"MIDI files"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edition);
        fs::remove_all(homePath_ + "/App");
        makeBundle(c.edition, c.cfg, c.ins);
        if (c.edition == 2) doctest::writeFile(contents_ + "Files/vor.cfg", "bundle vor.cfg");
        FirstSessionInstall();
        std::size_t moved = 0;
        std::vector<std::string> subfolders;
        if (fs::exists(data_))
            for (const auto& e : fs::recursive_directory_iterator(data_)) {
                if (e.is_regular_file() && e.path().filename() != "log.txt") ++moved;
                if (e.is_directory()) subfolders.push_back(e.path().filename().string());
            }
        std::sort(subfolders.begin(), subfolders.end());
        EXPECT_EQ(moved, c.moved);
        EXPECT_EQ(subfolders, c.subfolders);
        for (const auto& folder : c.removedFolders)
            EXPECT_FALSE(fs::exists(contents_ + folder)) << folder;
        EXPECT_TRUE(fs::is_directory(contents_ + "Files"));
        if (c.edition == 2) {
            EXPECT_FALSE(fs::exists(data_));
            EXPECT_TRUE(fs::exists(contents_ + "Files/vor.cfg"));
        } else {
            EXPECT_TRUE(filesIn(contents_ + "Files").empty());
        }
    }
    EXPECT_EQ(coretest::readFile(data_ + "MIDI files/playlist.lst"), "bundle playlist.lst");
}

TEST_F(InstallTest, SameNamedFilesAreReplacedAndOthersKept)
{
    makeBundle(4, "zel.cfg", "");
    doctest::writeFile(data_ + "zel.cfg", "old configuration");
    doctest::writeFile(data_ + "Styles/Jazz.sty", "old jazz");
    doctest::writeFile(data_ + "Styles/Mine.sty", "my own style");
    FirstSessionInstall();
    EXPECT_EQ(coretest::readFile(data_ + "zel.cfg"), "bundle zel.cfg");
    EXPECT_EQ(coretest::readFile(data_ + "Styles/Jazz.sty"), "bundle Jazz.sty");
    EXPECT_EQ(coretest::readFile(data_ + "Styles/Mine.sty"), "my own style");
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
    EXPECT_FALSE(fs::exists(contents_ + "Styles"));
    const std::string text = coretest::readFile(log);
    EXPECT_NE(text.find("Styles/Waltz.sty is not in the application bundle"), std::string::npos) << text;
    EXPECT_NE(text.find("has no folder"), std::string::npos) << text;
    EXPECT_FALSE(FirstSessionInstallPending());
}

TEST_F(InstallTest, AFailedCopyKeepsBothFilesAndTheNextStartCompletes)
{
    makeBundle(4, "zel.cfg", "");
    // Jazz.sty cannot be written: a folder stands at its place.
    fs::create_directories(data_ + "Styles/Jazz.sty");
    FirstSessionInstall();
    EXPECT_EQ(coretest::readFile(contents_ + "Styles/Jazz.sty"), "bundle Jazz.sty") << "the source stays";
    EXPECT_TRUE(fs::exists(contents_ + "Styles")) << "a folder that still holds files is kept";
    EXPECT_EQ(coretest::readFile(data_ + "Styles/Ballad.sty"), "bundle Ballad.sty");
    ASSERT_TRUE(FirstSessionInstallPending());

    // The user changed the settings meanwhile; the next start completes without touching them.
    doctest::writeFile(data_ + "zel.cfg", "the user's settings");
    fs::remove(data_ + "Styles/Jazz.sty");
    FirstSessionInstall();
    EXPECT_EQ(coretest::readFile(data_ + "Styles/Jazz.sty"), "bundle Jazz.sty");
    EXPECT_FALSE(fs::exists(contents_ + "Styles"));
    EXPECT_EQ(coretest::readFile(data_ + "zel.cfg"), "the user's settings");
    EXPECT_FALSE(FirstSessionInstallPending());
}

TEST_F(InstallTest, AnInstallationCutOffHalfwayRunsAgainFromTheBundlesConfiguration)
{
    makeBundle(4, "zel.cfg", "");
    // As left by a run that stopped after a few styles: the configuration was copied but is still in the bundle.
    doctest::writeFile(data_ + "zel.cfg", "bundle zel.cfg");
    for (const std::string name : {"AngelGroove.sty", "BackGround.sty"}) {
        doctest::writeFile(data_ + "Styles/" + name, "bundle " + name);
        fs::remove(contents_ + "Styles/" + name);
    }
    ASSERT_TRUE(fs::exists(contents_ + "Files/zel.cfg"));
    FirstSessionInstall();
    EXPECT_EQ(filesIn(data_ + "Styles").size(), 63u);
    EXPECT_EQ(filesIn(data_ + "Songs").size(), 5u);
    EXPECT_FALSE(fs::exists(contents_ + "Files/zel.cfg"));
    EXPECT_FALSE(fs::exists(contents_ + "Styles"));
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
    EXPECT_FALSE(fs::exists(contents_ + "Styles/Jazz.sty"));
}

} // namespace
