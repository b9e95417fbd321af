/*
 * Keeps the value lists of a save and a load, and moves the engine's state into and out of image
 * sections. A save runs saveInit, the append calls, then prepare, which adds the encoded engine
 * state. A load decodes the image, restores the engine state and leaves the values to be fetched
 * in order by nextNumber and nextString. The mutex guards the lists and the read position, not the
 * engine state, which is reached through the other modules.
 */
#include "engine/config/ConfigSession.h"

#include "engine/EngineState.h"
#include "engine/config/ByteIO.h"
#include "engine/ports/MidiPorts.h"
#include "engine/prefs/Preferences.h"
#include "engine/style/LiveKeys.h"
#include "engine/voices/MultiVoices.h"
#include "engine/vor/VorArrangement.h"

#include <memory>
#include <set>

namespace tq::config {

namespace {

constexpr std::uint32_t kTagPrefs = makeTag("PREF");
constexpr std::uint32_t kTagKeys = makeTag("KEYS");
constexpr std::uint32_t kTagVoices = makeTag("VOIC");
constexpr std::uint32_t kTagPorts = makeTag("PORT");
constexpr std::uint32_t kTagLive = makeTag("LIVE");
constexpr std::uint32_t kTagGenerators = makeTag("VGEN");
constexpr std::uint32_t kTagArrangement = makeTag("VARR");
// Limits both generator and percussion counts on reading, and sets the upper end of the tag range
// in decodeArrangement.
constexpr std::uint32_t kMaxGenerators = 100000;
// Longest port name accepted when reading, in bytes.
constexpr std::size_t kPortNameMax = 511;

// PORT: 16 × (u32 length + destination name, "" the built-in synthesizer), u32 count + that many input names.
void encodeRouting(const StoredRouting& r, ByteWriter& w)
{
    // No count is written for the outputs: the reader loops over the same fixed set. The inputs
    // vary in number and so carry one.
    for (const std::string& name : r.outputs)
        w.text(name);
    w.u32(static_cast<std::uint32_t>(r.inputs.size()));
    for (const std::string& name : r.inputs)
        w.text(name);
}

bool decodeRouting(ByteReader& r, StoredRouting& out, std::string& error)
{
    for (std::string& name : out.outputs)
        if (!r.text(name, kPortNameMax)) {
            error = "the MIDI port section is damaged";
            return false;
        }
    std::uint32_t inputs = 0;
    // Checked before the resize, so a damaged count cannot allocate a huge list.
    if (!r.u32(inputs) || inputs > MidiPorts::kMaxSources) {
        error = "the MIDI port section is damaged";
        return false;
    }
    out.inputs.resize(inputs);
    for (std::string& name : out.inputs)
        if (!r.text(name, kPortNameMax)) {
            error = "the MIDI port section is damaged";
            return false;
        }
    return true;
}

// Routes the channels as the configuration says: the stored routing, else (an image without one) the
// preferences' output for all channels. Ports that cannot be used are named in one message.
void applyStoredRouting(const StoredRouting* stored, const prefs::Preferences& p)
{
    StoredRouting routing;
    if (stored) {
        routing = *stored;
    } else {
        const std::int32_t out = p.midiDevices[prefs::MidiOut];
        std::string name;
        // With the built-in synthesizer chosen, or a device whose name cannot be found, the
        // current routing stays as it is.
        if (out <= MidiPorts::kSynthDevice || !ports().destinationName(out, name)) return;
        routing.outputs.fill(name);
    }
    const std::vector<std::string> problems = ports().applyRouting(routing);
    if (problems.empty()) return;
    std::string list;
    for (const std::string& line : problems) {
        logLine(kLogError, "MIDI ports of the settings: " + line);
        // Two problems "a" and "b" become "a; b".
        list += (list.empty() ? "" : "; ") + line;
    }
    setMessage("Some MIDI ports of the settings cannot be used, so their channels play on the built-in synthesizer: " +
               list + ".");
}

// VGEN: the loop window's note generators and percussion definitions.
// u32 count + count × 13 i32 (id, program, msb, lsb, type, subtype, lowest, highest, bar, beat, tick, volume,
// velocity), u32 count + count × 6 i32 (tag, drum, bar, beat, tick, velocity).
void encodeGenerators(ByteWriter& w)
{
    // The field order in the two lists below is the file format. decodeGenerators must name the
    // same fields in the same order, or values land in the wrong members without any error.
    const vor::Arrangement& a = vor::arrangement();
    w.u32(static_cast<std::uint32_t>(a.generators().size()));
    for (const vor::NoteGen& g : a.generators())
        for (const int v : {g.id, g.program, g.msb, g.lsb, g.type, g.subtype, g.lowest, g.highest, g.bar, g.beat,
                            g.tick, g.volume, g.velocity})
            w.i32(v);
    w.u32(static_cast<std::uint32_t>(a.percussion().size()));
    for (const vor::PercDef& p : a.percussion())
        for (const int v : {p.tag, p.drum, p.bar, p.beat, p.tick, p.velocity})
            w.i32(v);
}

bool decodeGenerators(ByteReader& r, std::vector<vor::NoteGen>& gens, std::vector<vor::PercDef>& percs,
                      std::string& error)
{
    // Set in advance so that every early return carries it; cleared again once all checks have
    // passed.
    error = "the note generator section is damaged";
    std::uint32_t count = 0;
    // One generator takes 13 × 4 = 52 bytes, so 104 remaining bytes allow at most 2. Dividing the
    // remaining length, instead of multiplying the count, avoids overflow.
    if (!r.u32(count) || count > kMaxGenerators || count > r.remaining() / (13 * 4)) return false;
    gens.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        vor::NoteGen& g = gens[i];
        for (int* v : {&g.id, &g.program, &g.msb, &g.lsb, &g.type, &g.subtype, &g.lowest, &g.highest, &g.bar, &g.beat,
                       &g.tick, &g.volume, &g.velocity})
            if (!r.i32(*v)) return false;
        // The entry at index 3 may hold id 3 or -1, nothing else.
        if (g.id != -1 && g.id != static_cast<int>(i)) return false; // a generator's id is its place
    }
    if (!r.u32(count) || count > kMaxGenerators || count > r.remaining() / (6 * 4)) return false;
    percs.resize(count);
    std::set<int> tags;
    for (vor::PercDef& p : percs) {
        for (int* v : {&p.tag, &p.drum, &p.bar, &p.beat, &p.tick, &p.velocity})
            if (!r.i32(*v)) return false;
        // Percussion tags must be unique and stay below kGeneratorTagBase; a repeated tag refuses
        // the whole section.
        if (p.tag < 0 || p.tag >= vor::kGeneratorTagBase || !tags.insert(p.tag).second) return false;
    }
    if (!r.atEnd()) return false;
    error.clear();
    return true;
}

// VARR: the loop window's arrangement. 6 i32 (record, auto-conductor, balance, tempo, beats per bar, ticks per
// beat), u32 length + chord sequence, 16 × 4 i32 (tag, auto, mute, volume) for the channels, 8 i32 slot tags.
void encodeArrangement(ByteWriter& w)
{
    // A copy of the setting, so the values written below belong to one state of it.
    const vor::ArrangementSetting a = vor::arrangement().setting();
    const vor::Settings& s = a.settings;
    for (const int v : {int(s.record), int(s.autoConductor), s.balance, s.tempo, s.beats, s.steps})
        w.i32(v);
    w.text(s.chords);
    for (const vor::ChannelSetting& c : a.channels)
        for (const int v : {c.tag, int(c.autoInstrument), int(c.mute), c.volume})
            w.i32(v);
    for (const int tag : a.slots)
        w.i32(tag);
}

bool decodeArrangement(ByteReader& r, vor::ArrangementSetting& a, std::string& error)
{
    error = "the arrangement section is damaged";
    // Accepts only 0 and 1; any other number counts as damage instead of being read as true.
    auto flag = [&r](bool& out) {
        std::int32_t v = 0;
        if (!r.i32(v) || (v != 0 && v != 1)) return false;
        out = v != 0;
        return true;
    };
    // Both limits are inclusive. out keeps its old value when the number is refused.
    auto number = [&r](int& out, int low, int high) {
        std::int32_t v = 0;
        if (!r.i32(v) || v < low || v > high) return false;
        out = v;
        return true;
    };
    constexpr int kMaxTag = vor::kGeneratorTagBase + static_cast<int>(kMaxGenerators);
    vor::Settings& s = a.settings;
    // The || chain runs from left to right and stops at the first failure, so its order is also
    // the read order and must match encodeArrangement.
    if (!flag(s.record) || !flag(s.autoConductor) || !number(s.balance, 0, 100) || !number(s.tempo, 20, 999) ||
        !number(s.beats, 1, 12) || !number(s.steps, 1, 12) || !r.text(s.chords, vor::kMaxChordText))
        return false;
    // -1 passes as a channel's tag and as its volume, besides the normal ranges.
    for (vor::ChannelSetting& c : a.channels)
        if (!number(c.tag, -1, kMaxTag) || !flag(c.autoInstrument) || !flag(c.mute) || !number(c.volume, -1, 127))
            return false;
    for (int& tag : a.slots)
        if (!number(tag, -1, kMaxTag)) return false;
    if (!r.atEnd()) return false;
    error.clear();
    return true;
}

} // namespace

