/*
 * Plays the app's side of the remote link over loopback sockets. The app connects to the listening
 * port and sends text lines; an ip line makes the link open a second connection back to the app,
 * which carries the forms and answers. A test usually brings up both connections, clears what was
 * received, sends a line and then looks at the app's lines, the log and the state of Ghost and
 * GlobalStuff. Everything arrives through the event loop, so a test waits for the expected line or
 * log entry first and settles afterwards to give a surplus one time to show.
 */
#include "remote_test_support.h"

#include "songsheet/Zel.h"

#include <QTcpServer>

using remotetest::countOf;
using remotetest::RemoteLinkTest;
using remotetest::settle;
using remotetest::songPlayerForm;
using remotetest::TestApp;
using remotetest::waitUntil;

using remotetest::isHelp;

TEST_F(RemoteLinkTest, OpeningTheWindowDoesNotListen)
{
    // The listener is closed and the windows are destroyed first, so the checks below show what
    // fetching the instance does by itself.
    Ghost::instance().RemoteConnectionClose();
    zel::destroyAllWindows();
    Ghost& g = Ghost::instance();
    EXPECT_EQ(g.TCPReceive.Port, 4793);
    EXPECT_EQ(g.TCPSend.Port, 4794);
    EXPECT_FALSE(g.TCPReceive.IsListening());
    EXPECT_FALSE(g.Visible());
}

TEST_F(RemoteLinkTest, TheFirstFormFollowsTheIpLine)
{
    ASSERT_TRUE(app_.connectTo(port_));
    settle(50);
    EXPECT_EQ(app_.backConnections(), 0) << "no connection back before the ip line";
    app_.send("ip127.0.0.1\n");
    // Waits for the first bytes only, so the log is checked while the rest of the form may still
    // be under way.
    ASSERT_TRUE(waitUntil([&] { return !app_.received().empty(); }));
    // The log line comes before the form's first line is written.
    EXPECT_TRUE(logHas("TCPSend Connected"));
    // The wait ends at the 22nd line. The settle after it lets a 23rd arrive, so the comparison
    // with songPlayerForm() fails on a surplus line too.
    ASSERT_TRUE(app_.waitForLines(22));
    settle();
    EXPECT_EQ(app_.lines(), songPlayerForm());
    // The raw bytes must end in a newline, or the app could not tell that the last line is
    // complete.
    EXPECT_EQ(app_.received().back(), '\n');
    EXPECT_TRUE(GlobalStuff::bRemoteConnected);
    const auto l = log();
    ASSERT_GE(l.size(), 2u);
    EXPECT_EQ(l[0], "ip127.0.0.1");
    EXPECT_EQ(l[1], "TCPSend Connected");
    EXPECT_EQ(l.size(), 2u) << "the ip line names the peer's own address: nothing more is logged";
}

TEST_F(RemoteLinkTest, WithoutDirectTouchTheReleaseActsAsATouch)
{
    // With direct touch off, button 07 acts on up07 instead of bt07, so one press and release
    // gives one answer, not two.
    GlobalStuff::bDirectTouch = false;
    ASSERT_TRUE(connectAndGetForm());
    app_.clearReceived();
    app_.send("bt07\n");
    ASSERT_TRUE(waitForLog("bt07"));
    settle();
    EXPECT_TRUE(app_.received().empty()) << "the touch alone does nothing";
    app_.send("up07\n");
    ASSERT_TRUE(app_.waitForLines(1));
    ASSERT_TRUE(isHelp(app_.lines()[0]));
    EXPECT_TRUE(logHas("up07")) << "the log shows the line as received";
    EXPECT_FALSE(logHas("bt07bt07"));
    settle();
    EXPECT_EQ(app_.lines().size(), 1u);
}

