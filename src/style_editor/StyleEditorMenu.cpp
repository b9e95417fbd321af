// The style editor's Variation and Track commands.
#include "style_editor/StyleEditor.h"

#include "bar_tools/BarRangeDialogs.h"
#include "core/CSeqChannel.h"
#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "core/ScopeGuard.h"
#include "documents/Documents.h"
#include "documents/FileTypes.h"
#include "engine/tqseq.h"
#include "platform/Dialogs.h"
#include "playback/Playback.h"
#include "style_tools/StyleDialogHooks.h"
#include "style_tools/StyleImport.h"
#include "style_tools/StyleNewPart.h"

void StyleEditor::AddMenuHandlers()
{
    // Each handler's result tells whether the command was handled. The handlers below return true
    // even after a refused question or a message, and false for a missing dialog or an alternate
    // track.
    bindMenuHandler("VariationImport", [this] { return _VariationImport_Action(); });
    bindMenuHandler("TrackImport", [this] { return _TrackImport_Action(); });
    bindMenuHandler("TrackClear", [this] { return _TrackClear_Action(); });
    bindMenuHandler("VariationVelocity", [this] { return _VariationVelocity_Action(); });
    bindMenuHandler("TrackVelocity", [this] { return _TrackVelocity_Action(); });
    bindMenuHandler("VariationAdd", [this] { return _VariationAdd_Action(); });
    bindMenuHandler("VariationMultiCopy", [this] { return _VariationMultiCopy_Action(); });
    bindMenuHandler("EditSimplifyStyle", [this] { return _EditSimplifyStyle_Action(); });
    bindMenuHandler("TrackCopyEvents", [this] { return _TrackCopyEvents_Action(); });
    bindMenuHandler("TrackCutEvents", [this] { return _TrackCutEvents_Action(); });
    bindMenuHandler("TrackPasteEvents", [this] { return _TrackPasteEvents_Action(); });
    bindMenuHandler("TrackDrumNotes", [this] { return _TrackDrumNotes_Action(); });
    bindMenuHandler("VariationDelete", [this] { return _VariationDelete_Action(); });
    bindMenuHandler("TrackQuantize", [this] { return _TrackQuantize_Action(); });
    bindMenuHandler("TrackInit", [this] { return _TrackInit_Action(); });
    // The import dialogs' previews are followed by the style play thread.
    zel::styleDialogHooks().playThread = [](int32_t barsOffset) { StartPlayThread(barsOffset); };
    // The hook table is shared and can outlive the window, so the hook looks the editor up at each
    // call instead of capturing it. Without an editor it does nothing, and an empty list gives
    // index -1, no selection.
    zel::styleDialogHooks().selectLastVariation = [] {
        if (StyleEditor* editor = StyleEditor::existing()) editor->PopPart.ListIndex(editor->PopPart.ListCount() - 1);
    };
}

namespace {

// A command whose dialog is not registered: the log says so and the command counts as not handled.
bool styleDialogMissing(const char* place, const char* what)
{
    // The exception is thrown inside the guard on purpose, so the missing dialog is reported in
    // the same way as any other failure at this place, and the function can still return false.
    zel::guard(place, [what] {
        throw zel::NotAvailableException(std::string("The dialog \"") + what + "\" is not available");
    });
    return false;
}

// Asks for a style file and loads it into the import slot 99; false when none was chosen.
bool loadImportStyle()
{
    plat::OpenFileDialog dlg;
    dlg.Title = "Select a style file";
    dlg.Filter = {FileTypes::StyleFiles()};
    if (!GlobalStuff::InitialStyleFolder.empty())
        dlg.InitialFolder = plat::FolderItem::FromPath(GlobalStuff::InitialStyleFolder);
    const GlobalStuff::FileRef file = dlg.ShowModal();
    if (!file || !GlobalStuff::FileExists(file)) return false;
    // The folder is remembered before the style is loaded, so the next dialog opens there whatever
    // comes of the load.
    if (const std::optional<plat::FolderItem> parent = file->Parent())
        GlobalStuff::InitialStyleFolder = GlobalStuff::PathWithSeparator(parent->AbsolutePath());
    int32_t slot = 99;
    GlobalStuff::LoadStyle(file, slot, -1, -1, file->AbsolutePath());
    return true;
}

} // namespace

