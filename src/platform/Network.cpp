/*
 * Passes both queries to the network module; when there is none, no address is recognised and the
 * interface list is empty.
 */
#include "platform/Network.h"

#include "platform/PlatformModules.h"

namespace plat {

std::optional<IpAddress> ParseIpAddress(const std::string& text)
{
    modules::NetworkSystem* network = modules::networkSystem();
    return network ? network->parseIpAddress(text) : std::nullopt;
}

std::vector<NetworkInterfaceInfo> NetworkInterfaces()
{
    modules::NetworkSystem* network = modules::networkSystem();
    return network ? network->interfaces() : std::vector<NetworkInterfaceInfo>{};
}

} // namespace plat
