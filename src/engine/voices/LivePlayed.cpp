/*
 * Shifts or drops live notes and remembers the outcome per channel and incoming key, so that
 * shape() can treat the note-off like its note-on. The setters publish the settings through
 * atomics, and a note-on reads them once.
 */
#include "engine/voices/LivePlayed.h"

#include <algorithm>

namespace tq::voices {

void LivePlayed::setTransposition(int semitones)
{
    transposition_.store(std::clamp(semitones, -12, 12), std::memory_order_release);
}

void LivePlayed::setLeftMuted(bool muted, const KeyboardAreas& areas)
{
    const std::uint32_t channel = static_cast<std::uint32_t>(std::clamp(areas.chordChannel, 0, 16));
    const std::uint32_t highest = static_cast<std::uint32_t>(std::clamp(areas.highestChordKey, 0, 127));
    left_.store((muted ? 1u << 31 : 0u) | channel << 8 | highest, std::memory_order_release);
}

void LivePlayed::clear()
{
    transposition_.store(0, std::memory_order_release);
    left_.store(0, std::memory_order_release);
}

bool LivePlayed::shape(bool on, int channel, int& key, bool live)
{
    std::atomic<std::int8_t>& kept = shift_[static_cast<std::size_t>((channel & 15) * 128 + (key & 127))];
    if (!on) {
        const std::int8_t s = kept.exchange(0, std::memory_order_acq_rel);
        if (s == kDropped) return false;
        key = std::clamp(key + s, 0, 127);
        return true;
    }
    if (!live) {
        // Overwrites an older shift, which the note-off would otherwise apply to this unshifted
        // note.
        kept.store(0, std::memory_order_release);
        return true;
    }
    const std::uint32_t left = left_.load(std::memory_order_acquire);
    if (left & (1u << 31)) {
        const int chordChannel = static_cast<int>((left >> 8) & 31);
        const int highest = static_cast<int>(left & 127);
        // The chord channel counts from 1, so 2 matches channel 1; with 0 the key decides, before
        // transposition.
        const bool inLeft = chordChannel != 0 ? (channel & 15) == chordChannel - 1 : key <= highest;
        if (inLeft) {
            kept.store(kDropped, std::memory_order_release);
            return false;
        }
    }
    const int shift = transposition_.load(std::memory_order_acquire);
    // Dropped rather than clamped, which would sound a wrong pitch: key 120 moved by 12 would be
    // 132.
    if (key + shift < 0 || key + shift > 127) {
        kept.store(kDropped, std::memory_order_release);
        return false;
    }
    kept.store(static_cast<std::int8_t>(shift), std::memory_order_release);
    key += shift;
    return true;
}

LivePlayed& livePlayed()
{
    static LivePlayed played;
    return played;
}

} // namespace tq::voices
