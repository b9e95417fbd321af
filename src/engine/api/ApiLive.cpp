// The live functions: chords, functions, tempo, position and the dashboard of the live arranger; the live
// window's key actions, presets, lyrics, MIDI input and recordings.

#include "engine/api/ApiSupport.h"
#include "engine/names/Chords.h"
#include "engine/names/GmNames.h"
#include "engine/style/LiveArranger.h"
#include "engine/style/LiveKeys.h"
#include "engine/voices/MultiVoices.h"

#include "engine/tqseq.h"
#include <algorithm>

using namespace tq;
using namespace tq::api;

namespace {

// Passes the live window's calls on to the live arranger and the live keys, and copies their state
// back through the caller's pointers. The arranger supplies tempo, position, chord and part
// settings, while the live keys supply a KeyAction for each valid key, besides recording and
// lyrics. A LivePreset sits inside the KeyAction, so LiveSetKeyAction and LiveSetPreset write to
// the same object, and type 6 is the one under which a preset survives. LiveGetActions also polls
// the input, before it reads the arranger's actions.
inline constexpr std::size_t kDashboardNameBuf = 20;
inline constexpr std::size_t kVoiceNameBuf = 512;

// Skips a null pointer, so a caller may pass null for a number it does not want. The value itself
// is worked out before the call, whether or not p is null.
void put(int32_t* p, int32_t v)
{
    if (p) *p = v;
}

// Builds the label of a key that was given none, from the one field its type uses: the function
// for 1, the voice for 2, the chord for 3, the note for 4. Other types get an empty label.
std::string defaultLabel(const style::KeyAction& a)
{
    switch (a.type) {
    case 1:
        return style::functionLabel(a.func);
    case 2: {
        const std::string name = voices::name(a.voice);
        // A voice slot without a name of its own gives an empty label instead of the placeholder
        // text.
        return name == voices::kUnusedName ? std::string() : name;
    }
    case 3:
        // Only roots 0 to 11 are turned into a chord name; a root of -1 or 12 gives an empty
        // label.
        return a.chordNote >= 0 && a.chordNote <= 11 ? names::chordName(a.chordNote, a.chordType, a.chordBass)
                                                     : std::string();
    case 4:
        return names::noteName(a.note);
    default:
        return {};
    }
}

} // namespace

