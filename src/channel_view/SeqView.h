#pragma once

#include "core/CCanvasWithLock.h"
#include "core/ViewRegistry.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plat {
class Picture;
}

// One cell of the channel overview.
class CSeqElement
{
  public:
    int32_t top = 0;
    int32_t left = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t type = 0;    // 1 header, 2 mute, 3 instrument, 4 pat, 5 msb, 6 lsb, 7 events, 8..12 knobs
    int32_t channel = 0; // -1 the header row, 0..15 the channel rows
    int32_t pitch = 0;
    std::string caption;
    std::shared_ptr<plat::Picture> picture;
    int32_t index = 0;
    int32_t destchan = 0;
};

// The channel overview: a header row and one row per channel of eleven cells (mute, instrument, pat, msb,
// lsb, events, and the knobs of controllers 1, 7, 10, 91 and 93). Cell position = 11 * (row + 1) + column,
// row -1 the header.
class SeqView : public CCanvasWithLock
{
  public:
    static constexpr int32_t kElements = 201;
    static constexpr int32_t kCells = 187;

    SeqView(plat::Window* window, std::string name) : CCanvasWithLock(window, std::move(name)) {}
    void Event_Paint(plat::Graphics& g) override;

    zel::WindowCode ContainingWindow = zel::WindowCode::None; // the sequencer window or the style editor
    int32_t ChannelElementHeight = 18;
    bool bPainting = false;

    // The bar that the sequencer window's grid shows while nothing plays (its From field).
    std::function<int32_t()> startBar;
    // In the style editor: its simple view is on, and the selected track.
    std::function<bool()> styleSimple;
    std::function<int32_t()> styleTrackNr;
    // In the style editor: the destination channel (negative: not in use) and the drum flag of a track of the
    // variation on show.
    struct StyleTrack
    {
        int32_t destChan = 0;
        bool drumTrack = false;
    };
    std::function<StyleTrack(int32_t track)> styleTrack;

    // Builds the 187 cells and sizes the control to them.
    void CreateElements(bool lock);
    // Draws one cell; full lets header cells draw their captions.
    void DrawElement(int32_t position, bool full, bool lock);
    // Fills the captions of a row's instrument, pat, msb and lsb cells and draws them.
    void DrawInstrument(int32_t row, bool lock);
    // The cell under the point, with its index set; nullptr for none.
    std::shared_ptr<CSeqElement> GetElement(int32_t x, int32_t y, bool lock);
    // The hint of a cell; "" for the header row and for no cell.
    std::string GetInfo(int32_t position, bool recording, bool lock);
    // Redraws every cell of one type.
    void DrawType(int32_t type);

    // The cell at a position, nullptr for none (an error beyond the table).
    std::shared_ptr<CSeqElement> Element(int32_t position) const;

    // Gives the other cooperative threads a turn from a loop of the grid; on the user-interface thread
    // outside any thread it does nothing (a nested event loop inside a paint or a hit test could reenter it).
    static void YieldToThreads();

    // The captions shaped ahead once the grid shows: the numbers -1 to 127 and the names of bank 0's instruments and
    // kits, as a song channel's cells show them.
    static std::vector<std::string> PreparedCaptions();

    // Where a knob's dot goes for a value, in the control's pixels (reals, before rounding).
    static void KnobDot(int32_t value, int32_t left, int32_t top, int32_t width, int32_t height, double& x, double& y);

  private:
    bool simpleView() const;
    int32_t knobSequence() const;
    std::array<std::shared_ptr<CSeqElement>, kElements> elements_{};
};
