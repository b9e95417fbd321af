/*
 * Calls the Edit menu's AppCommands handlers directly and compares what they leave behind: dialog
 * modes and titles, event counts, editor text. Where a command opens one of the program's own
 * dialogs, recordAndClose is called first, and its timer fills a Seen record and closes the dialog
 * while the command is still running. File dialogs and message boxes are answered from
 * plat::DialogScript, queued before the call. The song is in sequence 0 and the style in 100, and
 * GlobalStuff::CurrentWindow decides which of them Undo acts on.
 */
#include "shell_test_support.h"
#include "support/TestData.h"

#include "bar_tools/BarRangeDialogs.h"
#include "core/Errors.h"
#include "core/ViewRegistry.h"
#include "documents/Documents.h"
#include "karaoke/SeqKaraoke.h"
#include "tweaker/seqTweaker.h"

#include <QDir>
#include <QFile>
#include <QObject>
#include <QTimer>

using shelltest::eventCount;
using shelltest::ShellTest;

namespace {

// What one recordAndClose call saw. If no dialog was up when the timer fired, shown stays 0 and
// both strings stay empty, so a comparison with a real type or title fails too.
struct Seen
{
    int shown = 0;
    std::string type;
    std::string title;
    QObject alive; // a check that never ran dies with the record, before a later test's event loop could run it
};

// Records the dialog's mode and title once it shows, then closes it.
template <class D> void recordAndClose(Seen& seen)
{
    // A zero timer waits for an event loop, so it must be set before the command is called; it
    // then fires in the loop that runs while the dialog is up.
    QTimer::singleShot(0, &seen.alive, [&seen] {
        if (D* d = D::existing()) {
            ++seen.shown;
            seen.type = d->Type;
            seen.title = d->Title();
            d->Close();
        }
    });
}

} // namespace

class EditCommandsTest : public ShellTest
{
  protected:
    void SetUp() override
    {
        // The base goes first, before homePath_ is read for the MIDI folder.
        ShellTest::SetUp();
        GlobalStuff::ProductCode = 1;
        GlobalStuff::CurrentWindow = zel::codeOf(zel::WindowCode::Sequencer);
        GlobalStuff::InitialMidiFolder = homePath_ + "/Documents/";
    }
};

TEST_F(EditCommandsTest, BarsDialogShowsTheTitleOfEachMode)
{
    struct Case
    {
        bool (*handler)();
        const char* type;
        const char* title;
    };
    // Delete stands first and last: the fourth case shows that the dialog goes back to its first
    // title after Insert and Clear have used it.
    const Case cases[] = {{AppCommands::_EditDelete_Action, "delete", "Delete Bars"},
                          {AppCommands::_EditInsert_Action, "insert", "Insert Bars"},
                          {AppCommands::_EditClear_Action, "clear", "Clear Bars"},
                          {AppCommands::_EditDelete_Action, "delete", "Delete Bars"}};
    for (const Case& c : cases) {
        Seen seen;
        recordAndClose<seqDelete>(seen);
        EXPECT_TRUE(c.handler());
        EXPECT_EQ(seen.shown, 1);
        EXPECT_EQ(seen.type, c.type);
        EXPECT_EQ(seen.title, c.title);
    }
}

TEST_F(EditCommandsTest, CutCopyAndPasteShowTheirDialogInTheirMode)
{
    Seen cut, copy, paste;
    // Cut and copy share the seqCopy dialog and differ in Type. A timer fires once, so each
    // command needs its own call right before it.
    recordAndClose<seqCopy>(cut);
    EXPECT_TRUE(AppCommands::_EditCutEvents_Action());
    recordAndClose<seqCopy>(copy);
    EXPECT_TRUE(AppCommands::_EditCopyEvents_Action());
    recordAndClose<seqPaste>(paste);
    EXPECT_TRUE(AppCommands::_EditPasteEvents_Action());
    EXPECT_EQ(cut.type, "cut");
    EXPECT_EQ(cut.title, "cut events");
    EXPECT_EQ(copy.type, "copy");
    EXPECT_EQ(copy.title, "copy events");
    EXPECT_EQ(paste.type, "paste");
}

TEST_F(EditCommandsTest, DialogCommandsShowTheirDialog)
{
    Seen quantize, tweak;
    recordAndClose<seqQuantize>(quantize);
    EXPECT_TRUE(AppCommands::_EditQuantize_Action());
    recordAndClose<seqTweaker>(tweak);
    EXPECT_TRUE(AppCommands::_EditTweak_Action());
    EXPECT_EQ(quantize.title, "Quantize");
    EXPECT_EQ(tweak.title, "Tweak");
}

