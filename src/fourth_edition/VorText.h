#pragma once

// Numbers typed into the loop window's fields.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace zel::vorfields {

// The number a text begins with (blanks before it skipped), rounded to a whole number within int32; 0 when the
// text begins with none.
inline int32_t textNumber(const std::string& text)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    const double v = std::strtod(begin, &end);
    if (end == begin || !std::isfinite(v))
        return 0;
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(std::lround(v));
}

// The text rewritten into lo..hi (an empty or non-numeric text reads as lo); the same text when it passes.
inline std::string clampedText(const std::string& text, int32_t lo, int32_t hi)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    std::strtod(begin, &end);
    const int32_t v = textNumber(text);
    if (end != begin && v >= lo && v <= hi)
        return text;
    return std::to_string(v < lo ? lo : (v > hi ? hi : v));
}

} // namespace zel::vorfields
