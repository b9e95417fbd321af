#pragma once

#include "core/NoActionControls.h"
#include "core/SingleWindow.h"

#include "platform/EditField.h"
#include "platform/PushButton.h"
#include "platform/StaticText.h"
#include "platform/Window.h"

#include <cstdint>
#include <string>

// The percussion generator editor of one percussion row (Slot). Every change goes to the engine at once; OK keeps
// it, Cancel restores the copy the opener had the engine keep. The velocity is kept within 0 to 127.
class VorEditPerc : public plat::Window, public zel::SingleWindow<VorEditPerc>
{
  public:
    VorEditPerc();

    int32_t Slot = 0;

    plat::StaticText StaticText7;
    PopUpMenuTq popDrumNote;
    plat::StaticText StaticText9;
    PopUpMenuTq popBarFrequency;
    plat::StaticText StaticText10;
    PopUpMenuTq popBeatFrequency;
    plat::StaticText StaticText11;
    PopUpMenuTq popTickFrequency;
    plat::StaticText StaticText13;
    plat::EditField txtVelocity;
    plat::PushButton btnOK;
    plat::PushButton btnCancel;

    void popField_Change(PopUpMenuTq& pop);
    void txtVelocity_LostFocus();
    bool txtVelocity_KeyDown(const std::string& key);
    void btnOK_Action();
    void btnCancel_Action();

    void Event_Open() override;
    void Event_Activate() override;
    void UpdateDefinitions();
};
