/*
 * Keeps the sets of live keys and carries out what they do: a key press ends in calls to the live
 * arranger, in messages to the MIDI ports, or in a preset whose file is handed back to the caller.
 * doKey looks the key up in the set now shown (the main set or an open submenu), while pollInput
 * turns the notes held in the chord area into chords for the same arranger. A performance that
 * began with recording on is stored as a sequence when it stops. The sets are saved with encode
 * and come back in two steps: decode fills a separate Sets, and replace puts it in force.
 */
#include "engine/style/LiveKeys.h"

#include "engine/Engine.h"
#include "engine/EngineState.h"
#include "engine/config/ByteIO.h"
#include "engine/ports/MidiPorts.h"
#include "engine/prefs/Preferences.h"
#include "engine/style/LiveArranger.h"
#include "engine/voices/LiveLayers.h"
#include "engine/voices/LivePlayed.h"
#include "engine/voices/MultiVoices.h"

#include <algorithm>
#include <cstring>

namespace tq::style {

namespace {

// The caller's file buffer must hold at least this many bytes, as copyText is told this size and
// not the real one.
constexpr std::size_t kFileBuf = 512;
// Serves twice: as the most bytes playPreset copies into the caller's buffer, and as the longest
// save info decodeAction accepts.
constexpr std::size_t kSaveInfoBuf = 4000;

void sendMessage(const std::uint8_t* m, std::size_t n)
{
    ports().sendChannel(m, n, -1);
}

// Holds for channel messages (status 80 to EF) alone: program change and channel pressure have one
// data byte, the others two. Callers must deal with statuses from F0 up beforehand, as those would
// wrongly count as three bytes here.
std::size_t liveMessageLength(std::uint8_t status)
{
    const int kind = status & 0xF0;
    return (kind == 0xC0 || kind == 0xD0) ? 2 : 3;
}

// One row of kFunctions. The row's position is the function id (0 to 78) that keys store and
// doFunction takes, so a row put in or moved would change what existing keys mean.
struct FunctionText
{
    const char* name;
    const char* description;
    // A key's label when the name is too wide for a key (none: the name).
    const char* label = nullptr;
};

// clang-format off
constexpr FunctionText kFunctions[79] = {
    {"Variation up", "Switches to the next main variation (A to D) at the next bar."},
    {"Variation down", "Switches to the previous main variation (D to A) at the next bar."},
    {"Fill in", "Plays the fill of the current variation in the next bar."},
    {"Intro/Ending", "Before the start: the accompaniment starts with the intro. While playing: the ending follows.", "Intro / Ending"},
    {"Main A", "Main variation A."}, {"Main B", "Main variation B."}, {"Main C", "Main variation C."},
    {"Main D", "Main variation D."}, {"Fill in AA", "Fill of variation A."}, {"Fill in BB", "Fill of variation B."},
    {"Fill in CC", "Fill of variation C."}, {"Fill in DD", "Fill of variation D."}, {"Intro A", "Intro A."},
    {"Intro B", "Intro B."}, {"Intro C", "Intro C."}, {"Ending A", "Ending A."}, {"Ending B", "Ending B."},
    {"Ending C", "Ending C."}, {"Break", "A bar of silence in the accompaniment."},
    {"Drums volume up", "Raises the drums volume by 10.", "Drums vol +"}, {"Drums volume down", "Lowers the drums volume by 10.", "Drums vol -"},
    {"Bass volume up", "Raises the bass volume by 10.", "Bass vol +"}, {"Bass volume down", "Lowers the bass volume by 10.", "Bass vol -"},
    {"Other volume up", "Raises the volume of the other parts by 10.", "Other vol +"},
    {"Other volume down", "Lowers the volume of the other parts by 10.", "Other vol -"},
    {"Accompaniment volume up", "Raises the volume of the whole accompaniment by 10.", "Accomp vol +"},
    {"Accompaniment volume down", "Lowers the volume of the whole accompaniment by 10.", "Accomp vol -"},
    {"Right hand volume up", "Raises the volume of the notes you play by 10.", "Right vol +"},
    {"Right hand volume down", "Lowers the volume of the notes you play by 10.", "Right vol -"},
    {"Tempo up", "Raises the tempo by 5 beats a minute."}, {"Tempo down", "Lowers the tempo by 5 beats a minute."},
    {"Transpose up", "The accompaniment and the notes you play one semitone up (up to 12).", "Transp. up"}, {"Transpose down", "The accompaniment and the notes you play one semitone down (down to -12).", "Transp. down"},
    {"Drums on/off", "Mutes or unmutes the drums."}, {"Bass on/off", "Mutes or unmutes the bass."},
    {"Other on/off", "Mutes or unmutes the other parts."}, {"Left hand on/off", "Mutes or unmutes the notes you play in the chord area.", "L. hand on/off"},
    {"Tap tempo", "Sets the tempo from the spacing of the last taps."}, {"Start/Stop", "Starts or stops the accompaniment.", "Start / Stop"},
    {"Chord fingering single", "One key plays a major chord; a black key below it makes it minor, a white key a seventh.", "Fing. single"}, {"Chord fingering fingered", "Chords as played in the chord area.", "Fing. fingered"},
    {"Chord fingering full keyboard", "Chords as played anywhere on the keyboard.", "Fing. full kbd"},
    {"Chord recognition off", "The keyboard changes no chord; the chord keys still do.", "Chords off"}, {"Chord hold on", "Keeps the chord after the keys are let go."},
    {"Chord hold off", "When the chord keys are let go only the drums play on."}, {"Sync start", "Starts with the first chord."},
    {"Sync stop", "Stops when the keys are let go."}, {"Panic", "Stops the accompaniment and silences every channel at once."},
    {"Reset", "Volumes, mutes, transposition, variety, tempo and chord modes back to their defaults."}, {"Split point", "Sets the keyboard split."},
    {"Chord fingering lower", "Chords as played up to the highest chord key.", "Fing. lower"}, {"Preset voice 1", "Voice 1 of the preset played last for the right hand."},
    {"Preset voice 2", "Voice 2 of the preset played last for the right hand."}, {"Preset voice 3", "Voice 3 of the preset played last for the right hand."},
    {"Preset voice 4", "Voice 4 of the preset played last for the right hand."}, {"Tempo reset", "Back to the style's tempo."},
    {"Pause", "Stops the accompaniment, or starts it again on the same chord and variation."}, {"Metronome", "Switches a click on every beat on or off.", "Metro"},
    {"Lyrics normal size", "Shows the lyrics beside the keys again.", "Normal size"}, {"Lyrics page down", "Lyrics one page down.", "Page down"},
    {"Lyrics page up", "Lyrics one page up.", "Page up"}, {"Lyrics full size on/off", "Shows the lyrics over the whole window, or beside the keys again.", "Full size"},
    {"Octave up", "Right hand one octave up."}, {"Octave down", "Right hand one octave down."},
    {"Sustain", "Sustain pedal."}, {"Chord fingering bass", "Chords as played; the lowest key gives the bass note.", "Fing. bass"},
    {"Harmony on/off", "Adds the chord tones below each note you play with the right hand, or stops adding them.", "Harm. on/off"}, {"Next song", "Plays the next preset key."},
    {"Previous song", "Plays the previous preset key.", "Prev. song"}, {"Main up wrap", "Next main variation, D wraps to A."},
    {"Main down wrap", "Previous main variation, A wraps to D.", "Main dn wrap"}, {"Fill to next", "The fill, then the next main variation (D wraps to A)."},
    {"Fill to previous", "The fill, then the previous main variation (A wraps to D).", "Fill to prev."}, {"Variety velocity up", "More variety in the loudness of the accompaniment's notes.", "Variety vel +"},
    {"Variety velocity down", "Less variety in the loudness of the accompaniment's notes.", "Variety vel -"}, {"Variety drums up", "More variety in the drums' timing and loudness.", "Variety drums +"},
    {"Variety drums down", "Less variety in the drums' timing and loudness.", "Variety drums -"}, {"Variety bass up", "More variety in the bass's timing and loudness.", "Variety bass +"},
    {"Variety bass down", "Less variety in the bass's timing and loudness.", "Variety bass -"},
};
// clang-format on

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    // Setting this bit turns A to F into a to f, so both cases are read: 'F' becomes 'f' and gives
    // 15.
    c = static_cast<char>(c | 0x20);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// Cuts the text to fit and ends it with a zero: a size of 512 leaves room for 511 characters. The
// size must be at least 1, since size - 1 is unsigned and would wrap.
void copyText(char* buf, std::size_t size, const std::string& s)
{
    const std::size_t n = std::min(s.size(), size - 1);
    std::memcpy(buf, s.data(), n);
    buf[n] = '\0';
}

} // namespace

std::string functionName(int id)
{
    return id >= 0 && id <= 78 ? kFunctions[id].name : "";
}

// Falls back to the name for functions without a label of their own; an id outside the table gives
// an empty text, as in the two functions beside it.
std::string functionLabel(int id)
{
    if (id < 0 || id > 78) return "";
    return kFunctions[id].label ? kFunctions[id].label : kFunctions[id].name;
}

std::string functionDescription(int id)
{
    return id >= 0 && id <= 78 ? kFunctions[id].description : "";
}

// The main set has its full size from the start, because action() indexes it without looking at
// its length.
LiveKeys::LiveKeys() : main_(kLiveKeys) {}

// Finds a key in the set now shown, so the same number means another action while a submenu is
// open. The pointer leads into the set itself: cut and paste change the key through it, and it
// must not be kept across reset or replace.
KeyAction* LiveKeys::action(int key)
{
    if (key < 0 || key >= kLiveKeys) return nullptr;
    if (menu_ >= 0) {
        // The index operator creates the submenu's set when there is none yet; the resize then
        // gives it all its keys before one is picked.
        std::vector<KeyAction>& set = menus_[menu_];
        set.resize(kLiveKeys);
        return &set[std::size_t(key)];
    }
    return &main_[std::size_t(key)];
}

// When two keys have the same code, the lower key wins. The -1 for an unknown code is then refused
// by the range check in doKey.
int LiveKeys::keyOfCode(int code) const
{
    const auto codes = prefs::current().keyCodes;
    for (int k = 0; k < kLiveKeys; ++k)
        if (codes[std::size_t(k)] == code) return k;
    return -1;
}

// Reads the text into bytes first and then sends message by message. Messages before a faulty one
// have therefore gone out already when the rest is given up.
void LiveKeys::sendBytes(const std::string& hex)
{
    std::vector<std::uint8_t> bytes;
    int hi = -1;
    for (char c : hex) {
        const int d = hexDigit(c);
        if (d < 0) {
            // Any other character ends a half-read pair, so the two digits of a byte must stand
            // together: "90 3C 64" gives three bytes, "9 0" gives none.
            hi = -1;
            continue;
        }
        if (hi < 0) {
            hi = d;
        } else {
            bytes.push_back(static_cast<std::uint8_t>(hi * 16 + d));
            hi = -1;
        }
    }
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::uint8_t st = bytes[i];
        // Running status is not carried on: of 90 3C 64 40 64 the first three bytes go out as a
        // note, and 40 and 64 are skipped.
        if (st < 0x80) {
            ++i; // a data byte without its status
            continue;
        }
        if (st == 0xF0) {
            // System exclusive: up to and with its end byte, to every destination in use.
            std::size_t end = i + 1;
            // Stops at the first byte with its high bit set, whatever it is. Only f7 there makes
            // the message complete; another status byte inside it counts as a missing end.
            while (end < bytes.size() && bytes[end] < 0x80)
                ++end;
            if (end >= bytes.size() || bytes[end] != 0xF7) {
                logLine(kLogError,
                        "LiveDoKeyAction: system-exclusive message without its end byte f7 in \"" + hex + "\"");
                return;
            }
            ports().sendToUsed(bytes.data() + i, end + 1 - i, -1);
            i = end + 1;
            continue;
        }
        if (st > 0xF0) {
            // System common (song position, song select, time code: with their data bytes) and real time.
            const std::size_t n = st == 0xF2 ? 3 : (st == 0xF1 || st == 0xF3) ? 2 : 1;
            // Checked before the data bytes are read, since the text may end in the middle of a
            // message and bytes[i + d] would then lie past the end.
            if (i + n > bytes.size()) {
                logLine(kLogError, "LiveDoKeyAction: incomplete MIDI message in \"" + hex + "\"");
                return;
            }
            std::uint8_t m[3] = {st, 0, 0};
            for (std::size_t d = 1; d < n; ++d)
                m[d] = static_cast<std::uint8_t>(bytes[i + d] & 0x7F);
            ports().sendToUsed(m, n, -1);
            i += n;
            continue;
        }
        const std::size_t n = liveMessageLength(st);
        if (i + n > bytes.size()) {
            logLine(kLogError, "LiveDoKeyAction: incomplete MIDI message in \"" + hex + "\"");
            return;
        }
        // Data bytes are cut to seven bits so that none can pass for a status: FF is sent as 7F.
        // For a two-byte message the third place stays 0 and is not sent.
        std::uint8_t m[3] = {st, static_cast<std::uint8_t>(bytes[i + 1] & 0x7F),
                             static_cast<std::uint8_t>(n > 2 ? bytes[i + 2] & 0x7F : 0)};
        sendMessage(m, n);
        i += n;
    }
}

