#pragma once

// The control data of a style: the bank, program and controller settings its control area (bar 1 of the
// style sequence) gives each track, as MIDI messages on the track's destination channel.

#include "engine/seq/SequenceData.h"
#include "engine/style/Style.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tq::style {

struct ShortMessage
{
    std::array<std::uint8_t, 3> bytes{};
    std::uint8_t length = 0;
};

// The messages in the order of the control area's events. A track whose control-area destination is not a
// channel (-1 undefined, -2 default) plays on its own channel.
std::vector<ShortMessage> controlMessages(const Style& style, const SequenceData& events);

} // namespace tq::style