TEST_F(RemoteLinkTest, WithDirectTouchTouchAndReleasePassUnchanged)
{
    GlobalStuff::bDirectTouch = true;
    ASSERT_TRUE(connectAndGetForm());
    app_.clearReceived();
    app_.send("bt07\n");
    ASSERT_TRUE(app_.waitForLines(1));
    EXPECT_TRUE(isHelp(app_.lines()[0]));
    // The release reaches the song player as "up07", which it ignores; the next touch removes the help.
    app_.send("up07\n");
    ASSERT_TRUE(waitForLog("up07"));
    // Help is a toggle: the first touch shows it, the second sends four blanks. If up07 counted as
    // a touch, the blanks would follow the release and this bt07 would bring a third line.
    app_.send("bt07\n");
    ASSERT_TRUE(app_.waitForLines(2));
    settle();
    EXPECT_EQ(app_.lines().size(), 2u);
    EXPECT_EQ(app_.lines()[1], "st-100    ");
}

TEST_F(RemoteLinkTest, TheReleaseOfButtonZeroPushesPlay)
{
    ASSERT_TRUE(connectAndGetForm());
    int pushes = 0;
    // The counter replaces the button's action, so pushes can be counted without playing a song.
    Zel::instance().btnPlay.Action = [&] { ++pushes; };
    app_.send("bt00\n");
    ASSERT_TRUE(waitForLog("bt00"));
    EXPECT_EQ(pushes, 0);
    app_.send("up00\n");
    // The count is read without a settle, so the push has to be done by the time the log entry is
    // seen.
    ASSERT_TRUE(waitForLog("up00"));
    EXPECT_EQ(pushes, 1);
}

TEST_F(RemoteLinkTest, TwoLinesInOneWriteAreTwoMessages)
{
    ASSERT_TRUE(connectAndGetForm());
    app_.clearReceived();
    app_.send("up07\nup07\n");
    ASSERT_TRUE(app_.waitForLines(2));
    EXPECT_TRUE(isHelp(app_.lines()[0]));
    EXPECT_EQ(app_.lines()[1], "st-100    ");
    // Equal lines of one read are logged once, then counted.
    ASSERT_TRUE(waitForLog("TCPReceive: up07 came 1 more time"));
    // The count is of whole log lines: the "came 1 more time" line contains up07 as well and would
    // otherwise make it 2.
    EXPECT_EQ(countOf(log(), "up07"), 1u);
}

TEST_F(RemoteLinkTest, ALineSplitOverTwoWritesIsJoined)
{
    ASSERT_TRUE(connectAndGetForm());
    app_.clearReceived();
    // The cut falls before the last digit. Until the newline arrives the link has to hold the
    // piece back, and the settle gives an early handling time to show in the log.
    app_.send("up0");
    settle();
    EXPECT_FALSE(logHas("up0"));
    app_.send("7\n");
    ASSERT_TRUE(app_.waitForLines(1));
    EXPECT_TRUE(isHelp(app_.lines()[0]));
    EXPECT_TRUE(logHas("up07"));
}

TEST_F(RemoteLinkTest, CarriageReturnLineFeedEndingsWork)
{
    ASSERT_TRUE(app_.connectTo(port_));
    app_.send("ip127.0.0.1\r\n");
    ASSERT_TRUE(app_.waitForLines(22));
    EXPECT_EQ(app_.lines(), songPlayerForm());
    app_.clearReceived();
    app_.send("up07\r\n");
    ASSERT_TRUE(app_.waitForLines(1));
    EXPECT_TRUE(isHelp(app_.lines()[0]));
    const auto l = log();
    EXPECT_EQ(countOf(l, "ip127.0.0.1"), 1u);
    EXPECT_EQ(countOf(l, "up07"), 1u);
    for (const std::string& line : l)
        EXPECT_EQ(line.find("names"), std::string::npos) << line;
}

