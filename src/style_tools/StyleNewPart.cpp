/*
 * Adds a standard variation to the current style, with or without a copy of one that is already
 * there. Opening loads the style's variations into popCopyFrom and offers in popVariation the
 * standard names not found among them, while SetVisible keeps the copy options in step with the
 * chosen source. OK saves an undo state, has the engine add the variation and brings the style
 * editor up to date. The row index in popCopyFrom doubles as the engine's variation number, so its
 * rows must keep the style's order.
 */
#include "style_tools/StyleNewPart.h"
#include "core/NumberText.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "core/ViewRegistry.h"
#include "style_tools/StyleDialogHooks.h"

#include "engine/tqseq.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <set>

namespace {

// The names of the current style's variations, in their order.
std::vector<std::string> styleVariations()
{
    std::vector<std::string> out;
    // The engine marks the end by turning the number negative. It gets a copy because it can write
    // to it, and variation n ends up at index n - 1.
    for (int32_t n = 1;; ++n) {
        int32_t part = n;
        std::array<char, 32> name{};
        StyleGetPartName(GlobalStuff::CurrentStyleId, &part, name.data());
        if (part < 0) break;
        name.back() = '\0';
        out.emplace_back(name.data());
    }
    return out;
}

} // namespace

StyleNewPart::StyleNewPart()
    : lblVariation(this, "StaticText2"), popVariation(this, "popVariation"), lblLength(this, "StaticText3"),
      txtLength(this, "txtLength"), lblCopyFrom(this, "StaticText4"), popCopyFrom(this, "popCopyFrom"),
      chkCopyEvents(this, "chkCopyEvents"), chkFillToLength(this, "chkFillToLength"), btnOK(this, "btnOK"),
      btnCancel(this, "btnCancel")
{
    Title("New variation");
    Frame(FrameKind::MovableModal);
    Width(386);
    Height(184);
    lblVariation.SetBounds(20, 21, 71, 20);
    lblVariation.Text("Variation:");
    popVariation.SetBounds(103, 20, 131, 20);
    popVariation.HelpTag("Select a variation.");
    lblLength.SetBounds(256, 21, 54, 20);
    lblLength.Text("Length:");
    txtLength.SetBounds(315, 20, 51, 22);
    txtLength.TextSize(13);
    txtLength.HelpTag("Length of the new variation in bars (measures).");
    lblCopyFrom.SetBounds(20, 68, 71, 20);
    lblCopyFrom.Text("Copy from:");
    popCopyFrom.SetBounds(103, 67, 131, 20);
    popCopyFrom.HelpTag("Copy the settings from this existing style variation.");
    chkCopyEvents.SetBounds(266, 68, 100, 20);
    chkCopyEvents.Caption("Copy events");
    chkCopyEvents.HelpTag("Copy the MIDI events from the style variation selected on the left.");
    chkCopyEvents.Value(true);
    chkFillToLength.SetBounds(266, 103, 100, 20);
    chkFillToLength.Caption("Fill to length");
    chkFillToLength.HelpTag("If the style variation where the MIDI events are copied from, has less bars then the new "
                            "style variation, then the MIDI events will be repeated to fill the gap.");
    chkFillToLength.Value(true);
    btnOK.SetBounds(79, 144, 67, 20);
    btnOK.Caption("OK");
    btnCancel.SetBounds(177, 144, 67, 20);
    btnCancel.Caption("Cancel");
    popVariation.Change = [this] { SetFocus(); };
    popCopyFrom.Change = [this] {
        SetVisible();
        SetFocus();
    };
    chkCopyEvents.Action = [this] { SetVisible(); };
    btnOK.Action = [this] { btnOK_Action(); };
    btnCancel.Action = [this] { Close(); };
}

const std::vector<std::string>& StyleNewPart::StandardNames()
{
    // The spelling matters: these names are compared exactly with those in the style and are
    // passed to the engine as the name of the new variation.
    static const std::vector<std::string> names = {
        "Main A",  "Main B",  "Main C",  "Main D",   "Fill In AA", "Fill In BB", "Fill In CC", "Fill In DD",
        "Intro A", "Intro B", "Intro C", "Ending A", "Ending B",   "Ending C",   "Fill In AB", "Fill In BA"};
    return names;
}

void StyleNewPart::Event_Open()
{
    zel::guard("StyleNewPart.Open", [this] {
        popCopyFrom.RemoveAllRows();
        // "None" takes row 0, which makes row n stand for variation n.
        popCopyFrom.AddRow("None");
        for (const std::string& n : styleVariations())
            popCopyFrom.AddRow(n);
        popCopyFrom.ListIndex(0);
        // popCopyFrom has to be complete by now, because AddNonexistingPart looks up the existing
        // names there. For a style with just Main A and Main B, the first name offered is "Main
        // C".
        for (const std::string& n : StandardNames())
            AddNonexistingPart(n);
        // If every standard name is taken, the list stays empty and no row is selected, the case
        // that btnOK_Action tests first.
        if (popVariation.ListCount() > 0) popVariation.ListIndex(0);
        txtLength.Text("1");
    });
}

void StyleNewPart::Event_Activate()
{
    SetVisible();
}

void StyleNewPart::AddNonexistingPart(const std::string& name)
{
    zel::guard("StyleNewPart.AddNonexistingPart", [this, &name] {
        // The search includes row 0, but no standard name equals "None".
        for (int r = 0; r < popCopyFrom.ListCount(); ++r)
            if (popCopyFrom.List(r) == name) return;
        popVariation.AddRow(name);
    });
}

void StyleNewPart::SetVisible()
{
    zel::guard("StyleNewPart.SetVisible", [this] {
        // Row 0 is "None" and -1 is no selection, so a source starts at row 1. Only the visibility
        // changes here: btnOK_Action passes on the values of hidden boxes too.
        const bool copying = popCopyFrom.ListIndex() >= 1;
        chkCopyEvents.Visible(copying);
        chkFillToLength.Visible(copying && chkCopyEvents.Value());
    });
}

void StyleNewPart::btnOK_Action()
{
    using namespace GlobalStuff;
    zel::guard("StyleNewPart.btnOK.Action", [this] {
        const int row = popVariation.ListIndex();
        if (row < 0) {
            // Every standard variation exists already: nothing to add.
            Close();
            return;
        }
        const std::string name = popVariation.List(row);
        // Saved before the engine changes the style, so that the undo state lacks the new
        // variation.
        StyleSaveUndo(CurrentStyleId, ("Add Variation " + name).c_str());
        const int32_t length = zel::num::wholeOf(txtLength.Text());
        // Source 0 copies from no variation. With "Main C", a length of 4, the second variation as
        // source and both boxes checked, the arguments after the style are "Main C", 4, 2, 1, 1.
        StylePartAdd(CurrentStyleId, name.c_str(), length, std::max(0, popCopyFrom.ListIndex()),
                     chkCopyEvents.Value() ? 1 : 0, chkFillToLength.Value() ? 1 : 0);
        // The editor refreshes first, since the hook after it selects the last row of the editor's
        // list and the new variation has to be there by then.
        if (zel::View* editor = zel::existingView(zel::WindowCode::StyleEditor)) editor->StyleContentsChanged();
        if (zel::styleDialogHooks().selectLastVariation) zel::styleDialogHooks().selectLastVariation();
        Close();
    });
}
