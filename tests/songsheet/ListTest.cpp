// The song and style list that the remote pages show: rows, indentation, sorting, kinds of file, the
// question for a large folder, the moves made by touching rows, and list play.

#include "WindowFixture.h"
#include "support/TestData.h"

#include "platform/Dialogs.h"
#include "platform/FolderItem.h"
#include "songsheet/SongFile.h"

#include <QDir>
#include <QFile>

#include <any>
#include <string>
#include <vector>

namespace {

using zeltest::ZelTest;

// Creates the file, or empties an existing one, and writes the bytes; the folder must exist
// already. A failed ASSERT leaves only this helper, so the calling test records the failure and
// runs on.
void touchFile(const std::string& path, const std::string& bytes = "x")
{
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path;
    f.write(bytes.data(), qint64(bytes.size()));
}

// Makes the missing parent folders too, and succeeds when the folder is already there, so a test
// can name a deep path in one call.
void makeDir(const std::string& path)
{
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(path))) << path;
}

// Copies the row texts out of the list, so that a whole listing can be compared in one EXPECT_EQ
// and a failure prints both lists.
std::vector<std::string> rows(const CListBox& list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.ListCount(); ++i)
        out.push_back(list.List(i));
    return out;
}

// The pointer form of any_cast gives null instead of throwing when the tag is empty or holds
// another type. Both cases come back as the same marker text, which lets a test check that a row
// has no path. The stored type must be exactly std::string: a tag holding a const char* would give
// the marker as well.
std::string tag(const CListBox& list, int row)
{
    const std::any t = list.RowTag(row);
    if (const auto* s = std::any_cast<std::string>(&t)) return *s;
    return "<no text tag>";
}

// Takes what follows the last slash, so "/a/bob" gives "bob". The path must not end with a slash,
// or the name would be empty; without a slash, npos + 1 wraps to 0 and the whole text comes back.
std::string homeName(const std::string& home)
{
    return home.substr(home.rfind('/') + 1);
}

// Gives each test a songs folder below the test's home folder. Four levels (devices, home,
// Documents, Songs) stand above its contents, so listings of it have rows 0 to 3 for these levels
// and contents from row 4. The row numbers in the tests rest on this.
class ListTest : public ZelTest
{
  protected:
    void SetUp() override
    {
        ZelTest::SetUp();
        // Ends with a slash, so that tests can append a file name directly and compare the value
        // with the page folders, which are stored with the slash too.
        songs_ = homePath_ + "/Documents/Songs/";
        makeDir(songs_);
    }

    // Saves a song whose sheet is text at the path.
    void saveSong(const std::string& path, const std::string& text)
    {
        // The song is saved through the window itself, so the window's sheet is afterwards the
        // last song saved, not an empty one.
        Zel& w = window();
        w.txtSong.Text(text);
        ASSERT_TRUE(w.SaveSongFile(plat::FolderItem::FromPath(path)));
        // Setting the text marked the sheet as changed. Left set, the flag would bring up the save
        // question as soon as a test opens a song from the list.
        w.bSongIsDirty = false; // as File > Save Song leaves it
    }

    std::string songs_;
};

