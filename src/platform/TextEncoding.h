#pragma once

#include <string>
#include <string_view>

class QString;

namespace plat {

// How the bytes of a string become text. Unknown: no encoding declared.
enum class Encoding {
    Unknown,
    UTF8,
    WindowsANSI, // Windows code page 1252
};

// Windows-1252 bytes to UTF-8. The five bytes that code page 1252 leaves unassigned (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) become the C1 control characters of the same value (U+0081 …), so that every byte survives a
// round trip.
std::string windows1252ToUtf8(std::string_view bytes);

// UTF-8 to Windows-1252. A character that code page 1252 cannot hold, and every byte of an invalid UTF-8
// sequence, becomes "?". The C1 controls U+0081, U+008D, U+008F, U+0090 and U+009D become their bytes again.
std::string utf8ToWindows1252(std::string_view utf8);

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool isValidUtf8(std::string_view bytes);

// The Unicode lower case of UTF-8 text (an invalid sequence becomes U+FFFD).
std::string toLowerUtf8(std::string_view utf8);

// Appends the UTF-8 bytes of one code point.
void appendUtf8(std::string& out, char32_t cp);

// Compares UTF-8 texts as a list box sorts them: by UTF-16 code units after Unicode case folding, the same
// whatever the locale. Negative when a comes first, 0 when they compare equal, positive otherwise.
int compareIgnoringCase(std::string_view a, std::string_view b);

// A string whose bytes carry a declared encoding. The bytes are never changed by declaring an encoding; the
// encoding says how they are read when the text is shown or compared.
struct EncodedString
{
    std::string bytes;
    Encoding encoding = Encoding::Unknown;

    // The text as UTF-8. Unknown: the bytes as they are when they are valid UTF-8, else read as Windows-1252.
    std::string toUtf8() const;
    QString toQString() const;

    friend bool operator==(const EncodedString&, const EncodedString&) = default;
};

// Declares the encoding of bytes without changing them.
EncodedString DefineEncoding(std::string bytes, Encoding encoding);
// The text of s in the encoding wanted, as bytes: UTF-8 or Windows-1252 (characters outside it become "?").
// Unknown as the target gives the bytes unchanged.
std::string ConvertEncoding(const EncodedString& s, Encoding to);

} // namespace plat
