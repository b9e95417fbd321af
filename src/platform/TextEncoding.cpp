/*
 * Converts text between UTF-8 and Windows-1252, with Unicode code points as the step between them,
 * and leaves case handling to Qt. EncodedString pairs bytes with the encoding claimed for them;
 * its toUtf8 is the common route for toQString and ConvertEncoding, and it inspects the bytes only
 * when the encoding is Unknown. Conversion to Windows-1252 does not fail: what is malformed or has
 * no byte there becomes a question mark.
 */
#include "platform/TextEncoding.h"

#include <QString>

#include <array>
#include <cstdint>

namespace plat {

namespace {

// Unicode code points of the bytes 0x80 to 0x9F; unassigned bytes keep their own value (C1 control).
constexpr std::array<char32_t, 32> kHigh1252 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98-9F
};

char32_t codePointOf1252(unsigned char b)
{
    // Outside this range byte and code point are equal: 0xE9 is U+00E9, while 0x80 is looked up as
    // U+20AC.
    if (b >= 0x80 && b <= 0x9F) return kHigh1252[b - 0x80];
    return b;
}

// Decodes one UTF-8 character at pos. Returns the number of bytes it takes, 0 when the sequence there is
// not well-formed (cp is then undefined).
std::size_t decodeUtf8(std::string_view s, std::size_t pos, char32_t& cp)
{
    // Needs pos < s.size(); the loops of both callers ensure it.
    const auto b0 = static_cast<unsigned char>(s[pos]);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    std::size_t len;
    char32_t min;
    // 0xC0 and 0xC1 could only start an overlong form of an ASCII character, so they fall through
    // to the 0 below, as do stray continuation bytes and leads above 0xF4.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        cp = b0 & 0x1F;
        // The smallest code point that needs this length; the final check uses it to refuse
        // overlong forms.
        min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    if (pos + len > s.size()) return 0;
    for (std::size_t i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(s[pos + i]);
        if ((b & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
    }
    // Refuses E0 80 80 (0, below 0x800), ED A0 80 (the surrogate 0xD800) and F4 90 80 80
    // (0x110000).
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

int byteOf1252(char32_t cp)
{
    // Code points 0x80 to 0x9F must go through the table: U+0081 is found there and gives 0x81,
    // but U+0080 is not and gives -1.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return int(cp);
    for (std::size_t i = 0; i < kHigh1252.size(); ++i)
        if (kHigh1252[i] == cp) return int(0x80 + i);
    return -1;
}

} // namespace

// Does not check cp, so the caller must pass a valid code point. U+00E9 takes two bytes: 0xC0 | 3
// = C3 and 0x80 | 0x29 = A9.
void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

std::string windows1252ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    for (char c : bytes)
        appendUtf8(out, codePointOf1252(static_cast<unsigned char>(c)));
    return out;
}

std::string utf8ToWindows1252(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        char32_t cp = 0;
        const std::size_t len = decodeUtf8(utf8, pos, cp);
        if (len == 0) {
            out += '?';
            // Moves on by a single byte to pick up again at the next good character. A text ending
            // in the cut sequence E2 82 thus gives two question marks, while a whole character
            // without a Windows-1252 byte gives one.
            ++pos;
            continue;
        }
        const int b = byteOf1252(cp);
        out += b < 0 ? '?' : char(b);
        pos += len;
    }
    return out;
}

bool isValidUtf8(std::string_view bytes)
{
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        char32_t cp = 0;
        const std::size_t len = decodeUtf8(bytes, pos, cp);
        if (len == 0) return false;
        pos += len;
    }
    return true;
}

std::string EncodedString::toUtf8() const
{
    switch (encoding) {
    case Encoding::UTF8:
        // Taken at its word: bytes declared as UTF-8 are not validated.
        return bytes;
    case Encoding::WindowsANSI:
        return windows1252ToUtf8(bytes);
    case Encoding::Unknown:
        break;
    }
    // ASCII reads the same either way. A lone E9 is not well-formed UTF-8, so it is read as
    // Windows-1252 and becomes C3 A9.
    return isValidUtf8(bytes) ? bytes : windows1252ToUtf8(bytes);
}

QString EncodedString::toQString() const
{
    const std::string utf8 = toUtf8();
    // The explicit length keeps text after an embedded zero byte.
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

EncodedString DefineEncoding(std::string bytes, Encoding encoding)
{
    return EncodedString{std::move(bytes), encoding};
}

std::string ConvertEncoding(const EncodedString& s, Encoding to)
{
    switch (to) {
    case Encoding::UTF8:
        return s.toUtf8();
    case Encoding::WindowsANSI:
        // Returned untouched, without a round trip through UTF-8.
        if (s.encoding == Encoding::WindowsANSI) return s.bytes;
        return utf8ToWindows1252(s.toUtf8());
    case Encoding::Unknown:
        break;
    }
    // Unknown names no target, so the bytes stay as they are.
    return s.bytes;
}

std::string toLowerUtf8(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())).toLower().toStdString();
}

int compareIgnoringCase(std::string_view a, std::string_view b)
{
    // Negative, zero or positive as a sorts before, equal to or after b; the order does not depend
    // on the locale.
    return QString::compare(QString::fromUtf8(a.data(), qsizetype(a.size())),
                            QString::fromUtf8(b.data(), qsizetype(b.size())), Qt::CaseInsensitive);
}

} // namespace plat
