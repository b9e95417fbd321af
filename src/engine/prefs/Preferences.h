#pragma once

// The preferences the engine keeps for the program: advanced settings, live control, MIDI devices,
// slider and function triggers, and the computer-keyboard layout table. They travel inside the
// configuration image (sections "PREF" and "KEYS").

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>

namespace tq::config {
class ByteWriter;
class ByteReader;
} // namespace tq::config

namespace tq::prefs {

inline constexpr int kAdvancedCount = 12;
inline constexpr int kLiveControlCount = 13;
inline constexpr int kMidiDeviceCount = 6;
inline constexpr int kSliderActions = 6;
inline constexpr int kKeyPositions = 78;

// Indexes into Preferences::advanced.
enum Advanced : int {
    CtrlDefault1,
    CtrlDefault7,
    CtrlDefault10,
    CtrlDefault91,
    CtrlDefault93,
    StyleLoudnessCorrection,
    StyleLoudnessVolume,
    StyleLoudnessVelocity,
    XfChords,
    HarmonyPerc,
    MidiFileType,
    MidiFileSubType
};

// Indexes into Preferences::midiDevices. The values are stored only; the ports use them.
enum MidiDevice : int { MidiOut, SynthCompatibility, GmMsb, GmLsb, SyncMaster, MasterIsInput };

struct FunctionTrigger
{
    std::int32_t trigger = 0; // 0 none; 1+n note n; 129+n ctrl n; 257+n patch n; 385+n notes n..n+2
    std::int32_t context = 0; // 0 all channels; 1..16 a channel; 17 after attention
    bool operator==(const FunctionTrigger&) const = default;
};

struct Preferences
{
    std::array<std::int32_t, kAdvancedCount> advanced{};
    std::array<std::int32_t, kLiveControlCount> liveControl{};
    std::array<std::int32_t, kMidiDeviceCount> midiDevices{};
    std::array<std::pair<std::int32_t, std::int32_t>, kSliderActions> sliders{}; // (ctrl index, channel index)
    std::map<std::int32_t, FunctionTrigger> functions; // function ids 0..78 and voice+100; absent = none
    std::array<std::int32_t, kKeyPositions> keyCodes{};

    Preferences(); // the defaults
    bool operator==(const Preferences&) const = default;

    // Allowed ranges, shared by the setters and the image decoder.
    static std::pair<std::int32_t, std::int32_t> advancedRange(int index);
    static std::pair<std::int32_t, std::int32_t> liveControlRange(int index);
    static bool validSlider(std::int32_t action, std::int32_t ctrlIndex, std::int32_t chanIndex, std::string& error);
    static bool validFunction(std::int32_t id, const FunctionTrigger& t, std::string& error);
    static bool validKey(std::int32_t position, std::int32_t code, std::string& error);
    static bool validFunctionId(std::int32_t id) { return (id >= 0 && id <= 78) || (id >= 100 && id <= 599); }

    void encodePrefs(config::ByteWriter& w) const;
    void encodeKeys(config::ByteWriter& w) const;
    // Decode into *this; on failure *this may be partly changed, so decode into a copy.
    bool decodePrefs(config::ByteReader& r, std::string& error);
    bool decodeKeys(config::ByteReader& r, std::string& error);
};

// The default computer-keyboard table: a QWERTY layout of macOS virtual key codes, row by row
// (rows start at positions 0, 14, 28, 42, 55 and 67).
const std::array<std::int32_t, kKeyPositions>& defaultKeyCodes();

// The engine-wide preferences, safe to read from any thread.
Preferences current();
void replace(const Preferences& p);
// Changes the preferences under the store's lock.
void update(const std::function<void(Preferences&)>& edit);
void resetToDefaults();

// Setters of the engine-wide preferences. A value outside its range keeps the stored one; the result
// names the refused values ("" when every value was taken).
std::string setAdvanced(const std::array<std::int32_t, kAdvancedCount>& values);
std::string setLiveControl(const std::array<std::int32_t, kLiveControlCount>& values);
// A negative output or sync master means "no change" and is no error.
std::string setMidiDevices(const std::array<std::int32_t, kMidiDeviceCount>& values);
bool setSlider(std::int32_t action, std::int32_t ctrlIndex, std::int32_t chanIndex, std::string& error);
bool slider(std::int32_t action, std::int32_t& ctrlIndex, std::int32_t& chanIndex);
bool setFunction(std::int32_t id, const FunctionTrigger& trigger, std::string& error);
// Function id -1 (a list header) answers "none"; an unknown id answers false.
bool function(std::int32_t id, FunctionTrigger& out);
bool setKeyCode(std::int32_t position, std::int32_t code, std::string& error);
// -1 for a position outside 0..77.
std::int32_t keyCode(std::int32_t position);

// Standard MIDI File format the writer uses: 0 or 1.
int midiFileFormat();
// 0: one track per channel; 1: keep the tracks as loaded.
int midiFileSubType();
// Chords as XF chord meta events (true) or as marker events.
bool xfChords();

} // namespace tq::prefs