TEST_F(EditCommandsTest, ImportOfAFileThatIsNotMidiOpensNoPasteDialog)
{
    const QString folder = QString::fromStdString(homePath_ + "/texts");
    QDir().mkpath(folder);
    QFile f(folder + "/notes.mid");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("plain text");
    // Closing flushes the text to disk before the import reads it.
    f.close();
    Seen paste;
    recordAndClose<seqPaste>(paste);
    // The answers are queued in the order the command asks: first the file dialog, then the
    // message.
    plat::DialogScript::expectOpenFile((folder + "/notes.mid").toStdString());
    plat::DialogScript::expectMessage("OK");
    EXPECT_TRUE(AppCommands::_EditImport_Action());
    // A dialog still around would show up here, one that the timer had already closed in the count
    // below.
    EXPECT_EQ(seqPaste::existing(), nullptr);
    EXPECT_EQ(paste.shown, 0);
    const auto shown = plat::DialogScript::shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].text, "The file " + (folder + "/notes.mid").toStdString() +
                                 " is not a MIDI file: it does not begin as a MIDI file does. It was not opened.");
    EXPECT_EQ(GlobalStuff::InitialMidiFolder, homePath_ + "/Documents/") << "the Edit import keeps the folder";
}

TEST_F(EditCommandsTest, ImportOfAMidiFileLoadsSequence98AndShowsThePasteDialog)
{
    ZEL_TESTDATA_OR_SKIP(mid, "midi/test.mid");
    Seen paste;
    recordAndClose<seqPaste>(paste);
    plat::DialogScript::expectOpenFile(mid);
    EXPECT_TRUE(AppCommands::_EditImport_Action());
    // The import lands in sequence 98 while CurrentSeqId stays 0, so the song is still the current
    // sequence when the paste dialog shows.
    EXPECT_GT(eventCount(98), 0);
    EXPECT_EQ(paste.shown, 1);
    EXPECT_EQ(paste.type, "import");
    EXPECT_EQ(GlobalStuff::CurrentSeqId, 0);
}

TEST_F(EditCommandsTest, UndoTakesBackTheSongOrTheStyle)
{
    ASSERT_GE(SmfAddEventNoPointer(0, 0, 6, 0, 0, 0, "song"), 100);
    ASSERT_GE(SmfAddEventNoPointer(100, 0, 6, 0, 0, 0, "style"), 100);
    // The window picks the target: the first undo empties 100 and leaves the song's one event, the
    // second, from the Sequencer, empties 0.
    GlobalStuff::CurrentWindow = zel::codeOf(zel::WindowCode::StyleEditor);
    EXPECT_TRUE(AppCommands::_EditUndo_Action());
    EXPECT_EQ(eventCount(100), 0);
    EXPECT_EQ(eventCount(0), 1);
    GlobalStuff::CurrentWindow = zel::codeOf(zel::WindowCode::Sequencer);
    EXPECT_TRUE(AppCommands::_EditUndo_Action());
    EXPECT_EQ(eventCount(0), 0);
}

TEST_F(EditCommandsTest, RemoveLyricsMovesTheClipboardToTheSong)
{
    ASSERT_GE(SmfAddEventNoPointer(0, 0, 5, 0, 0, 0, "la"), 100);
    ASSERT_GE(SmfAddEventNoPointer(0, 0, 6, 0, 0, 0, "Verse"), 100);
    // Starting from 100 proves that the command itself sets the 0 expected below.
    GlobalStuff::ClipBoardId = 100;
    EXPECT_TRUE(AppCommands::_EditRemoveLyrics_Action());
    EXPECT_EQ(GlobalStuff::ClipBoardId, 0);
    EXPECT_EQ(eventCount(0), 1) << "the marker stays";
    // One undo step takes the removal back.
    EXPECT_TRUE(AppCommands::_EditUndo_Action());
    EXPECT_EQ(eventCount(0), 2);
}

TEST_F(EditCommandsTest, ClearEditorEmptiesTheLyricEditor)
{
    SeqKaraoke& k = SeqKaraoke::instance();
    k.Editor.Text("one\ntwo");
    EXPECT_TRUE(AppCommands::_EditClearEditor_Action());
    EXPECT_EQ(k.Editor.Text(), "");
}

TEST_F(EditCommandsTest, ExtractAppendsToTheLyricEditor)
{
    ZEL_TESTDATA_OR_SKIP(kar, "midi/twinkle.kar");
    ASSERT_TRUE(GlobalStuff::LoadMidiFile(plat::FolderItem::FromPath(kar), 0));
    SeqKaraoke& k = SeqKaraoke::instance();
    k.Karaoke.InitKaraokeText(true, false);
    // From an empty editor, the first run leaves exactly one extraction; the second must double
    // it, with nothing replaced or put in between.
    k.Editor.Text("");
    EXPECT_TRUE(AppCommands::_EditExtractLyrics_Action());
    const std::string once = k.Editor.Text();
    ASSERT_FALSE(once.empty());
    EXPECT_TRUE(AppCommands::_EditExtractLyrics_Action());
    EXPECT_EQ(k.Editor.Text(), once + once);
}
