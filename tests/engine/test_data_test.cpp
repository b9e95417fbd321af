// The lookup of the shared test data: the environment variable wins over the built-in folder, and a missing
// file or folder is reported with its full path.

#include "support/TestData.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

// Sets ZEL_TESTDATA_DIR for one test and puts the old value back.
class TestDataDirOverride
{
  public:
    explicit TestDataDirOverride(const std::string& value)
    {
        // The value is copied into a string before setenv runs, because the pointer from getenv
        // may dangle once the variable changes.
        if (const char* old = std::getenv("ZEL_TESTDATA_DIR")) old_ = old;
        ::setenv("ZEL_TESTDATA_DIR", value.c_str(), 1);
    }
    ~TestDataDirOverride()
    {
        // An empty old_ means the variable was not set at all, so it is removed again rather than
        // left behind as an empty value.
        if (old_)
            ::setenv("ZEL_TESTDATA_DIR", old_->c_str(), 1);
        else
            ::unsetenv("ZEL_TESTDATA_DIR");
    }
    // A copy would restore the environment a second time when it is destroyed, so copying is ruled
    // out.
    TestDataDirOverride(const TestDataDirOverride&) = delete;
    TestDataDirOverride& operator=(const TestDataDirOverride&) = delete;

  private:
    std::optional<std::string> old_;
};

TEST(TestData, TheEnvironmentNamesTheFolderAndFindsWhatIsInIt)
{
    // The process id in the name keeps test runs in parallel processes from sharing or deleting
    // each other's folder.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("zel_testdata_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "midi");
    // The stream is a temporary that closes at the end of this statement, so the file is on disk
    // before the lookups start.
    std::ofstream(dir / "midi" / "a.mid") << "MThd";
    {
        TestDataDirOverride env(dir.string());
        EXPECT_EQ(zeltest::testDataDir(), dir);
        EXPECT_EQ(zeltest::testDataPath("midi/a.mid"), (dir / "midi/a.mid").string());
        EXPECT_EQ(zeltest::findTestData("midi/a.mid"), std::optional<std::string>((dir / "midi/a.mid").string()));
        // A folder counts as a find just like a file.
        EXPECT_EQ(zeltest::findTestData("midi"), std::optional<std::string>((dir / "midi").string()));
        EXPECT_EQ(zeltest::findTestData("midi/b.mid"), std::nullopt);
        EXPECT_EQ(zeltest::findTestData("styles"), std::nullopt);
    }
    std::filesystem::remove_all(dir);
}

TEST(TestData, AMissingFolderFindsNothingAndTheMessageNamesThePath)
{
    TestDataDirOverride env("/nonexistent/testdata");
    EXPECT_EQ(zeltest::findTestData("midi"), std::nullopt);
    EXPECT_EQ(zeltest::findTestData("styles/LingusFunk.S066.sty"), std::nullopt);
    const std::string message = zeltest::missingTestDataMessage("styles/LingusFunk.S066.sty");
    // Looks for the full path alone, so the wording around it may change freely.
    EXPECT_NE(message.find("/nonexistent/testdata/styles/LingusFunk.S066.sty"), std::string::npos) << message;
}

TEST(TestData, WithoutTheEnvironmentTheBuiltInFolderIsUsed)
{
    TestDataDirOverride env("");
    // Here ZEL_TESTDATA_DIR is the macro set at build time, not the environment variable of the
    // same name.
    EXPECT_EQ(zeltest::testDataDir(), std::filesystem::path(ZEL_TESTDATA_DIR));
}

} // namespace
