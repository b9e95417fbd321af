#pragma once

// The multi voice that the live input plays on: the live window's voice keys choose it (program's thread), and
// the notes of the MIDI inputs (their threads) and of the live window's note keys sound on its layers as the
// player's melody does. Neither locks nor allocates on the notes' side: the voice is packed into atomics, and
// for each channel and key the layer notes its note-on started are kept, so that its note-off ends exactly
// those, whatever voice is in force by then.
//
// The live harmony: while it is on, each note of the melody area on the melody channel gets the chord tones next
// below it, nearest first, on channels 2, 3 and 4: one harmony voice per layer of the voice in force enabled after
// its first, at least one; their velocity is the given percentage of the note's. The harmony notes a note-on
// started end with its note-off.

#include "engine/voices/MultiVoices.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace tq::voices {

class LiveLayers
{
  public:
    static constexpr int kHarmonyVoices = 3;
    static constexpr int kMaxMessages = 2 * (kLayerCount + kHarmonyVoices);
    using Messages = std::array<Message, kMaxMessages>;

    // Program's thread.
    void set(const Layers& layers);
    void setAreas(const KeyboardAreas& areas);
    void clear(); // no voice; notes that sound still end on their layers
    // The harmony on or off; `chordTones` is the chord in force as pitch classes (bit 0 C .. bit 11 B), 0 none.
    void setHarmony(bool on, int chordTones, int percent);

    // Any thread: the messages that play a note-on (velocity above 0) or note-off of `channel` (0..15) and `key`.
    // Returns how many were written; `taken` false means the note itself is to be sent as it is (besides the
    // harmony's messages).
    int note(bool on, int channel, int key, int velocity, Messages& out, bool& taken);

  private:
    int harmony(int channel, int key, int velocity, std::uint64_t layers, Messages& out, int n);

    std::atomic<std::uint64_t> layers_{0}; // 10 bits a layer: mode (3), octave + 2 (3), channel (4); 0 none
    std::atomic<std::uint64_t> areas_{0};
    std::array<std::atomic<std::uint64_t>, 16 * 128> started_{}; // the layer notes each note-on started
    std::atomic<std::uint32_t> harmony_{0}; // bit 31 on; percent (bits 12-18); chord tones (bits 0-11)
    std::array<std::atomic<std::uint64_t>, 16 * 128> harmonyStarted_{}; // the harmony notes each note-on started
};

LiveLayers& liveLayers();

} // namespace tq::voices
