#pragma once

#include "core/CWindowWithItems.h"
#include "core/SingleWindow.h"
#include "style_tools/StyleImport.h"

#include "platform/ControlArray.h"
#include "platform/EditField.h"
#include "platform/PopupMenu.h"
#include "platform/PushButton.h"
#include "platform/RadioButton.h"
#include "platform/StaticText.h"

#include <optional>
#include <string>

// The style wizard: one row per standard variation, each naming bars of the song and how its channels become
// the style's tracks; OK has the engine build the style.
class StyleWizard : public CWindowWithItems, public zel::SingleWindow<StyleWizard>
{
  public:
    StyleWizard();

    plat::StaticText StaticText1, StaticText3, StaticText2, StaticText4, StaticText5, StaticText6, StaticText8;
    plat::PushButton btnOK, btnCancel, btnSave;
    plat::ControlArray<plat::StaticText> lblPart;
    plat::ControlArray<plat::PushButton> btnPlay;
    plat::ControlArray<plat::EditField> txtBarFrom;
    plat::ControlArray<plat::EditField> txtBarlength;
    plat::ControlArray<plat::StaticText> lblChannel;
    plat::ControlArray<plat::EditField> txtChannel;
    plat::ControlArray<plat::PopupMenu> popTransposition;
    plat::ControlArray<plat::PopupMenu> popEffect;
    plat::ControlArray<plat::EditField> txtVelocity;
    plat::ControlArray<plat::EditField> txtRepeat;

    void Event_Open() override;
    void Event_Close() override;

    void btnOK_Action();
    void btnCancel_Action();
    void btnSave_Action();
    void btnPlay_Action(int row);
    void txtBarlength_LostFocus(int row);
    void txtChannel_LostFocus(int cell);
    void txtVelocity_LostFocus(int row);
    void txtRepeat_LostFocus(int row);
    void ClearWindow();
    // The rows into the template in memory; false (with a message) when the song has no MIDI file.
    bool FillTemplate();

    // The name the save dialog confirmed, as it was written; empty before a save.
    std::string savedTemplatePath;

  private:
    bool building_ = false;
    std::optional<zel::SavedChannelMutes> mutesBeforePreview_; // taken at the first preview
};

// The style wizard's choice: 0 cancel, 1 new from a MIDI file, 2 load a template, 3 continue the template.
class StyleWizardChoice : public CWindowWithItems, public zel::SingleWindow<StyleWizardChoice>
{
  public:
    StyleWizardChoice();

    plat::RadioButton optMidiFile, optTemplate, optContinue;
    plat::PushButton btnOK, btnCancel;

    void Event_Open() override;

    // Shows the dialog modally and gives the choice (also stored in GlobalStuff::StyleWizardAction).
    static int32_t Ask();

  private:
    void choose(int32_t action);
};

namespace zel {
// Registers the wizard and the style dialogs with the style editor's hooks.
void registerStyleTools();
} // namespace zel
