/*
 * Exercises MemoryBlock, a sized byte buffer that reads and writes numbers and strings at byte
 * offsets. Numbers follow the block's LittleEndian switch, which can be changed between accesses
 * and alters how bytes are read, not the bytes already stored. An access that doesn't fit entirely
 * inside the block yields zero or an empty string, or writes nothing, and leaves a flag set until
 * ClearOutOfRange.
 */
#include "platform/MemoryBlock.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>

using namespace plat;

namespace {

// Reads by length rather than as a C string, so zero bytes inside the block take part in the
// comparison.
std::string contents(const MemoryBlock& m)
{
    return m.StringValue(0, m.Size());
}

// Takes ints because values such as 0xAB don't fit a signed char in a braced list; the cast keeps
// the low byte.
std::string bytes(std::initializer_list<int> list)
{
    std::string s;
    for (int b : list)
        s += char(b);
    return s;
}

} // namespace

TEST(MemoryBlock, NewBlockIsZeroedAndUsesTheHostByteOrder)
{
    MemoryBlock m(8);
    EXPECT_EQ(m.Size(), 8u);
    EXPECT_EQ(contents(m), std::string(8, '\0'));
    EXPECT_EQ(m.LittleEndian, std::endian::native == std::endian::little);
}

TEST(MemoryBlock, NumbersAreStoredInTheChosenByteOrder)
{
    struct Case
    {
        int width;
        std::uint32_t value;
        bool little;
        std::string stored;
    };
    const Case cases[] = {
        {1, 0xAB, false, bytes({0xAB})},
        {1, 0xAB, true, bytes({0xAB})},
        {2, 0x1234, false, bytes({0x12, 0x34})},
        {2, 0x1234, true, bytes({0x34, 0x12})},
        {4, 0x12345678, false, bytes({0x12, 0x34, 0x56, 0x78})},
        {4, 0x12345678, true, bytes({0x78, 0x56, 0x34, 0x12})},
        {4, 0xFFFFFFFE, true, bytes({0xFE, 0xFF, 0xFF, 0xFF})},
    };
    for (const Case& c : cases) {
        // One spare byte on each side of the value shows a write that is too wide; offset 1 also
        // makes the wider accesses unaligned.
        MemoryBlock m(std::size_t(c.width) + 2);
        m.LittleEndian = c.little;
        if (c.width == 1)
            m.SetByte(1, std::uint8_t(c.value));
        else if (c.width == 2)
            m.SetUInt16Value(1, std::uint16_t(c.value));
        else
            m.SetUInt32Value(1, c.value);
        EXPECT_EQ(m.StringValue(1, std::size_t(c.width)), c.stored) << c.width << " " << c.little;
        EXPECT_EQ(m.Byte(0), 0) << "bytes before the value are untouched";
        EXPECT_EQ(m.Byte(std::size_t(c.width) + 1), 0) << "bytes after the value are untouched";
        const std::uint32_t back = c.width == 1 ? m.Byte(1) : c.width == 2 ? m.UInt16Value(1) : m.UInt32Value(1);
        EXPECT_EQ(back, c.value);
    }
}

TEST(MemoryBlock, SignedValuesKeepTheirSign)
{
    MemoryBlock m(8);
    m.LittleEndian = false;
    m.SetInt8Value(0, -1);
    m.SetInt16Value(1, -2);
    // Takes bytes 3 to 6, right behind the two bytes of the 16-bit value.
    m.SetInt32Value(3, -100000);
    EXPECT_EQ(m.StringValue(0, 3), bytes({0xFF, 0xFF, 0xFE}));
    EXPECT_EQ(m.Int8Value(0), -1);
    EXPECT_EQ(m.Int16Value(1), -2);
    EXPECT_EQ(m.Int32Value(3), -100000);
    EXPECT_EQ(m.UInt16Value(1), 0xFFFE);
    m.LittleEndian = true;
    // The stored bytes FF FE are now read low byte first, giving 0xFEFF.
    EXPECT_EQ(m.Int16Value(1), std::int16_t(0xFEFF));
}

TEST(MemoryBlock, AccessOutsideTheBlockReadsZeroAndWritesNothing)
{
    MemoryBlock m(4);
    m.SetStringValue(0, "abcd");
    m.ClearOutOfRange();
    // Offsets near the maximum wrap when a width is added: huge + 4 is 3, which would pass a plain
    // "end <= 4" test.
    const std::size_t huge = std::numeric_limits<std::size_t>::max();

    EXPECT_EQ(m.Byte(4), 0);
    EXPECT_EQ(m.UInt16Value(3), 0);
    EXPECT_EQ(m.UInt32Value(1), 0u);
    EXPECT_EQ(m.Int32Value(huge), 0);
    EXPECT_EQ(m.StringValue(2, 3), "");
    EXPECT_EQ(m.StringValue(huge, 2), "");
    EXPECT_TRUE(m.OutOfRange());

    m.SetByte(4, 1);
    m.SetUInt16Value(3, 0xFFFF);
    m.SetUInt32Value(huge - 1, 1);
    m.SetStringValue(2, "xyz");
    EXPECT_EQ(contents(m), "abcd");

    m.ClearOutOfRange();
    EXPECT_EQ(m.UInt32Value(0), m.LittleEndian ? 0x64636261u : 0x61626364u);
    EXPECT_FALSE(m.OutOfRange());
}

TEST(MemoryBlock, StringsAndZeroTerminatedTexts)
{
    MemoryBlock m(10);
    m.SetStringValue(2, "hello");
    EXPECT_EQ(m.StringValue(2, 5), "hello");
    EXPECT_EQ(m.CString(2), "hello");
    EXPECT_EQ(m.CString(0), "");
    // Fills bytes 5 to 9, overwriting the second "l" and the "o", so no zero byte is left after
    // the text.
    m.SetStringValue(5, "LOWOR");
    EXPECT_EQ(m.CString(2), "helLOWOR") << "a text that runs to the end of the block stops there";
    // An offset equal to the size counts as an empty text at the end; one further is out of range.
    EXPECT_EQ(m.CString(10), "");
    EXPECT_FALSE(m.OutOfRange());
    EXPECT_EQ(m.CString(11), "");
    EXPECT_TRUE(m.OutOfRange());
}

TEST(MemoryBlock, EmptyBlockAndResize)
{
    MemoryBlock empty(0);
    EXPECT_EQ(empty.data(), nullptr);
    EXPECT_EQ(empty.StringValue(0, 0), "");
    EXPECT_EQ(empty.Byte(0), 0);

    MemoryBlock m("abc", 3);
    EXPECT_EQ(contents(m), "abc");
    // Growing keeps the old bytes and fills the new ones with zero.
    m.SetSize(5);
    EXPECT_EQ(contents(m), std::string("abc\0\0", 5));
    m.SetSize(2);
    EXPECT_EQ(contents(m), "ab");
}
