/*
 * Runs the File menu's song, playlist and recording commands by calling the AppCommands functions
 * directly, then checks what they leave behind. A test first queues its dialog answers in
 * plat::DialogScript, in the order the dialogs will come up, and only then runs the command. The
 * outcome is read from the dialogs shown, the sheet in Zel, the globals in GlobalStuff and the
 * engine's sequences. The commands return true even after a cancelled dialog, so their result does
 * not tell whether anything was done. Where a test counts the dialogs of a second command, it
 * resets the script in between.
 */
#include "shell_test_support.h"
#include "support/CutMidiFile.h"
#include "support/TestData.h"

#include "core/ViewRegistry.h"
#include "karaoke/SeqKaraoke.h"
#include "live_view/LiveRecordings.h"
#include "songsheet/Zel.h"

#include <QDir>
#include <QFile>

#include <fstream>

using shelltest::eventCount;
using shelltest::ShellTest;

// Starts each test as edition 4 on the song sheet. startFolder_ keeps the folder the commands
// begin with, so that a test can tell whether a command moved InitialMidiFolder: a cancelled
// dialog leaves it alone, while a chosen file sets it to that file's folder.
class SongCommandsTest : public ShellTest
{
  protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        GlobalStuff::ProductCode = 4;
        GlobalStuff::SetWindow(zel::WindowCode::SongSheet);
        startFolder_ = homePath_ + "/Documents/";
        GlobalStuff::InitialMidiFolder = startFolder_;
    }
    // A file that is not a MIDI file, named like one, in a folder of its own.
    std::string notMidiFile()
    {
        // The folder differs from startFolder_, which lets the import test see InitialMidiFolder
        // change.
        const QString folder = QString::fromStdString(homePath_ + "/texts");
        QDir().mkpath(folder);
        QFile f(folder + "/words.mid");
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // Only the content gives the file away: a MIDI file begins with the bytes MThd, this one
        // with "thes".
        f.write("these are words, not music\n");
        return (folder + "/words.mid").toStdString();
    }
    std::string startFolder_;
};

TEST_F(SongCommandsTest, NewSongEmptiesAnUnchangedSheetWithoutAQuestion)
{
    Zel& zel = Zel::instance();
    zel.txtSong.Text(".{a}C\n    la la");
    zel.txtTempo.Text("96");
    zel.songStyleName = "/styles/pop.sty";
    // Setting the text marks the sheet as changed, so the flag is cleared after the fields are
    // filled. In the other order the command would ask its question.
    zel.bSongIsDirty = false;
    // Only the path matters here; no such file is written. It is set so that the test can see New
    // Song forget it.
    GlobalStuff::OpenedSongFile = plat::FolderItem::FromPath(startFolder_ + "old.sng");
    EXPECT_TRUE(AppCommands::_FileNewSong_Action());
    EXPECT_TRUE(plat::DialogScript::shown().empty());
    EXPECT_EQ(zel.txtSong.Text(), "");
    EXPECT_EQ(zel.txtTempo.Text(), "120");
    EXPECT_EQ(zel.songStyleName, "");
    EXPECT_EQ(zel.lblStyle.Text(), "");
    EXPECT_EQ(zel.Title(), "Zoviva zud Iruroz - Untitled");
    EXPECT_FALSE(GlobalStuff::OpenedSongFile.has_value());
    EXPECT_FALSE(zel.bSongIsDirty);
}

TEST_F(SongCommandsTest, NewSongAsksTheSongPlayersQuestionForAChangedSheet)
{
    Zel& zel = Zel::instance();
    zel.txtSong.Text("changed");
    zel.bSongIsDirty = true;
    // A single answer is queued: after No nothing is saved, so no save dialog follows and the
    // sheet is emptied at once.
    plat::DialogScript::expectMessage("No");
    EXPECT_TRUE(AppCommands::_FileNewSong_Action());
    const auto shown = plat::DialogScript::shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Song has been changed, do you want to save it?");
    EXPECT_EQ(shown[0].title, "Song changed");
    EXPECT_EQ(shown[0].buttons, (std::vector<std::string>{"Yes", "No"}));
    EXPECT_EQ(zel.txtSong.Text(), "");
    EXPECT_FALSE(zel.bSongIsDirty);
}

