/*
 * Drives the song player through the remote link as the app would: button and row lines go out on
 * the control connection, and the replies are read from the connection back. The fixtures first
 * fetch the form and clear it, so that each test sees just the replies to its own lines. The page
 * tests add a small folder of songs and styles below the test's home folder, whose rows the
 * replies must list in order. As replies come through the event loop, the tests wait for a line
 * count, a log text or a button push before they compare.
 */
#include "remote_test_support.h"

#include "core/Errors.h"
#include "songsheet/Zel.h"

#include <QDir>
#include <QFile>

using remotetest::RemoteLinkTest;
using remotetest::settle;
using remotetest::songPlayerForm;

namespace {

// The help travels as one line: the <newline> marks stand where the text breaks, because a real
// line feed would end the line.
const std::string helpText =
    "st-100Press the Help button again to remove this text.<newline>Play / Stop: Start playing the current song or "
    "stop if already playing.<newline>Show Songlist: List the folders and songfiles on the diskdrive of your desktop "
    "computer.<newline>Show Stylelist: List the folders and stylefiles on the diskdrive of your desktop "
    "computer.<newline>Tempo Up: Increase the tempo of the current song with 10.<newline>Tempo Down: Decrease the "
    "tempo of the current song with 10.<newline>Transp. Up: Make all the chords 1 semitone higher.<newline>Transp. "
    "Down: Make all the chords 1 semitone lower.<newline>Song- and stylelist items:<newline><<foldername>> Is the "
    "current folder.<newline><<foldername Is a parent of the current folder, touch it to make it the current "
    "folder.<newline>foldername>> Is a folder inside the current folder, touch it to make it the current "
    "folder.<newline>songname.sng Is a song that will start playing when you touch it (including the songs below "
    "it).<newline>stylename.sty Is a style that will be loaded and played with the current song if you touch "
    "it.<newline>";

class ZelRemoteTest : public RemoteLinkTest
{
  protected:
    void SetUp() override
    {
        RemoteLinkTest::SetUp();
        GlobalStuff::bDirectTouch = true;
        ASSERT_TRUE(connectAndGetForm());
        // The form's lines would otherwise count towards the lines the tests wait for.
        app_.clearReceived();
    }
};

} // namespace

TEST_F(ZelRemoteTest, TheFormIsSentWholeAndChangesNothing)
{
    Zel& z = Zel::instance();
    // Help is marked as shown before the form goes out. Sending the form must leave the mark
    // alone, which is why the later "bt07" switches help off and sends blanks instead of the help
    // text.
    z.bRemoteHelp = true;
    z.RemoteShowForm();
    ASSERT_TRUE(app_.waitForLines(22));
    // The wait ends at the 22nd line; this leaves time for a surplus line to arrive, which the
    // comparison would then show.
    settle();
    EXPECT_EQ(app_.lines(), songPlayerForm());
    EXPECT_TRUE(z.bRemoteHelp);
    // A help toggle after a new form removes the help that was on.
    app_.clearReceived();
    app_.send("bt07\n");
    ASSERT_TRUE(app_.waitForLines(1));
    EXPECT_EQ(app_.lines()[0], "st-100    ");
}

TEST_F(ZelRemoteTest, HelpTogglesOnTheStatusLine)
{
    // Guards the long literal above against a slip in editing, apart from what the program sends.
    ASSERT_EQ(helpText.size(), 1077u);
    app_.send("bt07\n");
    ASSERT_TRUE(app_.waitForLines(1));
    app_.send("bt07\n");
    ASSERT_TRUE(app_.waitForLines(2));
    app_.send("bt07\n");
    ASSERT_TRUE(app_.waitForLines(3));
    settle();
    EXPECT_EQ(app_.lines(), (std::vector<std::string>{helpText, "st-100    ", helpText}));
    EXPECT_TRUE(Zel::instance().bRemoteHelp);
}

TEST_F(ZelRemoteTest, UnknownLinesAreIgnoredWithoutReply)
{
    int pushes = 0;
    Zel::instance().btnPlay.Action = [&] { ++pushes; };
    // Among these are a button number past the last one, missing digits, a wrong prefix, upper
    // case and a number without its leading zero.
    for (const char* line : {"bt08\n", "bt\n", "b\n", "xy07\n", "\n", "BT07\n", "up07\n", "bt-1\n", "bt7\n"})
        app_.send(line);
    // Lines are handled in the order sent, so once the last one is logged the earlier ones have
    // been read too. The help reply after it must then be the first and only line received.
    ASSERT_TRUE(waitForLog("bt7"));
    app_.send("bt07\n");
    ASSERT_TRUE(app_.waitForLines(1));
    settle();
    EXPECT_EQ(app_.lines(), std::vector<std::string>{helpText}) << "nothing before the help text";
    EXPECT_EQ(pushes, 0);
}