// One session for the whole program, created at the first call.
ConfigSession& session()
{
    static ConfigSession s;
    return s;
}

// Starts a new value list. The list from the last load and its read position are not touched, so
// saving does not disturb reading.
void ConfigSession::saveInit()
{
    std::lock_guard lock(mutex_);
    saving_.clear();
}

void ConfigSession::appendNumber(std::int32_t value)
{
    std::lock_guard lock(mutex_);
    saving_.push_back(CfgValue::ofNumber(value));
}

void ConfigSession::appendString(std::string text)
{
    std::lock_guard lock(mutex_);
    saving_.push_back(CfgValue::ofString(std::move(text)));
}

std::vector<std::uint8_t> ConfigSession::prepare(std::int32_t window, const std::array<FileRef, 3>& refs,
                                                 bool installationDefault)
{
    ConfigImage image;
    image.window = window;
    image.installationDefault = installationDefault;
    image.refs = refs;
    // Collected before the lock is taken, so the session's mutex is not held while other modules
    // are called.
    image.state = encodeEngineState();
    std::lock_guard lock(mutex_);
    // Copied, not moved: the list stays until the next saveInit, and prepare can be called again.
    image.values = saving_;
    return encodeConfigImage(image);
}

LoadResult ConfigSession::load(const void* data, std::size_t size, std::string dataFolder)
{
    LoadResult result;
    ConfigImage image;
    const bool decoded =
        decodeConfigImage(data, size, image, result.error) && restoreEngineState(image.state, result.error);
    std::lock_guard lock(mutex_);
    // Done for a refused image too: the folder is the new one and the value list is empty, so
    // nextNumber and nextString return false instead of serving values of an earlier load.
    dataFolder_ = std::move(dataFolder);
    cursor_ = 0;
    loaded_.clear();
    if (!decoded) return result;
    result.ok = true;
    result.window = image.window;
    result.refs = std::move(image.refs);
    result.firstSession = image.installationDefault;
    // The installation's image names its folders and files relative to the data folder they are installed in.
    if (image.installationDefault && !dataFolder_.empty()) {
        // With the folder "/opt/data", "styles/a" becomes "/opt/data/styles/a". Empty paths and
        // those starting with '/' stay as they are.
        std::string base = dataFolder_;
        if (base.back() != '/') base += '/';
        for (FileRef& ref : result.refs)
            if (!ref.path.empty() && ref.path.front() != '/') ref.path = base + ref.path;
    }
    loaded_ = std::move(image.values);
    return result;
}

