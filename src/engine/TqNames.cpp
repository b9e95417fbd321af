// Voices, names and chords: the C functions over tq::voices and tq::names.

#include "engine/EngineState.h"
#include "engine/TextOut.h"
#include "engine/names/Chords.h"
#include "engine/names/GmNames.h"
#include "engine/tqseq.h"
#include "engine/voices/MultiVoices.h"

namespace {

// The C signatures carry no buffer length, so these sizes are the limits handed to copyOut along
// with the caller's bare pointer. They are part of the contract with callers: raising one means
// every caller's buffer has to grow too.
constexpr std::size_t kVoiceNameBuffer = 80;
constexpr std::size_t kNoteNameBuffer = 10;
constexpr std::size_t kNameBuffer = 512;

// The call's own name goes in front, so a log line shows which C function was refused.
void logBad(const tq::ApiCall& call, const std::string& what)
{
    tq::logLine(tq::kLogError, std::string(call.name()) + ": " + what);
}

} // namespace

extern "C" {

// The text is copied out before the voice is checked, so the buffer is written on the -1 path as
// well. A bad voice is reported by the return value alone; nothing is logged here.
int32_t GetVoiceName(int32_t voice, char* name)
{
    tq::ApiCall call("GetVoiceName");
    tq::copyOut(name, kVoiceNameBuffer, tq::voices::name(voice)); // "" for a voice that does not exist
    return tq::voices::validVoice(voice) ? 0 : -1;
}

int32_t SetVoiceName(int32_t voice, const char* name)
{
    tq::ApiCall call("SetVoiceName");
    if (!call.require(name, "name is null")) return -1;
    if (!tq::voices::setName(voice, name)) {
        logBad(call, "multi voice " + std::to_string(voice) + " does not exist");
        return -1;
    }
    return 0;
}

int32_t GetVoiceChannel(int32_t voice, int32_t layer, int32_t* mode, int32_t* octave, int32_t* program, int32_t* msb,
                        int32_t* lsb, int32_t* volume, int32_t* pan, int32_t* reverb, int32_t* chorus,
                        int32_t* modulation, int32_t* channel)
{
    tq::ApiCall call("GetVoiceChannel");
    tq::voices::Layer values{};
    // On failure the function leaves before the first putOut, so the caller's variables keep their
    // old contents when -1 comes back.
    if (!tq::voices::layer(voice, layer, values)) {
        logBad(call, "multi voice " + std::to_string(voice) + " layer " + std::to_string(layer) + " does not exist");
        return -1;
    }
    // Slot i receives values[i], so this order has to equal the one SetVoiceChannel uses to fill a
    // layer. The pointers share one type, so a swapped pair would still compile.
    int32_t* outs[tq::voices::kLayerValues] = {mode, octave, program, msb,        lsb,    volume,
                                               pan,  reverb, chorus,  modulation, channel};
    for (int i = 0; i < tq::voices::kLayerValues; ++i)
        tq::putOut(outs[i], values[i]);
    return 0;
}

int32_t SetVoiceChannel(int32_t voice, int32_t layer, int32_t mode, int32_t octave, int32_t program, int32_t msb,
                        int32_t lsb, int32_t volume, int32_t pan, int32_t reverb, int32_t chorus, int32_t modulation,
                        int32_t channel)
{
    tq::ApiCall call("SetVoiceChannel");
    // The braces build the layer by position: mode is value 0 and channel is value 10.
    if (!tq::voices::setLayer(voice, layer,
                              {mode, octave, program, msb, lsb, volume, pan, reverb, chorus, modulation, channel})) {
        logBad(call, "multi voice " + std::to_string(voice) + " layer " + std::to_string(layer) + " does not exist");
        return -1;
    }
    return 0;
}

int32_t SetVoice(int32_t voice)
{
    tq::ApiCall call("SetVoice");
    if (!tq::voices::setCurrent(voice)) {
        logBad(call, "multi voice " + std::to_string(voice) + " does not exist");
        return -1;
    }
    return 0;
}

int32_t GetPatchName(int32_t program, char* name)
{
    tq::ApiCall call("GetPatchName");
    tq::copyOut(name, kNameBuffer, tq::names::patchName(program)); // "" for -1 (no program change)
    // Program -1 fills the buffer but still returns -1, because only 0 to 127 counts as a program.
    return (program >= 0 && program <= 127) ? 0 : -1;
}

int32_t GetDrumKitName(int32_t program, char* name)
{
    tq::ApiCall call("GetDrumKitName");
    tq::copyOut(name, kNameBuffer, tq::names::drumKitName(program));
    return (program >= 0 && program <= 127) ? 0 : -1;
}

int32_t GetNoteName(int32_t note, char* name)
{
    tq::ApiCall call("GetNoteName");
    tq::copyOut(name, kNoteNameBuffer, tq::names::noteName(note));
    return (note >= 0 && note <= 127) ? 0 : -1;
}

int32_t ChordNoteA(int32_t root, char* name)
{
    tq::ApiCall call("ChordNoteA");
    tq::copyOut(name, kNameBuffer, tq::names::chordRootName(root));
    // Roots are the twelve semitones, 0 to 11.
    return (root >= 0 && root <= 11) ? 0 : -1;
}

int32_t ChordTypeA(int32_t type, char* name)
{
    tq::ApiCall call("ChordTypeA");
    tq::copyOut(name, kNameBuffer, tq::names::chordTypeName(type)); // "" for 0 (major)
    // Type 0 succeeds with an empty text, so a caller must use the return value, not the text, to
    // tell major from an unknown type.
    return (type >= 0 && type < tq::names::kChordTypeCount) ? 0 : -1;
}

int32_t ChordTextToNumbers(const char* text, int32_t* root, int32_t* type, int32_t* bass)
{
    tq::ApiCall call("ChordTextToNumbers");
    // A null text is parsed as an empty one. The three numbers are written whatever the outcome,
    // and a negative root is what marks text that names no chord.
    const tq::names::Chord c = tq::names::parseChord(text != nullptr ? text : "");
    tq::putOut(root, c.root);
    tq::putOut(type, c.type);
    tq::putOut(bass, c.bass);
    return c.root >= 0 ? 0 : -1;
}

} // extern "C"
