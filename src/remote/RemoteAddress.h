#pragma once

#include <string>

namespace zel::remote {

// Whether a peer at this address is on this computer or on the local network: loopback (127.0.0.0/8, ::1), the
// private IPv4 ranges (10/8, 172.16/12, 192.168/16), link-local (169.254/16, fe80::/10) and IPv6 unique-local
// (fc00::/7). An IPv4 address mapped into IPv6 is judged as the IPv4 address; an IPv6 zone ("%eth0") is allowed.
// Anything that is not a numeric address (a host name, an empty text) is not local.
bool isLocalNetworkAddress(const std::string& address);

// Whether two texts name the same numeric address ("::1" and "0:0::1", "::ffff:10.0.0.1" and "10.0.0.1");
// a text that is not a numeric address matches nothing.
bool sameAddress(const std::string& a, const std::string& b);

} // namespace zel::remote
