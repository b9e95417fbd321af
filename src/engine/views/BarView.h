#pragma once

// The bar grid's layout: for 16 channel rows by a window of bars, whether the channel plays in the bar and
// the instrument label where a program takes effect.

#include "engine/seq/SequenceData.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tq::views {

struct BarCell
{
    bool occupied = false;
    std::string label;
};

class BarViewLayout
{
  public:
    // Lays out bars firstBar .. firstBar + numberOfBars - 1 of the sequence.
    void create(const SequenceData& data, std::int32_t firstBar, std::int32_t numberOfBars);
    // Element column * 16 + row; nullptr outside the last layout.
    const BarCell* element(std::int32_t index) const;
    void clear();

  private:
    std::vector<BarCell> cells_; // column-major, 16 per column
};

BarViewLayout& barView();

} // namespace tq::views
