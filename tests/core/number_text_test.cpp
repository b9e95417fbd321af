/*
 * Checks how zel::num reads numbers from text and brings doubles into int32_t. leading, value and
 * wholeOf accept a number followed by other text, while exact refuses such a text. Results stay
 * finite and within limits even when the input is not.
 */
#include "core/NumberText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr double kHuge = std::numeric_limits<double>::max();

// One text with what the three lenient readers must give. An empty leading means no number was
// found, and value and wholeOf then give 0.
struct LeadingCase
{
    const char* text;
    std::optional<double> leading;
    // Cut towards zero and held within int32_t: "-2.9" gives -2 and "1e20" gives kMax.
    int32_t whole;
};

} // namespace

TEST(NumberText, ReadsTheNumberATextBeginsWith)
{
    const LeadingCase cases[] = {
        {"12", 12.0, 12},
        {"  7", 7.0, 7},
        {"\t-3", -3.0, -3},
        {"+4", 4.0, 4},
        {"3.7", 3.7, 3},
        {"-2.9", -2.9, -2},
        {".5", 0.5, 0},
        {"5.", 5.0, 5},
        {"12abc", 12.0, 12},
        {"1e3", 1000.0, 1000},
        {"2.5E-1", 0.25, 0},
        {"7e", 7.0, 7},
        {"7e+", 7.0, 7},
        {"0x10", 0.0, 0},
        {"1e20", 1e20, kMax},
        {"-1e20", -1e20, kMin},
        {"1e400", kHuge, kMax},
        {"-1e400", -kHuge, kMin},
        {"1e-400", 0.0, 0},
        {"0e999999999", 0.0, 0},
        {"99999999999", 99999999999.0, kMax},
        {"2147483647.9", 2147483647.9, kMax},
        {"-2147483648.5", -2147483648.5, kMin},
        {"", std::nullopt, 0},
        {"   ", std::nullopt, 0},
        {"abc", std::nullopt, 0},
        {"nan", std::nullopt, 0},
        {"NaN", std::nullopt, 0},
        {"inf", std::nullopt, 0},
        {"-infinity", std::nullopt, 0},
        {"-", std::nullopt, 0},
        {".", std::nullopt, 0},
        {"+.e5", std::nullopt, 0},
        {"1,5", 1.0, 1},
    };
    for (const LeadingCase& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        const std::optional<double> v = zel::num::leading(c.text);
        // Both must agree on whether there is a number before either is dereferenced.
        ASSERT_EQ(v.has_value(), c.leading.has_value());
        if (v) {
            // "1e400" must come back as the largest double, not as infinity.
            EXPECT_TRUE(std::isfinite(*v));
            EXPECT_DOUBLE_EQ(*v, *c.leading);
        }
        EXPECT_DOUBLE_EQ(zel::num::value(c.text), c.leading.value_or(0.0));
        EXPECT_EQ(zel::num::wholeOf(c.text), c.whole);
    }
}

TEST(NumberText, ExactNumbersAllowOnlyBlanksAroundThem)
{
    EXPECT_EQ(zel::num::exact(" 42 "), 42.0);
    EXPECT_EQ(zel::num::exact("-1.5"), -1.5);
    EXPECT_EQ(zel::num::exact("1e2"), 100.0);
    // "0x1" fails here although leading reads a 0 from "0x10": the rest of the text counts.
    for (const char* text : {"42x", "4 2", "", " ", "nan", "1e20z", "0x1"})
        EXPECT_FALSE(zel::num::exact(text).has_value()) << '"' << text << '"';
}

TEST(NumberText, WholeAndRoundedNumbersStayWithinTheirLimits)
{
    EXPECT_EQ(zel::num::whole(3.99, 0, 127), 3);
    EXPECT_EQ(zel::num::whole(-0.5, 0, 127), 0);
    EXPECT_EQ(zel::num::whole(1e300, 0, 127), 127);
    EXPECT_EQ(zel::num::whole(-1e300, 0, 127), 0);
    // NaN counts as 0, which the limits then raise to 5. With limits -99 and 99 it stays 0.
    EXPECT_EQ(zel::num::whole(std::nan(""), 5, 10), 5);
    EXPECT_EQ(zel::num::whole(std::numeric_limits<double>::infinity()), kMax);
    EXPECT_EQ(zel::num::wholeOf("800", 10, 500), 500);
    EXPECT_EQ(zel::num::wholeOf("nan", -99, 99), 0);
    // Halves go away from zero, on both sides.
    EXPECT_EQ(zel::num::rounded(2.5), 3);
    EXPECT_EQ(zel::num::rounded(-2.5), -3);
    EXPECT_EQ(zel::num::rounded(2.49), 2);
    EXPECT_EQ(zel::num::rounded(1e20), kMax);
    EXPECT_EQ(zel::num::rounded(std::nan("")), 0);
}

TEST(NumberText, ThePointIsTheDecimalSeparatorInEveryLocale)
{
    // Copied into a string, as a later setlocale call may overwrite the text behind the pointer.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    // A locale with a decimal comma, where the system has one.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    // If the locale is missing, setlocale changes nothing and these checks run in the current one.
    EXPECT_DOUBLE_EQ(zel::num::value("1.25"), 1.25);
    EXPECT_EQ(zel::num::wholeOf("3,7"), 3);
    std::setlocale(LC_NUMERIC, saved.c_str());
}