TEST_F(ZelRemoteTest, ButtonZeroPushesPlayAsAClickWould)
{
    int pushes = 0;
    Zel::instance().btnPlay.Action = [&] { ++pushes; };
    // Both lines go out in one write and must still count as two pushes.
    app_.send("bt00\nbt00xyz\n");
    ASSERT_TRUE(waitForLog("bt00xyz"));
    EXPECT_EQ(pushes, 2) << "buttons are matched on their first four characters";
    settle();
    EXPECT_TRUE(app_.received().empty());
}

// Reading stops at the first character that is no digit, so "li12x" gives 12, and no digits at all
// give 0. A number too large for the 32-bit row gives -1 instead of a wrapped value that might
// name a real row.
TEST(ZelRemoteRows, RowNumbersAreReadInFull)
{
    struct Case
    {
        const char* line;
        int32_t row;
    };
    for (const Case& c : {Case{"li", 0}, Case{"lixy", 0}, Case{"li7", 7}, Case{"li04", 4}, Case{"li123", 123},
                          Case{"li12x", 12}, Case{"li-1", -1}, Case{"li99999999999", -1}})
        EXPECT_EQ(Zel::RemoteRowNumber(c.line), c.row) << c.line;
}

namespace {

class ZelRemotePageTest : public ZelRemoteTest
{
  protected:
    void SetUp() override
    {
        ZelRemoteTest::SetUp();
        songs_ = homePath_ + "/Documents/Songs/";
        // Creates the missing parent folders as well.
        QDir().mkpath(QString::fromStdString(songs_ + "Sub"));
        for (const char* f : {"one.sng", "two.sng", "pop.sty"})
            touch(songs_ + f);
        // Both lists start in the same folder, so the song and style pages differ in the kind of
        // file they show.
        GlobalStuff::InitialMidiFolder = songs_;
        GlobalStuff::InitialStyleFolder = songs_;
    }

    // Creates a file with one byte in it. The function returns void because ASSERT_TRUE leaves it
    // with a plain return.
    static void touch(const std::string& path)
    {
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }

    // Sends a line and collects the reply up to its last expected line.
    std::vector<std::string> exchange(const std::string& line, std::size_t lines)
    {
        app_.clearReceived();
        app_.send(line + "\n");
        EXPECT_TRUE(app_.waitForLines(lines)) << line;
        // The count given is a minimum: lines that follow it are still collected here, so a
        // comparison of the whole reply sees them. With a count of 0 this pause is the only wait.
        remotetest::settle();
        return app_.lines();
    }

    // The last part of the home path, as the folder rows show it: "/tmp/abc" gives "abc".
    std::string home() const { return homePath_.substr(homePath_.rfind('/') + 1); }

    std::string songs_;
};

} // namespace

TEST_F(ZelRemotePageTest, SongPageSendsTheRowsAsListed)
{
    Zel& z = Zel::instance();
    z.Title("My title");
    const std::string in12(12, ' ');
    const auto lines = exchange("bt01", 12);
    // Each folder level is indented by three blanks: the devices row by none, Songs by nine and
    // its contents by twelve. The style file in the same folder must not appear.
    EXPECT_EQ(lines, (std::vector<std::string>{"ss0102", "ss0201", "cl0000", "st-100Searching files...",
                                               "al0000<< Devices", "al0000   << " + home(), "al0000      << Documents",
                                               "al0000         << Songs >>", "al0000" + in12 + ">> Sub",
                                               "al0000" + in12 + "one.sng", "al0000" + in12 + "two.sng",
                                               "st-100Selected folder: " + homePath_ + "/Documents/Songs", "ss0601"}));
    EXPECT_EQ(z.RemoteList, 1);
    EXPECT_EQ(z.Title(), "My title");
}

TEST_F(ZelRemotePageTest, StylePageMarksItsButtonAndEndsWithoutTheLastLine)
{
    const std::string in12(12, ' ');
    const auto lines = exchange("bt02", 11);
    // Guards the fixed indexes below: two button lines, the clear, the search text, four folder
    // rows, the sub-folder, the style and the status line make 11.
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[0], "ss0101");
    EXPECT_EQ(lines[1], "ss0202");
    EXPECT_EQ(lines[8], "al0000" + in12 + ">> Sub");
    EXPECT_EQ(lines[9], "al0000" + in12 + "pop.sty");
    EXPECT_EQ(lines[10], "st-100Selected folder: " + homePath_ + "/Documents/Songs");
    EXPECT_EQ(Zel::instance().RemoteList, 2);
}

