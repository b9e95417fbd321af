/*
 * Holds the table of multi voices behind one mutex and works out which notes and setup messages a
 * set of layers produces. Callers get copies and hand in whole values, so no reference into the
 * table leaves the lock. encode() and decode() turn a table into bytes and back, while snapshot()
 * and replace() move a whole table out of and into the store. The note functions, layerNotes() and
 * inMelodyArea(), take their layers and areas as arguments and need no lock.
 */
#include "engine/voices/MultiVoices.h"

#include "engine/config/ByteIO.h"
#include "engine/prefs/Preferences.h"

#include <algorithm>

#include <memory>
#include <mutex>

namespace tq::voices {

namespace {

// Off, no octave shift, nothing set, channel 1.
constexpr Layer kUnsetLayer = {0, 0, -1, -1, -1, -1, -1, -1, -1, -1, 0};

struct Store
{
    std::mutex mutex;
    std::unique_ptr<VoiceTable> table = std::make_unique<VoiceTable>();
};

Store& store()
{
    static Store s;
    return s;
}

// Looks at the first byte to be cut off: while it is a UTF-8 continuation byte, the cut moves back
// to the start of that character. A three-byte character starting one byte before the limit is
// therefore dropped whole.
std::string truncateName(const std::string& name)
{
    if (name.size() <= kMaxNameLength) return name;
    std::size_t n = kMaxNameLength;
    while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) // keep UTF-8 sequences whole
        --n;
    return name.substr(0, n);
}

} // namespace

Voice::Voice()
{
    layers.fill(kUnsetLayer);
}

bool validVoice(std::int32_t voice)
{
    return voice >= 0 && voice < kVoiceCount;
}

bool validLayer(std::int32_t layer)
{
    return layer >= 0 && layer < kLayerCount;
}

// Writes just the voices that differ from a new one, each with its number, in rising order as
// decode() demands. The count goes first, so it is worked out in a pass of its own.
void VoiceTable::encode(config::ByteWriter& w) const
{
    const Voice unused;
    std::uint32_t count = 0;
    for (const Voice& v : voices)
        count += (v == unused) ? 0 : 1;
    w.i32(current);
    w.u32(count);
    for (int i = 0; i < kVoiceCount; ++i) {
        if (voices[i] == unused) continue;
        w.u32(static_cast<std::uint32_t>(i));
        w.text(voices[i].name);
        for (const Layer& l : voices[i].layers)
            for (auto v : l)
                w.i32(v);
    }
}

// Fills this table while reading, so after a false return it may hold part of the data and should
// be discarded.
bool VoiceTable::decode(config::ByteReader& r, std::string& error)
{
    std::uint32_t count = 0;
    if (!r.i32(current) || !r.u32(count) || count > kVoiceCount) {
        error = "the multi voices are damaged";
        return false;
    }
    // A current voice out of range falls back to voice 0 instead of failing the whole table.
    if (!validVoice(current)) current = 0;
    voices.fill(Voice{});
    // Starting at -1 lets number 0 through; after that the numbers must rise, which rules out
    // duplicates.
    std::int64_t previous = -1;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t index = 0;
        if (!r.u32(index) || index >= static_cast<std::uint32_t>(kVoiceCount) || index <= previous) {
            error = "a multi voice number is damaged";
            return false;
        }
        previous = index;
        Voice& v = voices[index];
        if (!r.text(v.name, kMaxNameLength)) {
            error = "the name of multi voice " + std::to_string(index) + " is damaged";
            return false;
        }
        for (Layer& l : v.layers)
            for (auto& value : l)
                r.i32(value);
        // The reads of the layer values are not checked one by one; this test catches a failure in
        // them.
        if (!r.ok()) {
            error = "multi voice " + std::to_string(index) + " is cut short";
            return false;
        }
    }
    if (!r.atEnd()) {
        error = "the multi voices are followed by stray bytes";
        return false;
    }
    return true;
}

std::string name(std::int32_t voice)
{
    if (!validVoice(voice)) return {};
    Store& s = store();
    std::lock_guard lock(s.mutex);
    return s.table->voices[voice].name;
}

bool setName(std::int32_t voice, const std::string& name)
{
    if (!validVoice(voice)) return false;
    Store& s = store();
    std::lock_guard lock(s.mutex);
    // Cut to the length that decode() accepts, so that a table with this name can be read back.
    s.table->voices[voice].name = truncateName(name);
    return true;
}

bool layer(std::int32_t voice, std::int32_t layer, Layer& out)
{
    if (!validVoice(voice) || !validLayer(layer)) return false;
    Store& s = store();
    std::lock_guard lock(s.mutex);
    out = s.table->voices[voice].layers[layer];
    return true;
}

bool setLayer(std::int32_t voice, std::int32_t layer, const Layer& values)
{
    if (!validVoice(voice) || !validLayer(layer)) return false;
    Store& s = store();
    std::lock_guard lock(s.mutex);
    // Stored without a range check: setupMessages() masks the values and layerNotes() clamps the
    // octave when they are used.
    s.table->voices[voice].layers[layer] = values;
    return true;
}

bool setCurrent(std::int32_t voice)
{
    if (!validVoice(voice)) return false;
    Store& s = store();
    std::lock_guard lock(s.mutex);
    s.table->current = voice;
    return true;
}

std::int32_t current()
{
    Store& s = store();
    std::lock_guard lock(s.mutex);
    return s.table->current;
}

int setupMessages(std::int32_t voice, SetupMessages& out)
{
    if (!validVoice(voice)) return 0;
    Layers layers;
    {
        // The lock covers just the copy; the messages are built after it is released.
        Store& s = store();
        std::lock_guard lock(s.mutex);
        layers = s.table->voices[voice].layers;
    }
    return setupMessages(layers, out);
}