// Makes the voice the current one, sends its set-up messages and then hands its layers to the live
// input, so that notes played afterwards find the channels already set up. A voice that does not
// exist is logged and leaves the sound as it was.
void LiveKeys::sendVoice(int voice)
{
    if (!voices::setCurrent(voice)) {
        logLine(kLogError, "LiveDoKeyAction: voice " + std::to_string(voice) + " does not exist");
        return;
    }
    voices::Layers layers{};
    for (int l = 0; l < voices::kLayerCount; ++l)
        voices::layer(voice, l, layers[static_cast<std::size_t>(l)]);
    voices::SetupMessages messages;
    const int n = voices::setupMessages(layers, messages);
    for (int i = 0; i < n; ++i)
        sendMessage(messages[i].bytes, messages[i].length);
    voices::liveLayers().setAreas(voices::keyboardAreasFromPreferences());
    voices::liveLayers().set(layers); // the live input now plays on its layers
}

// Plays a note from a live key as if it came from the right hand's keyboard, with a fixed velocity
// of 100 (64 for the release).
void LiveKeys::playNote(int key, bool released)
{
    int played = std::clamp(key, 0, 127);
    // Comes before the message is built, because the shaping can refuse the note, and m is made
    // from played as it stands after the call.
    if (!voices::livePlayed().shape(!released, 0, played, true)) return;
    const std::uint8_t m[3] = {static_cast<std::uint8_t>(released ? 0x80 : 0x90), static_cast<std::uint8_t>(played),
                               static_cast<std::uint8_t>(released ? 64 : 100)};
    voices::LiveLayers::Messages layered;
    bool taken = false;
    const int n = voices::liveLayers().note(!released, 0, m[1], m[2], layered, taken);
    for (int i = 0; i < n; ++i)
        sendMessage(layered[static_cast<std::size_t>(i)].bytes, layered[static_cast<std::size_t>(i)].length);
    // When the layers have taken the note, their messages replace the plain one; sending both
    // would sound it twice. Otherwise it goes out on the first channel.
    if (!taken) sendMessage(m, 3);
}

