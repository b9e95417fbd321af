// The karaoke player's remote pages, driven by a stand-in app over the loopback link.

#include "remote_test_support.h"

#include "engine/tqseq.h"
#include "karaoke/SeqKaraoke.h"

#include <QDir>
#include <QFile>

using remotetest::RemoteLinkTest;
using remotetest::settle;

namespace {

// Holds the 22 lines sent before the playlist: fc0000, an st and an ss line for each of the eight
// buttons 00 to 07, and five closing lines. Button 06 is the only one whose ss line ends in 0.
const std::vector<std::string>& karaokeForm()
{
    static const std::vector<std::string> form{"fc0000", "st0000Show Playlist",
                                               "ss0001", "st0100Show Filelist",
                                               "ss0101", "st0200Play / Stop",
                                               "ss0201", "st0300Pause / Resume",
                                               "ss0301", "st0400Full Screen",
                                               "ss0401", "st0500Add / Remove",
                                               "ss0501", "st0600Activate Selected",
                                               "ss0600", "st0700Help",
                                               "ss0701", "st-100",
                                               "ss-101", "ss-2-1",
                                               "cl0000", "ss-301"};
    return form;
}

// Prepares edition 3 with a known playlist of three songs and the end row, so tests can name rows
// by number: 0 to 2 are the songs and 3 is the end row.
class KaraokeRemoteTest : public RemoteLinkTest
{
  protected:
    void SetUp() override
    {
        RemoteLinkTest::SetUp();
        GlobalStuff::ProductCode = 3;
        // With direct touch on, a bt line acts at once, so the tests need no up line after it.
        GlobalStuff::bDirectTouch = true;
        SeqKaraoke& k = SeqKaraoke::instance();
        // The player is a single instance shared by the tests, so rows left by an earlier one must
        // go before the known ones are added.
        k.PlayList.DeleteAllRowsNoAction();
        for (const char* name : {"One.kar", "Two.mid", "Three.kar"}) {
            k.PlayList.AddRowNoAction(name);
            // The row just added is the last one, at ListCount() - 1. Its tag holds the folder,
            // while its text is the bare file name.
            k.PlayList.RowTag(k.PlayList.ListCount() - 1, std::string("/songs/"));
        }
        k.PlayList.AddRowNoAction(SeqKaraoke::PlaylistEndRow);
        k.PlayList.SetListIndexNoAction(1);
    }

    // Sends a line and returns the lines that came back once `count` have arrived.
    std::vector<std::string> ask(const std::string& line, std::size_t count)
    {
        // Clearing comes before sending, so the lines returned are the answer to this line alone.
        app_.clearReceived();
        app_.send(line + "\n");
        // EXPECT is used because a fatal ASSERT cannot stand in a function that returns a value.
        // With a count of 0 it is the settle below that gives an unwanted reply time to arrive.
        EXPECT_TRUE(app_.waitForLines(count)) << line;
        settle(100);
        return app_.lines();
    }
};

} // namespace

TEST_F(KaraokeRemoteTest, TheFormEndsWithThePlaylistAndShowsThePlaylistLayout)
{
    SeqKaraoke& k = SeqKaraoke::instance();
    // Starts from the other layout, so that the true at the end can only come from sending the
    // form.
    k.bPlayList = false;
    ASSERT_TRUE(app_.connectTo(port_));
    app_.send("ip127.0.0.1\n");
    // The 7 lines after the form are cl0000, four rows, the status line and ss0600.
    ASSERT_TRUE(app_.waitForLines(22 + 7));
    settle(100);
    std::vector<std::string> expected = karaokeForm();
    for (const char* line : {"cl0000", "al0000One.kar", "al0000Two.mid", "al0000Three.kar",
                             "al0000----------------------------------", "st-100Selected song: Two.mid", "ss0600"})
        expected.push_back(line);
    EXPECT_EQ(app_.lines(), expected);
    EXPECT_EQ(k.RemoteList, 1);
    EXPECT_TRUE(k.bPlayList);
}

TEST_F(KaraokeRemoteTest, RowsAreReadInFullAndChecked)
{
    ASSERT_TRUE(connectAndGetForm());
    settle(100);
    SeqKaraoke& k = SeqKaraoke::instance();
    // There are four rows, so 2 is the last song. Below, 12 is out of range, and reading only its
    // first digit would wrongly select row 1, Two.mid.
    EXPECT_EQ(ask("li2", 1), std::vector<std::string>{"st-100Selected song: Three.kar"});
    EXPECT_EQ(k.PlayList.ListIndex(), 2);
    // Out of range: the selected song stays and is named again.
    EXPECT_EQ(ask("li12", 1), std::vector<std::string>{"st-100Selected song: Three.kar"});
    EXPECT_EQ(ask("li0", 1), std::vector<std::string>{"st-100Selected song: One.kar"});
    // Not a number: ignored without a reply (the next line's reply comes first).
    for (const char* bad : {"li", "li1x", "li-1", "li 1", "li99999999999"}) {
        const std::vector<std::string> got = ask(std::string(bad), 0);
        EXPECT_TRUE(got.empty()) << bad;
    }
    // Row 0 is still selected from the li0 above, so none of the bad lines moved the selection.
    EXPECT_EQ(k.PlayList.ListIndex(), 0);
    // A three-digit row is read whole: row 3 is the end row here, 30 does not exist.
    EXPECT_EQ(ask("li003", 1), std::vector<std::string>{"st-100Selected song: ----------------------------------"});
}

