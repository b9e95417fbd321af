#pragma once

// The notes the musician plays live (MIDI inputs while the live functions listen, the live window's note keys):
// moved by the live transposition, and silenced in the left-hand area while the left hand is muted. Each note-on
// keeps what it did for its channel and key, so that its note-off ends exactly that note whatever changed
// meanwhile. Neither locks nor allocates on the notes' side.

#include "engine/voices/MultiVoices.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace tq::voices {

class LivePlayed
{
  public:
    // Program's thread.
    void setTransposition(int semitones);
    void setLeftMuted(bool muted, const KeyboardAreas& areas);
    void clear();

    // Any thread: the key a played note sounds on (key is changed); false when the note is not to sound.
    // `live`: the live settings apply to a note-on (a note-off always follows its note-on).
    bool shape(bool on, int channel, int& key, bool live);

  private:
    static constexpr std::int8_t kDropped = 100;
    std::atomic<int> transposition_{0};
    std::atomic<std::uint32_t> left_{0}; // bit 31 muted; chord channel (bits 8-12, 0 none); highest chord key
    std::array<std::atomic<std::int8_t>, 16 * 128> shift_{};
};

LivePlayed& livePlayed();

} // namespace tq::voices