// Runs the action of a key going down or up. Returns 1 when what the keys show has changed and
// must be drawn again, else 0. With source 2 the key is a computer key code, which is translated
// first. The file arguments are filled by presets alone and may be null.
int LiveKeys::doKey(int source, int key, bool released, std::int32_t* fileType, char* fileBuf, std::uint8_t* saveInfo,
                    std::int32_t* saveInfoLength)
{
    // Emptied before anything can fail, so that an empty text tells the caller there is no file to
    // open.
    if (fileBuf) fileBuf[0] = '\0';
    if (source == 2) key = keyOfCode(key);
    if (key < 0 || key >= kLiveKeys) {
        logLine(kLogError, "LiveDoKeyAction: no live key " + std::to_string(key) + " (0 to 77)");
        return 0;
    }
    // Works on a copy, so the action stays the same to the end of the call whatever happens to the
    // key sets meanwhile.
    const KeyAction a = *action(key);
    int redraw = 0;
    switch (a.type) {
    case 1:
        if (released) break;
        // The next and previous preset are handled here rather than in the arranger, because they
        // may hand a file back through this call's arguments.
        if (a.func == 67 || a.func == 68)
            redraw = stepPreset(a.func == 67 ? 1 : -1, fileType, fileBuf, saveInfo, saveInfoLength);
        else
            live().doFunction(a.func);
        break;
    case 2:
        if (!released) sendVoice(a.voice);
        break;
    case 3:
        // Pressing sets the chord and letting go reports the release, as with chords from the
        // keyboard; what the release does is up to the arranger's hold setting.
        if (!released)
            live().setChord(a.chordNote, a.chordType, a.chordBass);
        else
            live().chordReleased();
        break;
    case 4:
        playNote(a.note, released);
        break;
    case 5:
        sendBytes(released ? a.bytesUp : a.bytesDown);
        break;
    case 6:
        if (!released) {
            redraw = playPreset(a, fileType, fileBuf, saveInfo, saveInfoLength);
            const auto list = presets();
            // Remembers the place of this preset in the list, so that "Next song" goes on from
            // here. Keys are compared by address, which works only while the submenu is still
            // open: once menu_ is reset below, action(key) would point into the main set.
            for (std::size_t i = 0; i < list.size(); ++i)
                if (list[i].second == action(key)) presetPlayed_ = static_cast<int>(i);
        }
        break;
    case 7:
        // Submenus open from the main set alone, so they do not nest. A key of this type inside a
        // submenu does nothing and leaves it open.
        if (!released && menu_ < 0) {
            menu_ = key;
            menus_[key].resize(kLiveKeys);
            return 1;
        }
        break;
    default:
        break;
    }
    // In a submenu: a key without an action, or any key of a set that returns by itself, shows the main set.
    if (menu_ >= 0 && !released && a.type != 7) {
        // The flag belongs to the main key that opened the submenu, not to the key just pressed.
        // Key releases do not get here, so letting go of the opening key does not close the set at
        // once.
        if (a.type == 0 || main_[std::size_t(menu_)].autoReturn) {
            menu_ = -1;
            redraw = 1;
        }
    }
    return redraw;
}

