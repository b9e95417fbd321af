#pragma once

// The engine's global state kept for the program (used inside ApiCall, on the program's thread).

#include "engine/seq/SequenceStore.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string_view>

namespace tq {

struct Engine
{
    std::int32_t edition = 0;       // ObjectsInit
    std::int32_t windowCode = 0;    // SetWindow
    std::atomic<bool> blockMidiIn{false};
    SequenceStore sequences;

    // Set by the multi-voice family: true when one of the voices 0..499 has this name.
    std::function<bool(std::string_view)> voiceNamed;
};

Engine& engine();

} // namespace tq