TEST_F(RemoteLinkTest, AnIpLineNamingAnotherAddressConnectsBackToThePeer)
{
    ASSERT_TRUE(app_.connectTo(port_));
    // The address in the line is only reported. The link connects to where the control connection
    // came from, so the form still arrives.
    app_.send("ip203.0.113.9\n");
    ASSERT_TRUE(app_.waitForLines(22));
    EXPECT_EQ(app_.lines(), songPlayerForm());
    EXPECT_EQ(Ghost::instance().TCPSend.Address, "127.0.0.1");
    EXPECT_TRUE(logHas("TCPReceive ip line names 203.0.113.9; connecting back to 127.0.0.1"));
    // A name with control characters is logged escaped, and still the peer's address is used.
    app_.clearReceived();
    app_.send(std::string("ip\x1b[1mevil.example\t\n"));
    ASSERT_TRUE(app_.waitForLines(22));
    EXPECT_TRUE(logHas("TCPReceive ip line names \\x1B[1mevil.example\\t; connecting back to 127.0.0.1"));
    // Each of the two ip lines led to a connection back of its own, though the control connection
    // stayed the same.
    EXPECT_EQ(app_.backConnections(), 2);
}

TEST_F(RemoteLinkTest, ASecondAppIsRefusedWhileOneIsServed)
{
    ASSERT_TRUE(connectAndGetForm());
    QTcpSocket second;
    bool refused = false;
    // While an app is served, a further connect to the port ends in an error on the client's side,
    // and this handler turns that into a flag the wait can poll.
    QObject::connect(&second, &QTcpSocket::errorOccurred, &second,
                     [&](QAbstractSocket::SocketError) { refused = true; });
    second.connectToHost(QStringLiteral("127.0.0.1"), quint16(port_));
    ASSERT_TRUE(waitUntil([&] { return refused; }));
    EXPECT_NE(second.state(), QAbstractSocket::ConnectedState);
    // The first app is still served.
    app_.clearReceived();
    app_.send("up07\n");
    ASSERT_TRUE(app_.waitForLines(1));
    EXPECT_TRUE(isHelp(app_.lines()[0]));
    EXPECT_EQ(app_.backConnections(), 1);
}

TEST_F(RemoteLinkTest, AnAppThatComesBackGetsTheFormAgain)
{
    ASSERT_TRUE(connectAndGetForm());
    Ghost& g = Ghost::instance();
    // Only the control connection is dropped here. The link has to notice it, clear the flag,
    // close the connection back itself and listen again.
    app_.control.disconnectFromHost();
    ASSERT_TRUE(waitUntil([&] { return !GlobalStuff::bRemoteConnected; }));
    EXPECT_TRUE(logHas("TCPReceive Error:" + std::to_string(plat::TcpSocket::LostConnection)));
    ASSERT_TRUE(waitUntil([&] { return g.TCPReceive.IsListening(); }));
    EXPECT_FALSE(g.TCPSend.IsConnected());
    ASSERT_TRUE(waitUntil([&] { return !app_.backConnected(); }));

    // connectAndGetForm connects to port_, so it must hold the port the listener has now, which
    // need not be the earlier one.
    port_ = g.TCPReceive.LocalPort();
    app_.clearReceived();
    ASSERT_TRUE(connectAndGetForm());
    EXPECT_EQ(app_.lines(), songPlayerForm());
    // clearReceived does not reset this counter: one connection back from before the break and one
    // after it make 2.
    EXPECT_EQ(app_.backConnections(), 2);
    EXPECT_TRUE(GlobalStuff::bRemoteConnected);
    EXPECT_EQ(timesLogged("TCPSend Connected"), 2u);
}

TEST_F(RemoteLinkTest, AnOverLongLineIsDroppedAndTheNextLineWorks)
{
    ASSERT_TRUE(connectAndGetForm());
    app_.clearReceived();
    // The line is 3000 bytes against a limit of 1024. Dropping must end at its newline, so that
    // up07 is handled as a line of its own.
    app_.send(std::string(3000, 'u') + "\nup07\n");
    ASSERT_TRUE(app_.waitForLines(1));
    EXPECT_TRUE(isHelp(app_.lines()[0]));
    EXPECT_TRUE(logHas("TCPReceive line dropped: 3000 bytes, longer than 1024"));
    // A logged line is cut to 200 characters plus three dots, 203 in all, so 210 leaves a little
    // room.
    for (const std::string& line : log())
        EXPECT_LE(line.size(), 210u);
}