namespace {

// Tells a value the preset sets from the marker -kPresetUnapplied, which lies below this bound. A
// test for negative numbers would not do, since a transposition may be negative.
bool applied(std::int32_t v)
{
    return v > -kPresetUnapplied / 2;
}

} // namespace

// Applies the preset to the arranger and hands its file, if it has one, to the caller, who has to
// load it. Settings the preset leaves open stay as they are.
int LiveKeys::playPreset(const KeyAction& a, std::int32_t* fileType, char* fileBuf, std::uint8_t* saveInfo,
                         std::int32_t* saveInfoLength)
{
    // Places in values: 0 tempo, 1 to 4 voices, 5 transposition, 6 to 13 pairs of mute and volume,
    // 14 accompaniment volume, 15 right hand volume. The voices are not sent here; presetVoice
    // takes them from lastPreset_ when asked.
    const LivePreset& p = a.preset;
    if (fileBuf && !p.path.empty()) {
        copyText(fileBuf, kFileBuf, p.path);
        if (fileType) *fileType = p.fileType;
        const std::size_t n = std::min(p.saveInfo.size(), kSaveInfoBuf);
        if (saveInfo && n) std::memcpy(saveInfo, p.saveInfo.data(), n);
        // Reports 0 when there is no buffer to copy into, so the length matches the bytes really
        // written.
        if (saveInfoLength) *saveInfoLength = static_cast<std::int32_t>(saveInfo ? n : 0);
    }
    LiveArranger& arranger = live();
    if (p.values[0] > 0) {
        arranger.setTempo(p.values[0]);
        // The caller loads the file after this call, and loading a style would put the style's own
        // tempo in place of the one just set.
        if (fileBuf && !p.path.empty() && p.fileType == 0) arranger.keepTempoForNextStyle();
    }
    if (applied(p.values[5])) arranger.setTransposition(p.values[5]);
    // (mute, volume) of drums, bass, other and the left hand; then the accompaniment and the right hand
    const std::pair<LiveArranger::Part, std::size_t> mixer[] = {
        {LiveArranger::Drums, 6}, {LiveArranger::Bass, 8}, {LiveArranger::Other, 10}, {LiveArranger::Left, 12}};
    for (const auto& [part, at] : mixer) {
        // The volume decides for the whole pair: when it is left open, the mute beside it is
        // ignored too. With values[8] = 1 and values[9] = 70 the bass gets volume 70 and is muted.
        if (!applied(p.values[at + 1])) continue;
        arranger.setVolume(part, p.values[at + 1]);
        // Calls setMuted only for a real change, so a part that is already as the preset wants it
        // is not silenced or made again.
        if (arranger.settings().muted[part] != (p.values[at] == 1)) arranger.setMuted(part, p.values[at] == 1);
    }
    if (applied(p.values[14])) arranger.setVolume(LiveArranger::Accomp, p.values[14]);
    if (applied(p.values[15])) arranger.setVolume(LiveArranger::Right, p.values[15]);
    lastPreset_ = p;
    havePreset_ = true;
    lyrics_ = p.text;
    return 1; // the preset's lyrics are shown
}

