/*
 * Converts between UTF-8 and code points and trims blanks, holding no state. Decoding never
 * rejects a text: broken bytes turn into U+FFFD, so a round trip gives back the same bytes only
 * for valid input.
 */
#include "songsheet/SheetText.h"

namespace zel::sheet {

std::u32string toChars(std::string_view s)
{
    std::u32string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            out += char32_t(b);
            ++i;
            continue;
        }
        int extra = 0;
        char32_t cp = 0;
        // Smallest value that needs this sequence length. Longer forms than necessary are refused:
        // C0 80 decodes to 0, which is below 0x80.
        char32_t min = 0;
        if ((b & 0xE0) == 0xC0) {
            extra = 1;
            cp = b & 0x1F;
            min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2;
            cp = b & 0x0F;
            min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3;
            cp = b & 0x07;
            min = 0x10000;
        } else {
            out += U'\uFFFD';
            ++i;
            continue;
        }
        // Checked before the loop so that a sequence cut off by the end of the text is not read
        // past it.
        bool ok = i + extra < s.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const unsigned char c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (c & 0x3F);
        }
        // Only one byte is skipped, so a valid character right behind a broken sequence survives.
        // E2 82 at the end of the text therefore gives two U+FFFD.
        if (!ok || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out += U'\uFFFD';
            ++i;
            continue;
        }
        out += cp;
        i += extra + 1;
    }
    return out;
}

std::string toUtf8(std::u32string_view chars)
{
    std::string out;
    out.reserve(chars.size());
    for (char32_t c : chars) {
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            // U+00E9 becomes C3 A9: the upper bits join the lead byte, the low six the next.
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

namespace {
// S owns its characters, so the result may outlive the view. Text of blanks alone gives an empty
// result; a line end is kept and stops the trimming.
template <class S, class V> S trimImpl(V text)
{
    std::size_t a = 0;
    std::size_t b = text.size();
    while (a < b && (text[a] == ' ' || text[a] == '\t'))
        ++a;
    while (b > a && (text[b - 1] == ' ' || text[b - 1] == '\t'))
        --b;
    return S(text.substr(a, b - a));
}
} // namespace

std::u32string trimBlanks(std::u32string_view text)
{
    return trimImpl<std::u32string>(text);
}
std::string trimBlanks(std::string_view text)
{
    return trimImpl<std::string>(text);
}

} // namespace zel::sheet
