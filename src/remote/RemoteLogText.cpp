/*
 * Two string helpers without shared state: logText escapes byte by byte up to a limit,
 * lineSafeText overwrites line ends in a copy of equal length.
 */
#include "remote/RemoteLogText.h"

namespace zel::remote {

std::string logText(std::string_view bytes, std::size_t maxChars)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        std::string piece;
        if (u == '\\')
            piece = "\\\\";
        else if (u == '\n')
            piece = "\\n";
        else if (u == '\r')
            piece = "\\r";
        else if (u == '\t')
            piece = "\\t";
        else if (u >= 0x20 && u < 0x7f)
            piece = std::string(1, c);
        else
            piece = std::string("\\x") + hex[u >> 4] + hex[u & 0x0f];
        // The whole piece is measured first, so no escape is split: at 199 of 200 characters a
        // line feed's two no longer fit. The dots come on top of maxChars.
        if (out.size() + piece.size() > maxChars) return out + "...";
        out += piece;
    }
    return out;
}

std::string lineSafeText(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c == '\n' || c == '\r') c = '?';
    return out;
}

} // namespace zel::remote
