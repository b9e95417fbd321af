#pragma once

#include "core/GlobalStuff.h"
#include "core/NoActionControls.h"
#include "core/SingleWindow.h"

#include "platform/EditField.h"
#include "platform/ListBox.h"
#include "platform/PushButton.h"
#include "platform/StaticText.h"
#include "platform/Window.h"

#include <cstdint>
#include <string>

class SeqArranger;

// The bar editor: one bar's chords, style, part and multi voice, read from the engine when it opens and
// written back in one engine call by OK. The bar is the one it opened on, whatever paging happens meanwhile.
class SeqArrangerEdit : public plat::Window, public zel::SingleWindow<SeqArrangerEdit>
{
  public:
    SeqArrangerEdit();

    plat::StaticText StaticText1;
    plat::EditField txtChords;
    plat::StaticText StaticText2;
    plat::PushButton btnStyle;
    plat::StaticText StaticText3;
    PopUpMenuTq Part;
    plat::StaticText StaticText4;
    plat::ListBox MultiVoice;
    plat::PushButton btnOK;
    plat::PushButton btnCancel;

    // Opens the editor modally on the arranger's box barEdited, which shows bar.
    static void EditBar(SeqArranger& arranger, int32_t bar);

    void btnOK_Action();
    void btnCancel_Action();
    void Part_Open();
    void btnStyle_Action();
    void MultiVoice_Open();
    void Event_Open() override;

    // The bar being edited (0 before the editor has read one).
    int32_t Bar() const { return bar_; }

  private:
    SeqArranger& arranger() const;
    int32_t bar_ = 0;
    GlobalStuff::FileRef pickedStyle_; // the style file chosen last in this editor
};
