#pragma once

#include <cstdint>

namespace GlobalStuff {

// Stops playback and returns when it has ended and the play threads have finished.
void StopPlayingAndWait();
// Chases the channel state of the current view's sequence to the start of bar, and sends it to the MIDI
// output. The chase arrives with the channel records; until then both log "not available" and throw
// zel::NotAvailableException.
void SequencerSetBar(int32_t bar);
void SequencerSendChannels();

} // namespace GlobalStuff