bool ConfigSession::nextNumber(std::int32_t& value)
{
    std::lock_guard lock(mutex_);
    if (cursor_ >= loaded_.size()) return false;
    // The position moves on whatever the kind, so a mismatch costs one value and later reads stay
    // in step with the list.
    const CfgValue& v = loaded_[cursor_++];
    value = v.isString ? 0 : v.number;
    return true;
}

bool ConfigSession::nextString(std::string& text)
{
    std::lock_guard lock(mutex_);
    if (cursor_ >= loaded_.size()) return false;
    const CfgValue& v = loaded_[cursor_++];
    text = v.isString ? v.text : std::string();
    return true;
}

// Writes all seven sections each time, one writer per section so that its buffer can be moved out.
// The restore goes by tag, so the order here is free.
std::vector<StateSection> encodeEngineState()
{
    std::vector<StateSection> sections;
    const prefs::Preferences p = prefs::current();
    ByteWriter pw;
    p.encodePrefs(pw);
    sections.push_back({kTagPrefs, std::move(pw.bytes())});
    ByteWriter kw;
    p.encodeKeys(kw);
    sections.push_back({kTagKeys, std::move(kw.bytes())});
    ByteWriter vw;
    // The table is held on the heap, not in this function's stack frame.
    auto voices = std::make_unique<voices::VoiceTable>(voices::snapshot());
    voices->encode(vw);
    sections.push_back({kTagVoices, std::move(vw.bytes())});
    ByteWriter rw;
    encodeRouting(ports().storedRouting(), rw);
    sections.push_back({kTagPorts, std::move(rw.bytes())});
    ByteWriter lw;
    style::liveKeys().encode(lw);
    sections.push_back({kTagLive, std::move(lw.bytes())});
    ByteWriter gw;
    encodeGenerators(gw);
    sections.push_back({kTagGenerators, std::move(gw.bytes())});
    ByteWriter aw;
    encodeArrangement(aw);
    sections.push_back({kTagArrangement, std::move(aw.bytes())});
    return sections;
}

