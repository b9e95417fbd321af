#pragma once

// Shared by the synthesizer tests: the small General MIDI SoundFont, the level of a rendering and a bounded
// wait for a condition.

#include "engine/tqseq.h"

#include <chrono>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

namespace synthtest {

inline constexpr const char* kSmallFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// Root mean square of the samples; 0 for none.
inline double rms(const std::vector<float>& samples)
{
    double sum = 0;
    for (float s : samples)
        sum += double(s) * s;
    return samples.empty() ? 0 : std::sqrt(sum / double(samples.size()));
}

// Waits until `done` holds; false after `limit`.
inline bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        IsPlaying(); // delivers the synthesizer's log lines
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    IsPlaying();
    return true;
}

} // namespace synthtest
