/*
 * Holds a colour as three bytes and converts it to and from one packed number.
 */
#pragma once

#include <cstdint>

namespace plat {

// An RGB colour as the program writes it: &cRRGGBB, here 0xRRGGBB.
struct Color
{
    std::uint8_t r = 0, g = 0, b = 0;

    constexpr Color() = default;
    constexpr Color(std::uint8_t red, std::uint8_t green, std::uint8_t blue) : r(red), g(green), b(blue) {}
    static constexpr Color fromRgb(std::uint32_t rrggbb)
    {
        // 0x336699 gives 0x33, 0x66 and 0x99; bits above the lowest 24 are dropped.
        return Color(std::uint8_t(rrggbb >> 16), std::uint8_t(rrggbb >> 8), std::uint8_t(rrggbb));
    }
    constexpr std::uint32_t rgb() const { return (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | b; }
    friend constexpr bool operator==(Color, Color) = default;
};

constexpr Color RGB(int r, int g, int b)
{
    // Keeps the low eight bits without clamping: 256 becomes 0.
    return Color(std::uint8_t(r), std::uint8_t(g), std::uint8_t(b));
}

} // namespace plat
