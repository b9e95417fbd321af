#pragma once

// What the settings window asks of the system: a colour picker, the installed fonts and this computer's
// addresses on the local network.

#include "platform/Color.h"

#include <optional>
#include <string>
#include <vector>

namespace zel::settings {

// Shows the colour picker with a prompt, starting from the given colour. The chosen colour, or nothing
// when the user cancels. Under scripted dialogs (tests, headless runs) the next scripted answer is taken;
// without one plat::UnexpectedDialog is thrown.
std::optional<plat::Color> SelectColor(plat::Color start, const std::string& prompt);

// Scripted answers of the colour picker.
class ColorPickerScript
{
  public:
    static void expectColor(plat::Color color);
    static void expectCancel();
    // The starting colour and prompt of each picker shown since the last reset.
    struct Shown
    {
        plat::Color start;
        std::string prompt;
    };
    static std::vector<Shown> shown();
    static std::size_t pending();
    static void reset();
};

// Names of the installed font families, in the order the system lists them.
std::vector<std::string> InstalledFonts();

// Whether an address (as text) is one the remote link takes peers from: a private IPv4 address
// (10/8, 172.16/12, 192.168/16), an IPv4 link-local address (169.254/16), an IPv6 unique local (fc00::/7)
// or link-local (fe80::/10) address. Loopback and public addresses are not.
bool IsLocalNetworkAddress(const std::string& address);

// This computer's addresses on the local network, interface by interface in the system's order, each
// address once and without an IPv6 scope suffix.
std::vector<std::string> LocalNetworkAddresses();

// A network interface as the system lists it: whether it is up, and its addresses as text.
struct NetworkInterface
{
    bool up = false;
    std::vector<std::string> addresses;
};
// The local network addresses of these interfaces, as LocalNetworkAddresses() takes them from the system's.
std::vector<std::string> LocalNetworkAddresses(const std::vector<NetworkInterface>& interfaces);

} // namespace zel::settings
