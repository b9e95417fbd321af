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

private:
    void btnOK_Action();
};