TEST_F(RemoteLinkTest, ReceivedLinesAreLoggedEscapedAndCut)
{
    ASSERT_TRUE(connectAndGetForm());
    // A peer cannot start a log line of its own: the carriage return and the escape sequence stay visible.
    app_.send("zz\r2026-01-01 00:00:00 forged\x1b[2K\n");
    // 2 + 1022 bytes make exactly 1024, the longest line that is still handled; one byte more
    // would be dropped instead of logged in its cut form.
    const std::string limit = "st" + std::string(1022, 'w');
    app_.send(limit + "\n");
    ASSERT_TRUE(waitForLog(limit.substr(0, 200) + "..."));
    EXPECT_TRUE(logHas("zz\\r2026-01-01 00:00:00 forged\\x1B[2K"));
    // find and rfind agree when the word occurs once, and also when it is absent, as both then
    // give npos.
    for (const std::string& line : log())
        EXPECT_EQ(line.find("forged"), line.rfind("forged")) << line;
}

TEST_F(RemoteLinkTest, WritesWithoutAConnectionBackDoNothing)
{
    Ghost& g = Ghost::instance();
    int errors = 0;
    g.TCPSend.Error = [&](int) { ++errors; };
    g.TCPSend.Write("st-100\n");
    // The form is asked for twice: here with no connection at all, and below with only the control
    // connection up. Both calls must pass without an error, a log line or a connection attempt.
    Zel::instance().RemoteShowForm();
    ASSERT_TRUE(app_.connectTo(port_)); // the app is connected, the connection back not yet made
    Zel::instance().RemoteShowForm();
    settle();
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(g.TCPSend.LastErrorCode(), plat::TcpSocket::NoError);
    EXPECT_TRUE(log().empty());
    EXPECT_EQ(app_.backConnections(), 0);
}

TEST_F(RemoteLinkTest, ALineThatSendsAPageDoesNotHoldUpTheLinesAfterIt)
{
    ASSERT_TRUE(connectAndGetForm());
    app_.clearReceived();
    // Button 01 sends the song page (the places to browse, as no song folder is set), then help follows.
    app_.send("up01\nup07\n");
    // The wait is for help as the last line and not for a number of lines, because the length of
    // the page is not fixed here.
    ASSERT_TRUE(waitUntil([&] { return !app_.lines().empty() && isHelp(app_.lines().back()); }));
    const auto lines = app_.lines();
    EXPECT_EQ(lines.front(), "ss0102");
    EXPECT_EQ(lines[lines.size() - 2], "ss0601") << "the page ends before the help text";
}

TEST_F(RemoteLinkTest, EditionTwoConnectsBackAndSendsNoForm)
{
    GlobalStuff::ProductCode = 2;
    ASSERT_TRUE(app_.connectTo(port_));
    app_.send("ip127.0.0.1\nup07\n");
    // No form will come in this edition, so the connected flag is what shows that the connection
    // back is made.
    ASSERT_TRUE(waitUntil([] { return GlobalStuff::bRemoteConnected; }));
    ASSERT_TRUE(waitForLog("up07"));
    settle();
    EXPECT_EQ(app_.backConnections(), 1);
    EXPECT_TRUE(app_.received().empty());
    EXPECT_EQ(Zel::existing(), nullptr);
}

