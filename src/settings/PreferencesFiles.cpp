// The Sound Control and MIDI Files tabs: the engine's twelve advanced preferences, kept in the program and
// handed to the engine at Exit.

#include "core/ViewRegistry.h"
#include "settings/Preferences.h"

#include "core/GlobalStuff.h"
#include "settings/SettingsText.h"

#include <algorithm>

using namespace GlobalStuff;

namespace {

// A value outside 0 to 127 becomes 64, not the nearest bound: -1 and 128 both give 64, while 0 and
// 127 stay.
int32_t inMidiRange(int32_t value)
{
    return value < 0 || value > 127 ? 64 : value;
}

} // namespace

void Preferences::fillSoundControl()
{
    txtCtrlDefault1.Text(std::to_string(ctrlDefault1));
    txtCtrlDefault7.Text(std::to_string(ctrlDefault7));
    txtCtrlDefault10.Text(std::to_string(ctrlDefault10));
    txtCtrlDefault91.Text(std::to_string(ctrlDefault91));
    txtCtrlDefault93.Text(std::to_string(ctrlDefault93));
    popLoudnessCorrection.RemoveAllRows();
    for (const char* row : {"Avarage", "Fixed", "Unchanged"})
        popLoudnessCorrection.AddRow(row);
    // The row number is the stored value itself, so the order of the three rows above must not
    // change.
    popLoudnessCorrection.SetIndexWithoutAction(styleLoudnessCorrection);
    txtLoudnessVolume.Text(std::to_string(styleLoudnessVolume));
    txtLoudnessVelocity.Text(std::to_string(styleLoudnessVelocity));
    txtHarmonyVelocityPercentage.Text(std::to_string(harmonyPerc));
}

void Preferences::fillMidiFiles()
{
    if (xfChords == 1)
        optChordsInXf.Value(true);
    else
        optChordsInMarkers.Value(true);
    popMidiFileType.RemoveAllRows();
    popMidiFileType.AddRow("0 (All channels in one track)");
    popMidiFileType.AddRow("1 (Seperate tracks for each channel)");
    popMidiFileType.ListIndex(midiFileType);
    // Selected after the type, because popMidiFileType_Change puts the subtype on row 1 and would
    // otherwise replace the stored choice.
    popMidiFileSubType.ListIndex(midiFileSubType);
}

// Type 0 has no subtype to choose. For another type the subtype popup appears on row 1, except in
// the SongPlayer edition, where it is left as it is.
void Preferences::popMidiFileType_Change()
{
    if (popMidiFileType.ListIndex() == 0) {
        popMidiFileSubType.Visible(false);
    } else if (!zel::isEdition(zel::Edition::SongPlayer)) {
        popMidiFileSubType.Visible(true);
        popMidiFileSubType.ListIndex(1);
    }
}

// Reads the controls first and then forces the settings into range in place, so a number out of
// range does not stay in them.
void Preferences::exitSoundControl()
{
    using zel::settings::leadingNumber;
    ctrlDefault1 = leadingNumber(txtCtrlDefault1.Text());
    ctrlDefault7 = leadingNumber(txtCtrlDefault7.Text());
    ctrlDefault10 = leadingNumber(txtCtrlDefault10.Text());
    ctrlDefault91 = leadingNumber(txtCtrlDefault91.Text());
    ctrlDefault93 = leadingNumber(txtCtrlDefault93.Text());
    styleLoudnessCorrection = popLoudnessCorrection.ListIndex();
    styleLoudnessVolume = leadingNumber(txtLoudnessVolume.Text());
    styleLoudnessVelocity = leadingNumber(txtLoudnessVelocity.Text());
    // The percentage goes to the nearest bound, unlike the MIDI values: 0 becomes 1 and 250
    // becomes 100.
    harmonyPerc = std::clamp(leadingNumber(txtHarmonyVelocityPercentage.Text()), 1, 100);
    for (int32_t* value : {&ctrlDefault1, &ctrlDefault7, &ctrlDefault10, &ctrlDefault91, &ctrlDefault93})
        *value = inMidiRange(*value);
    // Without a selected row the index is -1, which is stored as 0, the first row.
    styleLoudnessCorrection = std::max(0, styleLoudnessCorrection);
    styleLoudnessVolume = inMidiRange(styleLoudnessVolume);
    styleLoudnessVelocity = inMidiRange(styleLoudnessVelocity);
}

void Preferences::exitMidiFiles()
{
    // A type or subtype without a selected row (a stored value out of range) keeps its value.
    if (popMidiFileType.ListIndex() >= 0) midiFileType = popMidiFileType.ListIndex();
    if (popMidiFileSubType.ListIndex() >= 0) midiFileSubType = popMidiFileSubType.ListIndex();
    // Only this option is read; fillMidiFiles likewise takes 1 as XF and other values as markers.
    xfChords = optChordsInXf.Value() ? 1 : 0;
}
