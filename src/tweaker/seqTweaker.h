#pragma once

#include "core/CWindowWithItems.h"
#include "core/GlobalStuff.h"
#include "core/NoActionControls.h"
#include "core/SingleWindow.h"

#include "platform/ControlArray.h"
#include "platform/EditField.h"
#include "platform/PushButton.h"
#include "platform/StaticText.h"
#include "platform/TabPanel.h"

#include <cstdint>
#include <string>

// The tweaker window: shows and edits the engine's one tweaker scheme (rules with their note and controller
// tables, five system-exclusive filters, a comment), imports and exports schemes and tables, and converts the
// song, the style, or every MIDI or style file of a folder into another folder.
class seqTweaker : public CWindowWithItems, public zel::SingleWindow<seqTweaker>
{
  public:
    seqTweaker();

    // The folders of a multi-file run; none until chosen.
    GlobalStuff::FileRef TweakerFromFolder;
    GlobalStuff::FileRef TweakerToFolder;

    plat::StaticText StaticText1;
    CListBox lstRules;
    plat::PushButton btnAddRule, btnDeleteRule, btnResetRule;
    plat::TabPanel TabPanel1;

    RadioButtonTq optChannel, optInstrument;
    PopUpMenuTq popSelectChannel, popSelectPatch, popSelectCtrl0, popSelectCtrl32;
    PopUpMenuTq popNewChannel, popNewPatch, popNewCtrl0, popNewCtrl32;
    PopUpMenuTq popPreferedLowKey, popPreferedHighKey, popOutsideRangeAction;
    plat::StaticText StaticText16, StaticText15, StaticText14, StaticText13, StaticText19, StaticText18, StaticText12,
        StaticText11;

    CListBox lstNotes;
    CCheckBox optNoteDelete;
    plat::StaticText StaticText6, StaticText5;
    PopUpMenuTq popNewPitch;
    plat::EditField txtVelocityIncrease;
    plat::PushButton btnImportNotesTable, btnExportNotesTable, btnResetNotesTable;

    CListBox lstControllers;
    CCheckBox optControllerDelete;
    plat::StaticText StaticText8;
    plat::EditField txtValueIncrease;
    plat::PushButton btnImportControllersTable, btnExportControllersTable, btnResetControllersTable;

    plat::StaticText StaticText2;
    plat::ControlArray<plat::EditField> SysexFilter;
    plat::StaticText StaticText3;
    plat::EditField txtComment;
    PopUpMenuTq popSingleMultiFile;
    plat::PushButton btnImportScheme, btnExportScheme, btnResetScheme;
    plat::PushButton btnFromFolder;
    plat::StaticText txtFromFolder;
    plat::PushButton btnToFolder;
    plat::StaticText txtToFolder;
    plat::PushButton btnStart, btnCancel;

    // Shows the window modally (the Edit menu's opener).
    void ShowForType();

    void Event_Open() override;

    // The whole scheme: filters, comment, the rule list with its first row selected, and that rule.
    void TweakerDisplay();
    // Rules.
    std::string TweakerRuleRowDisplay(int32_t id);
    void TweakerDisplayRule();
    void TweakerUpdateRule();
    void btnAddRule_Action();
    void btnDeleteRule_Action();
    void btnResetRule_Action();
    void lstRules_Change();
    // Tables.
    std::string TweakerNoteRowDisplay(int32_t rule, int32_t pitch);
    std::string TweakerCtrlRowDisplay(int32_t rule, int32_t controller);
    void TweakerDisplayNotes();
    void TweakerDisplayControllers();
    void TweakerDisplayNote();
    void TweakerDisplayController();
    void TweakerUpdateNote();
    void TweakerUpdateController();
    void btnImportNotesTable_Action();
    void btnExportNotesTable_Action();
    void btnResetNotesTable_Action();
    void btnImportControllersTable_Action();
    void btnExportControllersTable_Action();
    void btnResetControllersTable_Action();
    // Scheme, filters, comment.
    void TweakerSetSysex();
    void txtComment_LostFocus();
    void btnResetScheme_Action();
    void btnExportScheme_Action();
    void btnImportScheme_Action();
    // Conversion.
    void btnFromFolder_Action();
    void btnToFolder_Action();
    void btnStart_Action();
    void btnCancel_Action();

    // The rule id of the selected row; -1 when no row is selected.
    int32_t SelectedRuleId() const;

  private:
    void placeControls();
    void bindEvents();
    // A multi-file run; true when it went through every item.
    bool runFolder();
};
