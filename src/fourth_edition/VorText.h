#pragma once

// Numbers typed into the loop window's fields.

#include "core/NumberText.h"

#include <cstdint>
#include <string>

namespace zel::vorfields {

// The number a text begins with (blanks before it skipped), rounded to a whole number within int32; 0 when the
// text begins with none.
inline int32_t textNumber(const std::string& text)
{
    return zel::num::rounded(zel::num::value(text));
}

// The text rewritten into lo..hi (an empty or non-numeric text reads as lo); the same text when it passes.
inline std::string clampedText(const std::string& text, int32_t lo, int32_t hi)
{
    const int32_t v = textNumber(text);
    if (zel::num::leading(text) && v >= lo && v <= hi) return text;
    return std::to_string(v < lo ? lo : (v > hi ? hi : v));
}

} // namespace zel::vorfields
