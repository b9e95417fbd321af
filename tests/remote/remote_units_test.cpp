/*
 * Checks the plain helpers behind the remote link without a socket or event loop: which peer
 * addresses count as local, whether two address texts mean the same address, how received bytes
 * are cut into lines, and how a received text is written to the log. The address cases are a table
 * run through one parameterised test. The splitter tests feed bytes in chosen portions to one
 * splitter each, since it carries an unfinished line from one Feed to the next, and compare the
 * pieces as plain strings.
 */
#include "remote/RemoteAddress.h"
#include "remote/RemoteLineSplitter.h"
#include "remote/RemoteLogText.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using zel::remote::isLocalNetworkAddress;
using zel::remote::logText;
using zel::remote::RemoteLineSplitter;
using zel::remote::sameAddress;

namespace {

struct AddressCase
{
    const char* address;
    bool local;
};

// GoogleTest finds this by argument-dependent lookup and prints a case by its address; otherwise
// it would show the struct as raw bytes.
void PrintTo(const AddressCase& c, std::ostream* os)
{
    *os << '"' << c.address << '"';
}

class LocalPeerTest : public ::testing::TestWithParam<AddressCase>
{
};

TEST_P(LocalPeerTest, OnlyThisComputerAndTheLocalNetworkAreServed)
{
    EXPECT_EQ(isLocalNetworkAddress(GetParam().address), GetParam().local) << GetParam().address;
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, LocalPeerTest,
    ::testing::Values(
        // loopback
        AddressCase{"127.0.0.1", true}, AddressCase{"127.255.10.3", true}, AddressCase{"::1", true},
        AddressCase{"::ffff:127.0.0.1", true},
        // private IPv4 ranges and their edges
        AddressCase{"10.0.0.1", true}, AddressCase{"10.255.255.254", true}, AddressCase{"172.16.0.1", true},
        AddressCase{"172.31.255.255", true}, AddressCase{"172.15.255.255", false}, AddressCase{"172.32.0.1", false},
        AddressCase{"192.168.1.20", true}, AddressCase{"192.169.1.20", false}, AddressCase{"::ffff:192.168.0.9", true},
        // link-local
        AddressCase{"169.254.3.4", true}, AddressCase{"169.253.3.4", false}, AddressCase{"fe80::1", true},
        AddressCase{"fe80::1%eth0", true}, AddressCase{"febf::1", true}, AddressCase{"fec0::1", false},
        // IPv6 unique-local
        AddressCase{"fc00::1", true}, AddressCase{"fd12:3456:789a::1", true}, AddressCase{"fe00::1", false},
        // the internet, and texts that are no address
        AddressCase{"8.8.8.8", false}, AddressCase{"100.64.0.1", false}, AddressCase{"0.0.0.0", false},
        AddressCase{"::", false}, AddressCase{"2001:db8::1", false}, AddressCase{"::ffff:8.8.8.8", false},
        AddressCase{"", false}, AddressCase{"localhost", false}, AddressCase{"192.168.1", false},
        AddressCase{"192.168.1.1 ", false}, AddressCase{"10.0.0.1\r", false}, AddressCase{"fe80::1%", false},
        AddressCase{"999.1.1.1", false}));

// A mapped IPv4 address equals its plain form, and a zone after the percent sign does not count.
// Text that is no address equals nothing, not even itself.
TEST(RemoteAddressTest, SameAddressComparesAddressesNotTexts)
{
    EXPECT_TRUE(sameAddress("127.0.0.1", "127.0.0.1"));
    EXPECT_TRUE(sameAddress("::1", "0:0:0:0:0:0:0:1"));
    EXPECT_TRUE(sameAddress("::ffff:10.0.0.1", "10.0.0.1"));
    EXPECT_TRUE(sameAddress("fe80::1%eth0", "fe80::1"));
    EXPECT_FALSE(sameAddress("10.0.0.1", "10.0.0.2"));
    EXPECT_FALSE(sameAddress("127.0.0.1\r", "127.0.0.1"));
    EXPECT_FALSE(sameAddress("", ""));
    EXPECT_FALSE(sameAddress("localhost", "localhost"));
}

// Turns pieces into strings so that one comparison checks order and kind: a piece with a dropped
// count of 1100 becomes "<dropped 1100>", and other pieces become their line.
std::vector<std::string> linesOf(const std::vector<RemoteLineSplitter::Piece>& pieces)
{
    std::vector<std::string> out;
    for (const auto& p : pieces)
        out.push_back(p.dropped ? "<dropped " + std::to_string(p.dropped) + ">" : p.line);
    return out;
}

TEST(RemoteLineSplitterTest, TwoLinesInOneReadAreTwoLines)
{
    RemoteLineSplitter s;
    EXPECT_EQ(linesOf(s.Feed("bt05\nup05\n")), (std::vector<std::string>{"bt05", "up05"}));
}

TEST(RemoteLineSplitterTest, ALineOverSeveralReadsIsJoined)
{
    RemoteLineSplitter s;
    EXPECT_TRUE(s.Feed("ip192.1").empty());
    EXPECT_TRUE(s.Feed("68.").empty());
    // The line feed completes the three parts; the "bt" after it stays in the splitter and becomes
    // "bt07" with the next read.
    EXPECT_EQ(linesOf(s.Feed("1.20\nbt")), (std::vector<std::string>{"ip192.168.1.20"}));
    EXPECT_EQ(linesOf(s.Feed("07\n")), (std::vector<std::string>{"bt07"}));
}

TEST(RemoteLineSplitterTest, OneCarriageReturnBeforeTheLineFeedIsRemoved)
{
    RemoteLineSplitter s;
    // The last carriage return may be half of a line end, so "li03" is held back until the next
    // read begins with the line feed.
    EXPECT_EQ(linesOf(s.Feed("up07\r\nli03\r")), (std::vector<std::string>{"up07"}));
    // Of two carriage returns before a line feed one stays, one inside a line is kept, and two
    // line feeds in a row give an empty line.
    EXPECT_EQ(linesOf(s.Feed("\na\r\r\nb\rc\n\n")), (std::vector<std::string>{"li03", "a\r", "b\rc", ""}));
}

TEST(RemoteLineSplitterTest, LinesUpToTheLimitAreKeptLongerOnesDropped)
{
    RemoteLineSplitter s;
    const std::string limit(RemoteLineSplitter::MaxLineLength, 'x');
    // The carriage return of a line end does not count towards the limit, so the second line is
    // still kept. One more character drops the whole line and reports 1024 + 1 = 1025.
    auto pieces = s.Feed(limit + "\n" + limit + "\r\n" + limit + "y\n" + limit + "y\r\nok\n");
    ASSERT_EQ(pieces.size(), 5u);
    EXPECT_EQ(pieces[0].line, limit);
    EXPECT_EQ(pieces[0].dropped, 0u);
    EXPECT_EQ(pieces[1].line, limit);
    EXPECT_EQ(pieces[2].dropped, 1025u);
    EXPECT_TRUE(pieces[2].line.empty());
    EXPECT_EQ(pieces[3].dropped, 1025u);
    EXPECT_EQ(pieces[4].line, "ok");
}

TEST(RemoteLineSplitterTest, AnEndlessLineIsCountedNotKept)
{
    RemoteLineSplitter s;
    const std::string chunk(4096, 'z');
    for (int i = 0; i < 100; ++i)
        EXPECT_TRUE(s.Feed(chunk).empty());
    // 100 reads of 4096 are 409600 characters, and the two here make 409602. The line after the
    // dropped one is read normally.
    auto pieces = s.Feed("zz\nbt01\n");
    EXPECT_EQ(linesOf(pieces), (std::vector<std::string>{"<dropped 409602>", "bt01"}));
    // The line end is not counted, also when its carriage return comes in a read of its own.
    s.Feed(std::string(1100, 'r'));
    s.Feed("\r");
    EXPECT_EQ(linesOf(s.Feed("\n")), (std::vector<std::string>{"<dropped 1100>"}));
}

TEST(RemoteLineSplitterTest, ResetForgetsAPartLine)
{
    RemoteLineSplitter s;
    s.Feed("bt0");
    s.Reset();
    EXPECT_EQ(linesOf(s.Feed("up07\n")), (std::vector<std::string>{"up07"}));
    // Reset must also end the dropping of an overlong line, or "li01" would be swallowed as its
    // tail.
    s.Feed(std::string(5000, 'q'));
    s.Reset();
    EXPECT_EQ(linesOf(s.Feed("li01\n")), (std::vector<std::string>{"li01"}));
}

TEST(RemoteLogTextTest, ControlCharactersAndOtherBytesAreEscaped)
{
    EXPECT_EQ(logText("bt07"), "bt07");
    EXPECT_EQ(logText(""), "");
    EXPECT_EQ(logText("a\nb\rc\td"), "a\\nb\\rc\\td");
    // The backslash itself is doubled, so a received backslash and n cannot be mistaken in the log
    // for an escaped line feed.
    EXPECT_EQ(logText("x\\ny"), "x\\\\ny");
    // The length of 6 is given because the text holds a zero byte, at which a plain C string would
    // end.
    EXPECT_EQ(logText(std::string("\x1b[2J\0\x7f", 6)), "\\x1B[2J\\x00\\x7F");
    EXPECT_EQ(logText("\xC3\xA9t\xC3\xA9"), "\\xC3\\xA9t\\xC3\\xA9");
}

TEST(RemoteLogTextTest, LongTextsAreCutAt200Characters)
{
    EXPECT_EQ(logText(std::string(200, 'a')), std::string(200, 'a'));
    EXPECT_EQ(logText(std::string(201, 'a')), std::string(200, 'a') + "...");
    EXPECT_EQ(logText(std::string(1024, 'b')).size(), 203u);
    // 199 characters, then an escape that would pass 200: cut before it, never inside.
    EXPECT_EQ(logText(std::string(199, 'c') + "\x01"), std::string(199, 'c') + "...");
    // 196 characters and the four of the escape make exactly 200, so nothing is cut.
    EXPECT_EQ(logText(std::string(196, 'c') + "\x01"), std::string(196, 'c') + "\\x01");
    EXPECT_EQ(logText("abcdef", 3), "abc...");
}

} // namespace
