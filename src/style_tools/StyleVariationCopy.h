#pragma once

#include "core/CWindowWithItems.h"
#include "core/NoActionControls.h"
#include "core/SingleWindow.h"

#include "platform/ControlArray.h"
#include "platform/ListBox.h"
#include "platform/PushButton.h"
#include "platform/StaticText.h"

#include <string>
#include <vector>

// "Copy variations": for each of the sixteen standard variations, which variation of the style it is to be a
// copy of, or "<Empty>"; OK adds the copies and deletes the replaced or emptied variations as one undo step.
class StyleVariationCopy : public CWindowWithItems, public zel::SingleWindow<StyleVariationCopy>
{
  public:
    StyleVariationCopy();

    // The row names in index order.
    static const std::vector<std::string>& RowNames();

    plat::ControlArray<plat::StaticText> lblPart;
    plat::ControlArray<PopUpMenuTq> popPart;
    plat::PushButton btnOK, btnCancel;
    plat::ListBox lstParts; // invisible: per row the number of its variation at opening, "00" none

    void Event_Open() override;
    void btnOK_Action();
};
