#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace plat {

// An IPv4 or IPv6 address read from its text form.
struct IpAddress
{
    enum class Family {
        IPv4,
        IPv6,
    };
    Family family = Family::IPv4;
    std::uint32_t ipv4 = 0;              // IPv4: the address, most significant byte first (10.0.0.1 is 0x0A000001)
    std::array<std::uint8_t, 16> ipv6{}; // IPv6: the address bytes in network order
    bool loopback = false;               // 127.0.0.0/8 or ::1
    std::string text;                    // the canonical text, without an IPv6 scope ("fe80::1%eth0" gives "fe80::1")
};

// The address a text names; nothing when the text is no IP address.
std::optional<IpAddress> ParseIpAddress(const std::string& text);

// A network interface of this computer: whether it is up, and its addresses as text.
struct NetworkInterfaceInfo
{
    bool up = false;
    std::vector<std::string> addresses;
};

// This computer's network interfaces, in the system's order.
std::vector<NetworkInterfaceInfo> NetworkInterfaces();

} // namespace plat