// Sends one of the four voices of the preset played last. Without such a preset the marker stands
// in for the voice, so both cases end in the same log line.
void LiveKeys::presetVoice(int slot)
{
    if (slot < 1 || slot > 4) return;
    const std::int32_t v = havePreset_ ? lastPreset_.values[static_cast<std::size_t>(slot)] : -kPresetUnapplied;
    if (!applied(v)) {
        logLine(kLogInfo, "LiveDoFunction: the preset played last has no voice " + std::to_string(slot));
        return;
    }
    sendVoice(v);
}

// Plays the next (step 1) or previous (step -1) preset in the order of presets(), going round at
// both ends. The list is made anew at each call, so edited keys count at once.
int LiveKeys::stepPreset(int step, std::int32_t* fileType, char* fileBuf, std::uint8_t* saveInfo,
                         std::int32_t* saveInfoLength)
{
    const auto list = presets();
    if (list.empty()) {
        logLine(kLogInfo, "LiveDoFunction: no key holds a preset to play next");
        return 0;
    }
    const int n = static_cast<int>(list.size());
    // With no preset played yet, or a remembered place beyond a list that has shrunk, it begins at
    // the first preset going forward and at the last going back. The added n keeps the remainder
    // from being negative: with 3 presets, place 0 and step -1 give (-1 + 3) % 3 = 2.
    const int at =
        presetPlayed_ < 0 || presetPlayed_ >= n ? (step > 0 ? 0 : n - 1) : ((presetPlayed_ + step) % n + n) % n;
    presetPlayed_ = at;
    return playPreset(*list[static_cast<std::size_t>(at)].second, fileType, fileBuf, saveInfo, saveInfoLength);
}

// Moves the key's action out of the set now shown and leaves the key empty. A second cut replaces
// the first.
void LiveKeys::cut(int key)
{
    KeyAction* a = action(key);
    if (!a) return;
    cut_ = *a;
    cutValid_ = true;
    *a = KeyAction{};
}

// The cut action is kept, so it can be pasted on several keys, also in another set than the one it
// came from.
void LiveKeys::paste(int key)
{
    KeyAction* a = action(key);
    if (!a || !cutValid_) return;
    *a = cut_;
}

