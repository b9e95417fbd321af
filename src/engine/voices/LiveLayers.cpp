/*
 * Turns a live note-on or note-off into the MIDI messages of a layered voice plus its harmony. The
 * setters pack a setting into one atomic word, so a note sees one whole setting, not a mix of old
 * and new fields. A note-on asks layerNotes() for its target notes, records them in started_ under
 * its channel and key, then goes through harmony(), which keeps a record of its own in
 * harmonyStarted_. A note-off works from those two records and does not look at the settings.
 */
#include "engine/voices/LiveLayers.h"

#include <algorithm>

namespace tq::voices {

namespace {

constexpr std::uint64_t kTakenBit = std::uint64_t(1) << 63;
constexpr std::uint64_t kAreasSet = std::uint64_t(1) << 63;
constexpr std::uint32_t kHarmonyOn = 1u << 31;

// Keeps mode, octave and channel, the values layerNotes() reads. A mode outside 1..6 becomes 0,
// which takes no key. Mode 1, octave -1 and channel 3 pack as 1 | 1 << 3 | 3 << 6 = 201 in the
// layer's ten bits.
std::uint64_t packLayers(const Layers& layers)
{
    std::uint64_t packed = 0;
    for (int i = 0; i < kLayerCount; ++i) {
        const Layer& l = layers[static_cast<std::size_t>(i)];
        const std::uint64_t mode = l[0] >= 1 && l[0] <= 6 ? static_cast<std::uint64_t>(l[0]) : 0;
        const std::uint64_t octave = static_cast<std::uint64_t>(std::clamp<std::int32_t>(l[1], -2, 2) + 2);
        const std::uint64_t channel = static_cast<std::uint64_t>(l[10] & 15);
        packed |= (mode | octave << 3 | channel << 6) << (10 * i);
    }
    return packed;
}

Layers unpackLayers(std::uint64_t packed)
{
    Layers layers{};
    for (int i = 0; i < kLayerCount; ++i) {
        const std::uint64_t bits = packed >> (10 * i);
        Layer& l = layers[static_cast<std::size_t>(i)];
        l.fill(-1);
        l[0] = static_cast<std::int32_t>(bits & 7);
        l[1] = static_cast<std::int32_t>((bits >> 3) & 7) - 2;
        l[10] = static_cast<std::int32_t>((bits >> 6) & 15);
    }
    return layers;
}

// kAreasSet marks a stored value, so that areas with zero in every field differ from a word not
// written yet, for which unpackAreas() gives the defaults of KeyboardAreas. The clamps keep a
// field from spilling into its neighbour; a split of 128 needs the eighth bit.
std::uint64_t packAreas(const KeyboardAreas& a)
{
    const auto field = [](std::int32_t v, std::int32_t hi) { return static_cast<std::uint64_t>(std::clamp(v, 0, hi)); };
    return kAreasSet | field(a.chordChannel, 16) | field(a.highestChordKey, 127) << 5 | field(a.bassChannel, 16) << 12 |
           field(a.split, 128) << 17;
}

KeyboardAreas unpackAreas(std::uint64_t packed)
{
    if (!(packed & kAreasSet)) return KeyboardAreas{};
    KeyboardAreas a;
    a.chordChannel = static_cast<std::int32_t>(packed & 31);
    a.highestChordKey = static_cast<std::int32_t>((packed >> 5) & 127);
    a.bassChannel = static_cast<std::int32_t>((packed >> 12) & 31);
    a.split = static_cast<std::int32_t>((packed >> 17) & 255);
    return a;
}

// Layer notes as 12 bits each: present (1), channel (4), key (7).
std::uint64_t packNotes(const LayerNotes& notes, int n)
{
    // The taken bit is set even when n is 0: a key whose layer notes fall off the keyboard is
    // still taken, and its note-off has to learn that.
    std::uint64_t packed = kTakenBit;
    for (int i = 0; i < n; ++i) {
        const LayerNote& ln = notes[static_cast<std::size_t>(i)];
        packed |= (std::uint64_t(0x800) | std::uint64_t(ln.channel & 15) << 7 | std::uint64_t(ln.key & 127))
                  << (12 * i);
    }
    return packed;
}

// Appends a note-off for each slot in use and returns the new message count. Without the present
// bit, channel 0 with key 0 would look like an empty slot.
int sendOffs(std::uint64_t packed, int velocity, LiveLayers::Messages& out, int n)
{
    for (int i = 0; i < kLayerCount; ++i) {
        const std::uint64_t bits = packed >> (12 * i);
        if (!(bits & 0x800)) continue;
        out[static_cast<std::size_t>(n++)] =
            Message{{static_cast<std::uint8_t>(0x80 | ((bits >> 7) & 15)), static_cast<std::uint8_t>(bits & 127),
                     static_cast<std::uint8_t>(velocity & 127)},
                    3};
    }
    return n;
}

} // namespace

void LiveLayers::set(const Layers& layers)
{
    // Zero means no voice and lets note() skip the layers. The test is needed because disabled
    // layers with octave 0 pack to a nonzero word through the octave offset of 2.
    layers_.store(anyLayerEnabled(layers) ? packLayers(layers) : 0, std::memory_order_release);
}

void LiveLayers::setAreas(const KeyboardAreas& areas)
{
    areas_.store(packAreas(areas), std::memory_order_release);
}

void LiveLayers::clear()
{
    layers_.store(0, std::memory_order_release);
}

void LiveLayers::setHarmony(bool on, int chordTones, int percent)
{
    const std::uint32_t tones = static_cast<std::uint32_t>(chordTones) & 0xFFF;
    const std::uint32_t pc = static_cast<std::uint32_t>(std::clamp(percent, 1, 100));
    harmony_.store((on ? kHarmonyOn : 0u) | pc << 12 | tones, std::memory_order_release);
}

int LiveLayers::note(bool on, int channel, int key, int velocity, Messages& out, bool& taken)
{
    taken = false;
    const std::size_t at = static_cast<std::size_t>((channel & 15) * 128 + (key & 127));
    std::atomic<std::uint64_t>& started = started_[at];
    if (!on) {
        // Taking the record out by exchange means that a second note-off for the key finds 0 and
        // is reported as not taken.
        const std::uint64_t was = started.exchange(0, std::memory_order_acq_rel);
        taken = (was & kTakenBit) != 0;
        const int n = taken ? sendOffs(was, velocity, out, 0) : 0;
        return sendOffs(harmonyStarted_[at].exchange(0, std::memory_order_acq_rel), velocity, out, n);
    }
    const std::uint64_t packed = layers_.load(std::memory_order_acquire);
    int n = 0;
    if (packed != 0) {
        LayerNotes notes;
        const int count = layerNotes(unpackLayers(packed), unpackAreas(areas_.load(std::memory_order_acquire)),
                                     channel & 15, key & 127, notes, taken);
        if (taken) {
            // A key struck again before its release ends what it started first.
            n = sendOffs(started.exchange(packNotes(notes, count), std::memory_order_acq_rel), 0, out, 0);
            // The note-ons follow the note-offs, so that a repeated channel and key is struck anew
            // instead of being cut at once.
            for (int i = 0; i < count; ++i) {
                const LayerNote& ln = notes[static_cast<std::size_t>(i)];
                out[static_cast<std::size_t>(n++)] = Message{
                    {static_cast<std::uint8_t>(0x90 | ln.channel), ln.key, static_cast<std::uint8_t>(velocity & 127)},
                    3};
            }
        }
    }
    return harmony(channel & 15, key & 127, velocity, packed, out, n);
}

int LiveLayers::harmony(int channel, int key, int velocity, std::uint64_t layers, Messages& out, int n)
{
    std::atomic<std::uint64_t>& started = harmonyStarted_[static_cast<std::size_t>(channel * 128 + key)];
    const std::uint32_t h = harmony_.load(std::memory_order_acquire);
    const std::uint32_t tones = h & 0xFFF;
    LayerNotes notes;
    // The count stays 0 when no harmony applies; the exchange further down still runs, so harmony
    // left from an earlier strike ends.
    int count = 0;
    if ((h & kHarmonyOn) && tones != 0 && channel == kMelodyChannel &&
        inMelodyArea(unpackAreas(areas_.load(std::memory_order_acquire)), channel, key)) {
        int voices = 0;
        for (int i = 1; i < kLayerCount; ++i)
            if ((layers >> (10 * i)) & 7) ++voices;
        voices = std::clamp(voices, 1, kHarmonyVoices);
        // With C, E and G in force (bits 0, 4 and 7) and three voices, key 64 gives 60, 55 and 52.
        // Low keys may find fewer notes than voices.
        for (int p = key - 1; p >= 0 && count < voices; --p) {
            if (!((tones >> (p % 12)) & 1)) continue;
            notes[static_cast<std::size_t>(count)] =
                LayerNote{static_cast<std::uint8_t>(1 + count), static_cast<std::uint8_t>(p)};
            ++count;
        }
    }
    // A key struck again before its release ends the harmony it started first.
    n = sendOffs(started.exchange(count > 0 ? packNotes(notes, count) : 0, std::memory_order_acq_rel), 0, out, n);
    const int percent = static_cast<int>((h >> 12) & 127);
    // At least 1, because MIDI reads a note-on with velocity 0 as a note-off: velocity 1 at 50
    // percent would come out as 0.
    const auto v = static_cast<std::uint8_t>(std::clamp((velocity & 127) * percent / 100, 1, 127));
    for (int i = 0; i < count; ++i) {
        const LayerNote& ln = notes[static_cast<std::size_t>(i)];
        out[static_cast<std::size_t>(n++)] = Message{{static_cast<std::uint8_t>(0x90 | ln.channel), ln.key, v}, 3};
    }
    return n;
}

LiveLayers& liveLayers()
{
    static LiveLayers layers;
    return layers;
}

} // namespace tq::voices