TEST_F(ListTest, SongPageRowsAreIndentedSortedAndFilteredByKind)
{
    // A folder named like a song must still appear as a folder, and the hidden one not at all.
    for (const char* d : {"zeta", "Alpha", ".hidden", "folder.sng"})
        makeDir(songs_ + d);
    // Only b.sng, A.SNG and a.sng may be listed: the others are hidden, end differently or are of
    // another kind. A.SNG and a.sng are two files only where the file system tells upper from
    // lower case.
    for (const char* f : {"b.sng", "A.SNG", "a.sng", ".sng", ".hid.sng", "x.sng.bak", "style.sty", "notes.txt"})
        touchFile(songs_ + f);
    GlobalStuff::InitialMidiFolder = songs_;
    // Set beforehand, so that the check for false further down shows that the listing clears it.
    GlobalStuff::OperationCanceled = true;
    Zel& w = window();
    w.RemoteList = 1;
    w.DisplayListFiles();

    const std::string home = homeName(homePath_);
    // Each level is indented by three blanks: devices 0, home 3, Documents 6, Songs 9, and so 12
    // for what the folder contains.
    const std::string in12(12, ' ');
    EXPECT_EQ(rows(w.ListFiles), (std::vector<std::string>{
                                     "<< Devices",
                                     "   << " + home,
                                     "      << Documents",
                                     "         << Songs >>",
                                     in12 + ">> Alpha",
                                     in12 + ">> folder.sng",
                                     in12 + ">> zeta",
                                     in12 + "A.SNG",
                                     in12 + "a.sng",
                                     in12 + "b.sng",
                                 }));
    EXPECT_EQ(tag(w.ListFiles, 0), "<no text tag>");
    EXPECT_EQ(tag(w.ListFiles, 1), homePath_);
    EXPECT_EQ(tag(w.ListFiles, 2), homePath_ + "/Documents");
    EXPECT_EQ(tag(w.ListFiles, 3), homePath_ + "/Documents/Songs");
    EXPECT_EQ(tag(w.ListFiles, 4), "<no text tag>") << "sub-folder rows carry no tag";
    // Rows 7 to 9 are the files, after four level rows and three sub-folders. Their tag keeps the
    // closing slash, while the tags of the level rows have none.
    for (int r = 7; r < 10; ++r)
        EXPECT_EQ(tag(w.ListFiles, r), songs_) << "file rows carry the page folder as stored";
    EXPECT_EQ(w.ListFiles.ListIndex(), 3) << "the current-folder row is selected";
    EXPECT_FALSE(GlobalStuff::OperationCanceled);
    EXPECT_EQ(w.Title(), "Selecting files: 2");
    EXPECT_EQ(plat::CurrentMouseCursor(), plat::AppCursor::Arrow);
}

TEST_F(ListTest, StylePageListsStylesAndOtherPagesOnlyFolders)
{
    makeDir(songs_ + "Sub");
    for (const char* f : {"song.sng", "a.sty", "b.prs", "c.sst", "d.pst", "e.bcs", "f.STY", "g.mid"})
        touchFile(songs_ + f);
    GlobalStuff::InitialStyleFolder = songs_;
    // Pointing the song folder elsewhere makes a listing taken from the wrong setting show up as
    // different rows.
    GlobalStuff::InitialMidiFolder = homePath_ + "/"; // not the listed one
    Zel& w = window();
    const std::string in12(12, ' ');
    w.RemoteList = 2;
    w.DisplayListFiles();
    const auto styles = rows(w.ListFiles);
    // Four level rows, one sub-folder and six style files; song.sng and g.mid are left out.
    ASSERT_EQ(styles.size(), 11u);
    EXPECT_EQ(std::vector<std::string>(styles.begin() + 4, styles.end()),
              (std::vector<std::string>{in12 + ">> Sub", in12 + "a.sty", in12 + "b.prs", in12 + "c.sst", in12 + "d.pst",
                                        in12 + "e.bcs", in12 + "f.STY"}));

    // With 0 the rows still come from the style folder, but without files: four level rows and
    // "Sub" make five.
    w.RemoteList = 0;
    w.DisplayListFiles();
    EXPECT_EQ(rows(w.ListFiles).back(), in12 + ">> Sub");
    EXPECT_EQ(w.ListFiles.ListCount(), 5);
}

