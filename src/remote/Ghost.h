#pragma once

#include "core/NoActionControls.h"
#include "core/SingleWindow.h"

#include "platform/TcpSocket.h"
#include "platform/Timer.h"
#include "platform/Window.h"

#include "remote/RemoteLineSplitter.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

namespace plat {
struct DialogRecord;
}

// The hidden window that holds the remote-control link; never shown. The app connects to TCPReceive (port
// 4793) and sends its lines there; after its "ip" line the link connects TCPSend back to the app (port 4794),
// and the windows write their pages to TCPSend, one write per line.
//
// The link stays responsive whatever the app sends: empty lines are only counted, at most LinesPerTurn lines
// are handled per turn of the event loop, bytes are taken from the connection only while few lines wait (so
// that a fast app waits for the link), at most MaxWaitingLines wait while a handler lets the event loop run
// (the oldest go first), a run of equal
// log lines is written once with its count, an app that reads nothing back is dropped once MaxUnsentBytes
// wait to go out, an app that sends nothing for SilentAppTimeoutMs is dropped, and so is one that leaves a line
// unfinished for UnfinishedLineTimeoutMs (a few bytes now and then would otherwise hold the link for ever), and so is
// one that has not sent its "ip" line within IdentifyTimeoutMs (empty lines now and then would hold it too). At most
// LoggedLinesPerInterval received lines are logged per LogIntervalMs; the rest are counted. After an app leaves
// the link listens again. A command from the app never raises a dialog on the desktop: what the dialog would have
// said goes to the app's status line.
class Ghost : public plat::Window, public zel::SingleWindow<Ghost>
{
  public:
    // What a window that serves the remote pages of an edition does with the app's lines: a message line and the
    // request for its form. The window registers itself; an edition without pages leaves the lines unhandled.
    struct RemotePages
    {
        std::function<void(const std::string&)> message;
        std::function<void()> showForm;
    };
    static bool RegisterPages(int32_t edition, RemotePages pages);

    static constexpr std::size_t LinesPerTurn = 16;
    static constexpr std::size_t MaxWaitingLines = 256;
    static constexpr std::size_t ReadBufferBytes = 256 * 1024; // received bytes held unread at most
    static constexpr int HeldPollMs = 10;     // how often the connection is read while a handler holds the lines
    static constexpr int CountsDelayMs = 500; // counts of unlogged lines are logged once the lines stop this long
    static constexpr std::size_t MaxUnsentBytes = std::size_t(1) << 20;
    static constexpr int DefaultSilentAppTimeoutMs = 120'000;
    // How long an app may send nothing before its connection is dropped (tests shorten it).
    static inline int SilentAppTimeoutMs = DefaultSilentAppTimeoutMs;
    static constexpr int DefaultUnfinishedLineTimeoutMs = 10'000;
    // How long a line the app has begun may stay unfinished before its connection is dropped (tests shorten it).
    static inline int UnfinishedLineTimeoutMs = DefaultUnfinishedLineTimeoutMs;
    static constexpr int DefaultIdentifyTimeoutMs = 10'000;
    // How long an app may stay connected without its "ip" line (tests shorten it).
    static inline int IdentifyTimeoutMs = DefaultIdentifyTimeoutMs;
    static constexpr int DefaultListenRetryMs = 5'000;
    // After an app leaves, a listen that fails (the port taken meanwhile) is tried again after this time, then
    // after twice that, up to a minute (tests shorten it).
    static inline int ListenRetryMs = DefaultListenRetryMs;
    static constexpr std::size_t LoggedLinesPerInterval = 300;
    static constexpr int DefaultLogIntervalMs = 10'000;
    // The time in which at most LoggedLinesPerInterval received lines are logged (tests shorten it).
    static inline int LogIntervalMs = DefaultLogIntervalMs;

    // The connection back to the app. A write while it is not connected does nothing: the windows write
    // their lines without looking at the connection. Line feeds and carriage returns inside a line are
    // replaced; a write that would leave more than MaxUnsentBytes unsent calls Overflow instead.
    class SendSocket : public plat::TcpSocket
    {
      public:
        void Write(const std::string& bytes);
        std::function<void()> Overflow;
    };

    Ghost();

    CEditField txt;
    plat::TcpSocket TCPReceive;
    SendSocket TCPSend;

    void TCPReceive_Connected();
    void TCPReceive_DataAvailable();
    void TCPReceive_Error(int code);
    void TCPSend_Connected();
    void TCPSend_Error(int code);
    void Event_Close() override;
    void Event_Open() override;
    // Listens on TCPReceive.Port for the app.
    void RemoteConnectionOpen();
    // Closes TCPReceive, then TCPSend; GlobalStuff::bRemoteConnected stays as it is.
    void RemoteConnectionClose();

    // Lines received and not handled yet.
    std::size_t WaitingLines() const { return pending_.size(); }
    // Takes bytes as if the app had sent them on the connection: their lines wait and are handled as received
    // ones are (for driving the link without a socket, as its fuzzing does).
    void TakeAppBytes(const std::string& bytes);

  private:
    std::size_t takeBytes(const std::string& bytes, std::size_t maxLines = SIZE_MAX);
    void takeHeldBytes();
    void readSome();
    void handleWaitingLines();
    void handleLine(const zel::remote::RemoteLineSplitter::Piece& piece);
    void connectBack(const std::string& named);
    void dispatchMessage(const std::string& message);
    void dispatchShowForm();
    void answerInsteadOfDialog(const plat::DialogRecord& dialog);
    void logReceived(const std::string& text);
    void logCounts();
    void dropApp(const std::string& why);
    void watchUnfinishedLine(bool lineEnded);
    void forgetApp();
    void endLogInterval();
    void listenAgain();
    static std::string durationText(int ms);

    zel::remote::RemoteLineSplitter splitter_;
    std::deque<zel::remote::RemoteLineSplitter::Piece> pending_;
    plat::Timer nextTurn_;
    plat::Timer silence_;
    plat::Timer unfinished_; // runs while the app's current line is unfinished
    plat::Timer heldPoll_;
    plat::Timer countsLater_;
    plat::Timer identify_;    // runs from the connection until the app's "ip" line
    plat::Timer logInterval_; // runs while lines logged in this interval are counted
    plat::Timer relisten_;    // runs while a listen after an app left waits to be tried again
    int retryMs_ = 0;         // the wait before the next try
    std::string unread_;      // bytes taken from the connection whose lines have no room yet
    bool handlingLines_ = false;
    bool appConnected_ = false;      // TCPReceive holds an app's connection (not only a listener)
    bool identified_ = false;        // that app has sent its "ip" line
    bool listened_ = false;          // the last listen started: an error after it is not the listen's own
    std::string peerAddress_;        // the address of that app
    std::size_t emptyLines_ = 0;     // empty lines received since the last count was logged
    std::size_t droppedWaiting_ = 0; // waiting lines dropped since the last count was logged
    std::string lastLogged_;         // the last received line logged
    std::size_t repeats_ = 0;        // how often it came again since
    std::size_t loggedLines_ = 0;    // received lines logged in this interval
    std::size_t unloggedLines_ = 0;  // received lines not logged since the limit was reached
};
