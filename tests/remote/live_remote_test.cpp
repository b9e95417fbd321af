// The live window's remote pages (edition 1), driven by a stand-in app over the loopback link.
#include "remote_test_support.h"

#include "engine/tqseq.h"
#include "engine/tqseq_testing.h"
#include "live_view/Live.h"

using remotetest::RemoteLinkTest;
using remotetest::settle;

namespace {

// Prepares edition 1 with direct touch on, so a bt line presses its key at once and the up line
// releases it.
class LiveRemoteTest : public RemoteLinkTest
{
  protected:
    void SetUp() override
    {
        RemoteLinkTest::SetUp();
        GlobalStuff::ProductCode = 1;
        GlobalStuff::bDirectTouch = true;
        ObjectsInit(1);
    }
    void TearDown() override
    {
        // Capturing is ended for every test, whether or not it opened one, and before the base
        // class tears the link down.
        TestCaptureClose();
        RemoteLinkTest::TearDown();
    }
    // The first form: 117 lines without the style list.
    bool connectAndGetLiveForm(std::size_t lines = 117)
    {
        if (!app_.connectTo(port_)) return false;
        app_.send("ip127.0.0.1\n");
        const bool ok = app_.waitForLines(lines);
        settle(100);
        return ok;
    }
};

TEST_F(LiveRemoteTest, ButtonsMapToKeys)
{
    // The table holds both sides of the steps in the mapping: 1 to 28 add 13, 29 to 40 add 14, 41
    // to 50 add 15, 51 adds 20 and from 52 on 22 is added. Thus 28 gives 41 but 29 gives 43. A
    // negative number comes back unchanged.
    const std::pair<int, int> table[] = {{0, 0},   {1, 14},  {28, 41}, {29, 43}, {40, 54},  {41, 56}, {50, 65},
                                         {51, 71}, {52, 74}, {55, 77}, {56, 78}, {99, 121}, {-3, -3}};
    for (const auto& [button, key] : table)
        EXPECT_EQ(Live::BtnToKey(button), key) << button;
}

TEST_F(LiveRemoteTest, TheFirstFormCarriesTheKeyLabels)
{
    // Key 14 belongs to button 1 and key 0 to button 0, which is why these labels turn up in the
    // st01 and st00 lines.
    ASSERT_EQ(LiveSetKeyAction(14, 4, 0, 0, 60, 0, 0, -1, "", "", 0, 0, "R&B", ""), 0);
    ASSERT_EQ(LiveSetKeyAction(0, 7, 0, 0, 60, 0, 0, -1, "", "", 0, 0, "More", ""), 0);
    Live::instance().DisplayKeyLabels();
    GlobalStuff::bStyleList = false;
    ASSERT_TRUE(connectAndGetLiveForm());
    const std::vector<std::string> lines = app_.lines();
    // Two opening lines, 112 button lines and three closing lines make 117.
    ASSERT_EQ(lines.size(), 117u);
    EXPECT_EQ(lines[0], "ss-3-1");
    EXPECT_EQ(lines[1], "fc0000");
    EXPECT_EQ(lines[2], "st0000More");
    EXPECT_EQ(lines[3], "ss0002"); // a submenu key
    EXPECT_EQ(lines[4], "st0100R&B");
    EXPECT_EQ(lines[5], "ss0101");
    EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
              (std::vector<std::string>{"st-100", "ss-1-1", "ss-2-1"}));
}

TEST_F(LiveRemoteTest, ButtonsPressKeysAndASubmenuSendsTheButtonsAgain)
{
    ASSERT_EQ(LiveSetKeyAction(14, 4, 0, 0, 61, 0, 0, -1, "", "", 0, 0, "C#", ""), 0);
    ASSERT_EQ(LiveSetKeyAction(0, 7, 0, 0, 60, 0, 0, -1, "", "", 0, 0, "More", ""), 0);
    ASSERT_TRUE(connectAndGetLiveForm());
    TestSynthWithoutAudio();
    TestCaptureOpen();
    app_.clearReceived();
    app_.send("bt60\n"); // button 60 would be key 82: no key is pressed
    app_.send("bt01\n");
    app_.send("up01\n");
    // One press and one release give two events: note on (0x90) with the key's note 61, then note
    // off (0x80).
    ASSERT_TRUE(remotetest::waitUntil([] { return TestCaptureCount() >= 2; }));
    uint8_t b[3];
    int32_t len;
    TestCaptureGet(0, b, 3, &len, nullptr, nullptr);
    EXPECT_EQ(b[0], 0x90);
    EXPECT_EQ(b[1], 61);
    TestCaptureGet(1, b, 3, &len, nullptr, nullptr);
    EXPECT_EQ(b[0], 0x80);
    settle(100);
    EXPECT_TRUE(app_.lines().empty()); // a note changes no labels

    app_.send("bt00\n"); // the submenu: the 112 button lines again, without "fc0000"
    ASSERT_TRUE(app_.waitForLines(112));
    settle(100);
    EXPECT_EQ(app_.lines().size(), 112u);
    // The label "More" is gone: inside the submenu button 0 has an empty label.
    EXPECT_EQ(app_.lines()[0], "st0000");
}

TEST_F(LiveRemoteTest, ListLinesSelectRowsInRange)
{
    Live& live = Live::instance();
    GlobalStuff::bStyleList = true;
    live.ListStyles.DeleteAllRowsNoAction();
    for (const char* row : {"<< Devices", "   << here >>", "      x.sty"})
        live.ListStyles.AddRowNoAction(row);
    GlobalStuff::InitialStyleFolder = "/nowhere/";
    // The three rows added above come on top of the 120 other lines of a form with the style list.
    ASSERT_TRUE(connectAndGetLiveForm(120 + 3));
    const std::vector<std::string> lines = app_.lines();
    EXPECT_EQ(lines[0], "ss-3-1");
    EXPECT_EQ(lines[1], "st-100Searching files...");
    EXPECT_EQ(lines[2], "al0000<< Devices");
    EXPECT_EQ(lines[5], "st-100Selected folder: /nowhere/");
    EXPECT_EQ(lines.back(), "ss-301");
    live.ListStyles.SetListIndexNoAction(1);
    // The list has rows 0 to 2, so 03 is the first number past its end. None of the three lines
    // may move the selection from row 1.
    for (const char* line : {"li-1\n", "li03\n", "li99\n"})
        app_.send(line);
    settle(150);
    EXPECT_EQ(live.ListStyles.ListIndex(), 1);
}

} // namespace
