#pragma once

// The song sheet as characters: positions and columns in the sheet count characters, so the sheet's
// UTF-8 text is worked on as code points and turned back into UTF-8 for the engine's event texts.

#include <string>
#include <string_view>

namespace zel::sheet {

// The sheet's line end.
inline constexpr char32_t kCR = 13;

// UTF-8 to code points; a byte that starts no valid sequence becomes U+FFFD.
std::u32string toChars(std::string_view utf8);
// Code points to UTF-8.
std::string toUtf8(std::u32string_view chars);
// The text without blanks (and tabs) at both ends.
std::u32string trimBlanks(std::u32string_view text);
std::string trimBlanks(std::string_view text);

} // namespace zel::sheet
