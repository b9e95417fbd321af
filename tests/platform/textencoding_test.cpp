/*
 * Checks the conversions between Windows-1252 and UTF-8, the tagging of bytes with an encoding,
 * and a comparison that ignores case. The Windows-1252 direction loses nothing, since each of the
 * 256 bytes has its own character, while the way back puts question marks for what does not fit.
 * EncodedString joins raw bytes to their declared encoding: DefineEncoding only attaches the
 * label, and ConvertEncoding or toUtf8 does the conversion.
 */
#include "platform/TextEncoding.h"

#include <QString>
#include <gtest/gtest.h>

#include <string>

using namespace plat;

namespace {

// Takes ints, so that bytes from 0x80 up can be listed without narrowing errors and without a hex
// escape swallowing the character after it.
std::string bytes(std::initializer_list<int> list)
{
    std::string s;
    for (int b : list)
        s += char(b);
    return s;
}

} // namespace

TEST(TextEncoding, EveryWindows1252ByteSurvivesARoundTripThroughUtf8)
{
    for (int b = 0; b < 256; ++b) {
        // Built from a count and a character, so that byte 0 gives a string of length one instead
        // of an empty one.
        const std::string one(1, char(b));
        const std::string utf8 = windows1252ToUtf8(one);
        EXPECT_TRUE(isValidUtf8(utf8)) << "byte " << b;
        EXPECT_EQ(utf8ToWindows1252(utf8), one) << "byte " << b;
    }
}

TEST(TextEncoding, Windows1252BytesBecomeTheirCharacters)
{
    struct Case
    {
        int byte;
        char32_t codePoint;
    };
    const Case cases[] = {
        {0x41, U'A'},
        {0x80, U'\u20AC'},
        {0x82, U'\u201A'},
        {0x83, U'\u0192'},
        {0x85, U'\u2026'},
        {0x8A, U'\u0160'},
        {0x8C, U'\u0152'},
        {0x8E, U'\u017D'},
        {0x91, U'\u2018'},
        {0x93, U'\u201C'},
        {0x96, U'\u2013'},
        {0x97, U'\u2014'},
        {0x99, U'\u2122'},
        {0x9C, U'\u0153'},
        {0x9F, U'\u0178'},
        {0xA0, U'\u00A0'},
        {0xE9, U'\u00E9'},
        {0xFF, U'\u00FF'},
        // The five bytes that code page 1252 leaves unassigned stay the C1 controls of the same value.
        {0x81, U'\u0081'},
        {0x8D, U'\u008D'},
        {0x8F, U'\u008F'},
        {0x90, U'\u0090'},
        {0x9D, U'\u009D'},
    };
    for (const Case& c : cases) {
        const std::string utf8 = windows1252ToUtf8(std::string(1, char(c.byte)));
        const QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
        // The characters in the table all lie below U+10000, so each takes a single UTF-16 unit
        // and at(0) is the whole code point.
        ASSERT_EQ(text.size(), 1) << "byte " << c.byte;
        EXPECT_EQ(char32_t(text.at(0).unicode()), c.codePoint) << "byte " << c.byte;
    }
    // Pins the UTF-8 bytes themselves, without going through QString's decoder.
    EXPECT_EQ(windows1252ToUtf8(std::string(1, char(0x80))), bytes({0xE2, 0x82, 0xAC}));
}

TEST(TextEncoding, Utf8TextBecomesWindows1252Bytes)
{
    EXPECT_EQ(utf8ToWindows1252("caf\xC3\xA9 \xE2\x82\xAC"
                                "5"),
              bytes({0x63, 0x61, 0x66, 0xE9, 0x20, 0x80, 0x35}));
    EXPECT_EQ(utf8ToWindows1252("plain ASCII"), "plain ASCII");
    EXPECT_EQ(utf8ToWindows1252(""), "");
}

TEST(TextEncoding, CharactersOutsideWindows1252BecomeQuestionMarks)
{
    // A valid character gives one "?" however many bytes it takes: two for alpha here, four in the
    // next check.
    EXPECT_EQ(utf8ToWindows1252("a\xCE\xB1"
                                "b"),
              "a?b");                                          // Greek alpha
    EXPECT_EQ(utf8ToWindows1252("x\xF0\x9F\x8E\xB5y"), "x?y"); // a four-byte character
    EXPECT_EQ(utf8ToWindows1252("\xC2\x80"), "?");             // U+0080: 0x80 is the euro sign
}

TEST(TextEncoding, InvalidUtf8BytesBecomeOneQuestionMarkEach)
{
    struct Case
    {
        std::string in;
        std::string out;
    };
    // Here each bad byte counts by itself, in contrast to valid characters that do not fit. In the
    // last case E2 82 lacks its third byte, so both become "?", and the "A" that broke the
    // sequence is kept.
    const Case cases[] = {
        {"ab\xC3", "ab?"}, // cut off at the end
        {"\xFF"
         "a",
         "?a"},                       // never valid
        {"\xC0\xAF", "??"},           // overlong "/"
        {"\xED\xA0\x80", "???"},      // surrogate
        {"\xF4\x90\x80\x80", "????"}, // above U+10FFFF
        {"\xE2\x82"
         "A",
         "??A"}, // broken three-byte sequence
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(isValidUtf8(c.in));
        EXPECT_EQ(utf8ToWindows1252(c.in), c.out);
    }
}