TEST_F(SongCommandsTest, NewSongKeepsTheSheetWhenYesDoesNotSave)
{
    Zel& zel = Zel::instance();
    zel.txtSong.Text("changed");
    zel.bSongIsDirty = true;
    plat::DialogScript::expectMessage("Yes");
    // The second answer is for the save dialog, which comes up after Yes because the sheet has no
    // file yet.
    plat::DialogScript::expectCancel();
    // The save dialog was cancelled, so the song was not written: nothing is emptied.
    EXPECT_TRUE(AppCommands::_FileNewSong_Action());
    EXPECT_EQ(zel.txtSong.Text(), "changed");
    EXPECT_TRUE(zel.bSongIsDirty);
}

TEST_F(SongCommandsTest, OpenSongAsksFirstAndACancelledDialogChangesNothing)
{
    Zel& zel = Zel::instance();
    zel.bSongIsDirty = true;
    plat::DialogScript::expectMessage("No");
    plat::DialogScript::expectCancel();
    EXPECT_TRUE(AppCommands::_FileOpenSong_Action());
    const auto shown = plat::DialogScript::shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].title, "Song changed");
    EXPECT_EQ(shown[1].title, "Select a song");
    EXPECT_EQ(GlobalStuff::InitialMidiFolder, startFolder_);
    // No only lets the command go on to the open dialog. The changes are given up when another
    // song replaces them, so a cancel there leaves the sheet marked as changed, and the next
    // command asks again.
    EXPECT_TRUE(zel.bSongIsDirty);
}

TEST_F(SongCommandsTest, SaveSongKeepsTheChangedFlagWhenNothingWasWritten)
{
    Zel& zel = Zel::instance();
    zel.bSongIsDirty = true;
    // Save Song As asks for a name, and the cancel ends it before anything is written.
    plat::DialogScript::expectCancel();
    EXPECT_TRUE(AppCommands::_FileSaveSongAs_Action());
    EXPECT_TRUE(zel.bSongIsDirty);
    // A folder that does not exist: the file cannot be written.
    GlobalStuff::OpenedSongFile = plat::FolderItem::FromPath(startFolder_ + "missing/song.sng");
    // With a song file set, Save Song needs no name, so the answer queued is for the message about
    // the failed write.
    plat::DialogScript::expectMessage("OK");
    EXPECT_TRUE(AppCommands::_FileSaveSong_Action());
    EXPECT_TRUE(zel.bSongIsDirty);
}

TEST_F(SongCommandsTest, ImportOfAFileThatIsNotMidiChangesNothing)
{
    Zel& zel = Zel::instance();
    zel.txtSong.Text("my sheet");
    zel.bSongIsDirty = false; // a saved sheet: the import asks nothing
    // A mode other than 0 is set, so that a mode reset by the failed import would be noticed.
    GlobalStuff::KaraokeMode = 1;
    const std::string file = notMidiFile();
    plat::DialogScript::expectOpenFile(file);
    plat::DialogScript::expectMessage("OK");
    EXPECT_TRUE(AppCommands::_FileImportMidiFile_Action());
    EXPECT_EQ(zel.txtSong.Text(), "my sheet");
    EXPECT_EQ(GlobalStuff::CurrentSeqId, 0);
    EXPECT_EQ(GlobalStuff::KaraokeMode, 1);
    // A successful import leaves its events in sequence 95, as the next test shows, so an empty
    // one means that nothing was loaded.
    EXPECT_EQ(eventCount(95), 0);
    // The folder of the chosen file is remembered even though the file itself was refused.
    EXPECT_EQ(GlobalStuff::InitialMidiFolder, homePath_ + "/texts/");
    const auto shown = plat::DialogScript::shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].title, "Select a MIDI file");
    EXPECT_EQ(shown[1].text, "The file " + file +
                                 " is not a MIDI file: it does not begin as a MIDI file does. It was "
                                 "not opened.");
}

TEST_F(SongCommandsTest, ImportRestoresSequenceAndKaraokeMode)
{
    ZEL_TESTDATA_OR_SKIP(kar, "midi/twinkle.kar");
    // The import must bring back the mode it found. Mode 4 differs from the 1 of the test above,
    // so a fixed value set at the end would not pass both.
    GlobalStuff::KaraokeMode = 4;
    plat::DialogScript::expectOpenFile(kar);
    EXPECT_TRUE(AppCommands::_FileImportMidiFile_Action());
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // that the sheet begins with ".{a}"; anything else gives npos.
    EXPECT_EQ(Zel::instance().txtSong.Text().rfind(".{a}", 0), 0u);
    EXPECT_GT(eventCount(95), 0);
    EXPECT_EQ(GlobalStuff::CurrentSeqId, 0);
    EXPECT_EQ(GlobalStuff::KaraokeMode, 4);
}

