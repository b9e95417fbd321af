/*
 * Drives the File menu's new, open and save commands through their question about unsaved changes.
 * A test makes the song (sequence 0) or the style (sequence 100) dirty with changeSong or
 * changeStyle, queues the answers in plat::DialogScript in the order the command will ask for
 * them, and runs the command. It then looks at the dialogs shown, the event counts and the
 * GlobalStuff state to see whether the old content was kept or replaced. The last tests add a
 * variation through the StyleNewPart dialog and open a file that is no style.
 */
#include "shell_test_support.h"
#include "support/TestData.h"

#include "core/ViewRegistry.h"
#include "documents/Documents.h"
#include "engine/tqseq_testing.h"
#include "style_editor/StyleEditor.h"
#include "style_tools/StyleNewPart.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <vector>

using shelltest::eventCount;
using shelltest::ShellTest;

namespace {

// One event reduced to what the skeleton test compares; the text is a copy, so it outlives the
// read buffer.
struct EventSeen
{
    int32_t tick;
    std::string text;
};

// Tick and first value (as text) of each event, in time order.
std::vector<EventSeen> events(int32_t seqId)
{
    std::vector<EventSeen> out;
    // Id 0 both starts the walk and ends it, so an empty sequence gives an empty list.
    for (int32_t id = SmfGetNextEventId(seqId, 0); id != 0; id = SmfGetNextEventId(seqId, id)) {
        // The value call takes the id by pointer, so it gets a copy and the loop's own id stays as
        // it was for the next step.
        int32_t probe = id;
        char text[1024] = {};
        SmfGetEventValue1(seqId, &probe, text);
        out.push_back({SmfGetEventTicks(seqId, id), text});
    }
    return out;
}

std::vector<int32_t> statuses(int32_t seqId)
{
    std::vector<int32_t> out;
    int32_t id = 0, tick = 0, status = 0, d1 = 0, d2 = 0, d3 = 0;
    // The call moves id on by itself: it goes in as the last event seen and comes out as the next.
    // A zero result or a zero id ends the loop before its status is stored.
    while (SmfGetNextEvent(seqId, &id, &tick, &status, &d1, &d2, &d3) != 0 && id != 0)
        out.push_back(status);
    return out;
}

} // namespace

class FileCommandsTest : public ShellTest
{
  protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        GlobalStuff::ProductCode = 4;
        // The Sequencer window makes New MIDI File ask about the song; the style editor test below
        // switches windows to get the style question.
        GlobalStuff::CurrentWindow = zel::codeOf(zel::WindowCode::Sequencer);
        // Ends in a slash, so tests append a bare file name.
        folder_ = homePath_ + "/Documents/";
        GlobalStuff::InitialMidiFolder = folder_;
        GlobalStuff::InitialStyleFolder = folder_;
    }
    const std::string styleFile_ = zeltest::testDataPath("styles/LingusFunk.S066.sty");
    // A song with one unsaved event.
    void changeSong()
    {
        ASSERT_GE(SmfAddEventNoPointer(0, 0, 6, 0, 0, 0, "verse"), 100);
        // The commands ask about saving when the dirty state is 1, so the tests depend on this. A
        // failed ASSERT in a helper returns from the helper alone, not from the test that called
        // it.
        ASSERT_EQ(SmfIsDirty(0), 1);
    }
    void changeStyle()
    {
        ASSERT_GE(SmfAddEventNoPointer(100, 0, 6, 0, 0, 0, "Main A"), 100);
        ASSERT_EQ(SmfIsDirty(100), 1);
    }
    std::string folder_;
};

TEST_F(FileCommandsTest, NewMidiFileCancelKeepsTheSong)
{
    changeSong();
    plat::DialogScript::expectMessage("Cancel");
    EXPECT_TRUE(AppCommands::_FileNewMidiFile_Action());
    EXPECT_EQ(eventCount(0), 1);
    const auto shown = plat::DialogScript::shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Sequence has been changed, do you want to save it?");
    EXPECT_EQ(shown[0].title, "Sequence changed");
    // Three buttons here; the style question in OpenStyleFile below has just Yes and No.
    EXPECT_EQ(shown[0].buttons, (std::vector<std::string>{"Yes", "No", "Cancel"}));
}