TEST_F(ZelRemotePageTest, AFolderRowSendsThePageOfThatFolder)
{
    exchange("bt01", 13);
    // Rows count from 0: rows 0 to 3 are the path from Devices to Songs, so row 4 is the first
    // sub-folder.
    const auto lines = exchange("li04", 12);
    const std::string sub = homePath_ + "/Documents/Songs/Sub";
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0], "ss0102");
    EXPECT_EQ(lines[8], "al0000            << Sub >>");
    EXPECT_EQ(lines[9], "st-100Selected folder: " + sub);
    EXPECT_EQ(lines[10], "ss0601");
    EXPECT_EQ(lines[11], "st-100Selected folder: " + sub) << "the status line comes twice";
    EXPECT_EQ(GlobalStuff::InitialMidiFolder, sub + "/");

    // Row 2 goes up to the Documents folder.
    exchange("li02", 12);
    EXPECT_EQ(GlobalStuff::InitialMidiFolder, homePath_ + "/Documents/");
}

TEST_F(ZelRemotePageTest, RowsBeyondTheListAreIgnoredAndRowNumbersAreRead)
{
    for (int i = 0; i < 125; ++i)
        QDir().mkpath(QString::fromStdString(songs_ + "d" + std::to_string(1000 + i)));
    Zel& z = Zel::instance();
    z.RemoteShowSonglist();
    // Four path rows, the 125 new folders with Sub, and the two songs make 132 rows, numbered 0 to
    // 131.
    ASSERT_EQ(z.ListFiles.ListCount(), 4 + 126 + 2);
    settle(300);
    app_.clearReceived();
    int pushes = 0;
    z.btnPlay.Action = [&] { ++pushes; };
    // 132 is the first number past the end, and -1 is below the first row. Neither may move the
    // selection from row 3, the current folder, or send a page.
    app_.send("li132\nli-1\n");
    settle(300);
    EXPECT_TRUE(app_.received().empty());
    EXPECT_EQ(z.ListFiles.ListIndex(), 3);
    // Row 123 is the 120th sub-folder (rows 4 to 129 hold them in order).
    const std::string name = z.ListFiles.List(123).substr(15);
    ASSERT_EQ(name, "d1119");
    app_.send("li123\n");
    ASSERT_TRUE(app_.waitForLines(10));
    EXPECT_EQ(GlobalStuff::InitialMidiFolder, songs_ + name + "/");
    EXPECT_EQ(pushes, 0);
}

TEST_F(ZelRemotePageTest, AStyleRowChoosesTheSongsStyleAndPushesPlay)
{
    Zel& z = Zel::instance();
    int pushes = 0;
    z.btnPlay.Action = [&] { ++pushes; };
    exchange("bt02", 11);
    ASSERT_EQ(z.ListFiles.List(5), std::string(12, ' ') + "pop.sty");
    // Row 5 is the style, after four path rows and Sub. No reply is required, so the test waits
    // for the push of Play instead.
    exchange("li05", 0);
    ASSERT_TRUE(remotetest::waitUntil([&] { return pushes == 1; }));
    EXPECT_EQ(z.songStyleName, songs_ + "pop.sty");
    EXPECT_EQ(z.lblStyle.Text(), "pop.sty");
    EXPECT_TRUE(GlobalStuff::bUseTempoOfStyleInSong);
    EXPECT_EQ(pushes, 1);
    EXPECT_FALSE(z.bPlayList);
}

TEST_F(ZelRemotePageTest, TempoAndTransposeButtons)
{
    Zel& z = Zel::instance();
    z.PopType.ListIndex(0);
    z.txtTempo.Text("120");
    int up = 0, down = 0;
    z.btnTransposeUp.Action = [&] { ++up; };
    z.btnTransposeDown.Action = [&] { ++down; };
    // Two steps up and one down, of 10 each, take the tempo from 120 to 130. The second "bt06" is
    // the last line, so the wait for it covers all the lines before.
    app_.send("bt03\nbt03\nbt04\nbt05\nbt06\nbt06\n");
    ASSERT_TRUE(remotetest::waitUntil([&] { return down == 2; }));
    EXPECT_EQ(z.txtTempo.Text(), "130");
    EXPECT_EQ(up, 1);
    settle();
    EXPECT_TRUE(app_.received().empty()) << "these buttons send no reply";
}
