#pragma once

// The engine's global state kept for the program (used inside ApiCall, on the program's thread).

#include "engine/seq/SequenceStore.h"

#include <atomic>
#include <cstdint>

namespace tq {

struct Engine
{
    std::int32_t edition = 0;    // ObjectsInit
    std::int32_t windowCode = 0; // SetWindow
    std::atomic<bool> blockMidiIn{false};
    SequenceStore sequences;
};

Engine& engine();

} // namespace tq