TEST_F(FileCommandsTest, NewMidiFileYesWithCancelledSaveKeepsTheSong)
{
    changeSong();
    plat::DialogScript::expectMessage("Yes");
    // Answers the save dialog that follows Yes. A cancelled save has to end the whole command, or
    // the unsaved event would be lost.
    plat::DialogScript::expectCancel();
    EXPECT_TRUE(AppCommands::_FileNewMidiFile_Action());
    EXPECT_EQ(eventCount(0), 1);
    EXPECT_EQ(SmfIsDirty(0), 1);
}

TEST_F(FileCommandsTest, NewMidiFileYesSavesThenRenews)
{
    changeSong();
    const std::string path = folder_ + "kept.mid";
    plat::DialogScript::expectMessage("Yes");
    plat::DialogScript::expectSaveFile(path);
    EXPECT_TRUE(AppCommands::_FileNewMidiFile_Action());
    // Saving must come before renewing: the file exists although sequence 0 is empty by now, and
    // the new song has no file of its own.
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(path)));
    EXPECT_EQ(eventCount(0), 0);
    EXPECT_FALSE(GlobalStuff::OpenedMidiFile.has_value());
}

TEST_F(FileCommandsTest, NewMidiFileNoRenewsAndUnchangedAsksNothing)
{
    ZEL_TESTDATA_OR_SKIP(mid, "midi/test.mid");
    changeSong();
    plat::DialogScript::expectMessage("No");
    EXPECT_TRUE(AppCommands::_FileNewMidiFile_Action());
    EXPECT_EQ(eventCount(0), 0);

    ASSERT_TRUE(GlobalStuff::LoadMidiFile(plat::FolderItem::FromPath(mid), 0));
    // A freshly loaded file has events but is not dirty, which is the case where the command
    // renews without asking.
    ASSERT_NE(SmfIsDirty(0), 1);
    ASSERT_GT(eventCount(0), 0);
    // Clears the record of the first question, so the empty list below speaks for the second
    // command alone.
    plat::DialogScript::reset();
    EXPECT_TRUE(AppCommands::_FileNewMidiFile_Action());
    EXPECT_TRUE(plat::DialogScript::shown().empty());
    EXPECT_EQ(eventCount(0), 0);
}

TEST_F(FileCommandsTest, NewMidiFileInTheStyleEditorAsksAboutTheStyle)
{
    GlobalStuff::CurrentWindow = zel::codeOf(zel::WindowCode::StyleEditor);
    // Both sequences are dirty, so the titles and counts show that the window, not the dirty
    // state, decides which one is asked about and renewed.
    changeSong();
    changeStyle();
    plat::DialogScript::expectMessage("Yes");
    plat::DialogScript::expectCancel();
    EXPECT_TRUE(AppCommands::_FileNewMidiFile_Action());
    const auto shown = plat::DialogScript::shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].title, "Style changed");
    EXPECT_EQ(shown[1].title, "Save a Style file");
    EXPECT_EQ(eventCount(100), 1) << "the cancelled save keeps the style";
    EXPECT_EQ(eventCount(0), 1) << "the song is not touched";

    // The cancelled save left the style dirty, so the second run asks again; No now empties 100
    // and still leaves the song's event.
    plat::DialogScript::expectMessage("No");
    EXPECT_TRUE(AppCommands::_FileNewMidiFile_Action());
    EXPECT_EQ(eventCount(100), 0);
    EXPECT_EQ(eventCount(0), 1);
}

TEST_F(FileCommandsTest, OpenMidiFileYesWithCancelledSaveOpensNothing)
{
    changeSong();
    plat::DialogScript::expectMessage("Yes");
    plat::DialogScript::expectCancel();
    EXPECT_TRUE(AppCommands::_FileOpenMidiFile_Action());
    EXPECT_EQ(plat::DialogScript::shown().size(), 2u) << "no open dialog after the cancelled save";
    EXPECT_EQ(eventCount(0), 1);
}

TEST_F(FileCommandsTest, OpenMidiFileReplacesTheSongAfterNo)
{
    ZEL_TESTDATA_OR_SKIP(mid, "midi/test.mid");
    changeSong();
    plat::DialogScript::expectMessage("No");
    plat::DialogScript::expectOpenFile(mid);
    EXPECT_TRUE(AppCommands::_FileOpenMidiFile_Action());
    ASSERT_TRUE(GlobalStuff::OpenedMidiFile.has_value());
    EXPECT_EQ(GlobalStuff::OpenedMidiFile->Name(), "test.mid");
    // The event added by changeSong went with the old song, so the loaded one starts without
    // unsaved changes.
    EXPECT_NE(SmfIsDirty(0), 1);
}

