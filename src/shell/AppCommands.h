#pragma once

// The application's menu command handlers. Each is bound under its item's name at start-up
// (_ApplicationAddMenuHandlers); it returns true when the command ran to its end, also after a cancelled
// prompt or dialog, and false after an error it reported (the About handler always returns false).

#include <cstdint>
#include <string>
#include <vector>

namespace plat {
class Application;
}

namespace AppCommands {

// Captions from the product name and the engine's undo description, the Undo, paste and extract items' enabled
// states, and the items some editions never offer. Runs before every menu of the bar opens.
void EnableMenuItems();

// Window, help and settings commands (a view's Window-menu items are bound from the view registry).
bool _FilePreference_Action();
bool _HelpWebsite_Action();
bool _HelpManual_Action();
bool _About_Action();
bool _WindowVst_Action(int32_t index);
bool _WindowAsio_Action();

// MIDI and style file commands.
bool _FileNewMidiFile_Action();
bool _FileOpenMidiFile_Action();
bool _FileSaveMidiFile_Action();
bool _FileSaveMidiFileAs_Action();
bool _FileNewStyleFile_Action();
bool _FileOpenStyleFile_Action();
bool _FileSaveStyleFile_Action();
bool _FileSaveStyleFileAs_Action();
bool _FilePrint_Action();

// Song, playlist, import and recording commands.
bool _FileNewPlaylist_Action();
bool _FileOpenPlaylist_Action();
bool _FileSavePlaylist_Action();
bool _FileSavePlaylistAs_Action();
bool _FileNewSong_Action();
bool _FileOpenSong_Action();
bool _FileSaveSong_Action();
bool _FileSaveSongAs_Action();
bool _FileExportMidiFile_Action();
bool _FileImportMidiFile_Action();
bool _FileSaveRecording_Action();

// Edit menu commands.
bool _EditAdjust_Action();
bool _EditChannels_Action();
bool _EditClear_Action();
bool _EditCopyEvents_Action();
bool _EditCutEvents_Action();
bool _EditDelete_Action();
bool _EditHumanize_Action();
bool _EditImport_Action();
bool _EditInsert_Action();
bool _EditPasteEvents_Action();
bool _EditProcessBarTriggers_Action();
bool _EditQuantize_Action();
bool _EditSlide_Action();
bool _EditTranspose_Action();
bool _EditTweak_Action();
bool _EditUndo_Action();
bool _EditExtractLyrics_Action();
bool _EditRemoveLyrics_Action();
bool _EditRemoveChords_Action();
bool _EditRemoveChordsLyrics_Action();
bool _EditExtractChords_Action();
bool _EditExtractChordsLyrics_Action();
bool _EditClearEditor_Action();

// The item names bound on the application: the application's own items, then the views' Window-menu items.
std::vector<std::string> boundItemNames();

// The sequence whose undo the Edit menu describes and takes back: the style's with the style editor or the
// live window current, else the song's.
int32_t undoSequence();

} // namespace AppCommands

// Binds the handlers on the application under their item names.
void _ApplicationAddMenuHandlers(plat::Application& app);

namespace GlobalStuff {
// Opens the help page of the topic from the application bundle in the web browser.
void ShowHelpTopic(const std::string& topic);
} // namespace GlobalStuff

namespace zel::shell {
// The file address of a help page: the bundle's Contents folder path, "help/", the topic and ".htm",
// escaped as a file URL.
std::string helpAddress(const std::string& contentsFolderPath, const std::string& topic);
// The maker's web address set at build time ("" when none was set).
std::string makerWebsite();
// The edition's page on the maker's site for that base address, or the local manual's address when the base
// is empty.
std::string websiteAddress(const std::string& base);
// Shows an address in the web browser; when none can show it, a notice gives the reason and `where` (the page's
// file or address) to open by hand.
void showPage(const std::string& address, const std::string& where);
// The new-style skeleton's copyright text.
extern const char* const skeletonCopyright;
} // namespace zel::shell
