#pragma once

#include "core/CWindowWithItems.h"
#include "core/NoActionControls.h"
#include "core/SingleWindow.h"

#include "platform/PushButton.h"

#include <string>
#include <vector>

// "Clear track": clears the style editor's selected track (in the simple view every track of the variation on
// the selected channel) in the variations of the chosen scope, as one undo step.
class StyleClearTrack : public CWindowWithItems, public zel::SingleWindow<StyleClearTrack>
{
  public:
    StyleClearTrack();

    PopUpMenuTq popParts;
    plat::PushButton btnOK, btnCancel;

    // The five scope rows for a variation's name.
    static std::vector<std::string> ScopeRows(const std::string& variation);

    void Event_Open() override;
    void btnOK_Action();
};