TEST_F(RemoteLinkTest, ClosingTheLinkClosesBothSocketsAndKeepsTheFlag)
{
    ASSERT_TRUE(connectAndGetForm());
    Ghost& g = Ghost::instance();
    g.Close();
    EXPECT_FALSE(g.TCPReceive.IsConnected());
    EXPECT_FALSE(g.TCPReceive.IsListening());
    EXPECT_FALSE(g.TCPSend.IsConnected());
    // The link's own state changes within Close(), but the app learns of it through the event
    // loop, so its two ends have to be waited for.
    ASSERT_TRUE(waitUntil([&] { return !app_.backConnected(); }));
    ASSERT_TRUE(waitUntil([&] { return app_.control.state() == QAbstractSocket::UnconnectedState; }));
    // Close() leaves the flag set, whereas an app that disconnects clears it.
    EXPECT_TRUE(GlobalStuff::bRemoteConnected);
}

TEST_F(RemoteLinkTest, ATakenPortIsReportedOnceAndNotRetried)
{
    QTcpServer taken;
    // Port 0 lets the system pick a free port, which this server then holds for the whole test.
    ASSERT_TRUE(taken.listen(QHostAddress::Any, 0));
    Ghost& g = Ghost::instance();
    g.RemoteConnectionClose();
    g.TCPReceive.Port = taken.serverPort();
    g.RemoteConnectionOpen();
    const std::string error = "TCPReceive Error:" + std::to_string(plat::TcpSocket::AddressInUse);
    ASSERT_TRUE(waitForLog(error));
    // The longer settle gives a retry time to happen; it would add a second error line to the log.
    settle(300);
    EXPECT_EQ(countOf(log(), error), 1u);
    EXPECT_EQ(log().size(), 1u);
    EXPECT_FALSE(g.TCPReceive.IsListening());
}

TEST_F(RemoteLinkTest, AnAppOverIPv6LoopbackIsServed)
{
    QTcpServer probe;
    // The probe only finds out whether the machine has an IPv6 loopback, so the test is skipped
    // and not failed where there is none.
    if (!probe.listen(QHostAddress::LocalHostIPv6, 0)) GTEST_SKIP() << "no IPv6 loopback here";
    probe.close();
    ASSERT_TRUE(app_.connectTo(port_, QStringLiteral("::1")));
    app_.send("ip::1\n");
    ASSERT_TRUE(app_.waitForLines(22));
    EXPECT_EQ(app_.lines(), songPlayerForm());
    EXPECT_EQ(Ghost::instance().TCPSend.Address, "::1");
}

TEST_F(RemoteLinkTest, BytesFromTheAppOnTheConnectionBackAreThrownAway)
{
    ASSERT_TRUE(connectAndGetForm());
    ASSERT_TRUE(waitUntil([&] { return app_.backConnected(); }));
    Ghost& g = Ghost::instance();
    const std::string junk(256 * 1024, 'j');
    app_.sendBack(junk);
    settle();
    // Nothing may pile up in the receive buffer: the 256 KiB have to be read and dropped, with the
    // connection left open.
    EXPECT_EQ(g.TCPSend.BytesAvailable(), 0u);
    EXPECT_TRUE(g.TCPSend.IsConnected());
    // Ten letters are enough to look for, since they would show even if the log had cut the line.
    EXPECT_FALSE(logHas(std::string(10, 'j'))) << "nothing of it is handled as a line";
    app_.clearReceived();
    app_.send("up07\n");
    ASSERT_TRUE(app_.waitForLines(1));
    EXPECT_TRUE(isHelp(app_.lines()[0]));
}

TEST_F(RemoteLinkTest, EditionOneServesTheLiveWindowsPages)
{
    GlobalStuff::ProductCode = 1;
    app_.clearReceived();
    ASSERT_TRUE(app_.connectTo(port_));
    // The button line follows the ip line in the same write, so it arrives before the connection
    // back is made and must not disturb the form.
    app_.send("ip127.0.0.1\nbt05\n");
    ASSERT_TRUE(waitForLog("TCPSend Connected"));
    EXPECT_TRUE(logHas("bt05"));
    ASSERT_TRUE(app_.waitForLines(117)); // the live window's first form
    EXPECT_FALSE(logHas("Ghost: the remote pages of this edition's window are not available yet"));
    EXPECT_EQ(app_.lines()[0], "ss-3-1");
    EXPECT_EQ(Zel::existing(), nullptr);
}

