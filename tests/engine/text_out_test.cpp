/*
 * Checks how copyOut fits a string into a caller's fixed-size buffer: it cuts long text, ends it
 * with a NUL and returns the number of bytes written without that NUL. A table of cases drives one
 * parameterized test, and two plain tests cover unusable buffers and very long text. Buffers are
 * pre-filled with 'X', so a write past the stated size shows up as a changed byte.
 */
#include "engine/TextOut.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct CopyCase
{
    // Becomes part of the test name, so it must be unique and made of letters and digits.
    const char* name;
    std::string text;
    // Counts the NUL too: "abcd" needs 5.
    std::size_t size;
    std::string expected;
};

class CopyOut : public ::testing::TestWithParam<CopyCase>
{
};

TEST_P(CopyOut, WritesAtMostSizeMinusOneBytesAndNul)
{
    const CopyCase& c = GetParam();
    // The four extra bytes are guards that copyOut is not told about.
    std::vector<char> buf(c.size + 4, 'X');
    const std::int32_t n = tq::copyOut(buf.data(), c.size, c.text);
    EXPECT_EQ(std::string(buf.data()), c.expected);
    EXPECT_EQ(n, static_cast<std::int32_t>(c.expected.size()));
    for (std::size_t i = c.size; i < buf.size(); ++i)
        EXPECT_EQ(buf[i], 'X') << "byte " << i << " written past the buffer";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CopyOut,
    ::testing::Values(CopyCase{"fits", "abc", 10, "abc"}, CopyCase{"exact", "abcd", 5, "abcd"},
                      CopyCase{"cut", "abcdef", 4, "abc"}, CopyCase{"onlyNul", "abc", 1, ""},
                      // "é" is C3 A9: a cut between its bytes drops the whole character
                      CopyCase{"utf8Two", "ab\xC3\xA9z", 4, "ab"},
                      CopyCase{"utf8TwoFits", "ab\xC3\xA9z", 5, "ab\xC3\xA9"},
                      // "€" is E2 82 AC
                      CopyCase{"utf8Three", "a\xE2\x82\xAC", 3, "a"}, CopyCase{"utf8Four", "a\xF0\x9F\x8E\xB5", 4, "a"},
                      // single-byte code page text: bytes 0xE9 0x80 are no UTF-8 character, cut where it falls
                      CopyCase{"cp1252", "ab\xE9\x80z", 4, "ab\xE9"},
                      CopyCase{"stray", "a\x80\x80\x80\x80", 3, "a\x80"}),
    [](const ::testing::TestParamInfo<CopyCase>& i) { return std::string(i.param.name); });

TEST(CopyOutEdge, NullBufferOrZeroSizeWritesNothing)
{
    EXPECT_EQ(tq::copyOut(nullptr, 10, "abc"), 0);
    char c = 'X';
    // With size 0 there is no room even for the NUL, so the byte must stay as it was.
    EXPECT_EQ(tq::copyOut(&c, 0, "abc"), 0);
    EXPECT_EQ(c, 'X');
}

TEST(CopyOutEdge, FiveThousandByteTextIntoSmallBuffers)
{
    const std::string lyric(5000, 'l');
    // Plain ASCII has no character to split, so each buffer is filled completely: size 10 gives 9
    // letters, the NUL at index 9 and the guard at index 10.
    for (std::size_t size : {10u, 80u, 512u, 1024u}) {
        std::vector<char> buf(size + 1, 'X');
        EXPECT_EQ(tq::copyOut(buf.data(), size, lyric), static_cast<std::int32_t>(size - 1));
        EXPECT_EQ(buf[size - 1], '\0');
        EXPECT_EQ(buf[size], 'X');
    }
}

} // namespace
