#pragma once

#include "core/NoActionControls.h"
#include "core/SingleWindow.h"

#include "platform/EditField.h"
#include "platform/PushButton.h"
#include "platform/RoundRectangle.h"
#include "platform/StaticText.h"
#include "platform/Window.h"

#include <cstdint>
#include <string>

// The note generator editor: the generator of channel GlobalStuff::SelectedChannel (0..15), or a new one (-1).
// Changes to an existing generator reach the engine as each field is committed; Cancel restores the copy the opener
// had the engine keep; OK adds a new generator; Delete deletes the channel's. Values are checked as they are left:
// volume and velocity 0 to 127, the lowest note never above the highest.
class VorEditInstr : public plat::Window, public zel::SingleWindow<VorEditInstr>
{
  public:
    VorEditInstr();

    plat::StaticText StaticText5;
    plat::RoundRectangle Rectangle1;
    plat::StaticText lblVoice;
    plat::StaticText StaticText3;
    plat::EditField txtPatch;
    plat::StaticText StaticText2;
    plat::EditField txtMsb;
    plat::StaticText StaticText1;
    plat::EditField txtLsb;
    plat::StaticText StaticText14;
    PopUpMenuTq popType;
    plat::StaticText lblSubtype;
    PopUpMenuTq popSubtype;
    plat::StaticText StaticText9;
    PopUpMenuTq popBarFrequency;
    plat::StaticText StaticText10;
    PopUpMenuTq popBeatFrequency;
    plat::StaticText StaticText11;
    PopUpMenuTq popTickFrequency;
    plat::StaticText StaticText7;
    PopUpMenuTq popLowestNote;
    plat::StaticText StaticText8;
    PopUpMenuTq popHighestNote;
    plat::StaticText StaticText12;
    plat::EditField txtVolume;
    plat::StaticText StaticText13;
    plat::EditField txtVelocity;
    plat::PushButton btnOK;
    plat::PushButton btnCancel;
    plat::PushButton btnDelete;

    void txtField_LostFocus(plat::EditField& field);
    bool txtField_KeyDown(plat::EditField& field, const std::string& key);
    bool lblVoice_MouseDown();
    void popField_Change(PopUpMenuTq& pop);
    void btnOK_Action();
    void btnCancel_Action();
    void btnDelete_Action();

    void Event_Activate() override;
    void Event_Open() override;
    // Commits the fields: all twelve values to the engine for an existing generator; nothing for a new one.
    void UpdateDefinitions();

  private:
    struct Values
    {
        int32_t patch, msb, lsb, type, subtype, lowest, highest, bar, beat, tick, volume, velocity;
    };
    Values Read() const;
    void ShowVoice();
    void CheckField(plat::EditField& field);
};

// The nine items of a frequency pop-up ("0 (0%)" .. "8 (100%)"), index = step.
void AddFrequencyItems(PopUpMenuTq& pop);
