#pragma once

namespace tq {

// Keeps the ALSA library from printing its errors on the terminal (a machine without sound or MIDI
// hardware makes it print a page at every attempt); the engine reports the failure itself.
// library: a dlopen handle of a library that needs ALSA (RtMidi's module, FluidSynth), whose dependencies are
// searched; nullptr searches the program's global scope. Until ALSA is found, every call looks again.
void quietAlsaErrors(void* library = nullptr);

} // namespace tq
