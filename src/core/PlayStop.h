#pragma once

#include <cstdint>

namespace GlobalStuff {

// Stops playback and returns when it has ended and the play threads have cleared their flags, or, when a
// thread does not clear its flag within StopWaitLimitMs, gives up with a log line (the program stays usable).
void StopPlayingAndWait();
// Ends the karaoke pause: unmutes the 16 channels and lets the views show it; nothing when no pause is on.
void EndPause();

} // namespace GlobalStuff

namespace zel::playback {

// Milliseconds of a steady clock, 64-bit: no overflow in any uptime.
int64_t nowMs();
// How long StopPlayingAndWait waits for the play threads before it gives up.
extern int32_t StopWaitLimitMs;

} // namespace zel::playback
