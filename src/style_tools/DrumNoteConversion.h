#pragma once

#include "core/CWindowWithItems.h"
#include "core/NoActionControls.h"
#include "core/SingleWindow.h"

#include "platform/GroupBox.h"
#include "platform/PushButton.h"
#include "platform/StaticText.h"

#include <cstdint>
#include <string>

// The drum-note conversion editor: the engine's table of 128 entries (new note, velocity change, delete),
// edited row by row, reset, loaded from and saved to ".nct" files, and applied to the style editor's track in
// the selected variation or in all variations. The dialog keeps no copy of the table.
class DrumNoteConversion : public CWindowWithItems, public zel::SingleWindow<class DrumNoteConversion>
{
  public:
    DrumNoteConversion();

    CListBox lbNotes;
    plat::StaticText StaticText3, StaticText4, StaticText5, StaticText6;
    plat::GroupBox GroupBox1;
    RadioButtonTq optNotes, optDecimal;
    plat::StaticText StaticText8, StaticText1, StaticText7;
    PopUpMenuTq popNew;
    CEditField txtVelocity;
    CCheckBox chkDelete, chkInAllVariations;
    plat::PushButton btnApply, btnLoad, btnSave, btnNew, btnExit;

    void Event_Open() override;
    void lbNotes_Change();
    void btnLoad_Action();
    void btnSave_Action();
    void btnNew_Action();
    void btnApply_Action();
    void popNew_Change();
    bool txtVelocity_KeyDown(const std::string& key);
    // Rebuilds the rows from the engine and selects row 0.
    void ShowConversionTable();
    // Stores the editing controls into the selected entry.
    void SetDrumNote();

    // The velocity change the field's text stands for, limited to -100..100 (a text without a leading number: 0).
    static int32_t VelocityOf(const std::string& text);

  private:
    std::string noteText(int32_t note) const;
};
