#pragma once

namespace zel {

struct Bounds
{
    int left = 0, top = 0, width = 0, height = 0;
};

// A window's place kept inside a screen of that size (top at least 50, size at least 100 by 100).
Bounds correctedBounds(Bounds b, int screenWidth, int screenHeight);

} // namespace zel
