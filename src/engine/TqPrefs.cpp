// Preferences and the computer-keyboard table: the C functions over tq::prefs.

#include "engine/EngineState.h"
#include "engine/prefs/Preferences.h"
#include "engine/tqseq.h"
#include "engine/voices/LiveLayers.h"

namespace prefs = tq::prefs;
namespace voices = tq::voices;

namespace {

// An empty text means nothing was refused, so setters can pass their result straight in without
// testing it first.
void logRefused(const tq::ApiCall& call, const std::string& what)
{
    if (!what.empty()) tq::logLine(tq::kLogError, std::string(call.name()) + ": " + what);
}

} // namespace

extern "C" {

int32_t GetPrefAdvanced(int32_t* ctrlDefault1, int32_t* ctrlDefault7, int32_t* ctrlDefault10, int32_t* ctrlDefault91,
                        int32_t* ctrlDefault93, int32_t* styleLoudnessCorrection, int32_t* styleLoudnessVolume,
                        int32_t* styleLoudnessVelocity, int32_t* xfChords, int32_t* harmonyPerc, int32_t* midiFileType,
                        int32_t* midiFileSubType)
{
    tq::ApiCall call("GetPrefAdvanced");
    const auto a = prefs::current().advanced;
    // The table pairs each pointer with the value of the same index, so it must keep the order in
    // which SetPrefAdvanced lists its arguments. All entries are int32_t pointers, and the
    // compiler would not notice two that changed places.
    int32_t* outs[prefs::kAdvancedCount] = {ctrlDefault1,        ctrlDefault7,          ctrlDefault10,
                                            ctrlDefault91,       ctrlDefault93,         styleLoudnessCorrection,
                                            styleLoudnessVolume, styleLoudnessVelocity, xfChords,
                                            harmonyPerc,         midiFileType,          midiFileSubType};
    for (int i = 0; i < prefs::kAdvancedCount; ++i)
        tq::putOut(outs[i], a[i]);
    return 0;
}

int32_t SetPrefAdvanced(int32_t ctrlDefault1, int32_t ctrlDefault7, int32_t ctrlDefault10, int32_t ctrlDefault91,
                        int32_t ctrlDefault93, int32_t styleLoudnessCorrection, int32_t styleLoudnessVolume,
                        int32_t styleLoudnessVelocity, int32_t xfChords, int32_t harmonyPerc, int32_t midiFileType,
                        int32_t midiFileSubType)
{
    tq::ApiCall call("SetPrefAdvanced");
    // setAdvanced answers with the reason for a refusal, and an empty string means the values were
    // accepted. The twelve values go in as one group, so a caller that wants to change one of them
    // reads the others with GetPrefAdvanced first.
    const std::string refused = prefs::setAdvanced(
        {ctrlDefault1, ctrlDefault7, ctrlDefault10, ctrlDefault91, ctrlDefault93, styleLoudnessCorrection,
         styleLoudnessVolume, styleLoudnessVelocity, xfChords, harmonyPerc, midiFileType, midiFileSubType});
    logRefused(call, refused);
    return refused.empty() ? 0 : -1;
}

int32_t GetPrefLiveControl(int32_t* chordRecognition, int32_t* chordChannel, int32_t* highestChordKey,
                           int32_t* bassChannel, int32_t* split, int32_t* unused6, int32_t* confirmRestart,
                           int32_t* touchVariations, int32_t* uiType, int32_t* uiChannel, int32_t* uiActivation,
                           int32_t* uiButtons, int32_t* chordFixation)
{
    tq::ApiCall call("GetPrefLiveControl");
    const auto v = prefs::current().liveControl;
    // Same pairing by index as in GetPrefAdvanced, here with thirteen values. The sixth slot has
    // to stay in the table even though it is called unused, since dropping it would shift split's
    // followers by one.
    int32_t* outs[prefs::kLiveControlCount] = {
        chordRecognition, chordChannel, highestChordKey, bassChannel,  split,     unused6,      confirmRestart,
        touchVariations,  uiType,       uiChannel,       uiActivation, uiButtons, chordFixation};
    for (int i = 0; i < prefs::kLiveControlCount; ++i)
        tq::putOut(outs[i], v[i]);
    return 0;
}

int32_t SetPrefLiveControl(int32_t chordRecognition, int32_t chordChannel, int32_t highestChordKey, int32_t bassChannel,
                           int32_t split, int32_t zero6, int32_t confirmRestart, int32_t touchVariations,
                           int32_t uiType, int32_t uiChannel, int32_t uiActivation, int32_t uiButtons,
                           int32_t chordFixation)
{
    tq::ApiCall call("SetPrefLiveControl");
    // The order here defines what each index means to GetPrefLiveControl; change both lists
    // together.
    const std::string refused = prefs::setLiveControl({chordRecognition, chordChannel, highestChordKey, bassChannel,
                                                       split, zero6, confirmRestart, touchVariations, uiType, uiChannel,
                                                       uiActivation, uiButtons, chordFixation});
    logRefused(call, refused);
    // The keyboard areas are derived from the stored preferences, not from the arguments, so this
    // must come after setLiveControl to see the new values. It runs whether or not the values were
    // refused, and the live layers then follow whatever is stored.
    voices::liveLayers().setAreas(voices::keyboardAreasFromPreferences());
    return refused.empty() ? 0 : -1;
}

// The MIDI-device values are only stored here; the MIDI ports read them.
int32_t GetPrefMidiDevices(int32_t* midiOut, int32_t* synthCompatibility, int32_t* gmMsb, int32_t* gmLsb,
                           int32_t* syncMaster, int32_t* masterIsInput)
{
    tq::ApiCall call("GetPrefMidiDevices");
    const auto v = prefs::current().midiDevices;
    // Six values, paired by index with the list in SetPrefMidiDevices.
    int32_t* outs[prefs::kMidiDeviceCount] = {midiOut, synthCompatibility, gmMsb, gmLsb, syncMaster, masterIsInput};
    for (int i = 0; i < prefs::kMidiDeviceCount; ++i)
        tq::putOut(outs[i], v[i]);
    return 0;
}

int32_t SetPrefMidiDevices(int32_t midiOut, int32_t synthCompatibility, int32_t gmMsb, int32_t gmLsb,
                           int32_t syncMaster, int32_t masterIsInput)
{
    tq::ApiCall call("SetPrefMidiDevices");
    // An empty result means accepted, as with the other group setters; any other text is logged
    // and turns into -1.
    const std::string refused =
        prefs::setMidiDevices({midiOut, synthCompatibility, gmMsb, gmLsb, syncMaster, masterIsInput});
    logRefused(call, refused);
    return refused.empty() ? 0 : -1;
}

int32_t GetPrefSliderControl(int32_t action, int32_t* ctrlIndex, int32_t* chanIndex)
{
    tq::ApiCall call("GetPrefSliderControl");
    // The values land in locals first, so an unknown action leaves the caller's variables
    // untouched.
    std::int32_t c = 0, ch = 0;
    if (!prefs::slider(action, c, ch)) {
        logRefused(call, "slider action " + std::to_string(action) + " does not exist (0 to 5)");
        return -1;
    }
    tq::putOut(ctrlIndex, c);
    tq::putOut(chanIndex, ch);
    return 0;
}

int32_t SetPrefSliderControl(int32_t action, int32_t ctrlIndex, int32_t chanIndex)
{
    tq::ApiCall call("SetPrefSliderControl");
    std::string error;
    // Unlike the group setters, this one returns a bool and hands the reason back through error,
    // which is logged only on failure.
    if (!prefs::setSlider(action, ctrlIndex, chanIndex, error)) {
        logRefused(call, error);
        return -1;
    }
    return 0;
}

int32_t GetPrefFunctionControl(int32_t functionId, int32_t* trigger, int32_t* context)
{
    tq::ApiCall call("GetPrefFunctionControl");
    prefs::FunctionTrigger t;
    // The result is kept instead of tested at once, because both outputs are written even for an
    // unknown id. The caller then gets what t holds after the lookup, together with -1.
    // GetPrefSliderControl differs here: it writes nothing on failure.
    const bool known = prefs::function(functionId, t);
    tq::putOut(trigger, t.trigger);
    tq::putOut(context, t.context);
    if (!known) {
        logRefused(call, "function id " + std::to_string(functionId) + " does not exist");
        return -1;
    }
    return 0;
}

int32_t SetPrefFunctionControl(int32_t functionId, int32_t trigger, int32_t context)
{
    tq::ApiCall call("SetPrefFunctionControl");
    std::string error;
    // Trigger and context are stored as one pair, in the order of FunctionTrigger's fields, so
    // neither can be set without giving the other.
    if (!prefs::setFunction(functionId, {trigger, context}, error)) {
        logRefused(call, error);
        return -1;
    }
    return 0;
}

int32_t GetKeyCode(int32_t position)
{
    tq::ApiCall call("GetKeyCode");
    const std::int32_t code = prefs::keyCode(position);
    // The key code itself is the return value, so a negative code doubles as the error sign and is
    // passed on as it came. Valid positions run from 0 to 77, which makes 78 keys.
    if (code < 0) logRefused(call, "keyboard position " + std::to_string(position) + " does not exist (0 to 77)");
    return code;
}

int32_t SetKeyCode(int32_t position, int32_t keyCode)
{
    tq::ApiCall call("SetKeyCode");
    std::string error;
    // The position and the code are both judged by prefs::setKeyCode; a refusal comes back with
    // its reason in error and is answered with -1.
    if (!prefs::setKeyCode(position, keyCode, error)) {
        logRefused(call, error);
        return -1;
    }
    return 0;
}

} // extern "C"