// Works in two phases: the loop decodes every section into local objects, and only then is the
// engine changed. A damaged section therefore returns false with the running state untouched.
bool restoreEngineState(const std::vector<StateSection>& sections, std::string& error)
{
    // A section the image lacks leaves that part of the state as it is.
    prefs::Preferences p = prefs::current();
    // Starts from the current voices, as p does from the current preferences.
    auto voiceTable = std::make_unique<voices::VoiceTable>(voices::snapshot());
    bool haveVoices = false;
    bool havePrefs = false;
    // These pointers stay null when the image has no such section, which the second phase takes as
    // "leave it alone".
    std::unique_ptr<StoredRouting> routing;
    std::unique_ptr<style::LiveKeys::Sets> liveSets;
    std::unique_ptr<std::pair<std::vector<vor::NoteGen>, std::vector<vor::PercDef>>> generators;
    std::unique_ptr<vor::ArrangementSetting> arrangement;
    for (const StateSection& s : sections) {
        ByteReader r(s.payload.data(), s.payload.size());
        if (s.tag == kTagPrefs) {
            if (!p.decodePrefs(r, error)) return false;
            havePrefs = true;
        } else if (s.tag == kTagKeys) {
            // PREF and KEYS decode into the same p, so an image with just one of them keeps the
            // current values for the other.
            if (!p.decodeKeys(r, error)) return false;
        } else if (s.tag == kTagVoices) {
            if (!voiceTable->decode(r, error)) return false;
            haveVoices = true;
        } else if (s.tag == kTagPorts) {
            routing = std::make_unique<StoredRouting>();
            if (!decodeRouting(r, *routing, error)) return false;
        } else if (s.tag == kTagLive) {
            liveSets = std::make_unique<style::LiveKeys::Sets>();
            if (!style::LiveKeys::decode(r, *liveSets, error)) return false;
        } else if (s.tag == kTagGenerators) {
            generators = std::make_unique<std::pair<std::vector<vor::NoteGen>, std::vector<vor::PercDef>>>();
            if (!decodeGenerators(r, generators->first, generators->second, error)) return false;
        } else if (s.tag == kTagArrangement) {
            arrangement = std::make_unique<vor::ArrangementSetting>();
            if (!decodeArrangement(r, *arrangement, error)) return false;
        }
        // Sections of later engine versions are skipped.
    }
    // Nothing from here on returns false. Without PREF and KEYS this puts back the preferences
    // read at the start.
    prefs::replace(p);
    if (haveVoices) voices::replace(*voiceTable);
    if (liveSets) style::liveKeys().replace(std::move(*liveSets));
    if (generators) vor::arrangement().replaceGenerators(std::move(generators->first), std::move(generators->second));
    if (arrangement) vor::arrangement().replaceSetting(std::move(*arrangement));
    // An image with PREF but no PORT passes null, and the output of the preferences is used. With
    // neither, the routing is left alone; KEYS alone does not change it.
    if (routing || havePrefs) applyStoredRouting(routing.get(), p);
    return true;
}

} // namespace tq::config
