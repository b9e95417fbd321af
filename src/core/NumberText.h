#pragma once

// The numbers users type into fields, read one way for the whole program.

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace zel::num {

// The number a text begins with: blanks skipped, an optional sign, decimal digits with an optional fraction and
// exponent; the point is the decimal separator whatever the locale. Nothing when the text begins with no number
// ("nan", "inf" and hexadecimal begin with none). Always finite: a magnitude beyond the range of double reads
// as the largest double of its sign, one too small as 0.
std::optional<double> leading(std::string_view text);

// The number when the whole text, blanks around it allowed, is one.
std::optional<double> exact(std::string_view text);

// The leading number, 0 when there is none.
double value(std::string_view text);

// The whole part of a number (the fraction dropped) limited to low..high; NaN gives 0 limited.
int32_t whole(double v, int32_t low = std::numeric_limits<int32_t>::min(),
              int32_t high = std::numeric_limits<int32_t>::max());

// The whole part of the leading number (0 when there is none) limited to low..high.
int32_t wholeOf(std::string_view text, int32_t low = std::numeric_limits<int32_t>::min(),
                int32_t high = std::numeric_limits<int32_t>::max());

// The nearest whole number (halves away from 0) limited to low..high; NaN gives 0 limited.
int32_t rounded(double v, int32_t low = std::numeric_limits<int32_t>::min(),
                int32_t high = std::numeric_limits<int32_t>::max());

} // namespace zel::num