// A karaoke song cut short, imported into the song sheet: the sheet is made of what it holds, and one message says
// where it was cut.
TEST_F(SongCommandsTest, ImportOfASongCutShortTellsWhereItWasCut)
{
    ZEL_TESTDATA_OR_SKIP(kar, "midi/twinkle.kar");
    std::ifstream in(kar, std::ios::binary);
    // The whole file is read as raw bytes; the empty braces stand for the end-of-stream iterator.
    // The result holds the shortened bytes and the number of the track that was cut.
    const std::optional<zeltest::CutMidiFile> cut =
        zeltest::cutInsideLastTrack(std::string(std::istreambuf_iterator<char>(in), {}));
    ASSERT_TRUE(cut.has_value());
    const std::string song = homePath_ + "/cut.kar";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the import opens it.
    std::ofstream(song, std::ios::binary) << cut->bytes;
    plat::DialogScript::expectOpenFile(song);
    EXPECT_TRUE(AppCommands::_FileImportMidiFile_Action());
    EXPECT_EQ(Zel::instance().txtSong.Text().rfind(".{a}", 0), 0u);
    EXPECT_GT(eventCount(95), 0);
    const auto shown = plat::DialogScript::shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NE(shown[1].text.find("cut short"), std::string::npos) << shown[1].text;
    // The comma belongs to the search: without it a cut in track 1 would also be matched by "track
    // 12".
    EXPECT_NE(shown[1].text.find("track " + std::to_string(cut->track) + ","), std::string::npos) << shown[1].text;
    EXPECT_NE(shown[1].text.find(song), std::string::npos) << shown[1].text;
}

TEST_F(SongCommandsTest, ImportCancelledLeavesEverything)
{
    plat::DialogScript::expectCancel();
    EXPECT_TRUE(AppCommands::_FileImportMidiFile_Action());
    EXPECT_EQ(GlobalStuff::CurrentSeqId, 0);
    EXPECT_EQ(GlobalStuff::InitialMidiFolder, startFolder_);
}

// The import replaces the sheet: a changed one is asked for first, as by New Song and Open Song.
TEST_F(SongCommandsTest, ImportAsksForAChangedSheetAndAYesThatSavesNothingKeepsIt)
{
    const std::string kar = ZEL_TESTDATA_DIR "/midi/twinkle.kar";
    if (!QFile::exists(QString::fromStdString(kar))) GTEST_SKIP() << "no test data at " << kar;
    Zel& zel = Zel::instance();
    // The flag is not set by hand here. Setting the text does it, and the assertion below makes
    // sure, since without it no question would come up.
    zel.txtSong.Text("my changed sheet");
    ASSERT_TRUE(zel.bSongIsDirty);
    plat::DialogScript::expectMessage("Yes");
    plat::DialogScript::expectCancel(); // the save dialog
    EXPECT_TRUE(AppCommands::_FileImportMidiFile_Action());
    auto shown = plat::DialogScript::shown();
    // The two dialogs are the question and the save dialog. A third would be the file dialog,
    // which must not appear while the changes are still unsaved.
    ASSERT_EQ(shown.size(), 2u) << "no file is chosen after a save that did not happen";
    EXPECT_EQ(shown[0].text, "Song has been changed, do you want to save it?");
    EXPECT_EQ(shown[0].buttons, (std::vector<std::string>{"Yes", "No"}));
    EXPECT_EQ(shown[1].title, "Save a song");
    EXPECT_EQ(zel.txtSong.Text(), "my changed sheet");
    EXPECT_TRUE(zel.bSongIsDirty);
    EXPECT_EQ(GlobalStuff::CurrentSeqId, 0);

    // No gives the changes up knowingly.
    plat::DialogScript::reset();
    // The sheet is still changed, so the same question comes first again. This time the second
    // dialog is the one that chooses the file, not the save dialog.
    plat::DialogScript::expectMessage("No");
    plat::DialogScript::expectOpenFile(kar);
    EXPECT_TRUE(AppCommands::_FileImportMidiFile_Action());
    shown = plat::DialogScript::shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].title, "Select a MIDI file");
    EXPECT_EQ(zel.txtSong.Text().rfind(".{a}", 0), 0u);
}

