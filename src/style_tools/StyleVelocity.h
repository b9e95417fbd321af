#pragma once

#include "core/CWindowWithItems.h"
#include "core/SingleWindow.h"

#include "platform/EditField.h"
#include "platform/PopupMenu.h"
#include "platform/PushButton.h"
#include "platform/RadioButton.h"
#include "platform/StaticText.h"

#include <cstdint>
#include <string>

// Changes the note-on velocities of a variation or one of its tracks, widened to a scope of variations.
class StyleVelocity : public CWindowWithItems, public zel::SingleWindow<class StyleVelocity>
{
  public:
    StyleVelocity();

    int32_t Part = 0;
    int32_t Track = 0; // -1 every track

    plat::RadioButton optChange, optFixed, optRandom, optFadeIn, optFadeOut;
    plat::EditField txtValue;
    plat::PopupMenu popParts;
    plat::PushButton btnOK, btnCancel;
    plat::StaticText txtWarning;

    void Event_Open() override;
    void btnOK_Action();

  private:
    void select(plat::RadioButton& option, const char* value);
    std::string name_;
};
