#pragma once

// A stand-in for the remote-control app on localhost: it connects to the program's listening socket, sends lines,
// and listens for the program's connection back, collecting what arrives there. Every wait is bounded.

#include "core/core_test_support.h"

#include "core/GlobalStuff.h"
#include "remote/Ghost.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace remotetest {

// Runs the event loop until cond holds; false when ms pass first.
inline bool waitUntil(const std::function<bool()>& cond, int ms = 30000)
{
    QElapsedTimer timer;
    timer.start();
    while (!cond()) {
        if (timer.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

// Runs the event loop for ms.
inline void settle(int ms = 150)
{
    waitUntil([] { return false; }, ms);
}

class TestApp
{
  public:
    TestApp()
    {
        back_.listen(QHostAddress::Any, 0);
        QObject::connect(&back_, &QTcpServer::newConnection, &back_, [this] {
            while (QTcpSocket* s = back_.nextPendingConnection()) {
                if (backSocket_) backSocket_->deleteLater();
                backSocket_ = s;
                received_.clear();
                ++backConnections_;
                QObject::connect(s, &QTcpSocket::readyRead, &back_, [this, s] {
                    if (s == backSocket_) received_ += s->readAll().toStdString();
                });
            }
        });
    }

    int backPort() const { return back_.serverPort(); }
    int backConnections() const { return backConnections_; }
    bool backConnected() const { return backSocket_ && backSocket_->state() == QAbstractSocket::ConnectedState; }

    // Connects the app to the program on the given port of this computer.
    bool connectTo(int port, const QString& host = QStringLiteral("127.0.0.1"))
    {
        control.abort();
        control.connectToHost(host, quint16(port));
        return waitUntil([this] { return control.state() == QAbstractSocket::ConnectedState; });
    }

    void send(const std::string& bytes)
    {
        control.write(bytes.data(), qint64(bytes.size()));
        control.flush();
        waitUntil([this] { return control.bytesToWrite() == 0; }, 2000);
    }

    // Sends bytes on the connection back, from the app to the program.
    void sendBack(const std::string& bytes)
    {
        if (!backSocket_) return;
        backSocket_->write(bytes.data(), qint64(bytes.size()));
        waitUntil([this] { return !backSocket_ || backSocket_->bytesToWrite() == 0; }, 5000);
    }

    // Everything received on the connection back so far.
    const std::string& received() const { return received_; }
    void clearReceived() { received_.clear(); }

    // The complete lines received on the connection back (each ended by a line feed there).
    std::vector<std::string> lines() const
    {
        std::vector<std::string> out;
        std::size_t start = 0;
        for (std::size_t end; (end = received_.find('\n', start)) != std::string::npos; start = end + 1)
            out.push_back(received_.substr(start, end - start));
        return out;
    }

    bool waitForLines(std::size_t count, int ms = 30000)
    {
        return waitUntil([&] { return lines().size() >= count; }, ms);
    }

    QTcpSocket control;

  private:
    QTcpServer back_;
    QPointer<QTcpSocket> backSocket_;
    std::string received_;
    int backConnections_ = 0;
};

// The texts of the log lines (after the time stamp).
inline std::vector<std::string> logTexts(const std::string& logPath)
{
    static const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2} "));
    std::vector<std::string> out;
    for (const std::string& line : coretest::lines(coretest::readFile(logPath))) {
        const auto m = stamp.match(QString::fromStdString(line));
        out.push_back(m.hasMatch() ? line.substr(std::size_t(m.capturedLength())) : "<no stamp>" + line);
    }
    return out;
}

inline std::size_t countOf(const std::vector<std::string>& v, const std::string& text)
{
    return std::size_t(std::count(v.begin(), v.end(), text));
}

// A test with the link listening on a free port and connecting back to the test app's port, edition 4.
class RemoteLinkTest : public coretest::CoreTest
{
  protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        log_ = openLog();
        GlobalStuff::ProductCode = 4;
        Ghost& g = Ghost::instance();
        ASSERT_EQ(g.TCPReceive.Port, 4793);
        ASSERT_EQ(g.TCPSend.Port, 4794);
        g.TCPReceive.Port = 0; // a free port: tests run side by side
        g.TCPSend.Port = app_.backPort();
        g.RemoteConnectionOpen();
        ASSERT_TRUE(g.TCPReceive.IsListening());
        port_ = g.TCPReceive.LocalPort();
    }

    void TearDown() override
    {
        app_.control.abort();
        CoreTest::TearDown();
    }

    std::vector<std::string> log() const { return logTexts(log_); }
    bool logHas(const std::string& text) const { return countOf(log(), text) > 0; }
    // How often a text was logged: its lines and the repeats that their count lines name ("<text> (repeated N
    // more times)"; a text is written at most once a second). The counts still held back are written first.
    std::size_t timesLogged(const std::string& text) const
    {
        GlobalStuff::FlushLog();
        std::size_t times = 0;
        const std::string counted = text + " (repeated ";
        for (const std::string& line : log()) {
            if (line == text)
                ++times;
            else if (line.rfind(counted, 0) == 0)
                times += std::size_t(std::stoul(line.substr(counted.size())));
        }
        return times;
    }
    bool waitForLog(const std::string& text, int ms = 30000)
    {
        return waitUntil([&] { return logHas(text); }, ms);
    }

    // Connects the app and sends its "ip" line; true once the form's 22 lines have arrived.
    bool connectAndGetForm()
    {
        if (!app_.connectTo(port_)) return false;
        app_.send("ip127.0.0.1\n");
        return app_.waitForLines(22);
    }

    TestApp app_;
    std::string log_;
    int port_ = 0;
};

// The song player's first form, line by line.
inline const std::vector<std::string>& songPlayerForm()
{
    static const std::vector<std::string> form{"fc0000", "st0000Play / Stop",
                                               "ss0001", "st0100Show Songlist",
                                               "ss0101", "st0200Show Stylelist",
                                               "ss0201", "st0300Tempo Up",
                                               "ss0301", "st0400Tempo Down",
                                               "ss0401", "st0500Transp. Up",
                                               "ss0501", "st0600Transp. Down",
                                               "ss0601", "st0700Help",
                                               "ss0701", "st-100",
                                               "ss-101", "ss-2-1",
                                               "cl0000", "ss-301"};
    return form;
}

// The app's help text starts with this line.
inline const std::string helpLineStart = "st-100Press the Help button again to remove this text.<newline>";

inline bool isHelp(const std::string& line)
{
    return line.rfind(helpLineStart, 0) == 0;
}

} // namespace remotetest
