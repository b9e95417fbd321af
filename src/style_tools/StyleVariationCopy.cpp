/*
 * Rearranges the current style's variations: each of 16 named places has a popup that says which
 * variation it is to hold. Opening lists the style's variations in every popup and marks the
 * places that are filled, with a bold label and the variation's number in the hidden lstParts. OK
 * compares the popups with that state, adds the copies first and then deletes the variations that
 * were replaced or emptied. One index ties popPart, lblPart, lstParts and copyRowPlaces together,
 * so their order must stay the same.
 */
#include "style_tools/StyleVariationCopy.h"

#include "core/GlobalStuff.h"
#include "core/ScopeGuard.h"
#include "engine/tqseq.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

namespace {

// The position is that of the popup; the label goes 32 below it. The name is the label's text, the
// key for finding the place's variation and the name given to a copy.
struct CopyRowPlace
{
    const char* name;
    int left, top;
};

// Rows by index: four lines A to D, columns Intro, Main, Ending, the doubled Fill In and the crossing Fill In.
const std::array<CopyRowPlace, 16>& copyRowPlaces()
{
    static const std::array<CopyRowPlace, 16> rows = {{{"Intro A", 55, 38},
                                                       {"Main A", 167, 38},
                                                       {"Ending A", 280, 38},
                                                       {"Fill In AA", 391, 38},
                                                       {"Fill In AB", 503, 38},
                                                       {"Intro B", 55, 108},
                                                       {"Main B", 167, 108},
                                                       {"Ending B", 280, 108},
                                                       {"Fill In BB", 391, 108},
                                                       {"Fill In BA", 503, 108},
                                                       {"Intro C", 55, 177},
                                                       {"Main C", 167, 177},
                                                       {"Ending C", 280, 177},
                                                       {"Fill In CC", 391, 177},
                                                       {"Main D", 167, 248},
                                                       {"Fill In DD", 391, 248}}};
    return rows;
}

// Writes a number in the form of the lstParts cells, so 7 becomes "07".
std::string copyTwoDigits(int32_t n)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", static_cast<int>(n));
    return buf;
}

} // namespace

StyleVariationCopy::StyleVariationCopy()
    : lblPart(this, "lblPart"), popPart(this, "popPart"), btnOK(this, "btnOK"), btnCancel(this, "btnCancel"),
      lstParts(this, "lstParts")
{
    Title("Copy variations");
    Frame(FrameKind::MovableModal);
    Width(646);
    Height(400);
    popPart->HelpTag("Select the variation that you want to copy to this variation.");
    popPart.Bind([this](PopUpMenuTq& p, int) { p.Change = [this] { SetFocus(); }; });
    const auto& rows = copyRowPlaces();
    for (int i = 0; i < 16; ++i) {
        const CopyRowPlace& r = rows[size_t(i)];
        PopUpMenuTq& p = popPart.Add(i);
        p.SetBounds(r.left, r.top, 100, 20);
        plat::StaticText& l = lblPart.Add(i);
        // The labels of the Ending column start one unit further left: the popup of "Ending A" is
        // at 280, its label at 279.
        l.SetBounds(r.name[0] == 'E' ? r.left - 1 : r.left, r.top + 32, 100, 20);
        l.Text(r.name);
    }
    btnOK.SetBounds(177, 338, 80, 22);
    btnOK.Caption("OK");
    btnCancel.SetBounds(401, 338, 80, 22);
    btnCancel.Caption("Cancel");
    lstParts.SetBounds(20, 338, 81, 40);
    lstParts.Visible(false);
    btnOK.Action = [this] { btnOK_Action(); };
    btnCancel.Action = [this] { Close(); };
}

const std::vector<std::string>& StyleVariationCopy::RowNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const CopyRowPlace& r : copyRowPlaces())
            out.emplace_back(r.name);
        return out;
    }();
    return names;
}

void StyleVariationCopy::Event_Open()
{
    const int32_t style = GlobalStuff::CurrentStyleId;
    // "<Empty>" takes row 0, so row n in each popup stands for variation n.
    for (int i = 0; i < 16; ++i)
        popPart(i)->AddRow("<Empty>");
    for (int32_t n = 1;; ++n) {
        int32_t number = n;
        std::array<char, 32> name{};
        StyleGetPartName(style, &number, name.data());
        if (number < 0) break;
        name.back() = '\0';
        for (int i = 0; i < 16; ++i)
            popPart(i)->AddRow(name.data());
    }
    for (int i = 0; i < 16; ++i) {
        PopUpMenuTq& p = *popPart(i);
        lstParts.AddRow("00");
        p.ListIndex(0);
        // Of several variations of the row's name the last one counts.
        for (int s = 1; s < p.ListCount(); ++s)
            if (p.List(s) == lblPart(i)->Text()) {
                // If "Main B" is both variation 2 and variation 5, the popup ends on row 5 and the
                // cell reads "05".
                p.ListIndex(s);
                lblPart(i)->Bold(true);
                lstParts.Cell(i, 0, copyTwoDigits(s));
            }
    }
}

void StyleVariationCopy::btnOK_Action()
{
    const int32_t style = GlobalStuff::CurrentStyleId;
    // One undo step covers the adds and the deletes; it is closed whatever happens.
    StyleSaveUndoEdit(style, "Copy Variations", 1);
    const zel::ScopeExit close([style] { StyleSaveUndoEdit(style, "Copy Variations", 0); });
    // Every source still holds what it had at opening: all adds come before any delete.
    for (int i = 0; i < 16; ++i) {
        PopUpMenuTq& p = *popPart(i);
        const int k = p.ListIndex();
        const std::string& row = lblPart(i)->Text();
        // A popup on "<Empty>" or on its own name needs no copy. Any other choice is added as a
        // new variation under the place's name, while an old one of that name stays for now.
        if (k >= 1 && p.List(k) != row) {
            // The third argument is the length: 1 for a Fill place, 0 for the others. The last two
            // ask for the events to be copied and for filling to length, as in StyleNewPart.
            StylePartAdd(style, row.c_str(), row.find("Fill") != std::string::npos ? 1 : 0, k, 1, 1);
            // Back to "<Empty>", which makes the next loop treat the place's old variation as one
            // to delete.
            if (lblPart(i)->Bold()) p.ListIndex(0);
        }
    }
    std::vector<int32_t> deletes;
    for (int i = 0; i < 16; ++i) {
        // Only a place that had a variation and now stands on row 0 keeps its number. With Main A
        // as 1 and Main B as 2, choosing Main A for Main B adds a copy, and the cell of Main B
        // keeps "02", so variation 2 is deleted.
        if (popPart(i)->ListIndex() > 0 || !lblPart(i)->Bold()) lstParts.Cell(i, 0, "00");
        // Base 10 is needed for the leading zero: with base 0, "08" would be read as octal and
        // give 0.
        const int32_t number = int32_t(std::strtol(lstParts.Cell(i, 0).c_str(), nullptr, 10));
        if (number > 0) deletes.push_back(number);
    }
    // Highest first, so that the numbers below stay as they were.
    std::sort(deletes.rbegin(), deletes.rend());
    // With 2 and 5 to delete, 5 goes first; after deleting 2 it would have become 4.
    for (int32_t number : deletes)
        StylePartDelete(style, number);
    // The undo step is still open here, as its guard runs when the method returns.
    StyleFinish(style);
    Close();
}