TEST_F(ListTest, NoFolderListsTheDevicesAndAMissingFolderNothing)
{
    Zel& w = window();
    w.RemoteList = 1;
    GlobalStuff::InitialMidiFolder = "";
    w.DisplayListFiles();
    const auto volumes = plat::Volumes();
    ASSERT_GE(volumes.size(), 2u);
    ASSERT_EQ(w.ListFiles.ListCount(), int(volumes.size()) + 1);
    EXPECT_EQ(w.ListFiles.List(0), "<< Devices >>");
    EXPECT_EQ(w.ListFiles.List(1), "   >> /");
    EXPECT_EQ(w.ListFiles.List(2), "   >> " + homeName(homePath_));
    for (std::size_t i = 0; i < volumes.size(); ++i)
        EXPECT_EQ(tag(w.ListFiles, int(i) + 1), volumes[i].AbsolutePath());
    EXPECT_EQ(w.ListFiles.ListIndex(), 0);

    // Touching the home folder enters it; touching the devices row again changes nothing.
    w.ListFiles.ListIndex(2);
    EXPECT_EQ(GlobalStuff::InitialMidiFolder, homePath_ + "/");
    EXPECT_EQ(GlobalStuff::ListFilesFolder, homePath_ + "/");
    // Both settings go back to empty, because the touch above changed both and the next check must
    // start from the device list.
    GlobalStuff::InitialMidiFolder = "";
    GlobalStuff::ListFilesFolder = "";
    w.DisplayListFiles();
    w.ListFiles.ListIndex(0);
    EXPECT_EQ(GlobalStuff::InitialMidiFolder, "");

    // A folder that does not exist lists nothing and touches nothing.
    const std::string title = w.Title();
    // The list is emptied, but the listing ends before it clears the cancel flag or writes a
    // title; the flag and the title saved above would give away a listing that went on.
    GlobalStuff::InitialMidiFolder = homePath_ + "/no such folder/";
    GlobalStuff::OperationCanceled = true;
    w.DisplayListFiles();
    EXPECT_EQ(w.ListFiles.ListCount(), 0);
    EXPECT_EQ(w.ListFiles.ListIndex(), -1);
    EXPECT_TRUE(GlobalStuff::OperationCanceled);
    EXPECT_EQ(w.Title(), title);
}

TEST_F(ListTest, AFolderOfMoreThan3000ItemsAsksFirst)
{
    // Hidden items count but are not listed, so that the scan stays short.
    for (int i = 0; i < 3000; ++i)
        touchFile(songs_ + "." + std::to_string(i), "");
    // The one visible file brings the count to 3001, the first number that asks.
    touchFile(songs_ + "one.sng");
    GlobalStuff::InitialMidiFolder = songs_;
    Zel& w = window();
    w.RemoteList = 1;

    // The answer is queued before the call, because the question comes up inside DisplayListFiles.
    plat::DialogScript::expectMessage("No");
    w.DisplayListFiles();
    ASSERT_EQ(plat::DialogScript::shown().size(), 1u);
    EXPECT_EQ(plat::DialogScript::shown()[0].text,
              "This folder contains 3001 files, do you want to continue? This will take a long time.");
    EXPECT_EQ(plat::DialogScript::shown()[0].buttons, (std::vector<std::string>{"Yes", "No"}));
    EXPECT_EQ(w.ListFiles.ListCount(), 4) << "only the rows above the contents";
    EXPECT_EQ(w.ListFiles.ListIndex(), 3);

    // Also empties the record of shown dialogs, so the second listing starts with a fresh script.
    plat::DialogScript::reset();
    plat::DialogScript::expectMessage("Yes");
    w.DisplayListFiles();
    EXPECT_EQ(w.ListFiles.ListCount(), 5);
    EXPECT_EQ(w.ListFiles.List(4), std::string(12, ' ') + "one.sng");
}

// A listing lets the event loop run for a millisecond per item: each listing of 3000 items takes seconds.
TEST_F(ListTest, AFolderOfExactly3000ItemsIsListedWithoutAQuestion)
{
    // 2999 hidden files and one song make exactly 3000, the largest count without a question.
    for (int i = 0; i < 2999; ++i)
        touchFile(songs_ + "." + std::to_string(i), "");
    touchFile(songs_ + "one.sng");
    GlobalStuff::InitialMidiFolder = songs_;
    Zel& w = window();
    w.RemoteList = 1;

    w.DisplayListFiles();
    EXPECT_TRUE(plat::DialogScript::shown().empty());
    EXPECT_EQ(w.ListFiles.ListCount(), 5);
    EXPECT_EQ(w.ListFiles.List(4), std::string(12, ' ') + "one.sng");
}

