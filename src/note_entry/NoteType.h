#pragma once

#include "core/SingleWindow.h"
#include "note_entry/NoteLengthButtons.h"
#include "platform/Window.h"

// "Select Notelength": the note value and dots of a note the piano roll inserts.
class NoteType : public plat::Window, public zel::SingleWindow<NoteType>
{
  public:
    NoteType();
    NoteLengthButtons Buttons{this, 20};

    void Event_Open() override;
    void Event_Activate() override;
};
