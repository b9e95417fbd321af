#pragma once

#include "channel_view/SeqView.h"
#include "core/CWindowWithItems.h"
#include "core/NoActionControls.h"
#include "core/SingleWindow.h"
#include "core/ViewRegistry.h"
#include "event_list/EventList.h"
#include "platform/Canvas.h"
#include "platform/ControlArray.h"
#include "platform/FolderItem.h"
#include "platform/GroupBox.h"
#include "platform/PushButton.h"
#include "platform/StaticText.h"
#include "platform/TabPanel.h"
#include "style_editor/CTrack.h"
#include "style_tools/StyleDialogHooks.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace GlobalStuff {
// Gives a track that the part does not define the default mark, before events are written into it.
void StyleTrackDefault(int32_t style, int32_t part, int32_t track);
} // namespace GlobalStuff

// The style editor (window code 2): one style of the engine, variation by variation and track by track.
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
        return zel::EditedPart{bSimple, PopPart.ListIndex() + 1, PartOffset, PartLength, TrackNr, PopPart.Text()};
    }
    StyleEditor();
    ~StyleEditor() override;

    // Variation line.
    PopUpMenuTq PopPart; // the style's variations: list index i is part i + 1
    plat::StaticText StaticText1;
    plat::EditField txtBars;
    plat::StaticText StaticText17;
    plat::StaticText StaticText18;
    plat::EditField txtTempo;
    plat::PushButton btnTimesig;
    // Play group.
    plat::GroupBox GroupBox2;
    plat::PushButton btnPlay;
    CCheckBox chkAllTracks;
    CCheckBox chkMetronome;
    CCheckBox chkRecord;
    plat::StaticText lblTimeList;
    plat::StaticText StaticText22;
    PopUpMenuTq popPlayChordNote;
    PopUpMenuTq popPlayChordType;
    // Channel overview.
    ::SeqView SeqView;
    plat::StaticText lblTrackName;
    plat::ControlArray<plat::StaticText> lblTrackNr;
    plat::Canvas lblInfo;
    plat::EditField txtEdit;
    plat::PushButton btnWizard;
    plat::PushButton btnAdvanced;
    plat::TabPanel TabPanel1;
    // Page 1: track parameters.
    PopUpMenuTq PopApplyParts;
    plat::StaticText StaticText23;
    plat::StaticText StaticText2;
    CCheckBox checkDrumTrack;
    CEditField txtTrackName;
    PopUpMenuTq popDestChan;
    plat::StaticText StaticText3;
    plat::StaticText StaticText4;
    PopUpMenuTq popChordNote;
    PopUpMenuTq popChordType;
    PopUpMenuTq popTranspositionType;
    plat::StaticText StaticText5;
    PopUpMenuTq popNoteHigh;
    PopUpMenuTq popNoteLow;
    plat::StaticText StaticText6;
    PopUpMenuTq popHighKey;
    plat::StaticText StaticText24;
    PopUpMenuTq popRetriggerRule;
    plat::StaticText StaticText7;
    PopUpMenuTq popNoteTransposRule;
    plat::StaticText StaticText8;
    // Page 2: the control area.
    PopUpMenuTq popDestChanControlArea;
    plat::StaticText StaticText19;
    PopUpButton PopupButton;
    ::EventList EventList;
    CScrollBar EventListScrollBar;
    CEventListField txtEdit1;
    // Page 3: mutes.
    plat::ControlArray<CCheckBox> checkChordMute;
    plat::StaticText StaticText15;
    plat::ControlArray<CCheckBox> checkNoteMute;
    plat::StaticText StaticText14;
    plat::PushButton btnNoteAll;
    plat::PushButton btnNoteNone;
    plat::PushButton btnChordAll;
    plat::PushButton btnChordNone;

    // The selected track, 0 to 15.
    int32_t TrackNr = 9;
    CTrack Track;
    bool bSimple = false;   // the simple view (channels) rather than the advanced view (tracks)
    int32_t PartLength = 0; // bars of the selected variation
    int32_t PartOffset = 0; // bars before the selected variation in the style's sequence
    int32_t PatchEventId = 0;
    std::shared_ptr<CSeqElement> ElementMouseDown;
    int32_t ElementMousedownType = 0;
    int32_t YMouseDown = 0;
    int32_t ValueMouseDown = 0;
    int32_t SeqViewX = 0;
    int32_t SeqViewY = 0;
    int32_t rcCount = 0;
    int32_t ImportAction = 0;
    int32_t ImportPartNr = 0;
    int32_t ImportTrackNr = 0;
    bool ImportCopyTempo = false;
    bool ImportCopyTrackSettings = false;
    bool ImportClearTrack = false;
    bool ImportFillToLength = false;

    // Showing the style, the variation and the track.
    void ShowStyle();
    void PopulateParts();
    void ShowPartValues();
    void SetTrack(int32_t track);
    void DisplayTrack();
    // Writes the selected track of the selected variation from the controls; nothing when the variation does not
    // define the track.
    void UpdateTrack(int32_t dest);
    // Whether the selected variation defines the selected track.
    bool TrackDefined() const;
    // The longest variation the engine takes, in bars.
    static constexpr int32_t kMaxPartBars = 999;
    void SetMute();
    void ListEvents();
    // The selected variation (part number), 0 when none is selected.
    int32_t SelectedPart() const { return PopPart.ListIndex() + 1; }
    // The destination channel (0..15) of the edited track for an audition from the control area's event list;
    // the default channel is stored on the track.
    int32_t AuditionDestination();
    // The channel a choice of the patch chooser is heard on for a track of the advanced view: the control
    // area's destination pop-up, else the track's (written to the control area), else the track's default.
    int32_t TrackDestination(int32_t track);

    // Channel-overview editing.
    void DisplayInfo(const std::shared_ptr<CSeqElement>& element);
    void ElementSetValue(const std::shared_ptr<CSeqElement>& element, int32_t step, int32_t value);
    void SetKnob();
    void RemoveEvent(const std::shared_ptr<CSeqElement>& element);
    int32_t AssignToTrack(int32_t channel);

    // Handlers of the variation line.
    void PopPart_Change();
    void txtBars_LostFocus();
    void txtTempo_LostFocus();
    void btnTimesig_Action();
    bool FocusKey(const std::string& key, const char* place);
    // The style wizard's start.
    void btnWizard_Action();
    // Reads a wizard template file into the template in memory (16-bit values, least significant byte first).
    static bool ReadTemplate(const plat::FolderItem& file);
    // The channel overview.
    bool SeqView_MouseDown(int32_t x, int32_t y);
    void SeqView_MouseDrag(int32_t x, int32_t y);
    void SeqView_MouseUp(int32_t x, int32_t y);
    void SeqView_MouseMove(int32_t x, int32_t y);
    void SeqView_MouseExit();
    bool SeqView_MouseWheel(int32_t x, int32_t y, int32_t deltaX, int32_t deltaY);
    bool lblTrackNr_MouseDown(int32_t index);
    bool SeqView_ConstructContextualMenu(plat::MenuItem& base, int32_t x, int32_t y);
    bool SeqView_ContextualMenuAction(plat::MenuItem& item);
    // Hands one style track to a sequence view as sequence 94, and puts it back into the style it came from.
    void EventEditInit(int32_t style, int32_t part, int32_t track, const std::string& name);
    void EventEditFinish();
    void lblInfo_Paint();
    // Patch and bank entry, the view switch.
    void txtEdit_LostFocus();
    void btnAdvanced_Action();
    // Play and record, the control area.
    void btnPlay_Action();
    // Starts the style play thread (made on first use) that follows a play of the style editor's engine.
    static void StartPlayThread(int32_t barsOffset);
    void chkAllTracks_Action();
    void chkRecord_Action();
    void chkMetronome_Action();
    void popPlayChord_Change();
    void popDestChanControlArea_Change();
    void EventListScrollBar_ValueChanged();
    // Track parameters and mutes.
    void ParameterChanged(int32_t code, int32_t value, const std::string& text, int32_t noAction, const char* place);
    void MuteChanged(int32_t noAction, const char* place);
    // A name of more than 8 characters loses the one before the insertion point.
    void TrimTrackName();
    void CheckAll(plat::ControlArray<CCheckBox>& boxes, bool value);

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
    bool Event_MouseDown(int x, int y) override;
    // Keys that no control takes work on the control-area list.
    bool Event_KeyDown(const std::string& key) override;

    // The names of the note transposition types 0 to 5; empty for any other.
    static std::string TransposeTypeDescription(int32_t type);
    // The message of the commands that refuse a channel played by alternate tracks.
    static const char* AlternateTracksMessage();

    // The scope rows of a variation's name: "Variation N", "All variations at level L", "All K variations",
    // "All variations".
    static std::vector<std::string> ScopeRows(const std::string& name);

  private:
    bool refuseAlternate();
    void takeImportChoice(const zel::StyleImportChoice& c);
    void undoStep(const std::string& text, const std::function<void()>& edit);
    void createControls();
    void completeControls();
    void soloRow(int32_t row, bool allNotesOff);
    int32_t knobStartValue(const CSeqElement& e);
    bool painting_ = false; // guards the refresh between ShowStyle, PopPart and DisplayTrack
};

namespace zel {
// Registers the window's kind with the view registry (the program's assembly, app/Views.cpp).
void registerStyleEditorView();
} // namespace zel
