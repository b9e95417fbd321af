#pragma once

// The import dialogs of the style editor: "Load style variation" and "Load style track". They read and preview
// the style in the import slot (style 99) and leave their choice in `Result`; the style editor imports after
// they have closed.

#include "core/CWindowWithItems.h"
#include "core/NoActionControls.h"
#include "core/SingleWindow.h"
#include "style_tools/StyleDialogHooks.h"

#include "platform/PushButton.h"
#include "platform/StaticText.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zel {

inline constexpr int32_t kImportSlot = 99;

// The names of the import slot's variations, variation 1 first.
std::vector<std::string> importSlotVariations();

// Ends a preview of the import slot: stops the play, waits for the style play thread, and makes sure that the
// edited style is the current one again (also when no thread ran to switch back).
void endImportPreview();

// The channel mutes as they were when made; restore() gives them back.
class SavedChannelMutes
{
  public:
    SavedChannelMutes();
    void restore() const;

  private:
    std::array<int32_t, 16> mute_{};
};

} // namespace zel

// What the two import dialogs share: the variation list, the import action, the Play/Stop preview and the
// closing, which ends a preview and gives back the channel mutes of before the opening.
class StyleImportDialog : public CWindowWithItems
{
  public:
    StyleImportDialog();

    plat::StaticText StaticText1;
    PopUpMenuTq PopPart;
    plat::PushButton btnPlay;
    RadioButtonTq optToControl, optToVariation, optNo;
    plat::PushButton btnOK, btnCancel;

    // The choice; action 0 after Cancel (the other fields then keep what the opener put in).
    zel::StyleImportChoice Result;

    void btnPlay_Action();
    void btnCancel_Action();
    void Event_Close() override;

  protected:
    // Fills PopPart from the import slot and selects its first row as a choice; places the dialog.
    void openCommon();
    // 1 keep the initial controllers out, 2 into the control area, 3 into the variation.
    int32_t importAction() const;
    virtual void setActive(bool active) = 0;
    std::string place_; // the class name for error reports

  private:
    zel::SavedChannelMutes mutes_;
};

// "Load style variation": a variation of the import slot, with the initial controllers and tempo options.
class LoadPart : public StyleImportDialog, public zel::SingleWindow<LoadPart>
{
  public:
    LoadPart();

    plat::CheckBox chkCopyTempo;

    void Event_Open() override;
    void PopPart_Change();
    void btnOK_Action();

  protected:
    void setActive(bool active) override;
};

// "Load style track": one track of a variation of the import slot, heard alone, with the track options.
class LoadTrack : public StyleImportDialog, public zel::SingleWindow<LoadTrack>
{
  public:
    LoadTrack();

    plat::StaticText StaticText2;
    PopUpMenuTq PopTrack;
    plat::CheckBox chkCopySettings, chkClearTrack, chkFillToLength;

    void Event_Open() override;
    void PopPart_Change();
    void PopTrack_Change();
    void btnOK_Action();

  protected:
    void setActive(bool active) override;
};