// Returns true when the command must stop, after telling the user why. It looks only at the
// selected track, so it has to run before the command changes TrackNr.
bool StyleEditor::refuseAlternate()
{
    if (!GlobalStuff::IsAlternate(TrackNr)) return false;
    plat::MsgBox(AlternateTracksMessage());
    return true;
}

void StyleEditor::takeImportChoice(const zel::StyleImportChoice& c)
{
    // A preview still playing ends here: the import goes into the edited style.
    zel::endImportPreview();
    ImportAction = c.action;
    // Only a positive action brings in a full choice. The callers test ImportAction first, so the
    // part and track numbers left from an earlier import are not used after a cancel.
    if (c.action <= 0) {
        ImportAction = 0; // a cancel leaves the other fields as they were
        return;
    }
    ImportPartNr = c.partNr;
    ImportTrackNr = c.trackNr;
    ImportCopyTempo = c.copyTempo;
    ImportCopyTrackSettings = c.copyTrackSettings;
    ImportClearTrack = c.clearTrack;
    ImportFillToLength = c.fillToLength;
}

// One undo step of the style under text around an edit: the step is closed whatever the edit throws.
void StyleEditor::undoStep(const std::string& text, const std::function<void()>& edit)
{
    // The id is kept for the whole step, so opening, closing and marking reach the same style even
    // if the edit changes CurrentStyleId.
    const int32_t style = GlobalStuff::CurrentStyleId;
    StyleSaveUndoEdit(style, text.c_str(), 1);
    // The closing call is set up before the edit runs, because an exception would otherwise leave
    // the undo step open and later edits would fall into it. The changed mark below is set only
    // when the edit returns normally.
    const zel::ScopeExit close([style, &text] { StyleSaveUndoEdit(style, text.c_str(), 0); });
    edit();
    SmfSetDirty(style + 100);
}

bool StyleEditor::_VariationImport_Action()
{
    // The dialog is looked for before anything else, so without it the playback goes on and no
    // file is asked for.
    if (!zel::styleDialogHooks().loadPart)
        return styleDialogMissing("StyleEditor.EditImportPart", "Load style variation");
    zel::guard("StyleEditor.EditImportPart", [this] {
        if (PopPart.ListIndex() < 0) {
            plat::MsgBox("Add a variation first");
            return;
        }
        // Playback stops before the file dialog, as the following steps load a style into slot 99
        // and then change the edited one.
        GlobalStuff::StopPlayingAndWait();
        if (loadImportStyle()) {
            takeImportChoice(zel::styleDialogHooks().loadPart());
            // Parts count from 1 here, part 0 being the control area, so a part number of 0 or
            // less names no variation and imports nothing.
            if (ImportAction > 0 && ImportPartNr > 0) {
                undoStep("Import Variation " + PopPart.Text(), [this] {
                    StyleImportPart(GlobalStuff::CurrentStyleId, ImportPartNr, SelectedPart(), ImportAction,
                                    ImportCopyTempo ? 1 : 0);
                });
            }
        }
        StyleSimplifyPrepare(GlobalStuff::CurrentStyleId, bSimple ? 1 : 0);
        ShowStyle();
    });
    return true;
}

bool StyleEditor::_TrackImport_Action()
{
    // An alternate track is refused before the dialog is looked for, so the user gets the message
    // about the track first.
    if (refuseAlternate()) return false;
    if (!zel::styleDialogHooks().loadTrack)
        return styleDialogMissing("StyleEditor.EditImportTrack", "Load style track");
    zel::guard("StyleEditor.EditImportTrack", [this] {
        if (PopPart.ListIndex() < 0) {
            plat::MsgBox("Add a variation first");
            return;
        }
        GlobalStuff::StopPlayingAndWait();
        if (loadImportStyle()) {
            takeImportChoice(zel::styleDialogHooks().loadTrack());
            // Unlike parts, tracks count from 0, so 0 is a valid choice here. The undo text adds 1
            // for the user: track 9 appears as "Track 10".
            if (ImportAction > 0 && ImportPartNr > 0 && ImportTrackNr >= 0) {
                undoStep("Import Track (Variation " + PopPart.Text() + ", Track " + std::to_string(TrackNr + 1) + ")",
                         [this] {
                             StyleImportTrack(GlobalStuff::CurrentStyleId, ImportPartNr, ImportTrackNr, SelectedPart(),
                                              TrackNr, ImportAction, ImportCopyTrackSettings ? 1 : 0,
                                              ImportClearTrack ? 1 : 0, ImportFillToLength ? 1 : 0);
                         });
            }
        }
        ShowStyle();
    });
    return true;
}

