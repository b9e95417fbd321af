#pragma once

#include <cstdint>
#include <string>

// One bar box of the arranger: its place on the canvas (pixels) and the texts it shows, each text with its
// trailing blank (empty when the bar has none).
class CArrangerBar
{
  public:
    int32_t top = 0;
    int32_t left = 0;
    int32_t width = 0;
    int32_t height = 0;
    std::string style;
    std::string part;
    std::string multivoice;
    int32_t bar = 0;
    std::string chords;
};