extern "C" {

TQSEQ_API int32_t LiveSetChord(int32_t note, int32_t type, int32_t bass)
{
    ApiCall call("LiveSetChord");
    style::live().setChord(note, type, bass);
    return 0;
}

TQSEQ_API int32_t LiveDoFunction(int32_t functionId)
{
    ApiCall call("LiveDoFunction");
    style::live().doFunction(functionId);
    return 0;
}

TQSEQ_API int32_t LiveSetTempo(int32_t bpm)
{
    ApiCall call("LiveSetTempo");
    style::live().setTempo(bpm);
    return 0;
}

TQSEQ_API int32_t LiveGetTempo(void)
{
    ApiCall call("LiveGetTempo");
    return style::live().tempo();
}

TQSEQ_API int32_t LiveGetBarBeat(int32_t* bar, int32_t* beat)
{
    ApiCall call("LiveGetBarBeat");
    // barBeat() fills these locals by reference, so the caller's pointers are touched only by
    // put() and may be null.
    int b = 0, t = 0;
    style::live().barBeat(b, t);
    put(bar, b);
    put(beat, t);
    return 0;
}

TQSEQ_API int32_t LiveGetActions(int32_t* beat, int32_t* refresh, int32_t* resume, int32_t* note, int32_t* released)
{
    ApiCall call("LiveGetActions");
    style::liveKeys().pollInput(); // a chord played on the input reaches the arranger first
    const style::LiveArranger::Actions a = style::live().actions();
    put(beat, a.beat);
    put(refresh, a.refresh);
    put(resume, 0); // the live arranger never starts a song of its own
    // Both stay 0 if takeNote() writes nothing. The note is fetched after the poll above, so it
    // can reflect input that arrived with this very call.
    int n = 0, r = 0;
    style::liveKeys().takeNote(n, r);
    put(note, n);
    put(released, r);
    return 0;
}

// Collects the whole dashboard in one call: names from the arranger and the voice list, then
// numbers and switches from the arranger's settings. Mutes and other switches are written as 1 or
// 0. The call is more than a read, since it also takes the page request and tells the arranger
// that the dashboard was read.
TQSEQ_API int32_t LiveGetDashboardInfo(char* partName, char* chordName, int32_t* tempo, int32_t* tempoHighlight,
                                       char* voiceName, int32_t* transposition, int32_t* drumsMuted, int32_t* drumsVol,
                                       int32_t* bassMuted, int32_t* bassVol, int32_t* otherMuted, int32_t* otherVol,
                                       int32_t* accompVol, int32_t* leftMuted, int32_t* leftVol, int32_t* rightVol,
                                       int32_t* lyricsFullSize, int32_t* lyricsPage, int32_t* unused19, int32_t* paused,
                                       int32_t* varVelocity, int32_t* varPitch, int32_t* varBass)
{
    ApiCall call("LiveGetDashboardInfo");
    style::LiveArranger& live = style::live();
    if (partName) copyOut(partName, kDashboardNameBuf, live.partName());
    if (chordName) copyOut(chordName, kDashboardNameBuf, live.chordName());
    if (voiceName) {
        const std::string name = voices::name(voices::current());
        copyOut(voiceName, kVoiceNameBuf, name == voices::kUnusedName ? std::string() : name);
    }
    put(tempo, live.tempo());
    // Compares the two tempos as they are now: 126 against a style tempo of 120 gives 1, while
    // setting the style's own 120 by hand gives 0.
    put(tempoHighlight, live.tempo() != live.styleTempo() ? 1 : 0); // a tempo of the musician's own
    const style::LiveArranger::Settings& m = live.settings();
    using P = style::LiveArranger::Part;
    put(transposition, m.transposition);
    put(drumsMuted, m.muted[P::Drums] ? 1 : 0);
    put(drumsVol, m.volume[P::Drums]);
    put(bassMuted, m.muted[P::Bass] ? 1 : 0);
    put(bassVol, m.volume[P::Bass]);
    put(otherMuted, m.muted[P::Other] ? 1 : 0);
    put(otherVol, m.volume[P::Other]);
    put(accompVol, m.volume[P::Accomp]);
    put(leftMuted, m.muted[P::Left] ? 1 : 0);
    put(leftVol, m.volume[P::Left]);
    put(rightVol, m.volume[P::Right]);
    put(lyricsFullSize, live.fullSizeRequest());
    // takePageRequest() runs even when lyricsPage is null, because the argument is evaluated
    // before put() tests the pointer.
    put(lyricsPage, live.takePageRequest());
    put(unused19, 0);
    put(paused, live.paused() ? 1 : 0);
    put(varVelocity, m.variety[0]);
    put(varPitch, m.variety[1]);
    put(varBass, m.variety[2]);
    // Comes last, after every value above has been fetched from the arranger.
    live.dashboardRead();
    return 0;
}

TQSEQ_API int32_t LiveDoKeyAction(int32_t source, int32_t key, int32_t released, int32_t* liveFileType, char* fileBuf,
                                  uint8_t* saveInfo, int32_t* saveInfoLength)
{
    ApiCall call("LiveDoKeyAction");
    // Sources other than 0 and 2 are logged and return 0 before any key is acted on; the output
    // pointers are then left unwritten.
    if (source != 0 && source != 2) {
        logLine(kLogError, "LiveDoKeyAction: unknown source " + std::to_string(source));
        return 0;
    }
    // On a release the file buffer is withheld as null, so doKey() can hand out a file path only
    // on a press. The other pointers are passed on untested.
    return style::liveKeys().doKey(source, key, released != 0, liveFileType, released ? nullptr : fileBuf, saveInfo,
                                   saveInfoLength);
}

TQSEQ_API int32_t LiveSetRecording(int32_t on)
{
    ApiCall call("LiveSetRecording");
    style::liveKeys().setRecording(on != 0);
    return 0;
}

TQSEQ_API int32_t LiveGetRecording(void)
{
    ApiCall call("LiveGetRecording");
    return style::liveKeys().recording() ? 1 : 0;
}

// Reports a key's action together with two states that belong to no single key: the current menu
// and whether a cut or copied key can be pasted. These two are filled in even when the key number
// is invalid.
TQSEQ_API int32_t LiveGetKeyAction(int32_t key, int32_t* type, int32_t* func, int32_t* voice, int32_t* note,
                                   int32_t* chordNote, int32_t* chordType, int32_t* chordBass, char* bytesDown,
                                   char* bytesUp, int32_t* unused11, int32_t* menu, int32_t* autoReturn, char* label,
                                   char* unusedText, char* description, int32_t* paste)
{
    ApiCall call("LiveGetKeyAction");
    style::LiveKeys& keys = style::liveKeys();
    // Stands in for a key that does not exist, so the outputs get the defaults of a fresh
    // KeyAction rather than keeping what the caller had in them.
    static const style::KeyAction none;
    const style::KeyAction* a = keys.action(key);
    if (!a) {
        logLine(kLogError, "LiveGetKeyAction: no live key " + std::to_string(key) + " (0 to 77)");
        a = &none;
    }
    put(type, a->type);
    put(func, a->func);
    put(voice, a->voice);
    put(note, a->note);
    put(chordNote, a->chordNote);
    put(chordType, a->chordType);
    put(chordBass, a->chordBass);
    // The size passed to copyOut is fixed here and not told by the caller: the description needs a
    // buffer of 1024 bytes, the other texts 512 each.
    if (bytesDown) copyOut(bytesDown, 512, a->bytesDown);
    if (bytesUp) copyOut(bytesUp, 512, a->bytesUp);
    put(unused11, 0);
    put(menu, keys.menu());
    put(autoReturn, a->autoReturn);
    if (label) copyOut(label, 512, a->label);
    if (unusedText) copyOut(unusedText, 512, "");
    if (description) copyOut(description, 1024, a->description);
    put(paste, keys.pasteAvailable() ? 1 : 0);
    return 0;
}

// Replaces a key's whole action. Fields not passed in fall back to their defaults, except for the
// preset, which is carried over when the new type is 6.
TQSEQ_API int32_t LiveSetKeyAction(int32_t key, int32_t type, int32_t func, int32_t voice, int32_t note,
                                   int32_t chordNote, int32_t chordType, int32_t chordBass, const char* bytesDown,
                                   const char* bytesUp, int32_t /*zero*/, int32_t autoReturn, const char* label,
                                   const char* description)
{
    ApiCall call("LiveSetKeyAction");
    style::KeyAction* a = style::liveKeys().action(key);
    // Checked before anything is written, so a refused call leaves the key as it was.
    if (!a || type < 0 || type > 7) {
        logLine(kLogError,
                "LiveSetKeyAction: key " + std::to_string(key) + " or type " + std::to_string(type) + " out of range");
        return -1;
    }
    // Must be copied out before the reset on the next line, which wipes the preset along with the
    // rest of the action.
    const style::LivePreset keep = a->preset;
    *a = style::KeyAction{};
    a->type = type;
    a->func = func;
    a->voice = voice;
    // Out of range notes are moved to the nearest MIDI note, 130 to 127 and -5 to 0, whereas
    // function, voice and chord numbers are stored as given.
    a->note = std::clamp(note, 0, 127);
    a->chordNote = chordNote;
    a->chordType = chordType;
    a->chordBass = chordBass;
    a->bytesDown = std::string(textArg(bytesDown));
    a->bytesUp = std::string(textArg(bytesUp));
    a->autoReturn = autoReturn;
    a->label = std::string(textArg(label));
    a->description = std::string(textArg(description));
    // With any other type the preset stays at its defaults, so turning a preset key into a
    // function key, say, discards its preset.
    if (type == 6) a->preset = keep;
    // The dialogs of functions, voices, chords and notes pass no label: the key shows what it plays.
    if (a->label.empty()) a->label = defaultLabel(*a);
    // Only functions have a ready description; for other types an empty one stays empty.
    if (a->description.empty() && type == 1) a->description = style::functionDescription(func);
    return 0;
}

TQSEQ_API int32_t LiveCutKey(int32_t key)
{
    ApiCall call("LiveCutKey");
    style::liveKeys().cut(key);
    return 0;
}

TQSEQ_API int32_t LivePasteKey(int32_t key)
{
    ApiCall call("LivePasteKey");
    style::liveKeys().paste(key);
    return 0;
}

// Reads the preset in a key's action whatever the type of that action is. An invalid key is not
// logged and yields the values of a default preset.
TQSEQ_API int32_t LiveGetPreset(int32_t key, int32_t* fileType, char* path, char* variation, int32_t* tempo,
                                int32_t* voice1, int32_t* voice2, int32_t* voice3, int32_t* voice4,
                                int32_t* transposition, int32_t* drumsMute, int32_t* drumsVol, int32_t* bassMute,
                                int32_t* bassVol, int32_t* otherMute, int32_t* otherVol, int32_t* leftMute,
                                int32_t* leftVol, int32_t* accompVol, int32_t* rightVol, int32_t* unused21, char* font,
                                int32_t* textSize, int32_t* unused24, char* text, int32_t* highestChordKey,
                                int32_t* keyboardSplit)
{
    ApiCall call("LiveGetPreset");
    static const style::KeyAction none;
    const style::KeyAction* a = style::liveKeys().action(key);
    if (!a) a = &none;
    const style::LivePreset& p = a->preset;
    put(fileType, p.fileType);
    if (path) copyOut(path, 512, p.path);
    if (variation) copyOut(variation, 80, p.variation);
    // Must list the pointers in exactly the order in which LiveSetPreset fills p.values, since the
    // two are matched by index alone: tempo is 0, transposition 5, textSize 17 and keyboardSplit
    // 20.
    int32_t* outs[] = {tempo,     voice1,   voice2,   voice3,    voice4,   transposition,   drumsMute,
                       drumsVol,  bassMute, bassVol,  otherMute, otherVol, leftMute,        leftVol,
                       accompVol, rightVol, unused21, textSize,  unused24, highestChordKey, keyboardSplit};
    // Bounded by the preset's values and not by outs, so outs must have at least as many entries
    // as the array; a value added to the preset needs a pointer here too.
    for (std::size_t i = 0; i < p.values.size(); ++i)
        put(outs[i], p.values[i]);
    if (font) copyOut(font, 80, p.font);
    if (text) copyOut(text, 10000, p.text);
    return 0;
}

TQSEQ_API int32_t LiveSetPreset(int32_t key, int32_t fileType, const char* path, int32_t saveInfoLength,
                                const uint8_t* saveInfo, const char* variation, int32_t tempo, int32_t voice1,
                                int32_t voice2, int32_t voice3, int32_t voice4, int32_t transposition,
                                int32_t drumsMute, int32_t drumsVol, int32_t bassMute, int32_t bassVol,
                                int32_t otherMute, int32_t otherVol, int32_t leftMute, int32_t leftVol,
                                int32_t accompVol, int32_t rightVol, int32_t zero23, const char* font, int32_t textSize,
                                int32_t one26, const char* text, int32_t highestChordKey, int32_t keyboardSplit)
{
    ApiCall call("LiveSetPreset");
    style::KeyAction* a = style::liveKeys().action(key);
    // All arguments are judged before the first write, so a refused call keeps the old preset. A
    // save information length of 0 to 4000 is accepted, both ends included.
    if (!a || fileType < 0 || fileType > 2 || saveInfoLength < 0 || saveInfoLength > 4000) {
        logLine(kLogError, "LiveSetPreset: key " + std::to_string(key) + ", file type " + std::to_string(fileType) +
                               " or save information length out of range");
        return -1;
    }
    style::LivePreset& p = a->preset;
    p.fileType = fileType;
    p.path = std::string(textArg(path));
    // A null saveInfo gives an empty range and so clears the stored bytes, whatever length was
    // passed.
    p.saveInfo.assign(saveInfo, saveInfo ? saveInfo + saveInfoLength : saveInfo);
    p.variation = std::string(textArg(variation));
    // The order is shared with the pointer table in LiveGetPreset; changing it in one place alone
    // would hand values back under the wrong names.
    p.values = {tempo,     voice1,   voice2,  voice3,    voice4,   transposition,   drumsMute,
                drumsVol,  bassMute, bassVol, otherMute, otherVol, leftMute,        leftVol,
                accompVol, rightVol, zero23,  textSize,  one26,    highestChordKey, keyboardSplit};
    p.font = std::string(textArg(font));
    p.text = std::string(textArg(text));
    // Marks the key as a preset key, so that a later LiveSetKeyAction with type 6 can change label
    // or description and still keep this preset. The other fields of the action stay as they were.
    a->type = 6;
    return 0;
}

TQSEQ_API int32_t LiveGetLyrics(int32_t* unused1, char* unusedText, int32_t* unused3, int32_t* unused4, char* lyrics)
{
    ApiCall call("LiveGetLyrics");
    put(unused1, 0);
    if (unusedText) copyOut(unusedText, 80, "");
    put(unused3, 0);
    put(unused4, 0);
    if (lyrics) copyOut(lyrics, 10000, style::liveKeys().lyrics());
    return 0;
}

TQSEQ_API int32_t LiveGetCurrentVoiceNr(void)
{
    ApiCall call("LiveGetCurrentVoiceNr");
    return voices::current();
}

// Looks up the name and description by function number, without needing a key. The first text is
// blanked, and each buffer may be null.
TQSEQ_API int32_t GetFunctionDescription(int32_t functionId, char* a, char* name, char* description)
{
    ApiCall call("GetFunctionDescription");
    if (a) copyOut(a, 80, "");
    if (name) copyOut(name, 80, style::functionName(functionId));
    if (description) copyOut(description, 1024, style::functionDescription(functionId));
    return 0;
}

} // extern "C"
