#pragma once

#include "core/NoActionControls.h"
#include "core/SingleWindow.h"

#include "platform/TcpSocket.h"
#include "platform/Window.h"

#include "remote/RemoteLineSplitter.h"

#include <deque>
#include <string>

// The hidden window that holds the remote-control link; never shown. The app connects to TCPReceive (port
// 4793) and sends its lines there; after its "ip" line the link connects TCPSend back to the app (port 4794),
// and the windows write their pages to TCPSend, one write per line.
class Ghost : public plat::Window, public zel::SingleWindow<Ghost>
{
public:
    // The connection back to the app. A write while it is not connected does nothing: the windows write
    // their lines without looking at the connection.
    class SendSocket : public plat::TcpSocket
    {
    public:
        void Write(const std::string& bytes);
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

private:
    void handleLine(const zel::remote::RemoteLineSplitter::Piece& piece);
    void connectBack(const std::string& named);
    void dispatchMessage(const std::string& message);
    void dispatchShowForm();
    void forgetApp();

    zel::remote::RemoteLineSplitter splitter_;
    std::deque<zel::remote::RemoteLineSplitter::Piece> pending_;
    bool handlingLines_ = false;
    bool appConnected_ = false; // TCPReceive holds an app's connection (not only a listener)
    std::string peerAddress_;   // the address of that app
};
