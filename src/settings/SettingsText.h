#pragma once

// Reading numbers typed into the settings window's fields.

#include <cstdint>
#include <string>

namespace zel::settings {

// The number at the start of a text (leading blanks skipped), its fraction dropped: "12" 12, "2.9" 2,
// "-5" -5, "12abc" 12; a text that does not begin with a number gives 0. Values beyond int32 are clamped.
int32_t leadingNumber(const std::string& text);

} // namespace zel::settings