TEST_F(ListTest, TouchedRowsMoveThePageFolder)
{
    makeDir(songs_ + "Sub");
    touchFile(songs_ + "x.sng");
    Zel& w = window();
    w.RemoteList = 1;
    GlobalStuff::InitialMidiFolder = songs_;
    GlobalStuff::ListFilesFolder = "/somewhere/else/"; // moves start from the listed folder
    struct Case
    {
        int row;
        std::string folder;
    };
    const std::string docs = homePath_ + "/Documents/";
    // The order matters: ListFilesFolder is set only once, before the loop, so rows 3 and 5, which
    // must leave it alone, have to come before the rows that change it.
    for (const Case& c : {Case{3, songs_}, Case{5, songs_}, Case{4, songs_ + "Sub/"}, Case{2, docs},
                          Case{1, homePath_ + "/"}, Case{0, ""}}) {
        // A touch moves the page folder, so each round goes back to the same folder and lists it
        // again; otherwise the row numbers would mean other folders.
        GlobalStuff::InitialMidiFolder = songs_;
        w.DisplayListFiles();
        ASSERT_EQ(w.ListFiles.ListCount(), 6);
        // A listing writes its own title, so a title that stays "before" shows that the touch
        // alone did not list again.
        w.Title("before");
        w.ListFiles.ListIndex(c.row);
        EXPECT_EQ(GlobalStuff::InitialMidiFolder, c.folder) << "row " << c.row;
        if (c.row == 3 || c.row == 5)
            EXPECT_EQ(GlobalStuff::ListFilesFolder, "/somewhere/else/") << "no move for row " << c.row;
        else
            EXPECT_EQ(GlobalStuff::ListFilesFolder, c.folder) << "row " << c.row;
        EXPECT_EQ(w.Title(), "before");
    }
    EXPECT_EQ(GlobalStuff::InitialStyleFolder, "") << "the song page moves only the song folder";
}

TEST_F(ListTest, ListPlayOpensOnlySongFilesEachFromItsStart)
{
    makeDir(songs_ + "Sub");
    saveSong(songs_ + "a.sng", ".C|\rone");
    saveSong(songs_ + "b.sng", ".G|\rtwo");
    saveSong(songs_ + "c.sng", ".F|\rthree");
    Zel& w = window();
    w.RemoteList = 1;
    GlobalStuff::InitialMidiFolder = songs_;
    w.DisplayListFiles();
    // Four level rows, "Sub" at 4, and the songs at 5, 6 and 7.
    ASSERT_EQ(w.ListFiles.ListCount(), 8);
    QFile::remove(QString::fromStdString(songs_ + "b.sng")); // listed, then gone

    w.bPlayList = true;
    // Any value but 0 will do: it shows that the next song does not inherit the start position of
    // the one before.
    w.ticksFrom = 480;
    w.GetNextOnList(); // from the current-folder row: past the sub-folder row
    EXPECT_EQ(w.ListFiles.ListIndex(), 5);
    EXPECT_EQ(w.txtSong.Text(), ".C|\rone");
    EXPECT_EQ(w.ticksFrom, 0);
    EXPECT_EQ(GlobalStuff::InitialMidiFolder, songs_) << "the sub-folder was not entered";
    EXPECT_TRUE(w.bPlayList);

    w.ticksFrom = 960;
    w.GetNextOnList(); // past the song that vanished
    EXPECT_EQ(w.ListFiles.ListIndex(), 7);
    EXPECT_EQ(w.txtSong.Text(), ".F|\rthree");
    EXPECT_EQ(w.ticksFrom, 0);
    EXPECT_TRUE(w.bPlayList);

    w.GetNextOnList(); // the last row: the list play ends
    EXPECT_FALSE(w.bPlayList);
    EXPECT_EQ(w.ListFiles.ListIndex(), 7);
    EXPECT_EQ(w.txtSong.Text(), ".F|\rthree");
}

