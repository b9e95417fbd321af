#pragma once

#include "core/CWindowWithItems.h"

#include "platform/PushButton.h"
#include "platform/StaticText.h"

#include <string>

// A movable modal dialog of a command whose work is not built yet: it says so, and Cancel closes it.
// Its title comes from TitleForType, read again on every activation (the mode dialogs learn it from Type).
class ToolDialog : public CWindowWithItems
{
public:
    ToolDialog(int width, int height);

    plat::StaticText lblNotAvailable;
    plat::PushButton btnCancel;

    // Applies the title of the current mode.
    void ApplyTitle();
    // Shows the dialog modally with the title of its current mode, and logs that its work is not available.
    void ShowForType();
    virtual std::string TitleForType() const = 0;

    void Event_Open() override;
    void Event_Close() override;
    void Event_Activate() override;
};
