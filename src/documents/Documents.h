#pragma once

// Document routines that the application core calls. The configuration file, the first-run installation
// and saving under a chosen name arrive with the documents subsystem; until then each one writes a
// "not available" line to the log and reads, writes or installs nothing.

#include "platform/FolderItem.h"

#include <cstdint>

namespace GlobalStuff {

void LoadConfiguration(const plat::FolderItem& file);
void SaveConfiguration(const plat::FolderItem& file);
void FirstSessionInstall();
// Shows the save dialog for the song (1), the current style (2) or the song sheet (3) and saves; true when
// the document was written, false when the user cancelled or nothing could be saved.
bool SaveFileAs(int32_t kind);

} // namespace GlobalStuff

namespace GlobalStuff {
// Loads a MIDI file into the engine sequence seqId.
void LoadMidiFile(const plat::FolderItem& file, int32_t seqId);
} // namespace GlobalStuff
