#pragma once

// The save questions of the file commands. Each returns true when the command may go on: the document is
// unchanged, the answer was No, or the answer was Yes and the document was really saved. Cancel, or Yes
// followed by a save that wrote nothing (its dialog cancelled), ends the command with nothing changed.

namespace zel::shell {

// "Sequence has been changed, do you want to save it?" (Yes, No, Cancel) for the song.
bool askSaveSong();
// "Style has been changed, do you want to save it?" for the current style: Yes, No and Cancel, or Yes and No.
bool askSaveStyle(bool withCancel);
// The song player's question "Song has been changed, do you want to save it?" (Yes, No) for the song sheet.
bool askSaveSongSheet();

} // namespace zel::shell
