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

// The messages that make the voice's layers sound on their channels (stored from 0): for each layer whose mode
// is set (above 0), in layer order, bank select MSB and LSB, program, volume, pan, reverb, chorus and
// modulation, each only when set. Returns how many were written to `out` (0 for a voice that does not exist).
// Allocates nothing, so the player may call it.
int setupMessages(std::int32_t voice, SetupMessages& out);

VoiceTable snapshot();
void replace(const VoiceTable& table);
void resetToDefaults();

} // namespace tq::voices
