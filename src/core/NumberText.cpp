/*
 * Reads decimal numbers from the start of a text and turns them into doubles or into whole numbers
 * within a range. scan() finds where the number begins and ends without converting it, leading()
 * converts that span, and exact() also demands that only blanks follow. value() and wholeOf()
 * build on leading() and treat a missing number as 0. The results are finite: numbers too large
 * for a double become the largest one.
 */
#include "core/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace zel::num {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The span of the number at the start of text (after blanks); length 0 when there is none.
struct Span
{
    // begin lies after blanks and sign, because std::from_chars accepts no leading plus; the sign
    // is kept in negative and applied at the end.
    std::size_t begin = 0, end = 0;
    bool negative = false;
    bool nonZero = false;  // a digit other than 0 in the mantissa
    // For "12.5" this is 2, for "0.05" it is -1, and for "1e400" it is 401. Only its sign is used,
    // to tell overflow from underflow, so a rough value will do.
    int64_t magnitude = 0; // decimal exponent of the first significant digit, roughly
};

Span scan(std::string_view t)
{
    Span s;
    std::size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\r' || t[i] == '\n'))
        ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        s.negative = t[i] == '-';
        ++i;
    }
    s.begin = i;
    int64_t intDigits = 0, leadingFractionZeros = 0;
    bool seenSignificant = false, anyDigit = false;
    while (i < t.size() && isDigit(t[i])) {
        anyDigit = true;
        if (t[i] != '0') seenSignificant = true;
        if (seenSignificant) ++intDigits;
        ++i;
    }
    if (i < t.size() && t[i] == '.') {
        std::size_t j = i + 1;
        bool fractionDigit = false;
        while (j < t.size() && isDigit(t[j])) {
            fractionDigit = true;
            if (t[j] != '0')
                seenSignificant = true;
            else if (!seenSignificant)
                ++leadingFractionZeros;
            ++j;
        }
        // Accepts "5." and ".5", but a lone "." has no digit on either side and is not a number.
        if (anyDigit || fractionDigit) {
            anyDigit = true;
            i = j;
        }
    }
    if (!anyDigit) return Span{};
    s.nonZero = seenSignificant;
    s.magnitude = intDigits > 0 ? intDigits : -leadingFractionZeros;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        std::size_t j = i + 1;
        bool negativeExponent = false;
        if (j < t.size() && (t[j] == '+' || t[j] == '-')) {
            negativeExponent = t[j] == '-';
            ++j;
        }
        // The exponent counts only if a digit follows. In "2e" or "2e+" the number ends before the
        // e, so leading() gives 2 and exact() gives nothing.
        if (j < t.size() && isDigit(t[j])) {
            int64_t exponent = 0;
            while (j < t.size() && isDigit(t[j])) {
                // The cap keeps a long run of exponent digits from overflowing the integer; it
                // affects only magnitude, as the conversion reads the text itself.
                exponent = std::min<int64_t>(exponent * 10 + (t[j] - '0'), 1000000);
                ++j;
            }
            s.magnitude += negativeExponent ? -exponent : exponent;
            i = j;
        }
    }
    s.end = i;
    return s;
}

} // namespace

std::optional<double> leading(std::string_view text)
{
    const Span s = scan(text);
    if (s.end == s.begin) return std::nullopt;
    // Settles zeros before the conversion, so "0e999" is plain 0 and "-0" comes back without its
    // sign.
    if (!s.nonZero) return 0.0;
    double v = 0;
    const char* first = text.data() + s.begin;
    const auto r = std::from_chars(first, text.data() + s.end, v, std::chars_format::general);
    // Out of range can mean too large or too small: "1e400" becomes the largest double, "1e-400"
    // becomes 0. With a minus sign, "-1e400" gives the largest negative value.
    if (r.ec == std::errc::result_out_of_range || !std::isfinite(v))
        v = s.magnitude > 0 ? std::numeric_limits<double>::max() : 0.0;
    else if (r.ec != std::errc())
        return std::nullopt;
    return s.negative ? -v : v;
}

std::optional<double> exact(std::string_view text)
{
    const Span s = scan(text);
    if (s.end == s.begin) return std::nullopt;
    // Trailing blanks are allowed, so "12 " passes, while "12 x" is refused although leading()
    // would return 12.
    for (std::size_t i = s.end; i < text.size(); ++i)
        if (text[i] != ' ' && text[i] != '\t' && text[i] != '\r' && text[i] != '\n') return std::nullopt;
    return leading(text);
}

double value(std::string_view text)
{
    return leading(text).value_or(0.0);
}

int32_t whole(double v, int32_t low, int32_t high)
{
    if (std::isnan(v)) v = 0;
    // Drops the fraction toward zero, so -2.7 gives -2. Clamping happens on the double, before the
    // cast, because converting a value outside the int32_t range is undefined. low must not exceed
    // high.
    return int32_t(std::clamp(std::trunc(v), double(low), double(high)));
}

int32_t wholeOf(std::string_view text, int32_t low, int32_t high)
{
    // "12.9 bars" with the range 0 to 10 becomes 12.9, then 12, then 10. Text without a number
    // counts as 0 and is clamped as well, so a range of 1 to 16 gives 1.
    return whole(value(text), low, high);
}

int32_t rounded(double v, int32_t low, int32_t high)
{
    if (std::isnan(v)) v = 0;
    // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. NaN was replaced by 0 above because
    // clamping would let it through to the cast.
    return int32_t(std::clamp(std::round(v), double(low), double(high)));
}

} // namespace zel::num
