#pragma once

#include "core/CCanvasWithLock.h"

#include <cstdint>
#include <functional>
#include <string>

// The sequencer window's channel overview: a header row and one row per channel of eleven cells (mute,
// instrument, program, bank MSB, bank LSB, events, and the knobs of controllers 1, 7, 10, 91 and 93).
// Cell index = 11 * (row + 1) + column, row -1 the header.
class SeqView : public CCanvasWithLock
{
  public:
    SeqView(plat::Window* window, std::string name) : CCanvasWithLock(window, std::move(name)) {}
    void Event_Paint(plat::Graphics& g) override;

    int32_t ContainingWindow = 1; // 1 the sequencer window, 2 the style editor
    int32_t ChannelElementHeight = 18;
    // The bar that the grid shows while nothing plays (the owner window's From bar).
    std::function<int32_t()> startBar;

    // Redraws one cell from the chased channel state; header cells only with header true. lock takes the
    // paint lock while drawing.
    void DrawElement(int32_t index, bool header, bool lock);
    // Redraws a channel's instrument, program and bank cells.
    void DrawInstrument(int32_t channel, bool lock);
    // The text a cell shows for the chased state ("" for none).
    static std::string CellText(int32_t index);
    // The cell at a point of the grid; -1 outside every cell.
    int32_t ElementAt(int x, int y) const;

  private:
    void drawCell(plat::Graphics& g, int32_t index);
    bool painting_ = false;
};
