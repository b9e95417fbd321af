// The Remote tab: switches the remote-control link on and off, its two options, and the addresses of this
// computer that the remote-control app can connect to.

#include "settings/Preferences.h"

#include "core/GlobalStuff.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "remote/Ghost.h"
#include "settings/SettingsServices.h"

using namespace GlobalStuff;

namespace {

// Closes the link's sockets, an open connection included.
template <class Link> void closeLink(Link& link)
{
    if constexpr (requires { link.RemoteConnectionClose(); })
        link.RemoteConnectionClose();
    else
        LogLine(1, "Preferences: the remote-control link cannot be closed in this build");
}

} // namespace

void Preferences::fillRemote()
{
    chkRemote.SetValueNoAction(bRemoteEnabled);
    chkDirectTouch.SetValueNoAction(bDirectTouch);
    chkStyleList.SetValueNoAction(bStyleList);
    ListIpAddress();
}

void Preferences::chkRemote_Action()
{
    if (chkRemote.NoAction > 0) return;
    if (chkRemote.Value()) {
        bRemoteEnabled = true;
        Ghost& link = Ghost::instance();
        link.RemoteConnectionOpen();
        if (!link.TCPReceive.IsListening() && !link.TCPReceive.IsConnected()) {
            // The box shows whether the link listens; the user learns why it does not.
            const int port = link.TCPReceive.Port;
            const int code = link.TCPReceive.LastErrorCode();
            bRemoteEnabled = false;
            chkRemote.SetValueNoAction(false);
            LogLine(1, "Preferences: the remote-control link cannot listen on port " + std::to_string(port) +
                           " (error " + std::to_string(code) + ")");
            plat::MsgBox("Remote control cannot be switched on: " +
                         std::string(code == plat::TcpSocket::AddressInUse
                                         ? "port " + std::to_string(port) + " is used by another program."
                                         : "this computer does not let it listen on port " + std::to_string(port) +
                                               ".") +
                         " The remote-control app cannot connect until the port is free.");
        }
    } else {
        bRemoteEnabled = false;
        closeLink(Ghost::instance());
    }
}

void Preferences::chkDirectTouch_Action()
{
    if (chkDirectTouch.NoAction > 0) return;
    bDirectTouch = chkDirectTouch.Value();
}

void Preferences::chkStyleList_Action()
{
    if (chkStyleList.NoAction > 0) return;
    bStyleList = chkStyleList.Value();
}

void Preferences::ListIpAddress()
{
    std::string text;
    for (const std::string& address : zel::settings::LocalNetworkAddresses()) {
        text += text.empty() ? address : " or " + address;
        plat::DoEvents(0);
    }
    txtThisDeviceIp.Text("This device IP-Address: " + text);
}