TEST_F(RemoteLinkTest, ANewAppDoesNotGetTheEarlierAppsConnectionBack)
{
    ASSERT_TRUE(connectAndGetForm());
    Ghost& g = Ghost::instance();
    // "Remote control" ticked again while an app is served: the link listens anew.
    g.RemoteConnectionOpen();
    ASSERT_TRUE(g.TCPReceive.IsListening());
    TestApp other;
    ASSERT_TRUE(other.connectTo(g.TCPReceive.LocalPort()));
    // Taking the new app has to close the old connection back; if it stayed open, answers to the
    // new app's lines would go to the earlier app.
    ASSERT_TRUE(waitUntil([&] { return !app_.backConnected(); })) << "the earlier connection back is closed";
    EXPECT_FALSE(g.TCPSend.IsConnected());
    app_.clearReceived();
    other.send("up07\n");
    ASSERT_TRUE(waitForLog("up07"));
    settle();
    EXPECT_TRUE(app_.received().empty()) << "no line of the new app's session goes to the earlier app";
    // The new app has sent no ip line, so it has no connection back yet and up07 is logged without
    // an answer going anywhere.
    EXPECT_EQ(other.backConnections(), 0);
    other.control.abort();
}

TEST_F(RemoteLinkTest, AConnectionBackThatFailsIsLoggedAndCanBeRetried)
{
    Ghost& g = Ghost::instance();
    QTcpServer closed;
    // Listening on port 0 and closing again yields a port number on which nothing listens, so the
    // connection back is refused.
    ASSERT_TRUE(closed.listen(QHostAddress::Any, 0));
    const int closedPort = closed.serverPort();
    closed.close();
    g.TCPSend.Port = closedPort;
    ASSERT_TRUE(app_.connectTo(port_));
    app_.send("ip127.0.0.1\n");
    const std::string error = "TCPSend Error:" + std::to_string(plat::TcpSocket::ConnectionRefused);
    ASSERT_TRUE(waitForLog(error));
    EXPECT_FALSE(GlobalStuff::bRemoteConnected);
    EXPECT_TRUE(app_.control.state() == QAbstractSocket::ConnectedState) << "the app stays connected";
    // A further "ip" line tries again.
    g.TCPSend.Port = app_.backPort();
    app_.send("ip127.0.0.1\n");
    ASSERT_TRUE(app_.waitForLines(22));
    EXPECT_EQ(app_.lines(), songPlayerForm());
    // The second attempt succeeds, so the error stays logged once.
    EXPECT_EQ(countOf(log(), error), 1u);
}

// Bytes handed to the link as if the app had sent them are cut into lines and handled as received ones: the
// answers go back over the connection, a line cut over two hand-overs is one line, and the log shows the line.
TEST_F(RemoteLinkTest, BytesTakenAsTheAppsAreHandledAsReceivedLines)
{
    GlobalStuff::bDirectTouch = true;
    ASSERT_TRUE(connectAndGetForm());
    app_.clearReceived();
    Ghost& g = Ghost::instance();
    g.TakeAppBytes("bt0");
    // This completes "bt0" to bt07, then brings an empty line and a second bt07. The empty line
    // gives no answer, so the two touches yield help and then the blanks.
    g.TakeAppBytes("7\n\nbt07\n");
    ASSERT_TRUE(app_.waitForLines(2));
    ASSERT_TRUE(waitUntil([&] { return g.WaitingLines() == 0; }));
    settle();
    const auto lines = app_.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(isHelp(lines[0]));
    EXPECT_EQ(lines[1], "st-100    ");
    EXPECT_TRUE(logHas("bt07"));
}
