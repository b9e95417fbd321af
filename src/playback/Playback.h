#pragma once

#include "core/PlayStop.h"

#include <cstdint>

namespace plat {
class PushButton;
}

class CSequencerPlay;

namespace GlobalStuff {

// Starts or stops the song from a view's play button: the caption decides ("Play" starts, "Stop" stops).
// endBar 0 plays to the end; halfSpeed only from the karaoke window.
void PlayButtonAction(plat::PushButton& button, int32_t startBar, int32_t endBar, bool loop, bool halfSpeed);
// Puts the play buttons of the open views back to their idle captions.
void ResetPlayButton();
// Silences every note on the MIDI output.
void AllNotesOff();
// A play button's guard: true when a click comes less than 500 ms after the last stop.
bool PlayClickTooSoon();

// Chases the channel state of the edited sequence to bar (events up to and including the first tick of
// the next bar) into SeqChannel(0..15), and sets SequencerPlayEventId to the last event before that tick.
void SequencerSetBar(int32_t bar);
// Sends the chased state of the 16 channels to the MIDI output.
void SequencerSendChannels();

// The sequence the current view edits: the style's (id + 100) in the style editor, else the song.
int32_t DefinedSeqId();
// The style editor's simple view maps channels and tracks (part -1: the selected variation); elsewhere the
// identity. -1 when the engine gives none.
int32_t SimpleChanToTrack(int32_t part, int32_t channel);
int32_t SimpleTrackToChan(int32_t part, int32_t track);
bool IsAlternate(int32_t channel);

} // namespace GlobalStuff

namespace zel::playback {

// The application's playback-display thread, or nullptr when there is none.
CSequencerPlay* sequencerPlay();
// Wakes the playback-display thread after the engine was started (or a playlist row that plays nothing was
// opened): it runs a pass for it, also when it was still ending its last one.
void wakeSequencerPlay();
// The rest of a thread that follows a play until the play position reaches `tick`: the milliseconds until then
// at the tempo playing now, at most longestMs; usualMs when the tick is reached already or nothing plays.
int followPauseMs(int32_t tick, int usualMs, int longestMs);

} // namespace zel::playback
