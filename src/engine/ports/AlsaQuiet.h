#pragma once

namespace tq {

// Keeps the ALSA library from printing its errors on the terminal (a machine without sound or MIDI
// hardware makes it print a page at every attempt); the engine reports the failure itself.
void quietAlsaErrors();

} // namespace tq
