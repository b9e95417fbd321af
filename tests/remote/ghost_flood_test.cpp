// The remote link under hostile input: floods of lines, a command that would raise a dialog, an app that reads
// nothing back, a silent app, and file names that hold line ends.
#include "remote_test_support.h"

#include "remote/RemoteLogText.h"
#include "songsheet/SongFile.h"
#include "songsheet/Zel.h"

#include "engine/tqseq.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/MemoryBlock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QTcpServer>
#include <QTimer>

#include <sys/socket.h>

#include <regex>

using remotetest::isHelp;
using remotetest::RemoteLinkTest;
using remotetest::waitUntil;

namespace {

class RemoteFloodTest : public RemoteLinkTest
{
  protected:
    void SetUp() override
    {
        RemoteLinkTest::SetUp();
        GlobalStuff::bDirectTouch = false;
        ASSERT_TRUE(connectAndGetForm());
        app_.clearReceived();
    }

    void TearDown() override
    {
        Ghost::SilentAppTimeoutMs = Ghost::DefaultSilentAppTimeoutMs;
        Ghost::UnfinishedLineTimeoutMs = Ghost::DefaultUnfinishedLineTimeoutMs;
        Ghost::IdentifyTimeoutMs = Ghost::DefaultIdentifyTimeoutMs;
        Ghost::LogIntervalMs = Ghost::DefaultLogIntervalMs;
        Ghost::ListenRetryMs = Ghost::DefaultListenRetryMs;
        RemoteLinkTest::TearDown();
    }

    // Sends the line; true once the first line of its answer has arrived (bench/app_remote_bench times it).
    bool answered(const std::string& line)
    {
        app_.clearReceived();
        app_.control.write(line.data(), qint64(line.size()));
        return app_.waitForLines(1, kHangGuardMs);
    }

    // Only a guard against a hang: a loaded machine may take long, the answer must still come.
    static constexpr int kHangGuardMs = 60000;

    // The sum of the counts in the log lines that match the pattern (its first group is the count).
    std::size_t countedInLog(const std::string& pattern) const
    {
        const std::regex re(pattern);
        std::size_t sum = 0;
        for (const std::string& line : log()) {
            std::smatch m;
            if (std::regex_match(line, m, re)) sum += std::stoul(m[1].str());
        }
        return sum;
    }

    std::string logDump() const
    {
        std::string all = "\nlog:";
        for (const std::string& line : log())
            all += "\n  " + line.substr(0, 120);
        return all;
    }

    std::string linesDump() const
    {
        std::string all = "\nreceived:";
        for (const std::string& line : app_.lines())
            all += "\n  " + line.substr(0, 120);
        return all;
    }

    std::size_t logLinesStartingWith(const std::string& start) const
    {
        std::size_t n = 0;
        for (const std::string& line : log())
            n += line.rfind(start, 0) == 0 ? 1 : 0;
        return n;
    }
};

} // namespace

TEST_F(RemoteFloodTest, ACommandAfterAMebibyteOfLineFeedsIsAnswered)
{
    const std::size_t logBefore = coretest::readFile(log_).size();
    for (int flood = 0; flood < 3; ++flood) {
        app_.send(std::string(std::size_t(1) << 20, '\n'));
        ASSERT_TRUE(answered("up07\n")) << "no answer";
        EXPECT_TRUE(app_.lines()[0] == "st-100    " || isHelp(app_.lines()[0])) << app_.lines()[0];
    }
    // Empty lines are only counted.
    ASSERT_TRUE(waitUntil([&] { return countedInLog("TCPReceive ignored (\\d+) empty lines?") == (3u << 20); }));
    EXPECT_LT(coretest::readFile(log_).size() - logBefore, 4096u);
}