bool StyleEditor::_TrackClear_Action()
{
    if (!zel::styleDialogHooks().clearTrack) return styleDialogMissing("StyleEditor.TrackClear", "Clear track");
    zel::guard("StyleEditor.TrackClear", [] {
        GlobalStuff::StopPlayingAndWait();
        zel::styleDialogHooks().clearTrack();
    });
    return true;
}

bool StyleEditor::_VariationVelocity_Action()
{
    // The check for the hook comes before the one for a variation, so the call further down cannot
    // reach an empty hook.
    if (!zel::styleDialogHooks().velocity) return styleDialogMissing("StyleEditor.VariationVelocity", "Velocity");
    if (PopPart.ListIndex() < 0) {
        plat::MsgBox("Add a variation first");
        return true;
    }
    GlobalStuff::StopPlayingAndWait();
    // The -1 in place of a track number makes this the command for the whole variation;
    // _TrackVelocity_Action passes TrackNr through the same hook.
    zel::styleDialogHooks().velocity("Velocity for variation " + PopPart.Text(), SelectedPart(), -1);
    return true;
}

bool StyleEditor::_TrackVelocity_Action()
{
    if (!zel::styleDialogHooks().velocity) return styleDialogMissing("StyleEditor.TrackVelocity", "Velocity");
    if (PopPart.ListIndex() < 0) {
        plat::MsgBox("Add a variation first");
        return true;
    }
    GlobalStuff::StopPlayingAndWait();
    zel::styleDialogHooks().velocity(
        "Velocity for variation " + PopPart.Text() + ", track " + std::to_string(TrackNr + 1), SelectedPart(), TrackNr);
    return true;
}

bool StyleEditor::_VariationAdd_Action()
{
    // The dialog changes the style, which may be playing.
    zel::guard("StyleEditor.VariationAdd", [] {
        // The dialog is modal, so the stop has to come before it; after it, the style would
        // already have changed under the playback.
        GlobalStuff::StopPlayingAndWait();
        StyleNewPart::instance().ShowModal();
    });
    return true;
}

bool StyleEditor::_VariationMultiCopy_Action()
{
    if (!zel::styleDialogHooks().variationCopy)
        return styleDialogMissing("StyleEditor.VariationMultiCopy", "Copy variations");
    // No undo step is opened here and the display is not refreshed, so both are left to the dialog
    // behind the hook.
    GlobalStuff::StopPlayingAndWait();
    zel::styleDialogHooks().variationCopy();
    return true;
}

bool StyleEditor::_EditSimplifyStyle_Action()
{
    // Answering No still returns true, because the command was handled and nothing else should
    // take it up.
    if (plat::MsgBox("Simplifying the style merges the alternate tracks of each channel into one track. Do you want "
                     "to simplify the style?",
                     plat::MsgButtons::YesNo, "Simplify Style") != plat::MsgAnswer::Yes)
        return true;
    GlobalStuff::StopPlayingAndWait();
    // The question comes before the undo step, so a refusal leaves no empty step behind. ShowStyle
    // must follow the step, since merged tracks change what the editor displays.
    undoStep("Simplify Style", [] { StyleSimplify(GlobalStuff::CurrentStyleId); });
    ShowStyle();
    return true;
}

bool StyleEditor::_TrackCopyEvents_Action()
{
    // Copying is refused for alternate tracks as well, although it changes nothing, so that the
    // three clipboard commands follow one rule.
    if (refuseAlternate()) return false;
    GlobalStuff::CopyEvents();
    return true;
}

bool StyleEditor::_TrackCutEvents_Action()
{
    if (refuseAlternate()) return false;
    GlobalStuff::CutEvents();
    return true;
}

bool StyleEditor::_TrackPasteEvents_Action()
{
    if (refuseAlternate()) return false;
    GlobalStuff::PasteEvents();
    return true;
}

