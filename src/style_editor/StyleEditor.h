#pragma once

#include "core/CWindowWithItems.h"
#include "core/NoActionControls.h"
#include "core/SingleWindow.h"
#include "event_list/EventList.h"

// The style editor (window code 2): the parts that the application core uses.
class StyleEditor : public CWindowWithItems, public zel::SingleWindow<StyleEditor>
{
public:
    StyleEditor();

    CEditField txtEdit1;
    PopUpButton PopupButton;
    CScrollBar EventListScrollBar;
    ::EventList EventList;
    PopUpMenuTq PopPart; // the style's variations: list index i is part i + 1

    bool bSimple = false;   // the simple view (channels) rather than the advanced view (tracks)
    int32_t PartOffset = 0; // bars before the selected variation in the style's sequence
    int32_t PartLength = 0; // bars of the selected variation

    void Event_Open() override;
    void Event_Close() override;
    void Event_Activate() override;
    void Event_Paint(plat::Graphics& g) override;
};
