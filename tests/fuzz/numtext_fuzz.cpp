// Fuzzes the reading of typed numbers: whatever the text, the number is finite, a whole number stays within the
// asked range, and a text that is a number exactly is read as its leading number.

#include "FuzzSupport.h"

#include "core/NumberText.h"

#include <cmath>
#include <string>

namespace {
constexpr const char* kName = "numtext_fuzz";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto leading = zel::num::leading(text);
    if (leading && !std::isfinite(*leading)) fuzz::failWith(kName, "a leading number that is not finite");
    if (!std::isfinite(zel::num::value(text))) fuzz::failWith(kName, "a value that is not finite");
    const int32_t low = size > 0 ? int32_t(data[0]) - 128 : -5;
    const int32_t high = low + (size > 1 ? int32_t(data[1]) : 10);
    const int32_t whole = zel::num::wholeOf(text, low, high);
    if (whole < low || whole > high) fuzz::failWith(kName, "a whole number outside its range");
    const int32_t rounded = zel::num::rounded(zel::num::value(text), low, high);
    if (rounded < low || rounded > high) fuzz::failWith(kName, "a rounded number outside its range");
    const auto exact = zel::num::exact(text);
    if (exact && (!leading || *exact != *leading)) fuzz::failWith(kName, "an exact number that is not the leading one");
    return 0;
}