TEST_F(FileCommandsTest, OpenStyleFileAsksYesNoAndACancelledSaveEndsTheCommand)
{
    changeStyle();
    GlobalStuff::liveFileType = 1;
    plat::DialogScript::expectMessage("Yes");
    plat::DialogScript::expectCancel();
    EXPECT_TRUE(AppCommands::_FileOpenStyleFile_Action());
    const auto shown = plat::DialogScript::shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].buttons, (std::vector<std::string>{"Yes", "No"}));
    EXPECT_EQ(shown[1].title, "Save a Style file");
    EXPECT_EQ(eventCount(100), 1);
    // Still 1: a command that ends at the cancelled save must not touch the live window's state.
    EXPECT_EQ(GlobalStuff::liveFileType, 1);

    // No goes on to the open dialog; cancelling it still marks the live window as holding a style.
    plat::DialogScript::expectMessage("No");
    plat::DialogScript::expectCancel();
    EXPECT_TRUE(AppCommands::_FileOpenStyleFile_Action());
    EXPECT_EQ(GlobalStuff::liveFileType, 0);
}

TEST_F(FileCommandsTest, NewStyleFileFillsTheSkeletonOnce)
{
    GlobalStuff::liveFileType = 2;
    StyleEditor::instance().Title("Style Editor - old.sty");
    // Two rounds show that the skeleton replaces the old style: if it were appended, the second
    // round would find ten events instead of five.
    for (int round = 0; round < 2; ++round) {
        // Set before the command, which opens the new-part dialog once the skeleton is in place.
        shelltest::closeWhenShown<StyleNewPart>();
        if (round == 1) plat::DialogScript::expectMessage("No"); // the skeleton counts as a change
        EXPECT_TRUE(AppCommands::_FileNewStyleFile_Action());
        EXPECT_EQ(statuses(100), (std::vector<int32_t>{2, 6, 6, -1, -1})) << "round " << round;
        const auto texts = events(100);
        ASSERT_EQ(texts.size(), 5u);
        EXPECT_EQ(texts[0].text, zel::shell::skeletonCopyright);
        EXPECT_EQ(texts[1].text, "SFF1");
        EXPECT_EQ(texts[2].text, "SInt");
        EXPECT_EQ(texts[3].text, "F0 7E 7F 09 01 F7 ");
        EXPECT_EQ(texts[4].text, "F0 43 10 4C 00 00 7E 00 F7 ");
        for (const auto& e : texts)
            EXPECT_EQ(e.tick, 0);
        EXPECT_EQ(StyleEditor::instance().Title(), "Style Editor - Untitled");
        EXPECT_FALSE(GlobalStuff::OpenedStyleFile.has_value());
        EXPECT_EQ(GlobalStuff::liveFileType, 0);
    }
}

TEST_F(FileCommandsTest, NewStyleFileYesWithCancelledSaveKeepsTheStyle)
{
    changeStyle();
    plat::DialogScript::expectMessage("Yes");
    plat::DialogScript::expectCancel();
    EXPECT_TRUE(AppCommands::_FileNewStyleFile_Action());
    EXPECT_EQ(eventCount(100), 1);
    // The command must stop before its last step, the new-part dialog.
    EXPECT_EQ(StyleNewPart::existing(), nullptr);
}

TEST_F(FileCommandsTest, SaveMidiFileWritesTheOpenFileWithoutADialog)
{
    changeSong();
    const std::string path = folder_ + "song.mid";
    // The file need not exist yet: having an opened file set is enough for Save to skip the dialog
    // and write to that path.
    GlobalStuff::OpenedMidiFile = plat::FolderItem::FromPath(path);
    EXPECT_TRUE(AppCommands::_FileSaveMidiFile_Action());
    EXPECT_TRUE(plat::DialogScript::shown().empty());
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(path)));
}

TEST_F(FileCommandsTest, OpeningAStyleStopsItsPlaybackEvenWhenTheLiveWindowHoldsAStyle)
{
    TestCaptureOpen();
    changeStyle();
    SmfPlay(100, 1, 1, 1, 0, 0, 0);
    ASSERT_EQ(IsPlaying(), 1);
    // 0 already means that the live window holds a style, so the command has no change to make
    // there and must stop the playback all the same. The open dialog is cancelled, so loading a
    // new style cannot be what stops it.
    GlobalStuff::liveFileType = 0;
    plat::DialogScript::expectMessage("No");
    plat::DialogScript::expectCancel();
    EXPECT_TRUE(AppCommands::_FileOpenStyleFile_Action());
    EXPECT_EQ(IsPlaying(), 0);
    TestCaptureClose();
}