TEST_F(RemoteFloodTest, LinesAreHandledAFewPerTurnOfTheEventLoop)
{
    Ghost& g = Ghost::instance();
    std::string lines;
    for (int i = 0; i < 200; ++i)
        lines += "zz" + std::to_string(i) + "\n";
    app_.control.write(lines.data(), qint64(lines.size()));
    // One pass of the event loop at a time: lines are seen waiting between passes.
    std::size_t mostWaiting = 0;
    QElapsedTimer timer;
    timer.start();
    while (!logHas("zz199") && timer.elapsed() < 5000) {
        QCoreApplication::processEvents();
        mostWaiting = std::max(mostWaiting, g.WaitingLines());
    }
    ASSERT_TRUE(logHas("zz199"));
    EXPECT_GT(mostWaiting, 0u) << "every line was handled in one turn";
    EXPECT_LE(mostWaiting, 200u - Ghost::LinesPerTurn);
    EXPECT_TRUE(logHas("zz0"));
}

TEST_F(RemoteFloodTest, RepeatedLinesAreCountedNotLoggedOneByOne)
{
    std::string flood;
    for (int i = 0; i < 5000; ++i)
        flood += "zz\n";
    app_.send(flood);
    ASSERT_TRUE(answered("up07\n"));
    ASSERT_TRUE(waitUntil([&] {
        return countedInLog("TCPReceive: zz came (\\d+) more times?") + remotetest::countOf(log(), "zz") == 5000;
    }));
    EXPECT_LE(remotetest::countOf(log(), "zz"), 20u) << "each read's run is logged once, then counted";
    EXPECT_EQ(remotetest::countOf(log(), "up07"), 1u);
}

TEST_F(RemoteFloodTest, WhileACommandWaitsTheWaitingLinesAreBoundedAndTheNewestKept)
{
    Ghost& g = Ghost::instance();
    Zel& z = Zel::instance();
    std::size_t mostWaiting = 0;
    bool flooded = false;
    // Play's handler lets the event loop run while the app floods the link.
    z.btnPlay.Action = [&] {
        std::string flood;
        for (int i = 0; i < 1000; ++i)
            flood += "zz" + std::to_string(i) + "\n";
        app_.send(flood + "up07\n");
        flooded = waitUntil([&] {
            mostWaiting = std::max(mostWaiting, g.WaitingLines());
            return g.WaitingLines() == Ghost::MaxWaitingLines && g.TCPReceive.BytesAvailable() == 0;
        });
        for (int i = 0; i < 20; ++i) {
            plat::DoEvents(1);
            mostWaiting = std::max(mostWaiting, g.WaitingLines());
        }
    };
    app_.send("up00\n");
    ASSERT_TRUE(app_.waitForLines(1)) << "the newest line is handled after the wait" << logDump();
    EXPECT_TRUE(flooded);
    EXPECT_TRUE(isHelp(app_.lines()[0]));
    EXPECT_EQ(mostWaiting, Ghost::MaxWaitingLines);
    EXPECT_EQ(logLinesStartingWith("TCPReceive dropped "), 1u);
    const std::size_t dropped =
        countedInLog("TCPReceive dropped (\\d+) waiting lines?, the oldest first: more than 256 lines were waiting");
    EXPECT_GE(dropped, 1000u + 1 - Ghost::MaxWaitingLines - 50);
    EXPECT_FALSE(logHas("zz0")) << "the oldest lines were dropped";
    EXPECT_TRUE(logHas("zz999"));
}

TEST_F(RemoteFloodTest, ACommandThatWouldRaiseADialogTellsTheAppInstead)
{
    ObjectsInit(4);
    GlobalStuff::SaveInfo = std::make_shared<plat::MemoryBlock>(4000);
    SmfInit(95);
    Zel& z = Zel::instance();
    z.PopType.ListIndex(0);
    z.songStyleName = "/nowhere/Missing.sty";
    z.txtSong.Text(".C|G|\rla la");
    plat::DialogScript::reset();
    app_.send("up00\n");
    ASSERT_TRUE(waitUntil([&] {
        for (const std::string& line : app_.lines())
            if (line == "st-100Style /nowhere/Missing.sty doesn't exist.") return true;
        return false;
    }));
    EXPECT_TRUE(plat::DialogScript::shown().empty()) << "no dialog on the desktop";
    EXPECT_TRUE(logHas("Ghost: no dialog for the app's command; the app is told: Style /nowhere/Missing.sty "
                       "doesn't exist."));
    // The link goes on answering.
    ASSERT_TRUE(answered("up07\n"));
    EXPECT_TRUE(isHelp(app_.lines()[0]));
    // A dialog of the desktop's own still shows.
    plat::DialogScript::expectMessage("OK");
    plat::MsgBox("the desktop's own");
    EXPECT_EQ(plat::DialogScript::shown().size(), 1u);
}

