#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// One row of the style-wizard template: a bar range of the song and how it becomes a variation.
class CTemplatePart
{
  public:
    int32_t From = 0;
    int32_t Length = 0;
    int32_t Transposition = 0;
    int32_t Effect = 0;
    int32_t Velocity = 0;
    int32_t Repeats = 0;
    std::array<int32_t, 17> DestChan{}; // one per track column, 0..15 used
};

namespace GlobalStuff {
// The style-wizard template's rows (16 and one element beyond).
extern std::vector<std::shared_ptr<CTemplatePart>> TemplatePart;
} // namespace GlobalStuff