TEST_F(FileCommandsTest, NewVariationDialogAddsAVariationTheStyleLacks)
{
    ZEL_SKIP_WITHOUT_TESTDATA("styles/LingusFunk.S066.sty");
    int32_t styleId = 0;
    GlobalStuff::LoadStyle(plat::FolderItem::FromPath(styleFile_), styleId, 0, 0, "");
    // The calls below address style 0 directly, so the load must have left it in that slot.
    ASSERT_EQ(styleId, 0);
    GlobalStuff::CurrentStyleId = 0;
    auto names = [] {
        std::vector<std::string> out;
        // Parts count from 1, and a number past the last comes back negative. With three
        // variations, n = 4 turns part negative and three names are returned. The copy keeps n
        // intact, since the call writes to its argument.
        for (int32_t n = 1;; ++n) {
            int32_t part = n;
            char name[32] = {};
            StyleGetPartName(0, &part, name);
            if (part < 0) return out;
            out.emplace_back(name);
        }
    };
    const std::vector<std::string> before = names();
    ASSERT_FALSE(before.empty());

    std::vector<std::string> offered;
    std::string chosen;
    // Plays the user while handleMenu is still running: notes the variations on offer, takes the
    // first, asks for 2 bars and presses OK.
    QTimer::singleShot(0, [&offered, &chosen] {
        if (StyleNewPart* d = StyleNewPart::existing()) {
            for (int i = 0; i < d->popVariation.ListCount(); ++i)
                offered.push_back(d->popVariation.List(i));
            d->popVariation.ListIndex(0);
            chosen = d->popVariation.List(0);
            d->txtLength.Text("2");
            d->btnOK.Push();
        }
    });
    EXPECT_TRUE(StyleEditor::instance().handleMenu("VariationAdd"));
    // Together with the loop below, this proves the list to be the standard names minus those in
    // use. It relies on the test style having no variation with a name of its own.
    EXPECT_EQ(offered.size() + before.size(), StyleNewPart::StandardNames().size());
    for (const std::string& n : before)
        EXPECT_EQ(std::find(offered.begin(), offered.end(), n), offered.end()) << n << " is not offered again";
    std::vector<std::string> expected = before;
    expected.push_back(chosen);
    EXPECT_EQ(names(), expected);
    // A new variation goes to the end, so its number equals the new count: with three before, it
    // is part 4.
    int32_t part = int32_t(expected.size()), offset = 0, length = 0;
    StyleGetPartBars(0, &part, &offset, &length);
    EXPECT_EQ(length, 2);
}

// A file that is no style, opened as one: one message names it and says why; the open style stays.
TEST_F(FileCommandsTest, OpenStyleWithAFileThatIsNoStyleSaysSoAndKeepsTheStyle)
{
    const int32_t before = eventCount(100);
    const std::string notes = folder_ + "notes.sty";
    {
        // The inner block destroys the QFile, which closes it and writes the text out before the
        // command opens it.
        QFile f(QString::fromStdString(notes));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("These are my notes, not a style.\n");
    }
    GlobalStuff::OpenedStyleFile.reset();
    plat::DialogScript::expectOpenFile(notes);
    plat::DialogScript::expectMessage("OK");
    // Goes through the menu item's name instead of calling the handler, so the binding is tested
    // as well.
    EXPECT_TRUE(app_->handleMenu("FileOpenStyleFile"));
    const auto shown = plat::DialogScript::shown();
    ASSERT_EQ(shown.size(), 2u);
    // rfind with position 0 is a prefix test; the reason after the colon is left open, and the
    // whole text is printed on failure.
    EXPECT_EQ(shown[1].text.rfind("The style " + notes + " cannot be loaded: ", 0), 0u) << shown[1].text;
    EXPECT_FALSE(GlobalStuff::OpenedStyleFile.has_value());
    EXPECT_EQ(eventCount(100), before);
    EXPECT_EQ(GlobalStuff::TakeEngineMessages(), "") << "nothing is left for a later message box";
}
