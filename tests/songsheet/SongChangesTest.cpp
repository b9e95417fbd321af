// The song's changed flag follows everything the song file stores (sheet, style, tempo), and a save that fails
// is told to the user and leaves the song's file, the title and the flag as they were.

#include "platform/io_test_support.h"
#include "songsheet_test_support.h"
#include "support/TestData.h"

#include "shell/AppCommands.h"
#include "songsheet/SongFile.h"
#include "songsheet/Zel.h"

#include <filesystem>
#include <functional>

namespace {

class SongChangesTest : public sheettest::SheetTest
{
  protected:
    // A saved, unchanged song in the data folder.
    Zel& savedSong()
    {
        Zel& w = Zel::instance();
        w.txtSong.Text(".C|G|\rla la");
        w.txtTempo.Text("100");
        const auto file = plat::FolderItem::FromPath(data_ + "Saved.sng");
        EXPECT_TRUE(w.SaveSongFile(file));
        GlobalStuff::OpenedSongFile = file;
        w.bSongIsDirty = false;
        return w;
    }
};

TEST_F(SongChangesTest, ATempoChangeMarksTheSongChanged)
{
    struct Case
    {
        const char* how;
        std::function<void(Zel&)> change;
    };
    const Case cases[] = {
        {"typed", [](Zel& w) { w.txtTempo.Text("132"); }},
        {"up a step", [](Zel& w) { w.SetTempo(1); }},
        {"down a step", [](Zel& w) { w.SetTempo(-1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        Zel& w = savedSong();
        c.change(w);
        EXPECT_TRUE(w.bSongIsDirty);
    }
}

TEST_F(SongChangesTest, TheCloseQuestionProtectsAChangedTempo)
{
    Zel& w = savedSong();
    w.txtTempo.Text("140");
    plat::DialogScript::expectDismiss();
    EXPECT_TRUE(w.Event_CancelClose(true)) << "the window stays";
    ASSERT_EQ(plat::DialogScript::shown().size(), 1u);
    EXPECT_EQ(plat::DialogScript::shown()[0].text, "Song has been changed, do you want to save it?");
}

TEST_F(SongChangesTest, AnotherStyleMarksTheSongChangedTheSameOneDoesNot)
{
    ZEL_TESTDATA_OR_SKIP(given, "styles/LingusFunk.S066.sty");
    const std::string style = std::filesystem::canonical(given).string(); // as the open dialog gives it
    Zel& w = savedSong();
    plat::DialogScript::expectOpenFile(style);
    w.btnStyle_Action();
    ASSERT_EQ(w.songStyleName, style);
    EXPECT_TRUE(w.bSongIsDirty);

    // Saved with that style: choosing it again with its own tempo changes nothing.
    ASSERT_TRUE(w.SaveSongFile(GlobalStuff::OpenedSongFile));
    w.bSongIsDirty = false;
    plat::DialogScript::expectOpenFile(style);
    w.btnStyle_Action();
    EXPECT_FALSE(w.bSongIsDirty);
}

TEST_F(SongChangesTest, AFailedSaveIsToldAndLeavesTheSongAsItWas)
{
    struct Case
    {
        const char* how;
        std::function<void()> arrange; // queues the answers
        std::function<void()> save;
        std::string path; // the file that is not written
    };
    const Case cases[] = {
        {"Save As into a missing folder", [this] { plat::DialogScript::expectSaveFile(data_ + "gone/New.sng"); },
         [] { AppCommands::_FileSaveSongAs_Action(); }, "gone/New.sng"},
        {"Save onto a full disk", [] {},
         [] {
             iotest::FileSizeLimit limit(16);
             AppCommands::_FileSaveSong_Action();
         },
         "Saved.sng"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        plat::DialogScript::reset();
        Zel& w = savedSong();
        const std::string before = coretest::readFile(data_ + "Saved.sng");
        const std::string title = w.Title();
        w.txtSong.Text(".C|G|\rla la, and more");
        c.arrange();
        plat::DialogScript::expectMessage("OK");
        c.save();
        const auto shown = plat::DialogScript::shown();
        ASSERT_FALSE(shown.empty());
        const std::string& told = shown.back().text;
        EXPECT_EQ(told.rfind("The file " + data_ + c.path + " could not be saved: ", 0), 0u) << told;
        ASSERT_TRUE(GlobalStuff::OpenedSongFile.has_value());
        EXPECT_EQ(GlobalStuff::OpenedSongFile->AbsolutePath(), data_ + "Saved.sng");
        EXPECT_EQ(w.Title(), title);
        EXPECT_TRUE(w.bSongIsDirty);
        EXPECT_EQ(coretest::readFile(data_ + "Saved.sng"), before);
    }
    // A later Save goes to the song's own file again and succeeds.
    plat::DialogScript::reset();
    AppCommands::_FileSaveSong_Action();
    EXPECT_TRUE(plat::DialogScript::shown().empty());
    EXPECT_FALSE(Zel::instance().bSongIsDirty);
    EXPECT_EQ(zel::songfile::decodeSongFile(coretest::readFile(data_ + "Saved.sng")).sheet, ".C|G|\rla la, and more");
}

} // namespace
