#include "remote_test_support.h"

#include "core/Errors.h"
#include "songsheet/Zel.h"

using remotetest::RemoteLinkTest;
using remotetest::settle;
using remotetest::songPlayerForm;

namespace {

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
        app_.clearReceived();
    }
};

} // namespace

TEST_F(ZelRemoteTest, TheFormIsSentWholeAndChangesNothing)
{
    Zel& z = Zel::instance();
    z.bRemoteHelp = true;
    z.RemoteShowForm();
    ASSERT_TRUE(app_.waitForLines(22));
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
    for (const char* line : {"bt08\n", "bt\n", "b\n", "xy07\n", "\n", "BT07\n", "up07\n", "bt-1\n", "bt7\n"})
        app_.send(line);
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
    app_.send("bt00\nbt00xyz\n");
    ASSERT_TRUE(waitForLog("bt00xyz"));
    EXPECT_EQ(pushes, 2) << "buttons are matched on their first four characters";
    settle();
    EXPECT_TRUE(app_.received().empty());
}

TEST_F(ZelRemoteTest, ButtonsThatNeedPartsNotBuiltSayNotAvailable)
{
    struct Case
    {
        const char* line;
        const char* what;
    };
    for (const Case& c : {Case{"bt01", "the song and style lists"}, Case{"bt02", "the song and style lists"},
                          Case{"bt03", "the tempo step"}, Case{"bt04", "the tempo step"},
                          Case{"bt05", "transposing the song sheet"}, Case{"bt06", "transposing the song sheet"},
                          Case{"li03", "the song and style lists"}}) {
        EXPECT_THROW(Zel::instance().RemoteMessage(c.line), zel::NotAvailableException) << c.line;
        EXPECT_TRUE(logHas(std::string("Zel.RemoteMessage: ") + c.what + " is not available yet")) << c.line;
    }
    settle();
    EXPECT_TRUE(app_.received().empty());
}