TEST_F(RemoteFloodTest, TheLinkAnswersWhileADialogIsOpen)
{
    int answer = -1; // -1 not asked yet, 0 no answer, 1 answered
    bool inDialog = false;
    bool stillOpen = false;
    QTimer::singleShot(0, [&] {
        QMessageBox box(QMessageBox::NoIcon, "Open", "A dialog on the desktop", QMessageBox::Ok);
        QTimer::singleShot(0, &box, [&] {
            inDialog = true;
            answer = answered("up07\n") ? 1 : 0;
            stillOpen = box.isVisible();
            box.done(0);
        });
        box.exec();
    });
    ASSERT_TRUE(waitUntil([&] { return answer != -1; }, kHangGuardMs));
    EXPECT_TRUE(inDialog);
    EXPECT_TRUE(stillOpen) << "answered while the dialog's own loop ran";
    ASSERT_EQ(answer, 1) << "no answer while the dialog was open";
    EXPECT_TRUE(isHelp(app_.lines()[0]));
}

TEST_F(RemoteFloodTest, AnAppThatReadsNothingBackIsDroppedAtTheBound)
{
    Ghost& g = Ghost::instance();
    // An app whose connection back takes bytes into a small buffer and never reads them.
    QTcpServer deaf;
    ASSERT_TRUE(deaf.listen(QHostAddress::LocalHost, 0));
    const int small = 4096;
    ::setsockopt(int(deaf.socketDescriptor()), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    QTcpSocket* deafSocket = nullptr;
    QObject::connect(&deaf, &QTcpServer::newConnection, &deaf, [&] {
        deafSocket = deaf.nextPendingConnection();
        deafSocket->setReadBufferSize(1);
    });
    g.TCPSend.Port = deaf.serverPort();
    app_.send("ip127.0.0.1\n");
    ASSERT_TRUE(waitUntil([&] { return deafSocket != nullptr && logHas("TCPSend Connected"); }));

    // The help text and its removal, over and over, a batch at a time.
    std::size_t mostUnsent = 0;
    bool dropped = false;
    for (int batch = 0; batch < 400 && !dropped; ++batch) {
        std::string lines;
        for (int i = 0; i < 200; ++i)
            lines += "up07\n";
        const std::string marker = "zz" + std::to_string(batch);
        app_.send(lines + marker + "\n");
        waitUntil([&] {
            mostUnsent = std::max(mostUnsent, g.TCPSend.BytesToWrite());
            dropped = logLinesStartingWith("TCPReceive dropped the app's connection: the app has not read") > 0;
            return dropped || logHas(marker);
        });
    }
    ASSERT_TRUE(dropped) << logDump();
    EXPECT_LE(mostUnsent, Ghost::MaxUnsentBytes);
    EXPECT_FALSE(g.TCPSend.IsConnected());
    EXPECT_FALSE(GlobalStuff::bRemoteConnected);
    EXPECT_TRUE(g.TCPReceive.IsListening()) << "the link waits for the next app";
    EXPECT_TRUE(waitUntil([&] { return app_.control.state() != QAbstractSocket::ConnectedState; }));
}

TEST_F(RemoteFloodTest, ASilentAppIsDroppedAndATalkingOneIsNot)
{
    Ghost& g = Ghost::instance();
    Ghost::SilentAppTimeoutMs = 1500;
    // Reconnect so that the shorter time applies from the start.
    app_.control.abort();
    ASSERT_TRUE(waitUntil([&] { return g.TCPReceive.IsListening(); }));
    port_ = g.TCPReceive.LocalPort();
    ASSERT_TRUE(connectAndGetForm());

    // Talking every 50 ms for twice the time keeps the link (a stall of the whole test process shorter than the
    // time less 50 ms cannot drop it).
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 2 * Ghost::SilentAppTimeoutMs) {
        app_.send("zz\n");
        waitUntil([] { return false; }, 50);
    }
    EXPECT_EQ(app_.control.state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(logLinesStartingWith("TCPReceive dropped the app's connection"), 0u);

    // Silence ends it.
    ASSERT_TRUE(waitUntil([&] { return app_.control.state() != QAbstractSocket::ConnectedState; }, kHangGuardMs));
    EXPECT_TRUE(logHas("TCPReceive dropped the app's connection: the app sent nothing for 1500 ms"));
    EXPECT_FALSE(GlobalStuff::bRemoteConnected);
    EXPECT_TRUE(g.TCPReceive.IsListening());
    EXPECT_EQ(Ghost::DefaultSilentAppTimeoutMs, 120000);
}

// An app that begins a line and does not finish it (half a line, or a byte now and then) is dropped after a
// short time, so that another app can connect; an app that finishes its lines is not.
TEST_F(RemoteFloodTest, AnAppThatLeavesALineUnfinishedIsDropped)
{
    Ghost& g = Ghost::instance();
    Ghost::UnfinishedLineTimeoutMs = 400;
    struct Case
    {
        const char* what;
        std::function<void()> send;
    };
    const Case cases[] = {
        {"half a line", [&] { app_.send("bt0"); }},
        {"a byte every 100 ms",
         [&] {
             for (const char* b : {"b", "t", "0", "1", "2", "3", "4", "5", "6", "7", "8"}) {
                 if (app_.control.state() != QAbstractSocket::ConnectedState) break;
                 app_.send(b);
                 waitUntil([] { return false; }, 100);
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app_.control.abort();
        ASSERT_TRUE(waitUntil([&] { return g.TCPReceive.IsListening(); }));
        port_ = g.TCPReceive.LocalPort();
        ASSERT_TRUE(connectAndGetForm());
        const std::size_t droppedBefore = logLinesStartingWith("TCPReceive dropped the app's connection");

        // Finished lines, a little at a time but each within the limit, keep the link.
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 1000) {
            app_.send("zz");
            waitUntil([] { return false; }, 100);
            app_.send("\n");
        }
        EXPECT_EQ(app_.control.state(), QAbstractSocket::ConnectedState);
        EXPECT_EQ(logLinesStartingWith("TCPReceive dropped the app's connection"), droppedBefore);

        c.send();
        ASSERT_TRUE(waitUntil([&] { return app_.control.state() != QAbstractSocket::ConnectedState; }, 5000));
        EXPECT_TRUE(logHas("TCPReceive dropped the app's connection: the app left a line unfinished for 400 ms"));
        EXPECT_FALSE(GlobalStuff::bRemoteConnected);
        ASSERT_TRUE(waitUntil([&] { return g.TCPReceive.IsListening(); }));
    }
    // The next app is served.
    port_ = g.TCPReceive.LocalPort();
    ASSERT_TRUE(connectAndGetForm());
    EXPECT_EQ(Ghost::DefaultUnfinishedLineTimeoutMs, 10000);
}

// A peer that connects and never sends its "ip" line, only an empty line now and then (each restarts the
// silence time), is dropped after a short time; the link listens again and the next app is served, and an app
// that did identify itself stays past that time.
TEST_F(RemoteFloodTest, APeerThatNeverIdentifiesItselfIsDroppedAndTheNextAppIsServed)
{
    Ghost& g = Ghost::instance();
    Ghost::IdentifyTimeoutMs = 300;
    app_.control.abort();
    ASSERT_TRUE(waitUntil([&] { return g.TCPReceive.IsListening(); }));
    port_ = g.TCPReceive.LocalPort();

    ASSERT_TRUE(app_.connectTo(port_));
    const bool dropped = waitUntil(
        [&] {
            if (app_.control.state() != QAbstractSocket::ConnectedState) return true;
            app_.send("\n");
            return false;
        },
        kHangGuardMs);
    ASSERT_TRUE(dropped) << logDump();
    EXPECT_TRUE(logHas("TCPReceive dropped the app's connection: the app sent no \"ip\" line within 300 ms"))
        << logDump();
    EXPECT_FALSE(GlobalStuff::bRemoteConnected);

    // The link listens again: a real app connects and gets its form.
    ASSERT_TRUE(waitUntil([&] { return g.TCPReceive.IsListening(); }));
    port_ = g.TCPReceive.LocalPort();
    ASSERT_TRUE(connectAndGetForm()) << logDump();
    // Identified, it is not dropped when the time has passed (a timer of twice the time, on the event loop).
    bool passed = false;
    QTimer::singleShot(2 * Ghost::IdentifyTimeoutMs, [&] { passed = true; });
    ASSERT_TRUE(waitUntil([&] {
        app_.send("zz\n");
        return passed;
    }));
    EXPECT_EQ(app_.control.state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(logLinesStartingWith("TCPReceive dropped the app's connection"), 1u);
    EXPECT_EQ(Ghost::DefaultIdentifyTimeoutMs, 10000);
}

// An error on a connection that ends before it is served (or on the listener) is followed by listening again.
TEST_F(RemoteFloodTest, AfterAnErrorOfTheListenerTheLinkListensAgain)
{
    Ghost& g = Ghost::instance();
    app_.control.abort();
    ASSERT_TRUE(waitUntil([&] { return g.TCPReceive.IsListening(); }));
    g.TCPReceive_Error(plat::TcpSocket::LostConnection);
    EXPECT_TRUE(g.TCPReceive.IsListening());
    port_ = g.TCPReceive.LocalPort();
    ASSERT_TRUE(connectAndGetForm());
}

// Another program takes the link's port while an app is served: when the app leaves, the link cannot listen at
// once; it tries again and listens once the port is free.
TEST_F(RemoteFloodTest, APortTakenWhileAnAppWasServedIsListenedOnOnceItIsFree)
{
    Ghost& g = Ghost::instance();
    Ghost::ListenRetryMs = 50;
    const quint16 port = quint16(port_);
    g.TCPReceive.Port = port_; // the link listens on its own port again, as with the app's fixed one
    auto taker = std::make_unique<QTcpServer>();
    ASSERT_TRUE(taker->listen(QHostAddress::Any, port)) << taker->errorString().toStdString();
    app_.control.abort();
    ASSERT_TRUE(waitForLog("TCPReceive cannot listen again; the next try is in 50 ms")) << logDump();
    EXPECT_FALSE(g.TCPReceive.IsListening());
    taker.reset();
    ASSERT_TRUE(waitUntil([&] { return g.TCPReceive.IsListening(); }, kHangGuardMs)) << logDump();
    EXPECT_EQ(g.TCPReceive.LocalPort(), port_);
    ASSERT_TRUE(connectAndGetForm());
}

class RemoteLogBoundTest : public RemoteFloodTest
{
  protected:
    void SetUp() override
    {
        Ghost::LogIntervalMs = 600'000; // the whole flood falls in one interval
        RemoteFloodTest::SetUp();
    }
};

// Distinct lines in a flood: at most LoggedLinesPerInterval of them are logged in an interval, each cut to a
// bounded length; the others are counted, and the count is logged when the app leaves.
TEST_F(RemoteLogBoundTest, WhatAPeerWritesToTheLogIsBounded)
{
    std::string flood;
    constexpr int kLines = 3000;
    for (int i = 0; i < kLines; ++i)
        flood += "zz" + std::to_string(i) + std::string(300, 'y') + "\n";
    app_.send(flood);
    // Lines are handled in order: the answer to the last one comes after every line of the flood.
    ASSERT_TRUE(answered("up07\n")) << "no answer";
    app_.control.abort();
    const std::string countLine = "TCPReceive did not log (\\d+) lines?: more than 300 lines came within 600 s";
    ASSERT_TRUE(waitUntil([&] { return countedInLog(countLine) > 0; }, kHangGuardMs)) << logDump();
    std::size_t logged = 0;
    for (const std::string& line : log()) {
        logged += line.rfind("zz", 0) == 0 ? 1 : 0;
        EXPECT_LE(line.size(), 210u) << "a received line is cut";
    }
    EXPECT_LE(logged, Ghost::LoggedLinesPerInterval);
    EXPECT_GE(logged, Ghost::LoggedLinesPerInterval - 5);
    EXPECT_GE(logged + countedInLog(countLine), std::size_t(kLines)) << "every line is logged or counted";
    EXPECT_EQ(Ghost::LoggedLinesPerInterval, 300u);
}

namespace {

class RemoteFileNameTest : public RemoteFloodTest
{
};

} // namespace

TEST_F(RemoteFileNameTest, NamesWithLineEndsAreSentOnOneLineAndTheRowStillOpensTheSong)
{
    const std::string songs = homePath_ + "/Documents/Songs/";
    QDir().mkpath(QString::fromStdString(songs));
    zel::songfile::SongFileData song;
    song.sheet = ".C|G|\rinjected";
    song.tempo = 100;
    const std::string name = "x\nfc0000\nst-100injected.sng";
    {
        QFile f(QString::fromStdString(songs + name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const std::string bytes = zel::songfile::encodeSongFile(song);
        f.write(bytes.data(), qint64(bytes.size()));
    }
    GlobalStuff::InitialMidiFolder = songs;
    Zel& z = Zel::instance();
    int pushes = 0;
    z.btnPlay.Action = [&] { ++pushes; };

    app_.send("up01\n");
    ASSERT_TRUE(waitUntil([&] { return !app_.lines().empty() && app_.lines().back() == "ss0601"; }));
    const auto lines = app_.lines();
    const std::string safeRow = "al0000" + std::string(12, ' ') + "x?fc0000?st-100injected.sng";
    int row = -1;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_NE(lines[i], "fc0000");
        EXPECT_NE(lines[i].rfind("st-100injected", 0), 0u) << lines[i];
        if (lines[i] == safeRow)
            row = int(std::count_if(lines.begin(), lines.begin() + long(i),
                                    [](const std::string& l) { return l.rfind("al0000", 0) == 0; }));
    }
    ASSERT_GE(row, 0) << "the row is sent with its line ends replaced";

    app_.clearReceived();
    const std::string li = "li" + std::string(row < 10 ? "0" : "") + std::to_string(row) + "\n";
    app_.send(li);
    ASSERT_TRUE(waitUntil([&] { return pushes == 1; }));
    EXPECT_EQ(z.txtSong.Text(), song.sheet) << "the row opened the file whose name holds the line ends";
    ASSERT_TRUE(GlobalStuff::OpenedSongFile.has_value());
    EXPECT_EQ(GlobalStuff::OpenedSongFile->AbsolutePath(), songs + name);
    EXPECT_TRUE(waitUntil([&] {
        for (const std::string& line : app_.lines())
            if (line == "st-100Selected file: x?fc0000?st-100injected.sng") return true;
        return false;
    })) << linesDump();
}

TEST(RemoteLineTextTest, LineEndsInsideATextAreReplaced)
{
    EXPECT_EQ(zel::remote::lineSafeText("x\nfc0000\r\nst"), "x?fc0000??st");
    EXPECT_EQ(zel::remote::lineSafeText("plain"), "plain");
}

TEST(RemoteLineSplitterCountTest, EmptyLinesAreCountedNotHandedOn)
{
    zel::remote::RemoteLineSplitter s;
    std::vector<std::string> got;
    std::size_t empty = 0;
    auto take = [&](zel::remote::RemoteLineSplitter::Piece&& p) { got.push_back(p.line); };
    s.Feed(std::string(100000, '\n') + "\r\n\r\nab\n\n", take, empty);
    s.Feed("\r", take, empty);
    s.Feed("\ncd\r", take, empty);
    s.Feed("\n", take, empty);
    EXPECT_EQ(got, (std::vector<std::string>{"ab", "cd"}));
    EXPECT_EQ(empty, 100000u + 2 + 1 + 1);
}
