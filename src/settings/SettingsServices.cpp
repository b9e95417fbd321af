#include "settings/SettingsServices.h"

#include "platform/Dialogs.h"

#include <QColorDialog>
#include <QFontDatabase>
#include <QHostAddress>
#include <QNetworkInterface>

#include <algorithm>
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
        p.shown.push_back({start, prompt});
        if (p.answers.empty()) throw plat::UnexpectedDialog("colour picker \"" + prompt + "\" without an answer");
        std::optional<plat::Color> answer = p.answers.front();
        p.answers.pop_front();
        return answer;
    }
    const QColor chosen =
        QColorDialog::getColor(QColor(start.r, start.g, start.b), nullptr, QString::fromStdString(prompt));
    if (!chosen.isValid()) return std::nullopt;
    return plat::RGB(chosen.red(), chosen.green(), chosen.blue());
}

std::vector<std::string> InstalledFonts()
{
    std::vector<std::string> out;
    for (const QString& family : QFontDatabase::families())
        out.push_back(family.toStdString());
    return out;
}

namespace {

bool isLocal(const QHostAddress& a)
{
    if (a.isLoopback() || a.isNull()) return false;
    if (a.protocol() == QAbstractSocket::IPv4Protocol) {
        const quint32 v = a.toIPv4Address();
        return (v >> 24) == 10 || (v >> 20) == ((172u << 4) | 1u) || (v >> 16) == ((192u << 8) | 168u) ||
               (v >> 16) == ((169u << 8) | 254u);
    }
    if (a.protocol() == QAbstractSocket::IPv6Protocol) {
        const Q_IPV6ADDR b = a.toIPv6Address();
        return (b[0] & 0xFE) == 0xFC || (b[0] == 0xFE && (b[1] & 0xC0) == 0x80);
    }
    return false;
}

} // namespace

bool IsLocalNetworkAddress(const std::string& address)
{
    QHostAddress a;
    if (!a.setAddress(QString::fromStdString(address))) return false;
    return isLocal(a);
}

std::vector<std::string> LocalNetworkAddresses(const std::vector<NetworkInterface>& interfaces)
{
    std::vector<std::string> out;
    for (const NetworkInterface& iface : interfaces) {
        if (!iface.up) continue;
        for (const std::string& address : iface.addresses) {
            QHostAddress a;
            if (!a.setAddress(QString::fromStdString(address)) || !isLocal(a)) continue;
            a.setScopeId(QString());
            const std::string text = a.toString().toStdString();
            if (std::find(out.begin(), out.end(), text) == out.end()) out.push_back(text);
        }
    }
    return out;
}

std::vector<std::string> LocalNetworkAddresses()
{
    std::vector<NetworkInterface> interfaces;
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        NetworkInterface i;
        i.up = bool(iface.flags() & QNetworkInterface::IsUp);
        for (const QNetworkAddressEntry& entry : iface.addressEntries())
            i.addresses.push_back(entry.ip().toString().toStdString());
        interfaces.push_back(std::move(i));
    }
    return LocalNetworkAddresses(interfaces);
}

} // namespace zel::settings
