// Numbers typed into fields, and the local-network addresses the Remote tab shows.

#include "settings/SettingsServices.h"
#include "settings/SettingsText.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using zel::settings::IsLocalNetworkAddress;
using zel::settings::leadingNumber;

TEST(SettingsText, TheLeadingNumberOfATextMadeWhole)
{
    struct Case
    {
        const char* text;
        int32_t value;
    };
    // The fraction is cut toward zero, so "-2.9" gives -2 and not -3. An exponent counts as part
    // of the number ("1e3" is 1000), but a hex prefix does not: "0x10" ends at the x and gives 0.
    // Values beyond int32_t stop at its limits instead of wrapping, and text with no leading
    // number, "inf" included, gives 0.
    for (const Case& c :
         {Case{"12", 12}, Case{"2.9", 2}, Case{"-5", -5}, Case{"-2.9", -2}, Case{"12abc", 12}, Case{"", 0},
          Case{"abc", 0}, Case{"  7", 7}, Case{"+3", 3}, Case{".5", 0}, Case{"-", 0}, Case{"0x10", 0},
          Case{"1e3", 1000}, Case{"inf", 0}, Case{"200", 200}, Case{"99999999999", std::numeric_limits<int32_t>::max()},
          Case{"-99999999999", std::numeric_limits<int32_t>::min()}})
        EXPECT_EQ(leadingNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST(SettingsServices, OnlyLocalNetworkAddressesAreOffered)
{
    struct Case
    {
        const char* address;
        bool local;
    };
    // The two 172 cases around the upper edge pin the private range: 172.31 is inside, 172.32
    // outside. Link-local addresses (169.254, fe80) count as local, while loopback is refused in
    // both IPv4 and IPv6.
    for (const Case& c :
         {Case{"192.168.1.20", true}, Case{"10.0.0.7", true}, Case{"172.16.5.1", true}, Case{"172.31.255.1", true},
          Case{"172.32.0.1", false}, Case{"169.254.3.4", true}, Case{"127.0.0.1", false}, Case{"8.8.8.8", false},
          Case{"fd12:3456::1", true}, Case{"fe80::1", true}, Case{"::1", false}, Case{"2001:db8::1", false},
          Case{"not an address", false}})
        EXPECT_EQ(IsLocalNetworkAddress(c.address), c.local) << c.address;
}

TEST(SettingsServices, TheListedAddressesAreTheLocalOnesOfTheInterfacesThatAreUp)
{
    using zel::settings::NetworkInterface;
    struct Case
    {
        const char* what;
        // Each interface is written as its up flag, then its address texts.
        std::vector<NetworkInterface> interfaces;
        std::vector<std::string> listed;
    };
    const std::vector<Case> cases = {
        {"no interface", {}, {}},
        {"loopback only", {{true, {"127.0.0.1", "::1"}}}, {}},
        {"an interface that is down", {{false, {"192.168.1.20"}}}, {}},
        {"public addresses", {{true, {"8.8.8.8", "2001:db8::1"}}}, {}},
        {"a home network",
         {{true, {"127.0.0.1"}}, {true, {"192.168.1.20", "fe80::1%eth0", "2001:db8::7"}}},
         {"192.168.1.20", "fe80::1"}},
        {"the same address on two interfaces, in the system's order",
         {{true, {"10.0.0.7"}}, {true, {"172.16.5.1", "10.0.0.7"}}},
         {"10.0.0.7", "172.16.5.1"}},
        {"text that is no address", {{true, {"", "not an address", "169.254.3.4"}}}, {"169.254.3.4"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zel::settings::LocalNetworkAddresses(c.interfaces), c.listed) << c.what;
}

// The call without arguments gives a list that depends on the machine running the test, so only
// properties are checked; an empty list passes.
TEST(SettingsServices, TheListedAddressesAreLocalAndEachOnce)
{
    const std::vector<std::string> addresses = zel::settings::LocalNetworkAddresses();
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        EXPECT_TRUE(IsLocalNetworkAddress(addresses[i])) << addresses[i];
        EXPECT_EQ(addresses[i].find('%'), std::string::npos) << "no scope suffix";
        // Comparing with the earlier entries alone covers every pair once.
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_NE(addresses[i], addresses[j]);
    }
}
