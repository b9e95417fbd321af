#pragma once

// The MIDI loops of the loops' sequence (96).
//
// A loop is the span from one marker to the next (the last one to the end of the bar that holds its last event).
// Its name is the marker's text, its channel that of its first channel event; its sound and volume are the bank
// selects (controllers 0 and 32), the program and the volume (controller 7) on that channel before its first
// note. A span without channel events, or shorter than a beat, is no loop. Bad input gives fewer loops, never more
// than kMaxLoops, and no loop longer than kMaxLoopBeats.

#include "engine/seq/SequenceData.h"

#include <string>
#include <vector>

namespace tq::vor {

inline constexpr std::size_t kMaxLoops = 10000; // loop tags are 0..9999
inline constexpr int kMaxLoopBeats = 64 * 7;
inline constexpr std::size_t kMaxLoopName = 511;

struct Loop
{
    std::string name;
    int channel = 0; // 0..15
    int program = 0;
    int msb = 0;
    int lsb = 0;
    int volume = 100;
    Ticks start = 0; // first tick in the loops' sequence
    Ticks end = 0;   // exclusive
    Ticks beatTicks = 480;
    int beats = 0;          // whole beats of the loop
    Ticks volumeEvent = -1; // tick of the controller 7 that set the volume, -1 none
};

std::vector<Loop> readLoops(const SequenceData& data);

} // namespace tq::vor
