/*
 * Turns a sequence's events into a grid of bars by 16 channel rows, marking where a channel has
 * events and where a program label belongs. create() makes one pass over the events, following
 * each row's drum state from the start of the sequence, then labels the first column from programs
 * set before the window. element() points into that grid, so its result is invalid after the next
 * create() or clear().
 */
#include "engine/views/BarView.h"

#include "engine/names/GmNames.h"
#include "engine/ports/SynthPort.h"

#include <algorithm>

namespace tq::views {

namespace {

constexpr std::int32_t kRows = 16;
constexpr std::int32_t kMaxBars = 100000;

// A drum channel (channel 10, or a drum bank selected) names its kit, any other its General MIDI instrument.
std::string programLabel(std::int32_t program, bool drums)
{
    return drums ? names::drumKitName(program) : std::string(names::patchName(program));
}

} // namespace

void BarViewLayout::create(const SequenceData& data, std::int32_t firstBar, std::int32_t numberOfBars)
{
    cells_.clear();
    if (numberOfBars <= 0) return;
    firstBar = std::max(firstBar, 1);
    numberOfBars = std::min(numberOfBars, kMaxBars);
    cells_.assign(std::size_t(numberOfBars) * kRows, BarCell{});
    const TimeMap& map = data.timeMap();
    std::vector<Ticks> starts(std::size_t(numberOfBars) + 1);
    for (std::int32_t j = 0; j <= numberOfBars; ++j)
        starts[std::size_t(j)] = map.ticksOf(firstBar + j, 1, 0);
    const Ticks rangeStart = starts.front(), rangeEnd = starts.back();
    auto columnOf = [&](Ticks tick) {
        // Finds the last bar start not after the tick. With starts 0, 1920, 3840, tick 1920 gives
        // column 1; a tick before the window gives -1.
        return std::int32_t(std::upper_bound(starts.begin(), starts.end(), tick) - starts.begin()) - 1;
    };
    std::int32_t programBefore[kRows];
    std::fill(std::begin(programBefore), std::end(programBefore), -1);
    bool drumsBefore[kRows] = {};
    bool drums[kRows] = {};
    for (std::int32_t row = 0; row < kRows; ++row)
        drums[row] = row == 9;
    for (const Event& e : data.events()) {
        // Stopping here relies on the events being in tick order.
        if (e.tick >= rangeEnd) break;
        if (e.status < 128 || e.status > 239) continue;
        const std::int32_t row = e.status & 15;
        const bool program = (e.status & 0xF0) == 0xC0;
        if ((e.status & 0xF0) == 0xB0 && e.d1 == 0) drums[row] = row == 9 || SynthPort::isDrumBank(e.d2);
        if (e.tick < rangeStart) {
            if (program) {
                programBefore[row] = e.d1;
                // The drum state is saved with the program, so a later bank select alone does not
                // change the label.
                drumsBefore[row] = drums[row];
            }
            const bool note = (e.status & 0xF0) == 0x90;
            if (!note || e.tick + e.length <= rangeStart) continue;
        }
        const std::int32_t first = std::max(columnOf(e.tick), 0);
        std::int32_t last = first;
        if ((e.status & 0xF0) == 0x90 && e.length > 0)
            last = std::min(columnOf(e.tick + e.length - 1), numberOfBars - 1);
        for (std::int32_t j = first; j <= last; ++j)
            cells_[std::size_t(j) * kRows + std::size_t(row)].occupied = true;
        if (program && e.tick >= rangeStart)
            cells_[std::size_t(first) * kRows + std::size_t(row)].label = programLabel(e.d1, drums[row]);
    }
    for (std::int32_t row = 0; row < kRows; ++row) {
        BarCell& c = cells_[std::size_t(row)];
        // A program inside the first bar takes precedence over the one carried in.
        if (c.label.empty() && programBefore[row] >= 0) c.label = programLabel(programBefore[row], drumsBefore[row]);
    }
}

const BarCell* BarViewLayout::element(std::int32_t index) const
{
    if (index < 0 || std::size_t(index) >= cells_.size()) return nullptr;
    return &cells_[std::size_t(index)];
}

void BarViewLayout::clear()
{
    cells_.clear();
}

BarViewLayout& barView()
{
    static BarViewLayout layout;
    return layout;
}

} // namespace tq::views
