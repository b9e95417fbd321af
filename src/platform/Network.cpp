#include "platform/Network.h"

#include <QHostAddress>
#include <QNetworkInterface>

namespace plat {

std::optional<IpAddress> ParseIpAddress(const std::string& text)
{
    QHostAddress a;
    if (!a.setAddress(QString::fromStdString(text))) return std::nullopt;
    IpAddress out;
    if (a.protocol() == QAbstractSocket::IPv4Protocol) {
        out.family = IpAddress::Family::IPv4;
        out.ipv4 = a.toIPv4Address();
    } else if (a.protocol() == QAbstractSocket::IPv6Protocol) {
        out.family = IpAddress::Family::IPv6;
        const Q_IPV6ADDR b = a.toIPv6Address();
        for (std::size_t i = 0; i < out.ipv6.size(); ++i)
            out.ipv6[i] = b[int(i)];
    } else {
        return std::nullopt;
    }
    out.loopback = a.isLoopback();
    a.setScopeId(QString());
    out.text = a.toString().toStdString();
    return out;
}

std::vector<NetworkInterfaceInfo> NetworkInterfaces()
{
    std::vector<NetworkInterfaceInfo> out;
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        NetworkInterfaceInfo i;
        i.up = bool(iface.flags() & QNetworkInterface::IsUp);
        for (const QNetworkAddressEntry& entry : iface.addressEntries())
            i.addresses.push_back(entry.ip().toString().toStdString());
        out.push_back(std::move(i));
    }
    return out;
}

} // namespace plat
