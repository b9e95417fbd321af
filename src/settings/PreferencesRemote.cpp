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

// The link works: it listens for the app or holds its connection.
bool linkUp(const Ghost* link)
{
    return link && (link->TCPReceive.IsListening() || link->TCPReceive.IsConnected());
}

// Why the link does not listen, for the user.
std::string whyNotListening(const Ghost* link)
{
    const int code = link ? link->TCPReceive.LastErrorCode() : 0;
    if (code == 0) return "the link has not been started.";
    const std::string port = std::to_string(link->TCPReceive.Port);
    return code == plat::TcpSocket::AddressInUse ? "port " + port + " is used by another program."
                                                 : "this computer does not let it listen on port " + port + ".";
}

void logNotListening(const Ghost* link, const std::string& when)
{
    LogLine(1, "Preferences: " + when + " the remote-control link does not listen" +
                   (link ? " on port " + std::to_string(link->TCPReceive.Port) + " (error " +
                               std::to_string(link->TCPReceive.LastErrorCode()) + ")"
                         : std::string(" (not started)")));
}

} // namespace

void Preferences::fillRemote()
{
    // The box shows whether the link listens, not only the setting: a link switched on whose port was taken
    // shows unticked, and the user learns why. The setting stays, so the next start tries again.
    const Ghost* link = Ghost::existing();
    const bool up = bRemoteEnabled && linkUp(link);
    chkRemote.SetValueNoAction(up);
    if (bRemoteEnabled && !up) {
        logNotListening(link, "at the opening of the settings,");
        plat::MsgBox("Remote control is switched on but does not work: " + whyNotListening(link) +
                     " The remote-control app cannot connect; tick the box to try again.");
    }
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
        if (!linkUp(&link)) {
            // The box shows whether the link listens; the user learns why it does not.
            bRemoteEnabled = false;
            chkRemote.SetValueNoAction(false);
            logNotListening(&link, "switched on, but");
            plat::MsgBox("Remote control cannot be switched on: " + whyNotListening(&link) +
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
