#pragma once

#include <cstdint>

namespace GlobalStuff {

// Stops playback and returns when it has ended and the play threads have finished.
void StopPlayingAndWait();

} // namespace GlobalStuff
