// Every save that the user asks for tells a failure in one message box that names the file and the reason;
// the old file stays and the document still counts as unsaved. The quit's save of the settings only logs.

#include "documents_test_support.h"
#include "platform/io_test_support.h"

#include "documents/SafeSave.h"
#include "karaoke/SeqKaraoke.h"

#include <functional>

namespace {

using namespace GlobalStuff;

class SaveFailureTest : public doctest::DocumentsTest
{
  protected:
    void SetUp() override
    {
        DocumentsTest::SetUp();
        // The saves table reads both files. A skip raised in SetUp keeps the test body from
        // running, so a missing file does not show up as a failed save.
        for (const char* file : {"midi/test.mid", "styles/LingusFunk.S066.sty"})
            if (!std::filesystem::exists(doctest::testdata(file)))
                GTEST_SKIP() << "the test data " << doctest::testdata(file) << " is missing";
    }

    // The one message shown, checked to name the file and a reason.
    void expectToldAbout(const std::string& path)
    {
        // Looks at what was shown since the last reset, so a test that saves several times has to
        // reset the script before each save.
        const auto shown = plat::DialogScript::shown();
        ASSERT_EQ(shown.size(), 1u);
        const std::string& text = shown[0].text;
        EXPECT_EQ(shown[0].buttons, std::vector<std::string>{"OK"});
        // rfind with start position 0 can match only at the very beginning, which makes this a
        // test for a prefix.
        EXPECT_EQ(text.rfind("The file " + path + " could not be saved: ", 0), 0u) << text;
        // The check above does not stop the function, so the text may be shorter than the prefix.
        // The min then gives an empty reason, where substr would throw std::out_of_range.
        const std::string reason =
            text.substr(std::min(text.size(), ("The file " + path + " could not be saved: ").size()));
        EXPECT_GT(reason.size(), 2u) << "a reason is given: " << text;
        // The cause often comes from a lower layer that may put the path in its own text, and the
        // user would then read it twice.
        EXPECT_EQ(reason.find(path), std::string::npos) << "the path is named once: " << text;
    }
};

// One kind of document with the steps to make it, save it and look at its state, so that the same
// failure can be run against the whole list in a loop.
struct Save
{
    const char* what;
    std::function<void(const plat::FolderItem&)> prepare; // makes a document that is to be saved
    std::function<void(const plat::FolderItem&)> save;
    // Asked after the failed save. The settings have no such mark to look at here, so their entry
    // just returns true and the other checks carry that case.
    std::function<bool()> stillUnsaved;
};

const std::vector<Save>& saves()
{
    // Built on the first call and then shared. The MIDI file has to stay first, since the log test
    // takes it as saves()[0].
    static const std::vector<Save> list = {
        {"MIDI file",
         [](const plat::FolderItem&) {
             const std::string bytes = coretest::readFile(doctest::testdata("midi/test.mid"));
             SmfLoad(0, bytes.data(), int32_t(bytes.size()));
             // Marked by hand after the load, so that a failed save which cleared the mark would
             // be noticed.
             SmfSetDirty(0);
         },
         [](const plat::FolderItem& f) { SaveMidiFile(f, 0); }, [] { return SmfIsDirty(0) == 1; }},
        {"style",
         [](const plat::FolderItem&) {
             const std::string bytes = coretest::readFile(doctest::testdata("styles/LingusFunk.S066.sty"));
             int32_t id = 0;
             StyleLoad(&id, bytes.data(), -1, -1, "", int32_t(bytes.size()));
             // The style is loaded under id 0, while its unsaved mark is set and read through
             // sequence 100.
             SmfSetDirty(100);
         },
         [](const plat::FolderItem& f) { SaveStyleFile(f, 0); }, [] { return SmfIsDirty(100) == 1; }},
        {"backup of the settings", [](const plat::FolderItem&) {},
         [](const plat::FolderItem& f) { SaveConfiguration(f, true); }, [] { return true; }},
        {"playlist",
         [](const plat::FolderItem&) {
             SeqKaraoke& k = SeqKaraoke::instance();
             // The instance is shared by the whole program, so rows left by an earlier round or
             // test are removed first.
             k.PlayList.DeleteAllRowsNoAction();
             k.PlayList.AddRow("a.kar");
             k.PlayList.AddRow("");
             // Emptied so that a value found after the failed save would mean the playlist had
             // taken the path as its file.
             OpenedPlaylist.reset();
         },
         [](const plat::FolderItem& f) { SeqKaraoke::instance().SavePlaylist(f); },
         [] { return !OpenedPlaylist.has_value(); }},
    };
    return list;
}

TEST_F(SaveFailureTest, ASaveIntoAMissingFolderIsToldAndChangesNothing)
{
    for (const Save& s : saves()) {
        SCOPED_TRACE(s.what);
        plat::DialogScript::reset();
        // The parent folder does not exist, so no file can be created at this path.
        const std::string path = data_ + "no such folder/file.x";
        s.prepare(item(path));
        // The answer has to be queued before the save, because the box comes up while the save
        // runs.
        plat::DialogScript::expectMessage("OK");
        s.save(item(path));
        expectToldAbout(path);
        EXPECT_TRUE(s.stillUnsaved());
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

TEST_F(SaveFailureTest, ASaveOntoAFullDiskIsToldAndKeepsTheOldFile)
{
    for (const Save& s : saves()) {
        SCOPED_TRACE(s.what);
        plat::DialogScript::reset();
        const std::string path = data_ + "old.x";
        // Written anew in each round, as the rounds share one name. Its three bytes fit below the
        // four-byte limit used later.
        doctest::writeFile(path, "old");
        s.prepare(item(path));
        plat::DialogScript::expectMessage("OK");
        {
            // Four bytes are less than the documents need, so the write breaks off. The inner
            // block ends the limit before the checks and before the next round writes its files.
            iotest::FileSizeLimit limit(4);
            s.save(item(path));
        }
        expectToldAbout(path);
        EXPECT_NE(plat::DialogScript::shown()[0].text.find("The previous file is kept."), std::string::npos);
        EXPECT_TRUE(s.stillUnsaved());
        // The old content must still be there in full, so a save may not open the target itself
        // and cut it short before the new data is complete.
        EXPECT_EQ(coretest::readFile(path), "old");
    }
}

TEST_F(SaveFailureTest, AnEmptyPreparedImageIsToldAndWritesNothing)
{
    const std::string path = data_ + "table.nct";
    // Both a size of zero and a negative one count as no image and are refused before a file
    // appears.
    for (int32_t size : {0, -1}) {
        plat::DialogScript::reset();
        plat::DialogScript::expectMessage("OK");
        EXPECT_FALSE(zel::docs::savePreparedImage(item(path), size)) << size;
        expectToldAbout(path);
        EXPECT_FALSE(std::filesystem::exists(path)) << size;
    }
    // A prepared image is written whole.
    plat::DialogScript::reset();
    // SaveNctPrepare runs while the argument is worked out, so the image is ready before
    // savePreparedImage starts, and its result is the size to write.
    EXPECT_TRUE(zel::docs::savePreparedImage(item(path), SaveNctPrepare()));
    EXPECT_TRUE(plat::DialogScript::shown().empty());
    EXPECT_GT(std::filesystem::file_size(path), 0u);
}

// A file-size limit below the document's size: each save is told with its cause, and the program goes on (the
// system's signal for such a write would end it, with the edits unsaved).
TEST_F(SaveFailureTest, ASaveBeyondTheFileSizeLimitIsToldWithItsCauseAndTheProgramGoesOn)
{
    for (const Save& s : saves()) {
        SCOPED_TRACE(s.what);
        plat::DialogScript::reset();
        const std::string path = data_ + "old.x";
        doctest::writeFile(path, "old");
        s.prepare(item(path));
        plat::DialogScript::expectMessage("OK");
        {
            iotest::FileSizeLimit limit(4, true);
            s.save(item(path));
        }
        expectToldAbout(path);
        // The full text is compared here, whereas the full-disk test looks for just its last
        // sentence, so this is the test that fixes the wording of the cause.
        EXPECT_EQ(plat::DialogScript::shown()[0].text, "The file " + path +
                                                           " could not be saved: the file would be larger than the "
                                                           "system allows. The previous file is kept.");
        EXPECT_TRUE(s.stillUnsaved());
        EXPECT_EQ(coretest::readFile(path), "old");
    }
}

TEST_F(SaveFailureTest, TheLogLineOfTheErrorStays)
{
    // Opened before the save, so that the line about the failure lands in this file.
    const std::string log = openLog();
    const std::string path = data_ + "missing/song.mid";
    saves()[0].prepare(item(path));
    plat::DialogScript::expectMessage("OK");
    // The caller gets false in addition to the box and the log line.
    EXPECT_FALSE(SaveMidiFile(item(path), 0));
    const std::string text = coretest::readFile(log);
    EXPECT_NE(text.find("vrn.exe error in Global.SaveMidiFile: "), std::string::npos) << text;
}

TEST_F(SaveFailureTest, TheQuitsSaveOfTheSettingsOnlyLogs)
{
    const std::string log = openLog();
    // Without the second argument, which the table passes as true, a failure shows no box. No
    // answer is queued here for that reason.
    SaveConfiguration(item(data_ + "missing/zel.cfg"));
    EXPECT_TRUE(plat::DialogScript::shown().empty());
    EXPECT_NE(coretest::readFile(log).find("Not saved, the previous file is kept"), std::string::npos);
}

} // namespace
