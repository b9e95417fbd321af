// A save question closed without an answer (Escape or the box's close button) cancels the command and the quit:
// only an explicit No drops the changes.

#include "shell_test_support.h"

#include "core/ViewRegistry.h"
#include "karaoke/SeqKaraoke.h"
#include "shell/SaveQuestions.h"
#include "songsheet/Zel.h"

#include <filesystem>
#include <functional>

using shelltest::ShellTest;

namespace {

// Runs the tests as edition 4 with the song sheet as the current window. The three globals are set
// after the base set-up, so nothing that it does can replace them.
class SaveQuestionsTest : public ShellTest
{
  protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        GlobalStuff::ProductCode = 4;
        GlobalStuff::SetWindow(zel::WindowCode::SongSheet);
        GlobalStuff::InitialMidiFolder = homePath_ + "/Documents/";
    }
};

TEST_F(SaveQuestionsTest, ASongSheetQuestionClosedWithoutAnAnswerKeepsTheSheet)
{
    struct Case
    {
        const char* command;
        std::function<bool()> run; // true: the command went on
    };
    // Every run() answers true when the command went on. Event_CancelClose answers true when the
    // close is cancelled, so its two results are negated to fit.
    const Case cases[] = {
        {"New Song",
         [] {
             // The action's result is not used: New Song returns true even when it changed
             // nothing. An emptied sheet is the sign that it went on.
             AppCommands::_FileNewSong_Action();
             return Zel::instance().txtSong.Text().empty();
         }},
        {"Open Song",
         [] {
             AppCommands::_FileOpenSong_Action(); // an open dialog would be unexpected
             // The question is the first dialog, so a count above 1 means the command got past it.
             return plat::DialogScript::shown().size() > 1;
         }},
        {"closing the window", [] { return !Zel::instance().Event_CancelClose(false); }},
        {"quitting", [] { return !Zel::instance().Event_CancelClose(true); }},
        {"the question itself", [] { return zel::shell::askSaveSongSheet(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // The script is cleared for each case, so that shown()[0] is this case's question and not
        // one left from the case before.
        plat::DialogScript::reset();
        Zel& zel = Zel::instance();
        zel.txtSong.Text(".{a}C\n   unsaved words");
        // The text is read back from the field, so the later comparison does not depend on how the
        // field stores the line break.
        const std::string typed = zel.txtSong.Text();
        // Setting the text is what marks the sheet as changed. An unchanged sheet would bring up
        // no question, and the dismissal below would test nothing.
        ASSERT_TRUE(zel.bSongIsDirty);
        plat::DialogScript::expectDismiss();
        EXPECT_FALSE(c.run()) << "the command went on";
        ASSERT_FALSE(plat::DialogScript::shown().empty());
        EXPECT_EQ(plat::DialogScript::shown()[0].text, "Song has been changed, do you want to save it?");
        EXPECT_EQ(zel.txtSong.Text(), typed);
        EXPECT_TRUE(zel.bSongIsDirty);
        EXPECT_TRUE(plat::DialogScript::unexpected().empty());
    }
}

TEST_F(SaveQuestionsTest, QuitQuestionsClosedWithoutAnAnswerKeepTheProgramRunning)
{
    struct Case
    {
        const char* document;
        int32_t dirtySeq;
        const char* text;
    };
    const Case cases[] = {
        {"song", 0, "Sequence has been changed, do you want to save it?"},
        {"style", 100, "Style has been changed, do you want to save it?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        plat::DialogScript::reset();
        // The flag is global and outlives a case, so it is cleared before each quit.
        GlobalStuff::bClosing = false;
        // Both sequences start afresh and only one is then marked as changed. The check for
        // exactly one dialog depends on this, since quitting can ask about the song (0) and about
        // the style (100).
        SmfInit(0);
        SmfInit(100);
        SmfSetDirty(c.dirtySeq);
        plat::DialogScript::expectDismiss();
        // True means that the quit is cancelled.
        EXPECT_TRUE(app_->Event_CancelClose()) << "the quit went on";
        EXPECT_FALSE(GlobalStuff::bClosing);
        EXPECT_EQ(SmfIsDirty(c.dirtySeq), 1);
        ASSERT_EQ(plat::DialogScript::shown().size(), 1u);
        EXPECT_EQ(plat::DialogScript::shown()[0].text, c.text);
    }
}

TEST_F(SaveQuestionsTest, FileCommandQuestionsClosedWithoutAnAnswerCancel)
{
    struct Case
    {
        const char* question;
        int32_t dirtySeq;
        std::function<bool()> ask;
    };
    const Case cases[] = {
        {"song", 0, [] { return zel::shell::askSaveSong(); }},
        {"style with Cancel", 100, [] { return zel::shell::askSaveStyle(true); }},
        {"style without Cancel", 100, [] { return zel::shell::askSaveStyle(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.question);
        plat::DialogScript::reset();
        SmfInit(0);
        SmfInit(100);
        SmfSetDirty(c.dirtySeq);
        plat::DialogScript::expectDismiss();
        EXPECT_FALSE(c.ask());
        EXPECT_EQ(SmfIsDirty(c.dirtySeq), 1);
        // An explicit No lets the command go on.
        plat::DialogScript::expectMessage("No");
        // The check above has shown the sequence to be still changed, so the question really comes
        // up a second time and its No is what lets the command go on.
        EXPECT_TRUE(c.ask());
    }
}

TEST_F(SaveQuestionsTest, APlaylistRowPlaysNothingWhenItsQuestionIsClosedWithoutAnAnswer)
{
    const std::string folder = std::string(ZEL_TESTDATA_DIR) + "/midi/";
    if (!std::filesystem::exists(folder + "test.mid")) GTEST_SKIP() << "the test data " << folder << " is missing";
    SeqKaraoke& karaoke = SeqKaraoke::instance();
    karaoke.PlayList.DeleteAllRowsNoAction();
    karaoke.PlayList.AddRow("test.mid");
    // The row shows only the file's name; its folder, ending in a slash, is kept in the row's tag.
    karaoke.PlayList.RowTag(0, folder);
    karaoke.PlayList.AddRow("");
    karaoke.PlayList.SetListIndexNoAction(0);
    SmfInit(0);
    SmfSetDirty(0);
    plat::DialogScript::expectDismiss();
    karaoke.StartPlaylistFile();
    ASSERT_EQ(plat::DialogScript::shown().size(), 1u);
    EXPECT_EQ(plat::DialogScript::shown()[0].text, "Sequence has been changed, do you want to save it?");
    EXPECT_EQ(SmfIsDirty(0), 1) << "the changed song stays loaded";
    // Asked from id 0, the engine gives the first event of the song, or 0 at the end of the
    // sequence. The song was just initialized, so an id of 100 or more would mean that events had
    // been loaded into it.
    EXPECT_LT(SmfGetNextEventId(0, 0), 100) << "the row's file was not loaded";
    EXPECT_NE(IsPlaying(), 1);
}

} // namespace
