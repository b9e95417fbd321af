#pragma once

// The preset of a live key (action type 6): a style, MIDI or karaoke file with the settings the live window
// takes over when the key is played. Each setting but the file and the text has a box that says whether it
// is applied; an unapplied number travels as its value less kUnapplied.

#include "core/NoActionControls.h"
#include "core/SingleWindow.h"

#include "platform/CheckBox.h"
#include "platform/EditField.h"
#include "platform/PushButton.h"
#include "platform/StaticText.h"
#include "platform/Window.h"

#include <array>
#include <cstdint>
#include <string>

class PresetDefinition : public plat::Window, public zel::SingleWindow<PresetDefinition>
{
  public:
    // An unapplied number is stored as value - kUnapplied and read back as unapplied below -kUnapplied / 2, so
    // every number the dialog takes (at most kLargest either way) reads back as it was typed. The engine keeps
    // the same offset for the neutral values of a key without a preset.
    static constexpr int32_t kUnapplied = 1000000;
    static constexpr int32_t kLargest = 499999;
    static int32_t Encode(int32_t value, bool applied) { return applied ? value : value - kUnapplied; }
    static int32_t Decode(int32_t stored, bool& applied)
    {
        applied = stored >= -kUnapplied / 2;
        return applied ? stored : stored + kUnapplied;
    }
    static const char* const kVariations[18];

    PresetDefinition();

    plat::StaticText StaticText1, StaticText2, labelKey, lblFile, lblLyrics;
    plat::EditField Label;
    CEditField Description1;
    PopUpMenuTq PopFileType, PopPart, PopVoice1, PopVoice2, PopVoice3, PopVoice4, popHighestChordKey, PopSplit;
    plat::CheckBox chkPart, chkVoice1, chkVoice2, chkVoice3, chkVoice4, chkTempo, chkTransposition, chkRightVolume,
        chkLeftVolume, chkLeftMute, chkAccompVolume, chkHighestChordKey, chkKeyboardSplit, chkDrumsVolume, chkDrumsMute,
        chkBassVolume, chkBassMute, chkOtherVolume, chkOtherMute;
    plat::EditField txtTempo, txtTransposition, txtRightVolume, txtLeftVolume, txtAccompVolume, txtDrumsVolume,
        txtBassVolume, txtOtherVolume;
    CEditField Lyrics;
    CListBox SortList;
    plat::PushButton btnOK, btnCancel;

    void Event_Open() override;
    void PopFileType_Change();
    // Checks every entry first; then writes the key action and the preset together, or neither.
    void btnOK_Action();

  private:
    struct NumberSetting
    {
        plat::CheckBox* box;
        plat::EditField* field;
        plat::CheckBox* mute; // enabled with the field; nullptr for none
        const char* name;
    };
    std::array<NumberSetting, 8> numbers();
    std::array<PopUpMenuTq*, 4> voicePops() { return {&PopVoice1, &PopVoice2, &PopVoice3, &PopVoice4}; }
    std::array<plat::CheckBox*, 4> voiceBoxes() { return {&chkVoice1, &chkVoice2, &chkVoice3, &chkVoice4}; }
    void enableFor(plat::CheckBox& box);
    // False after asking: the changed style (or song) is to be saved and the user cancelled.
    bool changedFileMayGo(bool style);
    std::array<int32_t, 4> openedVoices_{-1, -1, -1, -1};
};
