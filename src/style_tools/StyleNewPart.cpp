#include "style_tools/StyleNewPart.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "core/ViewRegistry.h"

#include "engine/tqseq.h"

#include <array>
#include <cstdlib>
#include <set>

namespace {

// The names of the current style's variations, in their order.
std::vector<std::string> styleVariations()
{
    std::vector<std::string> out;
    for (int32_t n = 1;; ++n) {
        int32_t part = n;
        std::array<char, 32> name{};
        StyleGetPartName(GlobalStuff::CurrentStyleId, &part, name.data());
        if (part < 0)
            break;
        name.back() = '\0';
        out.emplace_back(name.data());
    }
    return out;
}

} // namespace

StyleNewPart::StyleNewPart()
    : lblVariation(this, "lblVariation"), popVariation(this, "popVariation"), lblLength(this, "lblLength"),
      txtLength(this, "txtLength"), lblCopyFrom(this, "lblCopyFrom"), popCopyFrom(this, "popCopyFrom"),
      chkCopyEvents(this, "chkCopyEvents"), chkFillToLength(this, "chkFillToLength"), btnOK(this, "btnOK"),
      btnCancel(this, "btnCancel")
{
    Title("New variation");
    Frame(FrameKind::MovableModal);
    Width(330);
    Height(210);
    lblVariation.SetBounds(20, 20, 100, 20);
    lblVariation.Text("Variation:");
    popVariation.SetBounds(130, 18, 180, 22);
    lblLength.SetBounds(20, 52, 100, 20);
    lblLength.Text("Length (bars):");
    txtLength.SetBounds(130, 50, 50, 22);
    txtLength.Text("1");
    lblCopyFrom.SetBounds(20, 84, 100, 20);
    lblCopyFrom.Text("Copy from:");
    popCopyFrom.SetBounds(130, 82, 180, 22);
    chkCopyEvents.SetBounds(20, 114, 140, 20);
    chkCopyEvents.Caption("Copy events");
    chkFillToLength.SetBounds(170, 114, 140, 20);
    chkFillToLength.Caption("Fill to length");
    btnOK.SetBounds(130, 170, 80, 22);
    btnOK.Caption("OK");
    btnCancel.SetBounds(230, 170, 80, 22);
    btnCancel.Caption("Cancel");
    btnOK.Action = [this] { btnOK_Action(); };
    btnCancel.Action = [this] { Close(); };
}

const std::vector<std::string>& StyleNewPart::StandardNames()
{
    static const std::vector<std::string> names = {
        "Main A",    "Main B",    "Main C",     "Main D",     "Fill In AA", "Fill In BB", "Fill In CC", "Fill In DD",
        "Intro A",   "Intro B",   "Intro C",    "Ending A",   "Ending B",   "Ending C",   "Fill In AB", "Fill In BA"};
    return names;
}

void StyleNewPart::Event_Open()
{
    zel::guard("StyleNewPart.Open", [this] {
        const std::vector<std::string> existing = styleVariations();
        const std::set<std::string> have(existing.begin(), existing.end());
        for (const std::string& n : StandardNames())
            if (!have.count(n))
                popVariation.AddRow(n);
        popCopyFrom.AddRow("None");
        for (const std::string& n : existing)
            popCopyFrom.AddRow(n);
        popCopyFrom.ListIndex(0);
    });
}

void StyleNewPart::btnOK_Action()
{
    using namespace GlobalStuff;
    zel::guard("StyleNewPart.OK", [this] {
        const int row = popVariation.ListIndex();
        const std::string name = row >= 0 ? popVariation.List(row) : std::string();
        StyleSaveUndo(CurrentStyleId, ("Add Variation " + name).c_str());
        if (!name.empty()) {
            const int32_t length = int32_t(std::strtol(txtLength.Text().c_str(), nullptr, 10));
            StylePartAdd(CurrentStyleId, name.c_str(), length, popCopyFrom.ListIndex() < 0 ? 0 : popCopyFrom.ListIndex(),
                         chkCopyEvents.Value() ? 1 : 0, chkFillToLength.Value() ? 1 : 0);
        }
        if (zel::View* editor = zel::existingView(zel::WindowCode::StyleEditor))
            editor->StyleContentsChanged();
        Close();
    });
}
