#include "style_editor/StyleEditor.h"

#include "bar_tools/BarRangeDialogs.h"
#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "playback/Playback.h"
#include "style_tools/StyleNewPart.h"

#include "engine/tqseq.h"

namespace {

// Runs a command of the editor: true when it ran to its end, false after an error it reported.
bool command(const char* place, const std::function<void()>& f)
{
    return zel::guard(place, f);
}

[[noreturn]] void notAvailable(const char* what)
{
    throw zel::NotAvailableException(std::string(what) + " is not available");
}

} // namespace

void StyleEditor::AddMenuHandlers()
{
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
}

// The variation list, the track settings and the style dialogs arrive with the style editor; the commands
// that need them report that they are not available.
bool StyleEditor::_VariationImport_Action()
{
    return command("StyleEditor.VariationImport", [] { notAvailable("Variation import"); });
}

bool StyleEditor::_TrackImport_Action()
{
    return command("StyleEditor.TrackImport", [] { notAvailable("Track import"); });
}

bool StyleEditor::_TrackClear_Action()
{
    return command("StyleEditor.TrackClear", [] { notAvailable("Track clear"); });
}

bool StyleEditor::_VariationVelocity_Action()
{
    return command("StyleEditor.VariationVelocity", [] { notAvailable("Variation velocity"); });
}

bool StyleEditor::_TrackVelocity_Action()
{
    return command("StyleEditor.TrackVelocity", [] { notAvailable("Track velocity"); });
}

bool StyleEditor::_VariationAdd_Action()
{
    // The dialog changes the style, which may be playing.
    return command("StyleEditor.VariationAdd", [] {
        GlobalStuff::StopPlayingAndWait();
        StyleNewPart::instance().ShowModal();
    });
}

bool StyleEditor::_VariationMultiCopy_Action()
{
    return command("StyleEditor.VariationMultiCopy", [] { notAvailable("Variation copy"); });
}

bool StyleEditor::_EditSimplifyStyle_Action()
{
    return command("StyleEditor.SimplifyStyle", [this] {
        GlobalStuff::StopPlayingAndWait();
        StyleSimplify(GlobalStuff::CurrentStyleId);
        ShowStyle();
    });
}

bool StyleEditor::_TrackCopyEvents_Action()
{
    GlobalStuff::CopyEvents();
    return true;
}

bool StyleEditor::_TrackCutEvents_Action()
{
    GlobalStuff::CutEvents();
    return true;
}

bool StyleEditor::_TrackPasteEvents_Action()
{
    GlobalStuff::PasteEvents();
    return true;
}

bool StyleEditor::_TrackDrumNotes_Action()
{
    return command("StyleEditor.TrackDrumNotes", [] { notAvailable("Drum note conversion"); });
}

bool StyleEditor::_VariationDelete_Action()
{
    return command("App.VariationDelete", [] { notAvailable("Variation delete"); });
}

bool StyleEditor::_TrackQuantize_Action()
{
    return command("StyleEditor.TrackQuantize", [] {
        GlobalStuff::StopPlayingAndWait();
        seqQuantize::instance().ShowForType();
    });
}

bool StyleEditor::_TrackInit_Action()
{
    return command("StyleEditor.TrackInit", [] { notAvailable("Track initialize"); });
}