TEST_F(SongCommandsTest, AnImportedSheetIsUntitledSoSaveNeverWritesOverTheOldSong)
{
    const std::string kar = ZEL_TESTDATA_DIR "/midi/twinkle.kar";
    if (!QFile::exists(QString::fromStdString(kar))) GTEST_SKIP() << "no test data at " << kar;
    Zel& zel = Zel::instance();
    zel.txtSong.Text(".{a}C\r    old song");
    const auto old = plat::FolderItem::FromPath(startFolder_ + "old.sng");
    ASSERT_TRUE(zel.SaveSongFile(old));
    // The flag is cleared by hand after saving, so that the import asks nothing and goes straight
    // to the file dialog.
    zel.bSongIsDirty = false;
    GlobalStuff::OpenedSongFile = old;
    // The saved bytes are kept for comparison at the end, when the old file must still hold
    // exactly them.
    const std::string oldBytes = coretest::readFile(old->AbsolutePath());

    plat::DialogScript::expectOpenFile(kar);
    EXPECT_TRUE(AppCommands::_FileImportMidiFile_Action());
    EXPECT_EQ(zel.txtSong.Text().rfind(".{a}", 0), 0u);
    // This is what protects the old song: were the path still set, Save Song would write the
    // imported sheet into old.sng without asking.
    EXPECT_FALSE(GlobalStuff::OpenedSongFile.has_value());
    EXPECT_EQ(zel.Title(), "Zoviva zud Iruroz - Untitled");
    EXPECT_TRUE(zel.bSongIsDirty) << "the imported sheet is not saved anywhere yet";

    // Save Song now asks for a name.
    plat::DialogScript::reset();
    plat::DialogScript::expectCancel();
    EXPECT_TRUE(AppCommands::_FileSaveSong_Action());
    const auto shown = plat::DialogScript::shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Save a song");
    // The suggested name does not come from the old song or from the imported file.
    EXPECT_EQ(shown[0].suggestedName, "untitled.sng");
    EXPECT_EQ(coretest::readFile(old->AbsolutePath()), oldBytes);
}

// Cut-off copies of a real karaoke file that the engine refuses: the sheet stays and the reason shows at once.
TEST_F(SongCommandsTest, ImportOfAFileTheEngineRefusesKeepsTheSheet)
{
    const std::string kar = ZEL_TESTDATA_DIR "/midi/twinkle.kar";
    if (!QFile::exists(QString::fromStdString(kar))) GTEST_SKIP() << "no test data at " << kar;
    QFile in(QString::fromStdString(kar));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray whole = in.readAll();
    // Keeps the four lengths below distinct and shorter than the file. For 101 bytes they would be
    // 14, 40, 50 and 100.
    ASSERT_GT(whole.size(), 100);
    Zel& zel = Zel::instance();
    zel.txtSong.Text("my sheet");
    zel.bSongIsDirty = false;
    // The file is never written; the path and the title below are there to show that the import
    // leaves them as they were.
    const auto old = plat::FolderItem::FromPath(startFolder_ + "old.sng");
    GlobalStuff::OpenedSongFile = old;
    zel.Title("Zoviva zud Iruroz - old.sng");
    // The count is taken before the first import, so sequence 95 is compared with what it held and
    // not with an assumed 0.
    const int before95 = eventCount(95);
    for (const int cut : {14, 40, int(whole.size() / 2), int(whole.size() - 1)}) {
        SCOPED_TRACE("cut to " + std::to_string(cut) + " bytes");
        const QString damaged = QString::fromStdString(homePath_) + "/damaged.kar";
        QFile out(damaged);
        // Every pass writes to the same name, so the content of the pass before is dropped first.
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(whole.left(cut));
        // Closing writes the buffered bytes to disk; the import then reads the file by its name.
        out.close();
        plat::DialogScript::reset();
        plat::DialogScript::expectOpenFile(damaged.toStdString());
        plat::DialogScript::expectMessage("OK");
        EXPECT_TRUE(AppCommands::_FileImportMidiFile_Action());
        const auto shown = plat::DialogScript::shown();
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_NE(shown[1].text.find("MIDI file"), std::string::npos) << shown[1].text;
        EXPECT_EQ(zel.txtSong.Text(), "my sheet");
        EXPECT_FALSE(zel.bSongIsDirty);
        // Guards the dereference in the next line, which would be undefined on an empty optional.
        ASSERT_TRUE(GlobalStuff::OpenedSongFile.has_value());
        EXPECT_EQ(GlobalStuff::OpenedSongFile->AbsolutePath(), old->AbsolutePath());
        EXPECT_EQ(zel.Title(), "Zoviva zud Iruroz - old.sng");
        EXPECT_EQ(eventCount(95), before95);
        EXPECT_EQ(GlobalStuff::CurrentSeqId, 0);
    }
}

