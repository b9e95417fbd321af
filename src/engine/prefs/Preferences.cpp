/*
 * Holds one mutex-guarded set of preferences for the whole process, and converts such a set to and
 * from bytes. Setters check values against the range functions before storing them, and the
 * decoders use largely the same checks. Encoding and decoding work on a separate Preferences
 * object and never touch the shared one: a loaded image is decoded into a copy and takes effect
 * once that copy is passed to replace(). Readers get copies or single values, so no reference into
 * the shared set leaves the lock through them.
 */
#include "engine/prefs/Preferences.h"

#include "engine/config/ByteIO.h"

#include <mutex>

namespace tq::prefs {

namespace {

// In the order of enum Advanced: entry 5, StyleLoudnessCorrection, is 2, the top of its range 0 to
// 2, and entry 9, HarmonyPerc, is 60 out of 1 to 100.
constexpr std::array<std::int32_t, kAdvancedCount> kAdvancedDefaults = {0, 100, 64, 40, 0, 2, 100, 100, 1, 60, 1, 1};

// Full fingered, all channels, highest chord key B4 (just below middle C), no bass channel, no split,
// confirm restart on, touch variations off, computer keyboard on all channels, always active, 3*7 grid.
constexpr std::array<std::int32_t, kLiveControlCount> kLiveDefaults = {0, 0, 59, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0};

constexpr std::array<std::int32_t, kMidiDeviceCount> kMidiDefaults = {0, 0, 0, 0, 0, 0};

// macOS virtual key codes.
constexpr std::array<std::int32_t, kKeyPositions> kDefaultKeys = {
    // Esc, F1..F13
    0x35, 0x7A, 0x78, 0x63, 0x76, 0x60, 0x61, 0x62, 0x64, 0x65, 0x6D, 0x67, 0x6F, 0x69,
    // ` 1 2 3 4 5 6 7 8 9 0 - = Delete
    0x32, 0x12, 0x13, 0x14, 0x15, 0x17, 0x16, 0x1A, 0x1C, 0x19, 0x1D, 0x1B, 0x18, 0x33,
    // Tab Q W E R T Y U I O P [ ] Backslash
    0x30, 0x0C, 0x0D, 0x0E, 0x0F, 0x11, 0x10, 0x20, 0x22, 0x1F, 0x23, 0x21, 0x1E, 0x2A,
    // Caps A S D F G H J K L ; ' Return
    0x39, 0x00, 0x01, 0x02, 0x03, 0x05, 0x04, 0x26, 0x28, 0x25, 0x29, 0x27, 0x24,
    // Shift Z X C V B N M , . / RightShift
    0x38, 0x06, 0x07, 0x08, 0x09, 0x0B, 0x2D, 0x2E, 0x2B, 0x2F, 0x2C, 0x3C,
    // Fn Control Option Command Space RightCommand RightOption, then the arrow block: Up above Left Down Right
    0x3F, 0x3B, 0x3A, 0x37, 0x31, 0x36, 0x3D, 0x7E, 0x7B, 0x7D, 0x7C};

// Both ends are included.
bool inRange(std::int32_t v, std::pair<std::int32_t, std::int32_t> r)
{
    return v >= r.first && v <= r.second;
}

// The mutex guards all of prefs; the accessors below hold it for their whole read or write.
struct Store
{
    std::mutex mutex;
    Preferences prefs;
};

Store& store()
{
    // Created on first use, which C++ makes thread-safe, so code running during static
    // initialization can call in too.
    static Store s;
    return s;
}

} // namespace

// Sliders and functions are not listed because their own initializers already give the defaults:
// (0, 0) pairs and an empty map.
Preferences::Preferences()
    : advanced(kAdvancedDefaults), liveControl(kLiveDefaults), midiDevices(kMidiDefaults), keyCodes(kDefaultKeys)
{
}

const std::array<std::int32_t, kKeyPositions>& defaultKeyCodes()
{
    return kDefaultKeys;
}

std::pair<std::int32_t, std::int32_t> Preferences::advancedRange(int index)
{
    // Indexes without a case, such as the controller defaults, take the full 7-bit MIDI range.
    switch (index) {
    case StyleLoudnessCorrection:
        return {0, 2};
    case XfChords:
    case MidiFileType:
    case MidiFileSubType:
        return {0, 1};
    case HarmonyPerc:
        return {1, 100};
    default:
        return {0, 127};
    }
}

std::pair<std::int32_t, std::int32_t> Preferences::liveControlRange(int index)
{
    // One pair for each live control index. Entry 5 spans all of int32, so every value passes
    // there. The index is not checked, so callers must stay within 0 to 12.
    static constexpr std::pair<std::int32_t, std::int32_t> ranges[kLiveControlCount] = {
        {0, 6}, {0, 16}, {0, 127}, {0, 16}, {0, 128}, {INT32_MIN, INT32_MAX}, {0, 1}, {0, 1},
        {0, 2}, {0, 16}, {0, 384}, {0, 4},  {0, 128}};
    return ranges[index];
}

// Like the other two validators, writes `error` only when it returns false.
bool Preferences::validSlider(std::int32_t action, std::int32_t ctrlIndex, std::int32_t chanIndex, std::string& error)
{
    if (action < 0 || action >= kSliderActions) {
        error = "slider action " + std::to_string(action) + " does not exist (0 to 5)";
        return false;
    }
    // Both limits are inclusive, giving 129 controller indexes and 17 channel indexes.
    if (ctrlIndex < 0 || ctrlIndex > 128 || chanIndex < 0 || chanIndex > 16) {
        error = "slider action " + std::to_string(action) + ": controller " + std::to_string(ctrlIndex) +
                " or channel " + std::to_string(chanIndex) + " out of range";
        return false;
    }
    return true;
}

bool Preferences::validFunction(std::int32_t id, const FunctionTrigger& t, std::string& error)
{
    if (!validFunctionId(id)) {
        error = "function id " + std::to_string(id) + " does not exist";
        return false;
    }
    // The limit 510 comes from the three-note triggers: 385+n covers notes n to n+2, so the last n
    // is 125 (385+125 = 510), which ends on note 127.
    if (t.trigger < 0 || t.trigger > 510 || t.context < 0 || t.context > 17) {
        error = "function " + std::to_string(id) + ": trigger " + std::to_string(t.trigger) + " or context " +
                std::to_string(t.context) + " out of range";
        return false;
    }
    return true;
}

bool Preferences::validKey(std::int32_t position, std::int32_t code, std::string& error)
{
    if (position < 0 || position >= kKeyPositions) {
        error = "keyboard position " + std::to_string(position) + " does not exist (0 to 77)";
        return false;
    }
    if (code < 0 || code > 127) {
        error = "key code " + std::to_string(code) + " out of range (0 to 127)";
        return false;
    }
    return true;
}

// Writes each group as a count followed by its values. decodePrefs reads the groups in this same
// order, so a change here needs the matching change there.
void Preferences::encodePrefs(config::ByteWriter& w) const
{
    w.u32(kAdvancedCount);
    for (auto v : advanced)
        w.i32(v);
    w.u32(kLiveControlCount);
    for (auto v : liveControl)
        w.i32(v);
    w.u32(kMidiDeviceCount);
    for (auto v : midiDevices)
        w.i32(v);
    w.u32(kSliderActions);
    for (const auto& [c, ch] : sliders) {
        w.i32(c);
        w.i32(ch);
    }
    // The one count that varies. Each entry takes three 32-bit values, 12 bytes, and the map
    // yields the ids in ascending order.
    w.u32(static_cast<std::uint32_t>(functions.size()));
    for (const auto& [id, t] : functions) {
        w.i32(id);
        w.i32(t.trigger);
        w.i32(t.context);
    }
}

void Preferences::encodeKeys(config::ByteWriter& w) const
{
    w.u32(kKeyPositions);
    for (auto v : keyCodes)
        w.i32(v);
}

namespace {

// Reads one counted group straight into `out`. A value is stored before it is checked, so a
// failure leaves the earlier values, and perhaps the bad one, in place.
template <std::size_t N, typename RangeFn>
bool readGroup(config::ByteReader& r, std::array<std::int32_t, N>& out, RangeFn range, const char* name,
               std::string& error)
{
    std::uint32_t n = 0;
    // The count must match exactly; a shorter or longer group is rejected, not padded or trimmed.
    if (!r.u32(n) || n != N) {
        error = std::string("the ") + name + " preferences are damaged";
        return false;
    }
    for (std::size_t i = 0; i < N; ++i) {
        if (!r.i32(out[i])) {
            error = std::string("the ") + name + " preferences are cut short";
            return false;
        }
        if (!inRange(out[i], range(static_cast<int>(i)))) {
            // Messages count from 1: an advanced value of 0 at index 9 reads "advanced preference
            // 10 is out of range (0)".
            error = std::string(name) + " preference " + std::to_string(i + 1) + " is out of range (" +
                    std::to_string(out[i]) + ")";
            return false;
        }
    }
    return true;
}

} // namespace

bool Preferences::decodePrefs(config::ByteReader& r, std::string& error)
{
    if (!readGroup(r, advanced, advancedRange, "advanced", error) ||
        !readGroup(r, liveControl, liveControlRange, "live control", error) ||
        !readGroup(
            r, midiDevices,
            [](int) {
                // Any 32-bit value is accepted for the MIDI devices here; setMidiDevices applies
                // narrower ranges.
                return std::pair<std::int32_t, std::int32_t>{INT32_MIN, INT32_MAX};
            },
            "MIDI device", error))
        return false;
    std::uint32_t n = 0;
    if (!r.u32(n) || n != kSliderActions) {
        error = "the slider preferences are damaged";
        return false;
    }
    for (int a = 0; a < kSliderActions; ++a) {
        auto& [c, ch] = sliders[a];
        // The checks short-circuit, so validSlider sees a pair only after both of its reads
        // succeeded.
        if (!r.i32(c) || !r.i32(ch) || !validSlider(a, c, ch, error)) {
            // validSlider has already described a bad value; the text is replaced only when the
            // reader itself ran out of data.
            if (r.ok() == false) error = "the slider preferences are cut short";
            return false;
        }
    }
    // Checks that all entries fit before reading them: with 30 bytes left, 30 / 12 = 2, so a count
    // of 3 is refused. Dividing avoids the overflow that n * 12 could have, and this check is why
    // the reads in the loop go untested.
    if (!r.u32(n) || n > r.remaining() / 12) {
        error = "the function preferences are damaged";
        return false;
    }
    // Without this, triggers already in the object would survive next to the loaded ones.
    functions.clear();
    for (std::uint32_t i = 0; i < n; ++i) {
        std::int32_t id = 0;
        FunctionTrigger t;
        r.i32(id);
        r.i32(t.trigger);
        r.i32(t.context);
        if (!validFunction(id, t, error)) return false;
        // If an id occurs twice, the later entry wins.
        functions[id] = t;
    }
    // The reader has to end where this section ends, because leftover bytes count as an error.
    if (!r.atEnd()) {
        error = "the preferences are followed by stray bytes";
        return false;
    }
    return true;
}

bool Preferences::decodeKeys(config::ByteReader& r, std::string& error)
{
    std::uint32_t n = 0;
    if (!r.u32(n) || n != kKeyPositions) {
        error = "the keyboard table is damaged";
        return false;
    }
    // The loop index is the keyboard position, so validKey can fail here on the key code alone.
    for (int i = 0; i < kKeyPositions; ++i) {
        if (!r.i32(keyCodes[i])) {
            error = "the keyboard table is cut short";
            return false;
        }
        if (!validKey(i, keyCodes[i], error)) return false;
    }
    if (!r.atEnd()) {
        error = "the keyboard table is followed by stray bytes";
        return false;
    }
    return true;
}

// Returns a copy made under the lock, so the caller sees one consistent set that later changes
// don't affect.
Preferences current()
{
    Store& s = store();
    std::lock_guard lock(s.mutex);
    return s.prefs;
}

void replace(const Preferences& p)
{
    Store& s = store();
    std::lock_guard lock(s.mutex);
    s.prefs = p;
}

// `edit` runs with the mutex held, and the mutex is not recursive: calling current(), a setter or
// any other function of this store from inside it would deadlock. What `edit` writes is not
// range-checked.
void update(const std::function<void(Preferences&)>& edit)
{
    Store& s = store();
    std::lock_guard lock(s.mutex);
    edit(s.prefs);
}

void resetToDefaults()
{
    // Goes through replace(), so readers see either the old set or the complete defaults.
    replace(Preferences{});
}

namespace {

// The caller must hold the store's lock. Each value is judged on its own, so good ones are stored
// even when others are refused. Passing 3 at index 5 and 0 at index 9 to setAdvanced gives
// "Advanced preferences out of range, kept the old value 6 (3), value 10 (0)".
template <std::size_t N, typename RangeFn>
std::string storeInRange(std::array<std::int32_t, N>& target, const std::array<std::int32_t, N>& values, RangeFn range,
                         const char* group)
{
    std::string refused;
    for (std::size_t i = 0; i < N; ++i) {
        if (inRange(values[i], range(static_cast<int>(i)))) {
            target[i] = values[i];
        } else {
            refused += refused.empty() ? "" : ", ";
            refused += "value " + std::to_string(i + 1) + " (" + std::to_string(values[i]) + ")";
        }
    }
    return refused.empty() ? refused : std::string(group) + " preferences out of range, kept the old " + refused;
}

} // namespace

std::string setAdvanced(const std::array<std::int32_t, kAdvancedCount>& values)
{
    Store& s = store();
    std::lock_guard lock(s.mutex);
    return storeInRange(s.prefs.advanced, values, Preferences::advancedRange, "Advanced");
}

std::string setLiveControl(const std::array<std::int32_t, kLiveControlCount>& values)
{
    Store& s = store();
    std::lock_guard lock(s.mutex);
    return storeInRange(s.prefs.liveControl, values, Preferences::liveControlRange, "Live control");
}

std::string setMidiDevices(const std::array<std::int32_t, kMidiDeviceCount>& values)
{
    // MidiOut and SyncMaster take the default case: any non-negative number.
    auto range = [](int i) -> std::pair<std::int32_t, std::int32_t> {
        switch (i) {
        case SynthCompatibility:
            return {0, 2};
        case GmMsb:
        case GmLsb:
            return {0, 127};
        case MasterIsInput:
            return {0, 1};
        default:
            return {0, INT32_MAX};
        }
    };
    std::array<std::int32_t, kMidiDeviceCount> v = values;
    Store& s = store();
    std::lock_guard lock(s.mutex);
    // Filling in the stored value before the range check keeps a negative "no change" from being
    // reported as refused. It happens under the same lock as the store, so no other thread can
    // change the value in between.
    if (v[MidiOut] < 0) v[MidiOut] = s.prefs.midiDevices[MidiOut];
    if (v[SyncMaster] < 0) v[SyncMaster] = s.prefs.midiDevices[SyncMaster];
    return storeInRange(s.prefs.midiDevices, v, range, "MIDI device");
}

bool setSlider(std::int32_t action, std::int32_t ctrlIndex, std::int32_t chanIndex, std::string& error)
{
    // Checked before the lock is taken; the check also makes `action` a valid array index.
    if (!Preferences::validSlider(action, ctrlIndex, chanIndex, error)) return false;
    Store& s = store();
    std::lock_guard lock(s.mutex);
    s.prefs.sliders[action] = {ctrlIndex, chanIndex};
    return true;
}

bool slider(std::int32_t action, std::int32_t& ctrlIndex, std::int32_t& chanIndex)
{
    // On false both outputs keep the values they had.
    if (action < 0 || action >= kSliderActions) return false;
    Store& s = store();
    std::lock_guard lock(s.mutex);
    ctrlIndex = s.prefs.sliders[action].first;
    chanIndex = s.prefs.sliders[action].second;
    return true;
}

bool setFunction(std::int32_t id, const FunctionTrigger& trigger, std::string& error)
{
    if (!Preferences::validFunction(id, trigger, error)) return false;
    Store& s = store();
    std::lock_guard lock(s.mutex);
    // A trigger equal to the default means none, so its entry is removed; the map then doesn't
    // grow with empty entries.
    if (trigger == FunctionTrigger{})
        s.prefs.functions.erase(id);
    else
        s.prefs.functions[id] = trigger;
    return true;
}

bool function(std::int32_t id, FunctionTrigger& out)
{
    if (id == -1) {
        out = FunctionTrigger{};
        return true;
    }
    if (!Preferences::validFunctionId(id)) return false;
    Store& s = store();
    std::lock_guard lock(s.mutex);
    // Uses find() because operator[] would insert an entry for every id merely asked about.
    const auto it = s.prefs.functions.find(id);
    out = it == s.prefs.functions.end() ? FunctionTrigger{} : it->second;
    return true;
}

bool setKeyCode(std::int32_t position, std::int32_t code, std::string& error)
{
    if (!Preferences::validKey(position, code, error)) return false;
    Store& s = store();
    std::lock_guard lock(s.mutex);
    s.prefs.keyCodes[position] = code;
    return true;
}

std::int32_t keyCode(std::int32_t position)
{
    // Real key codes start at 0, so -1 can't be confused with one.
    if (position < 0 || position >= kKeyPositions) return -1;
    Store& s = store();
    std::lock_guard lock(s.mutex);
    return s.prefs.keyCodes[position];
}

int midiFileFormat()
{
    Store& s = store();
    std::lock_guard lock(s.mutex);
    // Maps every non-zero value to 1, so the result is 0 or 1 even if update() or replace() stored
    // something else.
    return s.prefs.advanced[MidiFileType] == 0 ? 0 : 1;
}

int midiFileSubType()
{
    Store& s = store();
    std::lock_guard lock(s.mutex);
    // Here it is the other way round: anything but 1 counts as 0, so a stored 5 gives 0, while
    // midiFileFormat would give 1.
    return s.prefs.advanced[MidiFileSubType] == 1 ? 1 : 0;
}

bool xfChords()
{
    Store& s = store();
    std::lock_guard lock(s.mutex);
    return s.prefs.advanced[XfChords] == 1;
}

} // namespace tq::prefs