// Folds the held notes into one octave and compares them with the known shapes from each of the
// twelve possible roots. Root and type get a result only when a shape fits; on false the three
// outputs are untouched. The bass is -1 when the root is the lowest note.
bool recogniseChord(const std::set<int>& notes, int& root, int& type, int& bass)
{
    if (notes.empty()) return false;
    unsigned mask = 0;
    // Notes an octave apart set the same bit, so doubled notes do not matter: 48, 60, 64 and 67
    // give the bits 0, 4 and 7.
    for (int n : notes)
        mask |= 1u << (n % 12);
    struct Shape
    {
        unsigned intervals;
        int type;
    };
    const auto bits = [](std::initializer_list<int> l) {
        unsigned m = 0;
        for (int i : l)
            m |= 1u << i;
        return m;
    };
    // Most specific first.
    const Shape shapes[] = {
        {bits({0, 4, 7, 11}), 2},  {bits({0, 3, 7, 10}), 10}, {bits({0, 4, 7, 10}), 19}, {bits({0, 3, 6, 9}), 18},
        {bits({0, 3, 6, 10}), 11}, {bits({0, 4, 7, 9}), 1},   {bits({0, 3, 7, 9}), 9},   {bits({0, 5, 7, 10}), 20},
        {bits({0, 3, 7, 11}), 15}, {bits({0, 4, 7}), 0},      {bits({0, 3, 7}), 8},      {bits({0, 3, 6}), 17},
        {bits({0, 4, 8}), 7},      {bits({0, 5, 7}), 32},     {bits({0, 7}), 31},        {bits({0}), 30},
    };
    const int lowest = *notes.begin() % 12;
    for (const Shape& s : shapes) {
        // A root at the lowest note wins over the others.
        for (int i = 0; i < 12; ++i) {
            const int r = (lowest + i) % 12;
            // Turns the twelve bits so that root r comes to bit 0. The notes C, E and G are 0x91;
            // seen from E (r = 4) they become 0x109, the intervals 0, 3 and 8.
            const unsigned rotated = ((mask >> r) | (mask << (12 - r))) & 0xFFFu;
            // The match is exact, so one note too many means no chord: C, D, E and G fit no shape.
            if (rotated == s.intervals) {
                root = r;
                type = s.type;
                // E, G, C from the bottom up gives root 0 with bass 4. For shapes that look alike
                // from several roots, starting at the lowest note decides: E, G sharp, C is the
                // augmented chord on E with bass -1.
                bass = r == lowest ? -1 : lowest;
                return true;
            }
        }
    }
    return false;
}

// The highest key names the root and the keys below it the type, by colour alone. With 60 on top,
// 58 (black) gives type 8, 59 (white) type 19, both type 10, and 60 by itself type 0.
bool recogniseSingleFinger(const std::set<int>& notes, int& root, int& type, int& bass)
{
    if (notes.empty()) return false;
    const int top = *notes.rbegin();
    bool black = false, white = false;
    for (int n : notes) {
        if (n == top) continue;
        const int pc = n % 12;
        (pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10 ? black : white) = true;
    }
    root = top % 12;
    type = black && white ? 10 : black ? 8 : white ? 19 : 0;
    bass = -1;
    return true;
}

// Reads the notes the way the fingering setting asks for and passes the chord on. Notes that form
// no chord change nothing, so the chord in force plays on while fingers are still moving.
void LiveKeys::recogniseChord(const std::set<int>& notes)
{
    int root = -1, type = 0, bass = -1;
    const int mode = live().settings().fingering;
    if (mode == LiveArranger::RecognitionOff) return;
    const bool found = mode == LiveArranger::Single ? recogniseSingleFinger(notes, root, type, bass)
                                                    : style::recogniseChord(notes, root, type, bass);
    if (!found) return;
    if (mode != LiveArranger::Bass65) bass = -1; // the bass note comes from the lowest key in bass mode only
    live().setChord(root, type, bass);
}

// Takes the input gathered since the last call and handles it as one batch, leading to at most one
// new chord. Notes on the interface channel are put aside for takeNote; the others may count
// towards the chord.
void LiveKeys::pollInput()
{
    // Set at every call, since reset switches the listening off and nothing else here switches it
    // on again.
    ports().liveListening.store(true, std::memory_order_release);
    std::vector<InputMessage> take;
    ports().drainLive(take);
    if (take.empty()) return;
    const auto lc = prefs::current().liveControl;
    const int chordChannel = lc[1];    // 0 every channel
    const int highestChordKey = lc[2]; // 0: the whole keyboard
    const int uiChannel = lc[9];       // 0 none
    voices::liveLayers().setAreas(voices::keyboardAreasFromPreferences());
    const int fingering = live().settings().fingering;
    bool chordChanged = false;
    bool released = false;
    std::set<int> chord; // the held notes after the last key that went down: a chord let go in this batch counts
    for (const InputMessage& m : take) {
        const int kind = m.bytes[0] & 0xF0;
        const int ch = (m.bytes[0] & 15) + 1;
        if (kind != 0x90 && kind != 0x80) continue;
        const int note = m.bytes[1];
        // A note-on with velocity 0 is a note-off by the MIDI standard; taken as a key press it
        // would leave the note held for good.
        const bool off = kind == 0x80 || m.bytes[2] == 0;
        // Comes before the chord filters, so a key on this channel never changes the chord, even
        // if the chord channel is the same or open to all.
        if (uiChannel != 0 && ch == uiChannel) {
            notes_.emplace_back(note, off ? 1 : 0);
            continue;
        }
        if (chordChannel != 0 && ch != chordChannel) continue;
        // Keys above the chord area belong to the right hand. Full keyboard fingering lifts this
        // limit, as there every key may be part of the chord.
        if (highestChordKey != 0 && note > highestChordKey && fingering != LiveArranger::FullKeyboard) continue;
        if (off) {
            held_.erase(note);
            if (held_.empty()) released = true;
        } else {
            // A key pressed after the last one was let go takes the release back, so changing
            // chords with a short gap within one batch does not count as letting go.
            released = false;
            held_.insert(note);
            chordChanged = true;
            // Kept apart from held_, which goes on shrinking: when C, E and G go down and up
            // within one batch, held_ ends empty but the chord is still read from all three.
            chord = held_;
        }
    }
    // A chord is read when a key goes down; letting every key go keeps the chord while hold is on.
    if (chordChanged) recogniseChord(chord);
    // Comes after the chord, so that for a chord tapped within one batch the arranger gets the new
    // chord first and then its release.
    if (released) live().chordReleased();
}

