#include "settings/SettingsText.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace zel::settings {

int32_t leadingNumber(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    // Only a plain decimal number: sign, digits, an optional fraction (no hex, exponent or "inf").
    std::size_t j = i;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    const std::size_t digitsStart = j;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9')
        ++j;
    std::size_t intEnd = j;
    if (j < text.size() && text[j] == '.') {
        ++j;
        while (j < text.size() && text[j] >= '0' && text[j] <= '9')
            ++j;
    }
    if (j == digitsStart || (intEnd == digitsStart && j == digitsStart + 1)) return 0;
    const double value = std::strtod(text.substr(i, j - i).c_str(), nullptr);
    if (!std::isfinite(value)) return 0;
    const double whole = std::trunc(value);
    if (whole >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (whole <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return int32_t(whole);
}

} // namespace zel::settings
