/*
 * Turns numeric address text into one 16-byte form, so that judging or matching an address is a
 * comparison of bytes. Parsing goes through inet_pton, so no name is looked up; text it refuses
 * gives no value, and both public functions answer that with false.
 */
#include "remote/RemoteAddress.h"

#include <arpa/inet.h>

#include <array>
#include <cstdint>
#include <optional>

namespace zel::remote {

namespace {

// An address as 16 bytes; IPv4 addresses are stored IPv4-mapped (::ffff:a.b.c.d).
using Bytes = std::array<uint8_t, 16>;

std::optional<Bytes> parse(const std::string& text)
{
    Bytes out{};
    if (text.find(':') == std::string::npos) {
        in_addr v4{};
        if (inet_pton(AF_INET, text.c_str(), &v4) != 1) return std::nullopt;
        out[10] = 0xff;
        out[11] = 0xff;
        const auto* b = reinterpret_cast<const uint8_t*>(&v4.s_addr);
        for (int i = 0; i < 4; ++i)
            out[std::size_t(12 + i)] = b[i];
        return out;
    }
    std::string host = text;
    const std::size_t zone = host.find('%');
    // inet_pton takes no zone, so it is cut off and plays no part in comparisons; an empty one
    // ("fe80::1%") is refused.
    if (zone != std::string::npos) {
        if (zone + 1 == host.size()) return std::nullopt;
        host.resize(zone);
    }
    in6_addr v6{};
    if (inet_pton(AF_INET6, host.c_str(), &v6) != 1) return std::nullopt;
    for (std::size_t i = 0; i < 16; ++i)
        out[i] = v6.s6_addr[i];
    return out;
}

bool isMappedV4(const Bytes& a)
{
    for (std::size_t i = 0; i < 10; ++i)
        if (a[i] != 0) return false;
    return a[10] == 0xff && a[11] == 0xff;
}

} // namespace

bool isLocalNetworkAddress(const std::string& address)
{
    const auto parsed = parse(address);
    if (!parsed) return false;
    const Bytes& a = *parsed;
    if (isMappedV4(a)) {
        const uint8_t b0 = a[12], b1 = a[13];
        // For 172.x the mask keeps 16 to 31: 31 & 0xf0 is 16, but 32 & 0xf0 is 32.
        return b0 == 127                           // loopback
               || b0 == 10                         // private
               || (b0 == 172 && (b1 & 0xf0) == 16) // private 172.16.0.0/12
               || (b0 == 192 && b1 == 168)         // private
               || (b0 == 169 && b1 == 254);        // link-local
    }
    bool loopback = a[15] == 1;
    for (std::size_t i = 0; i < 15 && loopback; ++i)
        loopback = a[i] == 0;
    return loopback                                    // ::1
           || (a[0] & 0xfe) == 0xfc                    // unique-local fc00::/7
           || (a[0] == 0xfe && (a[1] & 0xc0) == 0x80); // link-local fe80::/10
}

bool sameAddress(const std::string& a, const std::string& b)
{
    const auto pa = parse(a);
    const auto pb = parse(b);
    // Both must have parsed before either is dereferenced.
    return pa && pb && *pa == *pb;
}

} // namespace zel::remote
