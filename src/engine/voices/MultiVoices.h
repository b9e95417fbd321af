#pragma once

// The 500 multi voices: a name and four layers of eleven settings each (-1 = not set).
// Unused voices are named "ZZZ". They travel inside the configuration image (section "VOIC").

#include <array>
#include <cstdint>
#include <string>

namespace tq::config {
class ByteWriter;
class ByteReader;
} // namespace tq::config

namespace tq::voices {

inline constexpr int kVoiceCount = 500;
inline constexpr int kLayerCount = 4;
inline constexpr int kLayerValues = 11;
inline constexpr std::size_t kMaxNameLength = 79;
inline constexpr const char* kUnusedName = "ZZZ";

// mode, octave, program, msb, lsb, volume, pan, reverb, chorus, modulation, channel
using Layer = std::array<std::int32_t, kLayerValues>;

struct Voice
{
    std::string name = kUnusedName;
    std::array<Layer, kLayerCount> layers;

    Voice();
    bool operator==(const Voice&) const = default;
};

struct VoiceTable
{
    std::array<Voice, kVoiceCount> voices;
    std::int32_t current = 0;

    bool operator==(const VoiceTable&) const = default;

    void encode(config::ByteWriter& w) const; // only voices that differ from an unused one
    bool decode(config::ByteReader& r, std::string& error);
};

bool validVoice(std::int32_t voice);
bool validLayer(std::int32_t layer);

// The engine-wide table, safe to use from any thread.
std::string name(std::int32_t voice);                      // "" when the voice does not exist
bool setName(std::int32_t voice, const std::string& name); // truncates to 79 bytes
bool layer(std::int32_t voice, std::int32_t layer, Layer& out);
bool setLayer(std::int32_t voice, std::int32_t layer, const Layer& values);
bool setCurrent(std::int32_t voice);
std::int32_t current();

// One MIDI channel message of a voice's set-up.
struct Message
{
    std::uint8_t bytes[3] = {0, 0, 0};
    std::uint8_t length = 0;
};
inline constexpr int kMaxSetupMessages = kLayerCount * 8;
using SetupMessages = std::array<Message, kMaxSetupMessages>;

using Layers = std::array<Layer, kLayerCount>;
using LayerTable = std::array<Layers, kVoiceCount>;

// The messages that make the voice's layers sound on their channels (stored from 0): for each layer whose mode
// is set (above 0), in layer order, bank select MSB and LSB, program, volume, pan, reverb, chorus and
// modulation, each only when set. Returns how many were written to `out` (0 for a voice that does not exist).
int setupMessages(std::int32_t voice, SetupMessages& out);
// The same from layers the caller holds; neither locks nor allocates, so the player may call it.
int setupMessages(const Layers& layers, SetupMessages& out);

// The layers of every voice, copied under the table's lock (the player takes them before it starts).
void copyLayers(LayerTable& out);

// The live-control settings that divide the keyboard among the layers' modes.
struct KeyboardAreas
{
    std::int32_t chordChannel = 0;     // 1..16: notes of this channel are the left hand; 0 every channel
    std::int32_t highestChordKey = 59; // without a chord channel: notes up to it are the left hand
    std::int32_t bassChannel = 0;      // 1..16: notes of this channel are the bass / split; 0 none
    std::int32_t split = 0;            // split key + 1; 0 none. Below the highest chord key the split area
                                       // lies left of it (keys up to the split), else right (from the split on)
};
KeyboardAreas keyboardAreasFromPreferences();

// The channel (0..15) whose notes the voice in force plays: the melody channel 1.
inline constexpr int kMelodyChannel = 0;

// One note a layer plays for a played note.
struct LayerNote
{
    std::uint8_t channel = 0;
    std::uint8_t key = 0;
};
using LayerNotes = std::array<LayerNote, kLayerCount>;

// The notes the layers play for a note on `channel` (0..15) with `key`: each enabled layer whose mode takes the
// note (right hand 1 to 4 the melody area, left hand 5 the chord area, bass / split 6 the split area and the bass
// channel) plays it on its channel moved by its octave shift; a note moved outside 0..127 is dropped for that
// layer, and a layer note equal to an earlier one is played once. Returns how many were written; `taken` tells
// whether some layer took the note (the layers then play it in place of the note itself). Only notes of the
// melody channel, the chord channel and the bass channel are taken. Neither locks nor allocates.
int layerNotes(const Layers& layers, const KeyboardAreas& areas, int channel, int key, LayerNotes& out, bool& taken);
// Whether a note of `channel` (0..15) with `key` lies in the melody (right-hand) area.
bool inMelodyArea(const KeyboardAreas& areas, int channel, int key);
// Whether some layer of the voice is enabled.
bool anyLayerEnabled(const Layers& layers);

VoiceTable snapshot();
void replace(const VoiceTable& table);
void resetToDefaults();

} // namespace tq::voices