// Hands out the notes of the interface channel in the order they came, one per call; released is 1
// for a key let go. On false the outputs are untouched.
bool LiveKeys::takeNote(int& note, int& released)
{
    if (notes_.empty()) return false;
    note = notes_.front().first;
    released = notes_.front().second;
    notes_.pop_front();
    return true;
}

void LiveKeys::setRecording(bool on)
{
    (void)live().running(); // a performance that has stopped is kept before recording changes
    // Switching on affects the next performance, because recordingRun_ is set when one starts.
    // Switching off gives up the one under way.
    recording_ = on;
    if (!on) recordingRun_ = false;
}

// Fixes for the whole performance whether it is recorded, so a recording does not begin in the
// middle.
void LiveKeys::accompanimentStarted()
{
    recordingRun_ = recording_;
}

// Stores a finished performance in the first free recording sequence. The mark is cleared before
// anything else, so a second call for the same performance stores nothing.
void LiveKeys::accompanimentStopped(const std::vector<Event>& played, int numerator, int denominator)
{
    if (!recordingRun_) return;
    recordingRun_ = false;
    SequenceStore& store = engine().sequences;
    int id = -1;
    for (int s = kFirstRecording; s <= kLastRecording && id < 0; ++s) {
        const Sequence* seq = store.find(s);
        // A sequence is free when it does not exist, or when it has neither name nor events; one
        // that is empty but named is left to its owner.
        if (!seq || (seq->name().empty() && seq->data().size() == 0)) id = s;
    }
    if (id < 0) {
        logLine(kLogError, "LiveSetRecording: all recordings (sequences 11 to 49) are in use; this one is dropped");
        return;
    }
    // The events are copied because they get new ids: the store hands out a block, and the events
    // take first, first + 1 and so on, in place of the ids from the arranger's private sequence.
    std::vector<Event> events = played;
    const EventId first = store.newEventIds(events.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        events[i].id = first + static_cast<EventId>(i);
        events[i].serial = 0;
    }
    auto data = std::make_shared<SequenceData>();
    data->setBaseTimeSignature(numerator, denominator);
    data->assign(std::move(events));
    Sequence& seq = store.obtain(id);
    seq.reset(std::move(data));
    // The number counts the recordings kept since the last reset and has no tie to the sequence's
    // id. A recording dropped for lack of room does not use one up.
    seq.setName("Live " + std::to_string(++recordings_));
}

// Lists the preset keys of the main set and then of the submenus, whichever set is shown. The
// number beside each counts all keys passed, not just presets, so key 3 of the first submenu gets
// kLiveKeys + 3. The pointers lead into the sets and hold only until these are replaced.
std::vector<std::pair<int, KeyAction*>> LiveKeys::presets()
{
    std::vector<std::pair<int, KeyAction*>> out;
    int index = 0;
    const auto scan = [&](std::vector<KeyAction>& set) {
        for (KeyAction& a : set) {
            if (a.type == 6) out.emplace_back(index, &a);
            ++index;
        }
    };
    scan(main_);
    for (auto& [k, set] : menus_)
        scan(set);
    return out;
}

void LiveKeys::reset()
{
    main_.assign(kLiveKeys, KeyAction{});
    menus_.clear();
    menu_ = -1;
    cut_ = {};
    cutValid_ = false;
    lyrics_.clear();
    held_.clear();
    notes_.clear();
    recording_ = recordingRun_ = false;
    recordings_ = 0;
    presetPlayed_ = -1;
    lastPreset_ = {};
    havePreset_ = false;
    voices::liveLayers().clear();
    // Listening ends before the queue is emptied, and what was waiting is thrown away; otherwise
    // keys played before the reset would be read as a chord at the next poll.
    ports().liveListening.store(false);
    std::vector<InputMessage> drop;
    ports().drainLive(drop);
}

