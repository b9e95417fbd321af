/*
 * Asks for a scope and clears the style editor's selected track in the variations it covers.
 * Opening fills the list with five rows built from the name of the edited variation; OK asks the
 * editor again for the edited part and hands the index of the chosen row to StyleTrackUpdate as
 * the scope. The order of the rows therefore has to match the engine's scope numbers.
 */
#include "style_tools/StyleClearTrack.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "core/ScopeGuard.h"
#include "core/ViewRegistry.h"
#include "engine/tqseq.h"

#include <algorithm>

StyleClearTrack::StyleClearTrack() : popParts(this, "popParts"), btnOK(this, "btnOK"), btnCancel(this, "btnCancel")
{
    Title("Clear track");
    Frame(FrameKind::MovableModal);
    Width(333);
    Height(140);
    popParts.SetBounds(21, 30, 291, 20);
    popParts.HelpTag("Select the variations that you want to apply this change to.");
    btnOK.SetBounds(21, 90, 80, 22);
    btnOK.Caption("OK");
    btnCancel.SetBounds(232, 90, 80, 22);
    btnCancel.Caption("Cancel");
    btnOK.Action = [this] { btnOK_Action(); };
    btnCancel.Action = [this] { Close(); };
}

// Takes the level from the last letter, but for a fill from the last but one: "Main B" gives level
// "B" and kind "Main", "Fill In AB" gives level "A" and kind "Fill In". An empty name leaves both
// blank, and a name of no listed kind uses its level as the kind.
std::vector<std::string> StyleClearTrack::ScopeRows(const std::string& variation)
{
    const bool fill = variation.find("Fill") != std::string::npos;
    std::string level;
    if (!variation.empty())
        level = variation.substr(fill && variation.size() >= 2 ? variation.size() - 2 : variation.size() - 1, 1);
    std::string kind = level;
    if (fill)
        kind = "Fill In";
    else
        for (const char* k : {"Main", "Intro", "Ending"})
            if (variation.find(k) != std::string::npos) {
                kind = k;
                break;
            }
    return {"Variation " + variation, "All variations at level " + level, "All " + kind + " variations",
            "All variations", "All variations including control area"};
}

void StyleClearTrack::Event_Open()
{
    zel::View* editor = zel::existingView(zel::WindowCode::StyleEditor);
    const std::optional<zel::EditedPart> edited = editor ? editor->EditedStylePart() : std::nullopt;
    for (const std::string& row : ScopeRows(edited ? edited->name : std::string()))
        popParts.AddRow(row);
    popParts.ListIndex(0);
}

void StyleClearTrack::btnOK_Action()
{
    using namespace GlobalStuff;
    zel::View* editor = zel::existingView(zel::WindowCode::StyleEditor);
    const std::optional<zel::EditedPart> edited = editor ? editor->EditedStylePart() : std::nullopt;
    // Without an editor or an edited part the dialog stays open and nothing is changed. Past this
    // line the editor pointer is not null.
    if (!edited) return;
    // No selected row (-1) counts as scope 0, the edited variation alone.
    const int32_t style = CurrentStyleId, part = edited->part, scope = std::max(0, popParts.ListIndex());
    SmfSetDirty(style + 100);
    const std::string text = "Clear Track (" + popParts.Text() + ",Track " + std::to_string(edited->track + 1) + ")";
    // One undo step under the scope and the track.
    StyleSaveUndoEdit(style, text.c_str(), 1);
    {
        // The inner block closes the undo step before the editor refreshes. The guard holds a
        // reference to the text, which must outlive it.
        const zel::ScopeExit close([style, &text] { StyleSaveUndoEdit(style, text.c_str(), 0); });
        if (edited->simple)
            // The simple view names a channel: in each variation of the scope, the tracks that play on it.
            StyleTrackUpdate(style, part, edited->track, -3, edited->track, scope, "");
        else
            StyleTrackUpdate(style, part, edited->track, -1, 0, scope, "");
    }
    editor->StyleContentsChanged();
    Close();
}
