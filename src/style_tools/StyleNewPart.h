#pragma once

#include "core/CWindowWithItems.h"
#include "core/SingleWindow.h"

#include "platform/CheckBox.h"
#include "platform/EditField.h"
#include "platform/PopupMenu.h"
#include "platform/PushButton.h"
#include "platform/StaticText.h"

#include <string>
#include <vector>

// The new-variation dialog: adds one of the standard variations that the current style lacks.
class StyleNewPart : public CWindowWithItems, public zel::SingleWindow<StyleNewPart>
{
  public:
    StyleNewPart();

    // The 16 standard variation names, in the order the dialog offers them.
    static const std::vector<std::string>& StandardNames();

    plat::StaticText lblVariation;
    plat::PopupMenu popVariation;
    plat::StaticText lblLength;
    plat::EditField txtLength;
    plat::StaticText lblCopyFrom;
    plat::PopupMenu popCopyFrom;
    plat::CheckBox chkCopyEvents;
    plat::CheckBox chkFillToLength;
    plat::PushButton btnOK;
    plat::PushButton btnCancel;

    void Event_Open() override;
    void Event_Activate() override;
    // Adds the name as the last row of popVariation unless the style has a variation of that name.
    void AddNonexistingPart(const std::string& name);
    // Shows the copy check boxes while a variation to copy from is chosen ("Fill to length" only with events).
    void SetVisible();
    void btnOK_Action();
};
