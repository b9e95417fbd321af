#pragma once

// Shared by the synthesizer tests: the small General MIDI SoundFont and the level of a rendering.

#include <cmath>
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

} // namespace synthtest