namespace {

// decode refuses any other number, so a change to the fields written below needs a new version,
// and sets saved before it then need their own way of being read.
constexpr std::uint32_t kLiveSetsVersion = 1;

// Longest texts the read-back buffers hold (without their zero).
constexpr std::size_t kMaxBytesText = 511, kMaxLabel = 511, kMaxDescription = 1023, kMaxPath = 511, kMaxShortText = 79,
                      kMaxLyrics = 9999;

// Writes the fields in the fixed order in which decodeAction reads them; the two must be changed
// together, as nothing in the data names a field.
void encodeAction(const KeyAction& a, config::ByteWriter& w)
{
    for (int v : {a.type, a.func, a.voice, a.note, a.chordNote, a.chordType, a.chordBass, a.autoReturn})
        w.i32(v);
    for (const std::string* t : {&a.bytesDown, &a.bytesUp, &a.label, &a.description})
        w.text(*t);
    const LivePreset& p = a.preset;
    w.i32(p.fileType);
    w.text(p.path);
    w.bytesWithLength(p.saveInfo);
    w.text(p.variation);
    w.text(p.font);
    w.text(p.text);
    // The number of values goes along so that decodeAction can refuse data written with another
    // number, instead of reading the next key's fields as values.
    w.u32(static_cast<std::uint32_t>(p.values.size()));
    for (std::int32_t v : p.values)
        w.i32(v);
}

bool decodeAction(config::ByteReader& r, KeyAction& a)
{
    std::int32_t* ints[] = {&a.type,      &a.func,      &a.voice,     &a.note,
                            &a.chordNote, &a.chordType, &a.chordBass, &a.autoReturn};
    for (std::int32_t* v : ints)
        if (!r.i32(*v)) return false;
    // Refuses types doKey has no case for and notes outside the MIDI range.
    if (a.type < 0 || a.type > 7 || a.note < 0 || a.note > 127) return false;
    LivePreset& p = a.preset;
    std::uint32_t count = 0;
    // The text limits match the read-back buffers, so a text that would not fit there fails here.
    // The chain stops at the first failure and leaves the action partly filled.
    if (!r.text(a.bytesDown, kMaxBytesText) || !r.text(a.bytesUp, kMaxBytesText) || !r.text(a.label, kMaxLabel) ||
        !r.text(a.description, kMaxDescription) || !r.i32(p.fileType) || p.fileType < 0 || p.fileType > 2 ||
        !r.text(p.path, kMaxPath) || !r.bytesWithLength(p.saveInfo, kSaveInfoBuf) ||
        !r.text(p.variation, kMaxShortText) || !r.text(p.font, kMaxShortText) || !r.text(p.text, kMaxLyrics) ||
        !r.u32(count) || count != p.values.size())
        return false;
    for (std::int32_t& v : p.values)
        if (!r.i32(v)) return false;
    return true;
}

bool decodeSet(config::ByteReader& r, std::vector<KeyAction>& set)
{
    std::uint32_t count = 0;
    // A set must have exactly the number of keys in use now; a longer or shorter one is refused,
    // not cut or filled up.
    if (!r.u32(count) || count != kLiveKeys) return false;
    set.assign(kLiveKeys, KeyAction{});
    for (KeyAction& a : set)
        if (!decodeAction(r, a)) return false;
    return true;
}

} // namespace

void LiveKeys::encode(config::ByteWriter& w) const
{
    w.u32(kLiveSetsVersion);
    const auto encodeSet = [&w](const std::vector<KeyAction>& set) {
        w.u32(static_cast<std::uint32_t>(set.size()));
        for (const KeyAction& a : set)
            encodeAction(a, w);
    };
    encodeSet(main_);
    w.u32(static_cast<std::uint32_t>(menus_.size()));
    for (const auto& [key, set] : menus_) {
        w.i32(key);
        // Filled up in a copy, since this method may not change the sets and decodeSet accepts
        // full sets only.
        std::vector<KeyAction> full = set;
        full.resize(kLiveKeys);
        encodeSet(full);
    }
}

// Reads into out and touches none of the keys in use, so damaged data leaves them as they are.
// After a failure out may be half filled and must not be given to replace.
bool LiveKeys::decode(config::ByteReader& r, Sets& out, std::string& error)
{
    // Set in advance so that each early return below carries it; it is cleared once everything has
    // been read.
    error = "the live keys section is damaged";
    std::uint32_t version = 0, menus = 0;
    if (!r.u32(version) || version != kLiveSetsVersion || !decodeSet(r, out.main) || !r.u32(menus) ||
        menus > std::uint32_t(kLiveKeys))
        return false;
    out.menus.clear();
    for (std::uint32_t i = 0; i < menus; ++i) {
        std::int32_t key = -1;
        // The check for a key seen before must come ahead of menus[key], which creates the entry.
        // Without it, a second set for the same key would overwrite the first.
        if (!r.i32(key) || key < 0 || key >= kLiveKeys || out.menus.count(key) || !decodeSet(r, out.menus[key]))
            return false;
    }
    error.clear();
    return true;
}

void LiveKeys::replace(Sets sets)
{
    main_ = std::move(sets.main);
    // Brings a set of any length to full size, on which action() relies.
    main_.resize(kLiveKeys);
    menus_ = std::move(sets.menus);
    // Goes back to the main set, because the key whose submenu was open may have another meaning
    // in the new sets.
    menu_ = -1;
}

// The one instance, built at the first call and kept until the program ends.
LiveKeys& liveKeys()
{
    static LiveKeys keys;
    return keys;
}

} // namespace tq::style
