#pragma once

#include "core/NoActionControls.h"
#include "core/SingleWindow.h"
#include "note_entry/NoteLengthButtons.h"
#include "platform/EditField.h"
#include "platform/PushButton.h"
#include "platform/RadioButton.h"
#include "platform/Window.h"

// "Staff insert": what a click on the staff inserts: a note of a chosen length (the length buttons), a chord, a
// lyric or a text. The choice goes back through GlobalStuff's picked values.
class StaffInsert : public plat::Window, public zel::SingleWindow<StaffInsert>
{
  public:
    StaffInsert();
    NoteLengthButtons Buttons{this, 99};
    plat::RadioButton optNote;
    plat::RadioButton optChord;
    plat::RadioButton optLyric;
    plat::RadioButton optText;
    plat::RadioButton optPatch;
    plat::EditField txtChord;
    plat::PushButton btnChordSelect;
    plat::EditField txtLyric;
    plat::EditField txtText;
    PopUpMenuTq lstPatch;
    plat::PushButton btnOK;
    plat::PushButton btnCancel;

    void btnChordSelect_Action();
    void btnOK_Action();
    void Event_Open() override;
    void Event_Activate() override;

  private:
    void select(plat::RadioButton& option);
};
