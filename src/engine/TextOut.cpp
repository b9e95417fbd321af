#include "engine/TextOut.h"

#include <cstring>

namespace tq {

namespace {

bool isContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// Length of the UTF-8 sequence a lead byte starts, 0 when it is no lead byte of a multi-byte sequence.
std::size_t sequenceLength(unsigned char c)
{
    if (c >= 0xC2 && c <= 0xDF) return 2;
    if (c >= 0xE0 && c <= 0xEF) return 3;
    if (c >= 0xF0 && c <= 0xF4) return 4;
    return 0;
}

} // namespace

std::size_t utf8CutLength(std::string_view text, std::size_t limit)
{
    if (text.size() <= limit) return text.size();
    // Walk back over at most three continuation bytes to the lead byte of the character at the cut.
    std::size_t lead = limit;
    while (lead > 0 && limit - lead < 3 && isContinuation(static_cast<unsigned char>(text[lead])))
        --lead;
    if (lead == limit) return limit; // the cut falls before a character's first byte
    const std::size_t len = sequenceLength(static_cast<unsigned char>(text[lead]));
    if (len == 0 || lead + len <= limit) return limit; // not a well-formed character straddling the cut: plain bytes
    for (std::size_t i = lead + 1; i < lead + len && i < text.size(); ++i)
        if (!isContinuation(static_cast<unsigned char>(text[i]))) return limit;
    return lead;
}

std::int32_t copyOut(char* buf, std::size_t size, std::string_view text)
{
    if (buf == nullptr || size == 0) return 0;
    const std::size_t n = utf8CutLength(text, size - 1);
    if (n > 0) std::memcpy(buf, text.data(), n);
    buf[n] = '\0';
    return static_cast<std::int32_t>(n);
}

} // namespace tq
