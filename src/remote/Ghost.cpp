#include "remote/Ghost.h"

#include "core/GlobalStuff.h"
#include "core/ScopeGuard.h"
#include "core/ViewRegistry.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "remote/RemoteAddress.h"
#include "remote/RemoteLogText.h"

#include <algorithm>
#include <map>

using zel::remote::logText;

namespace {

std::string countText(std::size_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

} // namespace

void Ghost::SendSocket::Write(const std::string& bytes)
{
    if (!IsConnected()) return;
    // Only the line end may be a line feed.
    const bool ended = !bytes.empty() && bytes.back() == '\n';
    std::string line = zel::remote::lineSafeText(std::string_view(bytes).substr(0, bytes.size() - (ended ? 1 : 0)));
    if (ended) line += '\n';
    if (BytesToWrite() + line.size() > MaxUnsentBytes) {
        if (Overflow) Overflow();
        return;
    }
    plat::TcpSocket::Write(line);
}

Ghost::Ghost() : txt(this, "txt")
{
    Visible(false);
    TCPReceive.ReadBufferSize(ReadBufferBytes);
    TCPReceive.Connected = [this] { TCPReceive_Connected(); };
    TCPReceive.DataAvailable = [this] { TCPReceive_DataAvailable(); };
    TCPReceive.Error = [this](int code) { TCPReceive_Error(code); };
    TCPSend.Connected = [this] { TCPSend_Connected(); };
    TCPSend.Error = [this](int code) { TCPSend_Error(code); };
    // Nothing the app sends on the connection back is used; it is thrown away rather than piling up unread.
    TCPSend.DataAvailable = [this] { TCPSend.ReadAll(); };
    TCPSend.Overflow = [this] {
        dropApp("the app has not read " + std::to_string(TCPSend.BytesToWrite()) + " bytes sent to it");
    };
    nextTurn_.Action = [this] { handleWaitingLines(); };
    countsLater_.Action = [this] { logCounts(); };
    heldPoll_.Action = [this] {
        if (handlingLines_) takeHeldBytes();
    };
    unfinished_.Action = [this] {
        if (!appConnected_ || !splitter_.HoldsUnfinishedLine()) return;
        // Bytes the link has not read yet may finish the line: the app is not kept waiting for the link's sake.
        if (!unread_.empty() || TCPReceive.BytesAvailable() > 0) {
            unfinished_.Start(UnfinishedLineTimeoutMs);
            return;
        }
        dropApp("the app left a line unfinished for " + durationText(UnfinishedLineTimeoutMs));
    };
    silence_.Action = [this] {
        if (appConnected_) dropApp("the app sent nothing for " + durationText(SilentAppTimeoutMs));
    };
    identify_.Action = [this] {
        if (!appConnected_ || identified_) return;
        // An "ip" line already received and waiting for its turn counts.
        for (const auto& piece : pending_)
            if (piece.dropped == 0 && piece.line.compare(0, 2, "ip") == 0) {
                identify_.Start(HeldPollMs);
                return;
            }
        dropApp("the app sent no \"ip\" line within " + durationText(IdentifyTimeoutMs));
    };
    logInterval_.Action = [this] { endLogInterval(); };
    relisten_.Action = [this] {
        if (appConnected_ || TCPReceive.IsListening()) return;
        retryMs_ = std::min(2 * retryMs_, 60'000);
        listenAgain();
    };
}

// Listens for the next app after one left; a listen that fails is tried again later, so that the link is not
// left deaf by a port that was taken for a while.
void Ghost::listenAgain()
{
    RemoteConnectionOpen();
    if (listened_) return;
    if (retryMs_ <= 0) retryMs_ = ListenRetryMs;
    GlobalStuff::LogLine(1, "TCPReceive cannot listen again; the next try is in " + durationText(retryMs_));
    relisten_.Start(retryMs_);
}

std::string Ghost::durationText(int ms)
{
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

void Ghost::Event_Open()
{
    TCPReceive.Port = 4793;
    TCPSend.Port = 4794;
}

void Ghost::Event_Close()
{
    RemoteConnectionClose();
}

void Ghost::RemoteConnectionOpen()
{
    forgetApp();
    TCPReceive.Listen();
    listened_ = TCPReceive.IsListening();
}

void Ghost::RemoteConnectionClose()
{
    listened_ = false;
    relisten_.Stop();
    retryMs_ = 0;
    TCPReceive.Close();
    TCPSend.Close();
    forgetApp();
}

void Ghost::forgetApp()
{
    logCounts();
    appConnected_ = false;
    identified_ = false;
    peerAddress_.clear();
    splitter_.Reset();
    unread_.clear();
    pending_.clear();
    nextTurn_.Stop();
    heldPoll_.Stop();
    countsLater_.Stop();
    silence_.Stop();
    unfinished_.Stop();
    identify_.Stop();
}

// An app has connected: only a peer on this computer or on the local network is served.
void Ghost::TCPReceive_Connected()
{
    const std::string peer = TCPReceive.RemoteAddress();
    if (!zel::remote::isLocalNetworkAddress(peer)) {
        GlobalStuff::LogLine(1, "TCPReceive refused " + logText(peer.empty() ? "an unknown address" : peer) +
                                    ": not on this computer or the local network");
        RemoteConnectionOpen();
        return;
    }
    forgetApp();
    appConnected_ = true;
    peerAddress_ = peer;
    silence_.Start(SilentAppTimeoutMs);
    identify_.Start(IdentifyTimeoutMs);
    // A connection back made for an earlier app is not this app's: it gets its own after its "ip" line.
    TCPSend.Close();
}

void Ghost::TCPReceive_DataAvailable()
{
    if (appConnected_) silence_.Start(SilentAppTimeoutMs);
    // A handler that lets the event loop run holds up the lines: what arrives meanwhile is taken (the oldest
    // lines making room for the newest) so that the app's newest command is not stuck behind old ones.
    if (handlingLines_)
        takeHeldBytes();
    else
        handleWaitingLines();
}

void Ghost::TakeAppBytes(const std::string& bytes)
{
    unread_ += bytes;
    if (handlingLines_)
        takeHeldBytes();
    else
        handleWaitingLines();
}

// While a handler holds up the lines, what arrives is taken, the oldest lines making room for the newest, so
// that the app's newest command is not stuck behind old ones and nothing piles up.
void Ghost::takeHeldBytes()
{
    takeBytes(unread_);
    unread_.clear();
    takeBytes(TCPReceive.ReadAll());
    if (handlingLines_) heldPoll_.Start(HeldPollMs);
}

// Takes received bytes up to the lines there is room for; the rest stays with the connection.
void Ghost::readSome()
{
    if (pending_.size() >= MaxWaitingLines || (unread_.empty() && TCPReceive.BytesAvailable() == 0)) return;
    if (unread_.empty()) unread_ = TCPReceive.ReadAll();
    unread_.erase(0, takeBytes(unread_, MaxWaitingLines - pending_.size()));
}

std::size_t Ghost::takeBytes(const std::string& bytes, std::size_t maxLines)
{
    bool lineEnded = false;
    const std::size_t emptyBefore = emptyLines_;
    const std::size_t taken = splitter_.Feed(
        bytes,
        [this, &lineEnded](zel::remote::RemoteLineSplitter::Piece&& piece) {
            lineEnded = true;
            if (pending_.size() >= MaxWaitingLines) {
                pending_.pop_front();
                ++droppedWaiting_;
            }
            pending_.push_back(std::move(piece));
        },
        emptyLines_, maxLines);
    watchUnfinishedLine(lineEnded || emptyLines_ != emptyBefore);
    return taken;
}

// The time a line may stay unfinished runs from the end of the app's last line: each finished line starts it
// anew, further bytes of the same line do not.
void Ghost::watchUnfinishedLine(bool lineEnded)
{
    if (!appConnected_ || !splitter_.HoldsUnfinishedLine()) {
        unfinished_.Stop();
        return;
    }
    if (lineEnded || !unfinished_.IsActive()) unfinished_.Start(UnfinishedLineTimeoutMs);
}

// Handles a few waiting lines and leaves the rest to the next turn of the event loop. A window that lets the
// event loop run while it handles a line can bring more data or the next turn here: the lines wait for the
// running handling so that they are taken in the order they came.
void Ghost::handleWaitingLines()
{
    if (handlingLines_) return;
    handlingLines_ = true;
    zel::ScopeExit done([this] { handlingLines_ = false; });
    readSome();
    if (droppedWaiting_ > 0) {
        GlobalStuff::LogLine(1, "TCPReceive dropped " + countText(droppedWaiting_, "waiting line", "waiting lines") +
                                    ", the oldest first: more than " + std::to_string(MaxWaitingLines) +
                                    " lines were waiting");
        droppedWaiting_ = 0;
    }
    for (std::size_t handled = 0; handled < LinesPerTurn && !pending_.empty(); ++handled) {
        const auto piece = std::move(pending_.front());
        pending_.pop_front();
        // A handler may let the event loop run; the connection gives no news meanwhile, so it is looked at.
        heldPoll_.Start(HeldPollMs);
        // Each line is handled on its own: an error ends that line's handling only.
        plat::Application::runGuarded([&] { handleLine(piece); });
    }
    heldPoll_.Stop();
    readSome();
    if (!pending_.empty() || !unread_.empty() || TCPReceive.BytesAvailable() > 0)
        nextTurn_.Start(0);
    else if (repeats_ > 0 || emptyLines_ > 0)
        countsLater_.Start(CountsDelayMs); // a flood that goes on keeps counting
}

// A run of equal lines is logged once, then counted; past LoggedLinesPerInterval lines in an interval the
// lines are only counted until it ends.
void Ghost::logReceived(const std::string& text)
{
    if (repeats_ < SIZE_MAX && !lastLogged_.empty() && text == lastLogged_) {
        ++repeats_;
        return;
    }
    if (loggedLines_ >= LoggedLinesPerInterval) {
        if (unloggedLines_ < SIZE_MAX) ++unloggedLines_;
        return;
    }
    logCounts();
    GlobalStuff::LogLine(1, text);
    lastLogged_ = text;
    ++loggedLines_;
    if (!logInterval_.IsActive()) logInterval_.Start(LogIntervalMs);
}

void Ghost::endLogInterval()
{
    logCounts();
    loggedLines_ = 0;
}

// The counts of lines not logged one by one.
void Ghost::logCounts()
{
    countsLater_.Stop();
    if (repeats_ > 0)
        GlobalStuff::LogLine(1,
                             "TCPReceive: " + lastLogged_ + " came " + countText(repeats_, "more time", "more times"));
    repeats_ = 0;
    lastLogged_.clear();
    if (emptyLines_ > 0)
        GlobalStuff::LogLine(1, "TCPReceive ignored " + countText(emptyLines_, "empty line", "empty lines"));
    emptyLines_ = 0;
    if (unloggedLines_ > 0)
        GlobalStuff::LogLine(1, "TCPReceive did not log " + countText(unloggedLines_, "line", "lines") +
                                    ": more than " + std::to_string(LoggedLinesPerInterval) + " lines came within " +
                                    durationText(LogIntervalMs));
    unloggedLines_ = 0;
}

void Ghost::handleLine(const zel::remote::RemoteLineSplitter::Piece& piece)
{
    if (piece.dropped > 0) {
        logReceived("TCPReceive line dropped: " + std::to_string(piece.dropped) + " bytes, longer than " +
                    std::to_string(zel::remote::RemoteLineSplitter::MaxLineLength));
        return;
    }
    std::string message = piece.line;
    logReceived(logText(message));

    // Without direct touch a button acts once, on its release, which the window sees as a touch.
    const std::string code = message.substr(0, 2);
    if (!GlobalStuff::bDirectTouch) {
        if (code == "bt") return;
        if (code == "up") message = "bt" + message.substr(2);
    }
    if (code == "ip") {
        identified_ = true;
        identify_.Stop();
        connectBack(message.substr(2));
        return;
    }
    const plat::DialogRedirect toApp([this](const plat::DialogRecord& dialog) { answerInsteadOfDialog(dialog); });
    dispatchMessage(message);
}

// What a dialog raised by a command from the app would have said goes to the app's status line.
void Ghost::answerInsteadOfDialog(const plat::DialogRecord& dialog)
{
    std::string text = dialog.text.empty() ? dialog.title : dialog.text;
    logReceived("Ghost: no dialog for the app's command; the app is told: " + logText(text));
    std::string status;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        status += (text[i] == '\n' || text[i] == '\r') ? std::string("<newline>") : std::string(1, text[i]);
    }
    TCPSend.Write("st-100" + status + "\n");
}

// The connection back goes to the connected app's own address, whatever the "ip" line names.
void Ghost::connectBack(const std::string& named)
{
    if (!appConnected_ || peerAddress_.empty()) return;
    if (!zel::remote::sameAddress(named, peerAddress_))
        logReceived("TCPReceive ip line names " + logText(named) + "; connecting back to " + logText(peerAddress_));
    TCPSend.Address = peerAddress_;
    TCPSend.Connect();
}

namespace {

std::map<int32_t, Ghost::RemotePages>& remotePages()
{
    static std::map<int32_t, Ghost::RemotePages> pages;
    return pages;
}

const Ghost::RemotePages* pagesOfThisEdition()
{
    const auto found = remotePages().find(GlobalStuff::ProductCode);
    return found == remotePages().end() ? nullptr : &found->second;
}

} // namespace

bool Ghost::RegisterPages(int32_t edition, RemotePages pages)
{
    remotePages()[edition] = std::move(pages);
    return true;
}

void Ghost::dispatchMessage(const std::string& message)
{
    // An edition without remote pages drops the line.
    if (const RemotePages* pages = pagesOfThisEdition(); pages && pages->message) pages->message(message);
}

void Ghost::dispatchShowForm()
{
    if (const RemotePages* pages = pagesOfThisEdition(); pages && pages->showForm)
        pages->showForm();
    else if (zel::isEdition(zel::Edition::Arranger) || zel::isEdition(zel::Edition::KaraokePlayer))
        GlobalStuff::LogLine(1, "Ghost: the remote pages of this edition's window are not available yet");
}

// The app is dropped as after a receive error, and the link listens for the next one.
void Ghost::dropApp(const std::string& why)
{
    GlobalStuff::LogLine(1, "TCPReceive dropped the app's connection: " + why);
    RemoteConnectionClose();
    GlobalStuff::bRemoteConnected = false;
    listenAgain();
}

void Ghost::TCPReceive_Error(int code)
{
    GlobalStuff::LogLine(1, "TCPReceive Error:" + std::to_string(code));
    // An error after the listener was up (of an app's connection, even one that ended before it was served, or of
    // the listener) is followed by listening again; a listener that could not start (the port taken) is not
    // retried, since it would fail again at once, over and over.
    const bool wasUp = appConnected_ || listened_;
    // The error of a listen that is to be tried again (after an app left) leaves the next try waiting.
    const int retrying = relisten_.IsActive() ? retryMs_ : 0;
    RemoteConnectionClose();
    GlobalStuff::bRemoteConnected = false;
    if (wasUp) {
        listenAgain();
    } else if (retrying > 0) {
        retryMs_ = retrying;
        relisten_.Start(retryMs_);
    }
}

void Ghost::TCPSend_Connected()
{
    GlobalStuff::bRemoteConnected = true;
    GlobalStuff::LogLine(1, "TCPSend Connected");
    const plat::DialogRedirect toApp([this](const plat::DialogRecord& dialog) { answerInsteadOfDialog(dialog); });
    dispatchShowForm();
}

void Ghost::TCPSend_Error(int code)
{
    GlobalStuff::LogLine(1, "TCPSend Error:" + std::to_string(code));
}

namespace {
// The link closes with the last main window.
const bool ghostClosesWithLastWindow = (zel::onLastWindowClosed([] {
                                            if (Ghost* ghost = Ghost::existing()) ghost->Close();
                                        }),
                                        true);
} // namespace