TEST_F(SongCommandsTest, NewPlaylistLeavesOnlyTheEndRowSelected)
{
    CListBox& list = SeqKaraoke::instance().PlayList;
    list.AddRow("a.mid");
    list.AddRow("b.kar");
    GlobalStuff::OpenedPlaylist = plat::FolderItem::FromPath(startFolder_ + "list.lst");
    EXPECT_TRUE(AppCommands::_FileNewPlaylist_Action());
    // The rows added above are gone, and what is left is the row of 34 hyphens that ends a
    // playlist.
    ASSERT_EQ(list.ListCount(), 1);
    EXPECT_EQ(list.List(0), std::string(34, '-'));
    EXPECT_EQ(list.ListIndex(), 0);
    EXPECT_FALSE(GlobalStuff::OpenedPlaylist.has_value());
}

TEST_F(SongCommandsTest, OpenPlaylistReplacesThePlaylistAndShowsItsLayout)
{
    const std::string file = startFolder_ + "party.lst";
    std::ofstream(startFolder_ + "One.kar") << "song";
    std::ofstream(startFolder_ + "Two.mid") << "song";
    // The list holds one path per line with an empty line between the two. The empty line must
    // give no row, so the expected count is 3: One.kar, Two.mid and the end row.
    std::ofstream(file) << startFolder_ << "One.kar\n\n" << startFolder_ << "Two.mid\n";
    GlobalStuff::ProductCode = 3;
    SeqKaraoke& karaoke = SeqKaraoke::instance();
    // A row from an earlier list, which must be gone after opening: the new rows replace it and
    // are not added to it.
    karaoke.PlayList.AddRowNoAction("old.mid");
    plat::DialogScript::expectOpenFile(file);
    EXPECT_TRUE(AppCommands::_FileOpenPlaylist_Action());
    ASSERT_EQ(plat::DialogScript::shown().size(), 1u);
    EXPECT_EQ(plat::DialogScript::shown()[0].title, "Select a playlist");
    ASSERT_EQ(karaoke.PlayList.ListCount(), 3);
    EXPECT_EQ(karaoke.PlayList.List(0), "One.kar");
    EXPECT_EQ(karaoke.PlayList.List(1), "Two.mid");
    EXPECT_EQ(karaoke.PlayList.List(2), SeqKaraoke::PlaylistEndRow);
    EXPECT_TRUE(karaoke.bPlayList);
    EXPECT_TRUE(karaoke.PlayList.Visible());
    ASSERT_TRUE(GlobalStuff::OpenedPlaylist.has_value());
    EXPECT_EQ(GlobalStuff::OpenedPlaylist->AbsolutePath(), file);
    EXPECT_EQ(GlobalStuff::InitialPlaylist, file);
    EXPECT_EQ(GlobalStuff::InitialMidiFolder, startFolder_);
    // A cancelled dialog changes nothing.
    plat::DialogScript::expectCancel();
    EXPECT_TRUE(AppCommands::_FileOpenPlaylist_Action());
    EXPECT_EQ(karaoke.PlayList.ListCount(), 3);
}

TEST_F(SongCommandsTest, SaveRecordingListsNoRowWithoutRecordingsAndSavesNothing)
{
    // Starts at -1, so that the 0 expected at the end also proves that the callback ran and found
    // the window.
    int rows = -1;
    // The timer is set before the command because the command waits in the recordings window. The
    // callback runs from that window's event loop, and its last step, Cancel, closes the window so
    // that the command can return.
    QTimer::singleShot(0, [&rows] {
        if (LiveRecordings* r = LiveRecordings::existing()) {
            rows = r->lstRecordings.ListCount();
            r->btnSave.Push(); // nothing selected: no dialog
            r->btnCancel.Push();
        }
    });
    EXPECT_TRUE(AppCommands::_FileSaveRecording_Action());
    EXPECT_EQ(rows, 0);
    EXPECT_TRUE(plat::DialogScript::shown().empty());
}
