/*
 * Answers questions about colours, fonts and addresses by way of the platform layer. SelectColor
 * has two paths: with a dialog script active it takes answers in first-in order from one queue
 * shared by the whole process, otherwise it opens the real picker. The address functions parse a
 * text first and then test its numeric form, so a text that does not parse counts as not local.
 */
#include "settings/SettingsServices.h"

#include "platform/Dialogs.h"
#include "platform/Network.h"
#include "platform/System.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>

namespace zel::settings {

namespace {

struct PickerState
{
    std::deque<std::optional<plat::Color>> answers;
    std::vector<ColorPickerScript::Shown> shown;
};

PickerState& picker()
{
    static PickerState state;
    return state;
}

} // namespace

void ColorPickerScript::expectColor(plat::Color color)
{
    picker().answers.emplace_back(color);
}
void ColorPickerScript::expectCancel()
{
    picker().answers.emplace_back(std::nullopt);
}
std::vector<ColorPickerScript::Shown> ColorPickerScript::shown()
{
    return picker().shown;
}
std::size_t ColorPickerScript::pending()
{
    return picker().answers.size();
}

void ColorPickerScript::reset()
{
    picker().answers.clear();
    picker().shown.clear();
}

std::optional<plat::Color> SelectColor(plat::Color start, const std::string& prompt)
{
    if (plat::DialogScript::active()) {
        PickerState& p = picker();
        // Recorded before an answer is looked for, so shown() also lists a picker that ends in the
        // exception.
        p.shown.push_back({start, prompt});
        if (p.answers.empty()) throw plat::UnexpectedDialog("colour picker \"" + prompt + "\" without an answer");
        // An empty optional in the queue is a scripted cancel, which is not the same as an empty
        // queue.
        std::optional<plat::Color> answer = p.answers.front();
        p.answers.pop_front();
        return answer;
    }
    return plat::ChooseColor(start, prompt);
}

std::vector<std::string> InstalledFonts()
{
    return plat::InstalledFontFamilies();
}

namespace {

bool isLocal(const plat::IpAddress& a)
{
    if (a.loopback) return false;
    if (a.family == plat::IpAddress::Family::IPv4) {
        const std::uint32_t v = a.ipv4;
        // The shifts leave just the network bits: 172 followed by 20 gives 172 × 16 + 1 and
        // matches, 172 followed by 32 gives 172 × 16 + 2 and does not.
        return (v >> 24) == 10 || (v >> 20) == ((172u << 4) | 1u) || (v >> 16) == ((192u << 8) | 168u) ||
               (v >> 16) == ((169u << 8) | 254u);
    }
    const std::array<std::uint8_t, 16>& b = a.ipv6;
    // The masks drop the bits below the prefix, so a first byte of FC or FD passes, as do FE80 to
    // FEBF.
    return (b[0] & 0xFE) == 0xFC || (b[0] == 0xFE && (b[1] & 0xC0) == 0x80);
}

} // namespace

bool IsLocalNetworkAddress(const std::string& address)
{
    const std::optional<plat::IpAddress> a = plat::ParseIpAddress(address);
    return a && isLocal(*a);
}

std::vector<std::string> LocalNetworkAddresses(const std::vector<NetworkInterface>& interfaces)
{
    std::vector<std::string> out;
    for (const NetworkInterface& iface : interfaces) {
        if (!iface.up) continue;
        for (const std::string& address : iface.addresses) {
            const std::optional<plat::IpAddress> a = plat::ParseIpAddress(address);
            if (!a || !isLocal(*a)) continue;
            // Duplicates are sought by the parsed text, which is also what is returned.
            const std::string& text = a->text;
            if (std::find(out.begin(), out.end(), text) == out.end()) out.push_back(text);
        }
    }
    return out;
}

std::vector<std::string> LocalNetworkAddresses()
{
    std::vector<NetworkInterface> interfaces;
    for (plat::NetworkInterfaceInfo& iface : plat::NetworkInterfaces())
        interfaces.push_back({iface.up, std::move(iface.addresses)});
    return LocalNetworkAddresses(interfaces);
}

} // namespace zel::settings
