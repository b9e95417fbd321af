#pragma once

// The multi voice that the live input plays on: the live window's voice keys choose it (program's thread), and
// the notes of the MIDI inputs (their threads) and of the live window's note keys sound on its layers as the
// player's melody does. Neither locks nor allocates on the notes' side: the voice is packed into atomics, and
// for each channel and key the layer notes its note-on started are kept, so that its note-off ends exactly
// those, whatever voice is in force by then.

#include "engine/voices/MultiVoices.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace tq::voices {

class LiveLayers
{
  public:
    static constexpr int kMaxMessages = 2 * kLayerCount;
    using Messages = std::array<Message, kMaxMessages>;

    // Program's thread.
    void set(const Layers& layers);
    void setAreas(const KeyboardAreas& areas);
    void clear(); // no voice; notes that sound still end on their layers

    // Any thread: the messages that play a note-on (velocity above 0) or note-off of `channel` (0..15) and `key`.
    // Returns how many were written; `taken` false means the note itself is to be sent as it is.
    int note(bool on, int channel, int key, int velocity, Messages& out, bool& taken);

  private:
    std::atomic<std::uint64_t> layers_{0}; // 10 bits a layer: mode (3), octave + 2 (3), channel (4); 0 none
    std::atomic<std::uint64_t> areas_{0};
    std::array<std::atomic<std::uint64_t>, 16 * 128> started_{}; // the layer notes each note-on started
};

LiveLayers& liveLayers();

} // namespace tq::voices