TEST_F(ListTest, ARemoteSongRowStartsEvenWhileAnotherSongPlaysAndTheRestFollows)
{
    ZEL_TESTDATA_OR_SKIP(sty, "styles/LingusFunk.S066.sty");
    const std::string style = homePath_ + "/LingusFunk.S066.sty";
    ASSERT_TRUE(QFile::copy(QString::fromStdString(sty), QString::fromStdString(style)));
    Zel& w = activeWindow();
    w.songStyleName = style;
    // A fast tempo keeps the one-bar songs short, while the eight bars of a.sng leave time to
    // touch another row during play.
    w.txtTempo.Text("250");
    w.PopType.ListIndex(0);
    saveSong(songs_ + "a.sng", ".C   |G   |C   |G   |C   |G   |C   |G   |\r la");
    saveSong(songs_ + "b.sng", ".G   |\r lo");
    saveSong(songs_ + "c.sng", ".F   |\r li");
    w.RemoteList = 1;
    GlobalStuff::InitialMidiFolder = songs_;
    w.RemoteShowSonglist();
    ASSERT_EQ(w.ListFiles.ListCount(), 7);
    ASSERT_EQ(w.ListFiles.List(5), std::string(12, ' ') + "b.sng");

    allowClick();
    // The number after "li" is the row in the list, counted from 0: row 4 is a.sng, just below the
    // four level rows.
    w.RemoteMessage("li4");
    ASSERT_EQ(w.btnPlay.Caption(), "Stop");
    EXPECT_EQ(IsPlaying(), 1);
    EXPECT_TRUE(w.bPlayList);
    EXPECT_EQ(w.txtSong.Text(), ".C   |G   |C   |G   |C   |G   |C   |G   |\r la");

    // Another row while the first song plays: the stop does not swallow the start.
    ASSERT_TRUE(runUntil([&] { return GlobalStuff::bZelPlaying; }));
    w.RemoteMessage("li5");
    // Checked without waiting: when RemoteMessage returns, the old song has been stopped and the
    // new one is loaded and playing.
    EXPECT_EQ(w.txtSong.Text(), ".G   |\r lo");
    EXPECT_EQ(w.btnPlay.Caption(), "Stop");
    EXPECT_EQ(IsPlaying(), 1);
    EXPECT_TRUE(w.bPlayList);
    ASSERT_TRUE(GlobalStuff::OpenedSongFile.has_value());
    EXPECT_EQ(GlobalStuff::OpenedSongFile->AbsolutePath(), songs_ + "b.sng");

    // At its end the song below follows, and after the last one the list play ends.
    ASSERT_TRUE(runUntil([&] { return w.txtSong.Text() == ".F   |\r li"; }));
    EXPECT_EQ(w.ListFiles.ListIndex(), 6);
    // Waits for both flags, since the list play may end before the follower has finished its own
    // end steps.
    ASSERT_TRUE(runUntil([&] { return !w.bPlayList && !GlobalStuff::bZelPlaying; }));
    EXPECT_EQ(w.txtSong.Text(), ".F   |\r li");
}

// A song row touched on the remote replaces the sheet: a changed sheet waits for the user's answer here.
TEST_F(ListTest, ARemoteSongRowNeverDropsAChangedSheetWithoutTheUser)
{
    saveSong(songs_ + "a.sng", ".C|\rone");
    saveSong(songs_ + "b.sng", ".G|\rtwo");
    Zel& w = window();
    int pushes = 0;
    // Replaces the button's action by a counter, so no song plays and each attempt to start one
    // can be counted.
    w.btnPlay.Action = [&] { ++pushes; };
    w.RemoteList = 1;
    GlobalStuff::InitialMidiFolder = songs_;
    w.RemoteShowSonglist();
    ASSERT_EQ(w.ListFiles.List(4), std::string(12, ' ') + "a.sng");
    const auto mine = plat::FolderItem::FromPath(songs_ + "mine.sng");
    // This file is never written; its path only serves to show that a refused change leaves the
    // opened song as it was.
    GlobalStuff::OpenedSongFile = mine;
    w.txtSong.Text("my unsaved sheet");
    ASSERT_TRUE(w.bSongIsDirty);

    // Yes, then the save dialog cancelled: nothing is saved, so nothing is replaced or started.
    plat::DialogScript::expectMessage("Yes");
    // The answers are used in order: "Yes" for the question, then the cancel for the save dialog
    // that follows it. This is why two dialogs are expected below.
    plat::DialogScript::expectCancel();
    w.RemoteMessage("li4");
    auto shown = plat::DialogScript::shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "Song has been changed, do you want to save it?");
    EXPECT_EQ(w.txtSong.Text(), "my unsaved sheet");
    EXPECT_TRUE(w.bSongIsDirty);
    ASSERT_TRUE(GlobalStuff::OpenedSongFile.has_value());
    EXPECT_EQ(GlobalStuff::OpenedSongFile->AbsolutePath(), mine->AbsolutePath());
    EXPECT_EQ(pushes, 0);
    EXPECT_FALSE(w.bPlayList);

    // Yes and a save: the sheet is kept in its file, then the touched song opens unchanged and starts.
    plat::DialogScript::reset();
    plat::DialogScript::expectMessage("Yes");
    plat::DialogScript::expectSaveFile(songs_ + "kept.sng");
    w.RemoteMessage("li4");
    // Reads the sheet back from the file, which proves that it was saved before the touched song
    // took its place. The name kept.sng sorts after a.sng and b.sng, so rows 4 and 5 would stay
    // the same in a new listing.
    EXPECT_EQ(zel::songfile::decodeSongFile(coretest::readFile(songs_ + "kept.sng")).sheet, "my unsaved sheet");
    EXPECT_EQ(w.txtSong.Text(), ".C|\rone");
    EXPECT_FALSE(w.bSongIsDirty);
    EXPECT_EQ(pushes, 1);

    // No gives the changes up knowingly.
    w.txtSong.Text("changed again");
    plat::DialogScript::reset();
    plat::DialogScript::expectMessage("No");
    w.RemoteMessage("li5");
    EXPECT_EQ(plat::DialogScript::shown().size(), 1u);
    EXPECT_EQ(w.txtSong.Text(), ".G|\rtwo");
    EXPECT_EQ(pushes, 2);

    // An unchanged sheet is replaced without a question.
    plat::DialogScript::reset();
    // No answer is queued here. The sheet is b.sng as opened just before, so it counts as
    // unchanged.
    w.RemoteMessage("li4");
    EXPECT_TRUE(plat::DialogScript::shown().empty());
    EXPECT_EQ(w.txtSong.Text(), ".C|\rone");
}

