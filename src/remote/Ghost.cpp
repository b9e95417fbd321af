#include "remote/Ghost.h"

#include "core/GlobalStuff.h"
#include "core/ScopeGuard.h"
#include "platform/Application.h"
#include "remote/RemoteAddress.h"
#include "remote/RemoteLogText.h"
#include "songsheet/Zel.h"

using zel::remote::logText;

void Ghost::SendSocket::Write(const std::string& bytes)
{
    if (!IsConnected())
        return;
    plat::TcpSocket::Write(bytes);
}

Ghost::Ghost() : txt(this, "txt")
{
    Visible(false);
    TCPReceive.Connected = [this] { TCPReceive_Connected(); };
    TCPReceive.DataAvailable = [this] { TCPReceive_DataAvailable(); };
    TCPReceive.Error = [this](int code) { TCPReceive_Error(code); };
    TCPSend.Connected = [this] { TCPSend_Connected(); };
    TCPSend.Error = [this](int code) { TCPSend_Error(code); };
    // Nothing the app sends on the connection back is used; it is thrown away rather than piling up unread.
    TCPSend.DataAvailable = [this] { TCPSend.ReadAll(); };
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
}

void Ghost::RemoteConnectionClose()
{
    TCPReceive.Close();
    TCPSend.Close();
    forgetApp();
}

void Ghost::forgetApp()
{
    appConnected_ = false;
    peerAddress_.clear();
    splitter_.Reset();
    pending_.clear();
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
    // A connection back made for an earlier app is not this app's: it gets its own after its "ip" line.
    TCPSend.Close();
}

void Ghost::TCPReceive_DataAvailable()
{
    for (auto& piece : splitter_.Feed(TCPReceive.ReadAll()))
        pending_.push_back(std::move(piece));
    // A window that lets the event loop run while it handles a line can bring more data here: the lines wait
    // for the running handling so that they are taken in the order they came.
    if (handlingLines_)
        return;
    handlingLines_ = true;
    zel::ScopeExit done([this] { handlingLines_ = false; });
    while (!pending_.empty()) {
        const auto piece = std::move(pending_.front());
        pending_.pop_front();
        // Each line is handled on its own: an error ends that line's handling only.
        plat::Application::runGuarded([&] { handleLine(piece); });
    }
}

void Ghost::handleLine(const zel::remote::RemoteLineSplitter::Piece& piece)
{
    if (piece.dropped > 0) {
        GlobalStuff::LogLine(1, "TCPReceive line dropped: " + std::to_string(piece.dropped) + " bytes, longer than " +
                                    std::to_string(zel::remote::RemoteLineSplitter::MaxLineLength));
        return;
    }
    std::string message = piece.line;
    GlobalStuff::LogLine(1, logText(message));

    // Without direct touch a button acts once, on its release, which the window sees as a touch.
    const std::string code = message.substr(0, 2);
    if (!GlobalStuff::bDirectTouch) {
        if (code == "bt")
            return;
        if (code == "up")
            message = "bt" + message.substr(2);
    }
    if (code == "ip") {
        connectBack(message.substr(2));
        return;
    }
    dispatchMessage(message);
}

// The connection back goes to the connected app's own address, whatever the "ip" line names.
void Ghost::connectBack(const std::string& named)
{
    if (!appConnected_ || peerAddress_.empty())
        return;
    if (!zel::remote::sameAddress(named, peerAddress_))
        GlobalStuff::LogLine(1, "TCPReceive ip line names " + logText(named) + "; connecting back to " +
                                    logText(peerAddress_));
    TCPSend.Address = peerAddress_;
    TCPSend.Connect();
}

void Ghost::dispatchMessage(const std::string& message)
{
    switch (GlobalStuff::ProductCode) {
    case 4: Zel::instance().RemoteMessage(message); break;
    default: break; // the live window's and the karaoke player's pages are not built: their lines go nowhere
    }
}

void Ghost::dispatchShowForm()
{
    switch (GlobalStuff::ProductCode) {
    case 4: Zel::instance().RemoteShowForm(); break;
    case 1:
    case 3: GlobalStuff::LogLine(1, "Ghost: the remote pages of this edition's window are not available yet"); break;
    default: break;
    }
}

void Ghost::TCPReceive_Error(int code)
{
    GlobalStuff::LogLine(1, "TCPReceive Error:" + std::to_string(code));
    const bool wasServing = appConnected_;
    RemoteConnectionClose();
    GlobalStuff::bRemoteConnected = false;
    // Listen again for the next app; a listener that could not start (the port taken) is not retried, since
    // it would fail again at once, over and over.
    if (wasServing)
        RemoteConnectionOpen();
}

void Ghost::TCPSend_Connected()
{
    GlobalStuff::bRemoteConnected = true;
    GlobalStuff::LogLine(1, "TCPSend Connected");
    dispatchShowForm();
}

void Ghost::TCPSend_Error(int code)
{
    GlobalStuff::LogLine(1, "TCPSend Error:" + std::to_string(code));
}
