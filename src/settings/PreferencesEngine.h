#pragma once

// The engine calls with which the settings window's Exit writes the engine's preference groups. They go
// through this table so that a test can watch their order while they still reach the engine.

#include <cstdint>
#include <functional>

namespace zel::settings {

struct ExitEngineCalls
{
    std::function<int32_t(int32_t block)> SetBlockMidiIn;
    std::function<int32_t(int32_t source, int32_t open)> MidiPortSetMidiInOpen;
    std::function<int32_t(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)> SetPrefMidiDevices;
    std::function<int32_t(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                          int32_t, int32_t, int32_t)>
        SetPrefLiveControl;
    std::function<int32_t(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                          int32_t, int32_t)>
        SetPrefAdvanced;
};

// The table in use; starts with the engine's own functions.
ExitEngineCalls& exitEngineCalls();
// Puts the engine's own functions back.
void resetExitEngineCalls();

} // namespace zel::settings
