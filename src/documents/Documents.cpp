/*
 * Answers requests to load, save or install documents with one log line at level 1 each, and
 * touches no file and no setting. Where the call names a file, a sequence or a kind, the line
 * repeats it, so that the log shows what did not happen.
 */
#include "documents/Documents.h"

#include "core/GlobalStuff.h"

namespace GlobalStuff {

void LoadConfiguration(const plat::FolderItem& file)
{
    LogLine(1, "Global.LoadConfiguration: reading the configuration is not available yet; not read: " +
                   file.AbsolutePath());
}

void SaveConfiguration(const plat::FolderItem& file)
{
    LogLine(1, "Global.SaveConfiguration: writing the configuration is not available yet; not written: " +
                   file.AbsolutePath());
}

void FirstSessionInstall()
{
    LogLine(1, "Global.FirstSessionInstall: the first-run installation is not available yet");
}

bool SaveFileAs(int32_t kind)
{
    LogLine(1, "Global.SaveFileAs: saving is not available yet; nothing saved (kind " + std::to_string(kind) + ")");
    // False tells the caller that nothing was written, whichever kind it passed.
    return false;
}

} // namespace GlobalStuff

namespace GlobalStuff {

void LoadMidiFile(const plat::FolderItem& file, int32_t seqId)
{
    LogLine(1, "Global.LoadMidiFile: loading MIDI files is not available yet; not loaded into sequence " +
                   std::to_string(seqId) + ": " + file.AbsolutePath());
}

} // namespace GlobalStuff