// Writes up to eight messages for an enabled layer, leaving out values below 0, which mean not
// set.
int setupMessages(const Layers& layers, SetupMessages& out)
{
    int n = 0;
    for (const Layer& v : layers) {
        if (v[0] <= 0) continue; // not enabled
        const auto ch = static_cast<std::uint8_t>(v[10] & 15);
        const auto cc = [&](int controller, std::int32_t value) {
            if (value < 0) return;
            out[n++] = Message{{static_cast<std::uint8_t>(0xB0 | ch), static_cast<std::uint8_t>(controller),
                                static_cast<std::uint8_t>(value & 0x7F)},
                               3};
        };
        // Bank select (controllers 0 and 32) has to come before the program change, since MIDI
        // applies a bank with the next program change.
        cc(0, v[3]);
        cc(32, v[4]);
        if (v[2] >= 0)
            out[n++] = Message{{static_cast<std::uint8_t>(0xC0 | ch), static_cast<std::uint8_t>(v[2] & 0x7F), 0}, 2};
        cc(7, v[5]);
        cc(10, v[6]);
        cc(91, v[7]);
        cc(93, v[8]);
        cc(1, v[9]);
    }
    return n;
}

void copyLayers(LayerTable& out)
{
    // One lock for the whole loop, so the copied layers of the voices belong to the same moment.
    Store& s = store();
    std::lock_guard lock(s.mutex);
    for (int v = 0; v < kVoiceCount; ++v)
        out[v] = s.table->voices[v].layers;
}

KeyboardAreas keyboardAreasFromPreferences()
{
    const auto lc = prefs::current().liveControl;
    KeyboardAreas a;
    a.chordChannel = lc[1];
    a.highestChordKey = lc[2];
    a.bassChannel = lc[3];
    a.split = lc[4];
    return a;
}

namespace {

enum class KeyArea { Melody, Chord, Split };

// The first match wins: bass channel, split keys, chord channel, highest chord key. The split is
// stored as key + 1, with 0 for none, and runs from its key towards the nearer end as seen from
// the chord limit. With a highest chord key of 59, split 41 covers keys 0..40 and split 73 covers
// keys 72..127. Once a chord channel is set, the channel alone separates chord from melody.
KeyArea keyAreaOf(const KeyboardAreas& a, int channel, int key)
{
    if (a.bassChannel >= 1 && a.bassChannel <= 16 && channel == a.bassChannel - 1) return KeyArea::Split;
    if (a.split >= 1) {
        const int splitKey = a.split - 1;
        if (splitKey < a.highestChordKey ? key <= splitKey : key >= splitKey) return KeyArea::Split;
    }
    if (a.chordChannel >= 1 && a.chordChannel <= 16)
        return channel == a.chordChannel - 1 ? KeyArea::Chord : KeyArea::Melody;
    return key <= a.highestChordKey ? KeyArea::Chord : KeyArea::Melody;
}

bool modeTakes(std::int32_t mode, KeyArea area)
{
    if (mode >= 1 && mode <= 4) return area == KeyArea::Melody;
    if (mode == 5) return area == KeyArea::Chord;
    if (mode == 6) return area == KeyArea::Split;
    return false;
}

} // namespace

bool inMelodyArea(const KeyboardAreas& areas, int channel, int key)
{
    return keyAreaOf(areas, channel, key) == KeyArea::Melody;
}

bool anyLayerEnabled(const Layers& layers)
{
    for (const Layer& l : layers)
        if (l[0] > 0) return true;
    return false;
}

// Notes from channels other than the melody, chord and bass channels are left untaken.
int layerNotes(const Layers& layers, const KeyboardAreas& areas, int channel, int key, LayerNotes& out, bool& taken)
{
    taken = false;
    const bool source = channel == kMelodyChannel ||
                        (areas.chordChannel >= 1 && areas.chordChannel <= 16 && channel == areas.chordChannel - 1) ||
                        (areas.bassChannel >= 1 && areas.bassChannel <= 16 && channel == areas.bassChannel - 1);
    if (!source) return 0;
    const KeyArea area = keyAreaOf(areas, channel, key);
    int n = 0;
    for (const Layer& l : layers) {
        if (!modeTakes(l[0], area)) continue;
        // Set before the range test, so a key whose moved notes all fall outside 0..127 is silent
        // rather than sent as it is. Key 120 one octave up would be 132 and is skipped.
        taken = true;
        const std::int64_t moved = std::int64_t(key) + std::int64_t(std::clamp<std::int32_t>(l[1], -2, 2)) * 12;
        if (moved < 0 || moved > 127) continue; // no such key on this layer
        const LayerNote note{static_cast<std::uint8_t>(l[10] & 15), static_cast<std::uint8_t>(moved)};
        // Two layers that land on the same channel and key give one note, so that it is not struck
        // twice.
        bool again = false;
        for (int i = 0; i < n; ++i)
            again = again || (out[i].channel == note.channel && out[i].key == note.key);
        if (!again) out[n++] = note;
    }
    return n;
}

VoiceTable snapshot()
{
    Store& s = store();
    std::lock_guard lock(s.mutex);
    return *s.table;
}

void replace(const VoiceTable& table)
{
    // Copied before locking, so other threads do not wait for the allocation and the copying.
    auto copy = std::make_unique<VoiceTable>(table);
    Store& s = store();
    std::lock_guard lock(s.mutex);
    s.table = std::move(copy);
}

void resetToDefaults()
{
    replace(VoiceTable{});
}

} // namespace tq::voices