TEST_F(KaraokeRemoteTest, TheHelpToggleStaysInStepWithTheStatusLine)
{
    ASSERT_TRUE(connectAndGetForm());
    settle(100);
    SeqKaraoke& k = SeqKaraoke::instance();
    std::vector<std::string> got = ask("bt07", 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(remotetest::isHelp(got[0]));
    EXPECT_EQ(got[0].size(), 940u);
    EXPECT_TRUE(k.bRemoteHelp);
    EXPECT_EQ(ask("bt07", 1), std::vector<std::string>{"st-100    "});
    EXPECT_FALSE(k.bRemoteHelp);
    // Help on, then a listing puts another text on the status line: the next press shows the help again.
    ask("bt07", 1);
    // The playlist answer has 7 lines, one of which is a new status text that replaces the help.
    ask("bt00", 7);
    // The flag has to drop along with the text. If it stayed set, the next press would send the
    // blanks for a help text that is no longer shown.
    EXPECT_FALSE(k.bRemoteHelp);
    got = ask("bt07", 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(remotetest::isHelp(got[0]));
}

TEST_F(KaraokeRemoteTest, RemoveSendsTheNewPlaylistAndButtonsPressTheWindowsButtons)
{
    ASSERT_TRUE(connectAndGetForm());
    settle(100);
    SeqKaraoke& k = SeqKaraoke::instance();
    // Row 1, Two.mid, is removed and the selection stays at index 1, which is now Three.kar. One
    // clear line, three rows, the status line and ss0600 make 6.
    const std::vector<std::string> got = ask("bt05", 6);
    EXPECT_EQ(got, (std::vector<std::string>{"cl0000", "al0000One.kar", "al0000Three.kar",
                                             "al0000----------------------------------",
                                             "st-100Selected song: Three.kar", "ss0600"}));
    int fullScreenPushes = 0;
    k.btnFullScreen.Action = [&] { ++fullScreenPushes; };
    app_.send("bt04\n");
    ASSERT_TRUE(remotetest::waitUntil([&] { return fullScreenPushes == 1; }));
    // Unknown keys are ignored without a reply.
    EXPECT_TRUE(ask("bt08", 0).empty());
    EXPECT_TRUE(ask("xx00", 0).empty());
}

TEST_F(KaraokeRemoteTest, TheFileListingOpensFoldersAndNamesTheChoice)
{
    // The trailing slash matters: names are appended to root directly, and the status lines show
    // the folder with it.
    const std::string root = homePath_ + "/browse/";
    QDir().mkpath(QString::fromStdString(root + "inner"));
    QFile song(QString::fromStdString(root + "one.kar"));
    ASSERT_TRUE(song.open(QIODevice::WriteOnly));
    song.close();
    SeqKaraoke& k = SeqKaraoke::instance();
    GlobalStuff::InitialMidiFolder = root;
    GlobalStuff::ListFilesFolder = root;
    // The browser is filled before the app connects, so the row count read below matches what bt01
    // sends.
    k.DisplayListFiles();
    ASSERT_TRUE(connectAndGetForm());
    settle(100);

    // The listing: every row as the browser shows it, the current folder's path, Activate Selected on.
    const int rows = k.ListFiles.ListCount();
    std::vector<std::string> got = ask("bt01", size_t(rows) + 3);
    ASSERT_EQ(got.size(), size_t(rows) + 3);
    EXPECT_EQ(got[0], "cl0000");
    // Row i is line i + 1, because cl0000 comes first.
    for (int i = 0; i < rows; ++i)
        EXPECT_EQ(got[size_t(i) + 1], "al0000" + k.ListFiles.List(i));
    EXPECT_EQ(got[size_t(rows) + 1], "st-100Selected folder: " + root);
    EXPECT_EQ(got[size_t(rows) + 2], "ss0601");
    EXPECT_EQ(k.RemoteList, 2);

    // A file row while the current folder's row is selected.
    int fileRow = -1, innerRow = -1;
    for (int i = 0; i < rows; ++i) {
        // The rows are searched by part of their text, as the browser adds indents and markers to
        // the names.
        if (k.ListFiles.List(i).find("one.kar") != std::string::npos) fileRow = i;
        if (k.ListFiles.List(i).find(">> inner") != std::string::npos) innerRow = i;
    }
    ASSERT_GE(fileRow, 0);
    ASSERT_GE(innerRow, 0);
    // The last click is moved into the past, so the coming row line does not fall close behind an
    // earlier one. The same is done before the next row line.
    k.ListfilesClickTime = ClockGetTimeX() - 1000;
    EXPECT_EQ(ask("li" + std::to_string(fileRow), 2),
              (std::vector<std::string>{"st-100Processing files in folder....", "st-100Selected file: one.kar"}));

    // A sub-folder row while a file row is selected: the new listing, then its path twice.
    k.ListfilesClickTime = ClockGetTimeX() - 1000;
    app_.clearReceived();
    app_.send("li" + std::to_string(innerRow) + "\n");
    // The folder has to change before the rows are counted, or innerRows would still be the number
    // of rows in the old listing.
    ASSERT_TRUE(remotetest::waitUntil([&] { return GlobalStuff::InitialMidiFolder == root + "inner/"; }));
    const int innerRows = k.ListFiles.ListCount();
    // The 4 extra lines are cl0000, the folder's path, ss0601 and the path once more.
    ASSERT_TRUE(app_.waitForLines(size_t(innerRows) + 4));
    settle(100);
    got = app_.lines();
    ASSERT_EQ(got.size(), size_t(innerRows) + 4);
    EXPECT_EQ(got[0], "cl0000");
    EXPECT_EQ(got[size_t(innerRows) + 1], "st-100Selected folder: " + root + "inner/");
    EXPECT_EQ(got[size_t(innerRows) + 2], "ss0601");
    EXPECT_EQ(got[size_t(innerRows) + 3], "st-100Selected folder: " + root + "inner/");
}