TEST(TextEncoding, ValidUtf8IsRecognised)
{
    EXPECT_TRUE(isValidUtf8(""));
    EXPECT_TRUE(isValidUtf8("ascii"));
    EXPECT_TRUE(isValidUtf8("caf\xC3\xA9"));
    EXPECT_TRUE(isValidUtf8("\xE2\x82\xAC"));
    EXPECT_TRUE(isValidUtf8("\xF0\x9F\x8E\xB5"));
    // This is U+10FFFF, the highest code point; F4 90 80 80, just above it, is among the invalid
    // cases.
    EXPECT_TRUE(isValidUtf8("\xF4\x8F\xBF\xBF"));
    // E9 opens a three-byte sequence in UTF-8, and nothing follows it.
    EXPECT_FALSE(isValidUtf8("caf\xE9"));
}

TEST(TextEncoding, DefiningAnEncodingKeepsTheBytes)
{
    const std::string raw = bytes({0x63, 0x61, 0x66, 0xE9});
    const EncodedString ansi = DefineEncoding(raw, Encoding::WindowsANSI);
    EXPECT_EQ(ansi.bytes, raw);
    EXPECT_EQ(ansi.toUtf8(), "caf\xC3\xA9");
    EXPECT_EQ(ansi.toQString(), QString::fromUtf8("caf\xC3\xA9"));

    const EncodedString utf8 = DefineEncoding("caf\xC3\xA9", Encoding::UTF8);
    EXPECT_EQ(utf8.bytes, "caf\xC3\xA9");
    EXPECT_EQ(utf8.toUtf8(), "caf\xC3\xA9");
}

TEST(TextEncoding, UndeclaredBytesAreReadAsUtf8WhenValidElseAsWindows1252)
{
    EXPECT_EQ(DefineEncoding("caf\xC3\xA9", Encoding::Unknown).toUtf8(), "caf\xC3\xA9");
    // The lone E9 makes the text invalid as UTF-8, so the whole string is read as Windows-1252,
    // where E9 is é.
    EXPECT_EQ(DefineEncoding("caf\xE9", Encoding::Unknown).toUtf8(), "caf\xC3\xA9");
}

TEST(TextEncoding, ConvertEncodingGivesTheTextInTheWantedEncoding)
{
    const EncodedString utf8 = DefineEncoding("\xE2\x82\xAC"
                                              "5",
                                              Encoding::UTF8);
    EXPECT_EQ(ConvertEncoding(utf8, Encoding::WindowsANSI), bytes({0x80, 0x35}));
    EXPECT_EQ(ConvertEncoding(utf8, Encoding::UTF8), "\xE2\x82\xAC"
                                                     "5");
    // Unknown as the target asks for no conversion and gives the bytes back as they are.
    EXPECT_EQ(ConvertEncoding(utf8, Encoding::Unknown), utf8.bytes);

    const EncodedString ansi = DefineEncoding(bytes({0x80, 0x81}), Encoding::WindowsANSI);
    EXPECT_EQ(ConvertEncoding(ansi, Encoding::WindowsANSI), ansi.bytes);
    // 80 becomes the three bytes of the euro sign, and 81, unassigned in the code page, becomes C2
    // 81, the control U+0081.
    EXPECT_EQ(ConvertEncoding(ansi, Encoding::UTF8), bytes({0xE2, 0x82, 0xAC, 0xC2, 0x81}));
}

TEST(TextEncoding, CompareIgnoringCaseFoldsCaseAndIgnoresTheLocale)
{
    struct Case
    {
        const char* a;
        const char* b;
        int sign;
    };
    // The order follows character codes after folding, not a language's rules: "ähre" comes after
    // "Zither", and "10" before "9". "_pad" comes before "accordion" because "_" (5F) lies below
    // the small "a" (61); folding to capitals would turn that round, as "A" is 41.
    for (const Case c : {Case{"Accordion", "accordion", 0}, Case{"ÄHRE", "ähre", 0}, Case{"banjo", "Cello", -1},
                         Case{"Zither", "ähre", -1}, Case{"_pad", "accordion", -1}, Case{"10", "9", -1},
                         Case{"Bass", "bass 2", -1}, Case{"", "a", -1}}) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        const int ab = compareIgnoringCase(c.a, c.b);
        const int ba = compareIgnoringCase(c.b, c.a);
        // Reduces the result to -1, 0 or 1, since only its sign matters. Swapping the arguments
        // must give the opposite sign.
        EXPECT_EQ((ab > 0) - (ab < 0), c.sign);
        EXPECT_EQ((ba > 0) - (ba < 0), -c.sign);
    }
}
