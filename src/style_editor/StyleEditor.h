#pragma once

#include "core/ViewRegistry.h"
#include "core/CWindowWithItems.h"
#include "core/NoActionControls.h"
#include "core/SingleWindow.h"
#include "event_list/EventList.h"

#include <cstdint>

// The style editor (window code 2): the parts that the application core uses.
class StyleEditor : public CWindowWithItems, public zel::SingleWindow<StyleEditor>, public zel::View
{
public:
    zel::WindowCode Code() const override { return zel::WindowCode::StyleEditor; }
    plat::Window& ViewWindow() override { return *this; }
    void StyleFileChanged() override;
    void StyleContentsChanged() override { ShowStyle(); }
    void Selected() override;
    std::optional<zel::EditedPart> EditedStylePart() const override
    {
        return zel::EditedPart{bSimple, PopPart.ListIndex() + 1, PartOffset, PartLength};
    }
    StyleEditor();

    CEventListField txtEdit1;
    PopUpButton PopupButton;
    CScrollBar EventListScrollBar;
    ::EventList EventList;
    PopUpMenuTq PopPart; // the style's variations: list index i is part i + 1

    bool bSimple = false;   // the simple view (channels) rather than the advanced view (tracks)
    int32_t PartOffset = 0; // bars before the selected variation in the style's sequence
    int32_t PartLength = 0; // bars of the selected variation

    // The edited track, 0 to 15.
    int32_t TrackNr = 9;

    // Redraws the editor from the current style: so far its title ("Style Editor - " + the style file's name).
    void ShowStyle();
    // Makes the track (0 to 15) the edited one.
    void SetTrack(int32_t track);
    // The destination channel (0..15) of the edited track for an audition from the control area's event list;
    // the default channel is stored on the track.
    int32_t AuditionDestination();
    // Binds the editor's own Edit-menu commands on this window.
    void AddMenuHandlers();

    bool _VariationImport_Action();
    bool _TrackImport_Action();
    bool _TrackClear_Action();
    bool _VariationVelocity_Action();
    bool _TrackVelocity_Action();
    bool _VariationAdd_Action();
    bool _VariationMultiCopy_Action();
    bool _EditSimplifyStyle_Action();
    bool _TrackCopyEvents_Action();
    bool _TrackCutEvents_Action();
    bool _TrackPasteEvents_Action();
    bool _TrackDrumNotes_Action();
    bool _VariationDelete_Action();
    bool _TrackQuantize_Action();
    bool _TrackInit_Action();

    void Event_Open() override;
    void Event_Close() override;
    void Event_Activate() override;
    void Event_Paint(plat::Graphics& g) override;
};
