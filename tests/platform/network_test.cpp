/*
 * Compares plat::ParseIpAddress with a table of texts, checking family, numeric value, loopback
 * flag and canonical text in one pass, and then feeds it texts that must give no address.
 */
#include "platform/Network.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using plat::IpAddress;

TEST(Network, ParseIpAddressReadsBothFamiliesAndDropsTheScope)
{
    struct Case
    {
        std::string text;
        IpAddress::Family family;
        std::uint32_t ipv4;
        // A row leaves the fields of the other family at zero; they are not compared, since the
        // loop branches on the family.
        std::uint8_t ipv6First, ipv6Second, ipv6Last; // bytes 0, 1 and 15
        bool loopback;
        std::string canonical;
    };
    const Case cases[] = {
        {"10.1.2.3", IpAddress::Family::IPv4, 0x0A010203u, 0, 0, 0, false, "10.1.2.3"},
        {"127.0.0.1", IpAddress::Family::IPv4, 0x7F000001u, 0, 0, 0, true, "127.0.0.1"},
        {"192.168.0.10", IpAddress::Family::IPv4, 0xC0A8000Au, 0, 0, 0, false, "192.168.0.10"},
        {"::1", IpAddress::Family::IPv6, 0, 0x00, 0x00, 0x01, true, "::1"},
        {"fe80::1%eth0", IpAddress::Family::IPv6, 0, 0xFE, 0x80, 0x01, false, "fe80::1"},
        {"FD12:0:0::0:5", IpAddress::Family::IPv6, 0, 0xFD, 0x12, 0x05, false, "fd12::5"},
    };
    for (const Case& c : cases) {
        const std::optional<IpAddress> a = plat::ParseIpAddress(c.text);
        // Fatal, because the checks after it dereference the result.
        ASSERT_TRUE(a) << c.text;
        EXPECT_EQ(a->family, c.family) << c.text;
        EXPECT_EQ(a->loopback, c.loopback) << c.text;
        EXPECT_EQ(a->text, c.canonical) << c.text;
        if (c.family == IpAddress::Family::IPv4) {
            EXPECT_EQ(a->ipv4, c.ipv4) << c.text;
        } else {
            EXPECT_EQ(a->ipv6[0], c.ipv6First) << c.text;
            EXPECT_EQ(a->ipv6[1], c.ipv6Second) << c.text;
            EXPECT_EQ(a->ipv6[15], c.ipv6Last) << c.text;
        }
    }
}

TEST(Network, ParseIpAddressRefusesTextThatIsNoAddress)
{
    // 300 does not fit a byte, a second :: would leave the run of zeros ambiguous, and /8
    // describes a network rather than one address.
    for (const char* text : {"", "localhost", "300.1.2.3", "1.2.3.4.5", "fe80::1::2", "10.0.0.1/8"})
        EXPECT_FALSE(plat::ParseIpAddress(text)) << '"' << text << '"';
}