TEST_F(ListTest, TheListsNextSongWaitsForAChangedSheet)
{
    saveSong(songs_ + "a.sng", ".C|\rone");
    saveSong(songs_ + "b.sng", ".G|\rtwo");
    Zel& w = window();
    w.RemoteList = 1;
    GlobalStuff::InitialMidiFolder = songs_;
    w.DisplayListFiles();
    w.bPlayList = true;
    // Moves from the current-folder row 3 to row 4, a.sng, as there is no sub-folder in between.
    w.GetNextOnList();
    ASSERT_EQ(w.txtSong.Text(), ".C|\rone");
    EXPECT_FALSE(w.bSongIsDirty) << "a song just opened from the list is unchanged";

    w.txtSong.Text(".C|\rone, edited while it played");
    plat::DialogScript::expectMessage("Yes");
    plat::DialogScript::expectCancel();
    // Without a saved sheet the next song must not open, so the selection also stays at row 4, the
    // song still in the window.
    w.GetNextOnList();
    EXPECT_EQ(w.txtSong.Text(), ".C|\rone, edited while it played");
    EXPECT_FALSE(w.bPlayList) << "the list play ends instead";
    EXPECT_EQ(w.ListFiles.ListIndex(), 4);
}

TEST_F(ListTest, ARemoteSongRowBelowAFolderStaysInTheListedFolder)
{
    makeDir(songs_ + "Sub");
    saveSong(songs_ + "a.sng", ".C|\rone");
    saveSong(songs_ + "b.sng", ".G|\rtwo");
    Zel& w = window();
    int pushes = 0;
    w.btnPlay.Action = [&] { ++pushes; };
    w.RemoteList = 1;
    GlobalStuff::InitialMidiFolder = songs_;
    w.RemoteShowSonglist();
    ASSERT_EQ(w.ListFiles.List(4), std::string(12, ' ') + ">> Sub");

    // Row 4 is the folder and row 5 is a.sng. Selecting a folder row would move the page folder,
    // so the song has to be reached without passing through row 4 as a touch.
    w.RemoteMessage("li5");
    EXPECT_EQ(GlobalStuff::InitialMidiFolder, songs_) << "the folder row above the song is not entered";
    EXPECT_EQ(w.ListFiles.ListIndex(), 5);
    EXPECT_EQ(w.txtSong.Text(), ".C|\rone");
    EXPECT_EQ(pushes, 1);

    // A listed song that is gone: nothing is stopped, opened or started.
    QFile::remove(QString::fromStdString(songs_ + "b.sng"));
    // The list is not refreshed after the removal, so row 6 still shows b.sng. The file is looked
    // for before anything else happens, and the failure goes to the log while the open song and
    // the count stay as they were.
    w.RemoteMessage("li6");
    EXPECT_EQ(w.txtSong.Text(), ".C|\rone");
    EXPECT_EQ(pushes, 1);
    EXPECT_NE(logText().find("Zel.RemoteMessage: row 6 names no song file"), std::string::npos);
}

} // namespace
