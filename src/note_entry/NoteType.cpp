/*
 * Hosts the length buttons in a movable modal window, clearing the picked dots each time it opens.
 */
#include "note_entry/NoteType.h"

#include "core/GlobalStuff.h"

NoteType::NoteType()
{
    Title("Select Notelength");
    Frame(FrameKind::MovableModal);
    SetBounds(200, 200, 328, 172);
    Resizable(false);
}

void NoteType::Event_Open()
{
    GlobalStuff::PickedNoteLengthDots = 0;
}

void NoteType::Event_Activate()
{
    SetFocus();
}