bool StyleEditor::_TrackDrumNotes_Action()
{
    if (!zel::styleDialogHooks().drumNotes)
        return styleDialogMissing("StyleEditor.TrackDrumNotes", "Drum note conversion");
    // The dialog text names the selected variation and the track as the user counts it, so without
    // a variation there is nothing to name or convert.
    if (PopPart.ListIndex() < 0) {
        plat::MsgBox("Add a variation first");
        return true;
    }
    GlobalStuff::StopPlayingAndWait();
    zel::styleDialogHooks().drumNotes("Drum note conversion for variation " + PopPart.Text() + ", track " +
                                      std::to_string(TrackNr + 1));
    return true;
}

bool StyleEditor::_VariationDelete_Action()
{
    zel::guard("App.VariationDelete", [this] {
        if (PopPart.ListIndex() < 0) return;
        // The name is read before the deletion because the question and the undo text both need
        // it, and the pop-up may show another variation afterwards.
        const std::string name = PopPart.Text();
        if (plat::MsgBox("Do you want to delete the variation " + name + "?", plat::MsgButtons::YesNo,
                         "Delete Variation") != plat::MsgAnswer::Yes)
            return;
        GlobalStuff::StopPlayingAndWait();
        // The part number is fixed before the undo step and copied into the edit, so a selection
        // that moves in between cannot redirect the deletion.
        const int32_t part = SelectedPart();
        undoStep("Delete Variation " + name, [part] { StylePartDelete(GlobalStuff::CurrentStyleId, part); });
        ShowStyle();
    });
    return true;
}

bool StyleEditor::_TrackQuantize_Action()
{
    zel::guard("StyleEditor.TrackQuantize", [] {
        // The stop and the dialog share one guard, so a failure while stopping also keeps the
        // dialog from opening.
        GlobalStuff::StopPlayingAndWait();
        seqQuantize::instance().ShowForType();
    });
    return true;
}

bool StyleEditor::_TrackInit_Action()
{
    if (refuseAlternate()) return false;
    if (PopPart.ListIndex() < 0) {
        plat::MsgBox("Add a variation first");
        return true;
    }
    GlobalStuff::StopPlayingAndWait();
    // Style, part and track are read once, so the edit and the SetTrack after it work on the same
    // track even if the selection changes on the way.
    const int32_t style = GlobalStuff::CurrentStyleId, part = SelectedPart(), track = TrackNr;
    const int32_t seq = style + 100;
    // A track without a chosen destination sounds on the channel the other places derive from its number.
    const int32_t destination = track >= 8 ? track : track == 1 ? 15 : track + 8;
    // The undo step opens before the track is cleared, so the whole initialisation undoes.
    undoStep(" Track:Initialize (" + PopPart.Text() + ",Track " + std::to_string(track + 1) + ")", [&] {
        StyleTrackUpdate(style, part, track, -1, 0, 0, "");
        StyleTrackUpdate(style, part, track, -2, 0, 0, "");
        // Parameter 2 is the destination, the same code ParameterChanged treats that way. Track 0
        // gets 8, track 1 gets 15, track 5 gets 13 and track 9 keeps 9.
        StyleTrackUpdate(style, part, track, 2, destination, 0, "");
        const CSeqChannel& channel = zel::deref(GlobalStuff::SeqChannel.at(size_t(track)).get());
        const int32_t volume = channel.VolEventId;
        const int32_t pan = channel.PanEventId;
        // An existing volume event is overwritten and only a missing one is added; adding each
        // time would leave two events for the same controller. Controller 7 is the volume and is
        // set to 90. The pan, controller 10, is handled in the same way below.
        if (volume > 0)
            SmfSetEventDB(GlobalStuff::DefinedSeqId(), volume, 7, 90, 0);
        else
            SmfAddEventNoPointer(seq, 0, 176 + track, 7, 90, 0, "");
        if (pan > 0)
            SmfSetEventDB(GlobalStuff::DefinedSeqId(), pan, 10, GlobalStuff::ctrlDefault10, 0);
        else
            SmfAddEventNoPointer(seq, 0, 176 + track, 10, GlobalStuff::ctrlDefault10, 0, "");
    });
    // The track is selected again before the display is rebuilt, so the editor shows the
    // initialised track and its new values.
    SetTrack(track);
    ShowStyle();
    SetFocus();
    return true;
}
