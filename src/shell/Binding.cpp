#include "shell/AppCommands.h"

#include "platform/Application.h"
#include "platform/Menu.h"

#include <utility>

namespace {

using Handler = bool (*)();

struct Binding
{
    const char* name;
    Handler handler; // nullptr: the VST panel handler, which takes the chosen item's index
};

// In binding order.
const Binding bindings[] = {
    {"WindowLive", AppCommands::_WindowLive_Action},
    {"WindowSequencer", AppCommands::_WindowSequencer_Action},
    {"WindowStyle", AppCommands::_WindowStyle_Action},
    {"FilePreference", AppCommands::_FilePreference_Action},
    {"HelpWebsite", AppCommands::_HelpWebsite_Action},
    {"HelpManual", AppCommands::_HelpManual_Action},
    {"About", AppCommands::_About_Action},
    {"WindowSeqArranger", AppCommands::_WindowSeqArranger_Action},
    {"FileNewMidiFile", AppCommands::_FileNewMidiFile_Action},
    {"FileOpenMidiFile", AppCommands::_FileOpenMidiFile_Action},
    {"FileSaveMidiFile", AppCommands::_FileSaveMidiFile_Action},
    {"FileSaveMidiFileAs", AppCommands::_FileSaveMidiFileAs_Action},
    {"FilePrint", AppCommands::_FilePrint_Action},
    {"EditAdjust", AppCommands::_EditAdjust_Action},
    {"EditChannels", AppCommands::_EditChannels_Action},
    {"EditClear", AppCommands::_EditClear_Action},
    {"EditCopyEvents", AppCommands::_EditCopyEvents_Action},
    {"EditCutEvents", AppCommands::_EditCutEvents_Action},
    {"EditDelete", AppCommands::_EditDelete_Action},
    {"EditHumanize", AppCommands::_EditHumanize_Action},
    {"EditImport", AppCommands::_EditImport_Action},
    {"EditInsert", AppCommands::_EditInsert_Action},
    {"EditPasteEvents", AppCommands::_EditPasteEvents_Action},
    {"EditProcessBarTriggers", AppCommands::_EditProcessBarTriggers_Action},
    {"EditQuantize", AppCommands::_EditQuantize_Action},
    {"EditSlide", AppCommands::_EditSlide_Action},
    {"EditTranspose", AppCommands::_EditTranspose_Action},
    {"EditTweak", AppCommands::_EditTweak_Action},
    {"EditUndo", AppCommands::_EditUndo_Action},
    {"WindowSeqKaraoke", AppCommands::_WindowSeqKaraoke_Action},
    {"WindowSeqRoll", AppCommands::_WindowSeqRoll_Action},
    {"WindowSeqStaff", AppCommands::_WindowSeqStaff_Action},
    {"WindowSeqEventlist", AppCommands::_WindowSeqEventlist_Action},
    {"WindowMultiVoices", AppCommands::_WindowMultiVoices_Action},
    {"FileOpenStyleFile", AppCommands::_FileOpenStyleFile_Action},
    {"FileSaveStyleFile", AppCommands::_FileSaveStyleFile_Action},
    {"FileSaveStyleFileAs", AppCommands::_FileSaveStyleFileAs_Action},
    {"WindowVortelan", AppCommands::_WindowVortelan_Action},
    {"EditExtractLyrics", AppCommands::_EditExtractLyrics_Action},
    {"EditRemoveLyrics", AppCommands::_EditRemoveLyrics_Action},
    {"EditRemoveChords", AppCommands::_EditRemoveChords_Action},
    {"EditRemoveChordsLyrics", AppCommands::_EditRemoveChordsLyrics_Action},
    {"EditExtractChords", AppCommands::_EditExtractChords_Action},
    {"EditExtractChordsLyrics", AppCommands::_EditExtractChordsLyrics_Action},
    {"EditClearEditor", AppCommands::_EditClearEditor_Action},
    {"WindowEditor", AppCommands::_WindowEditor_Action},
    {"WindowPlaylist", AppCommands::_WindowPlaylist_Action},
    {"FileOpenPlaylist", AppCommands::_FileOpenPlaylist_Action},
    {"FileSavePlaylist", AppCommands::_FileSavePlaylist_Action},
    {"FileSavePlaylistAs", AppCommands::_FileSavePlaylistAs_Action},
    {"FileNewPlaylist", AppCommands::_FileNewPlaylist_Action},
    {"WindowZel", AppCommands::_WindowZel_Action},
    {"FileOpenSong", AppCommands::_FileOpenSong_Action},
    {"FileSaveSong", AppCommands::_FileSaveSong_Action},
    {"FileNewSong", AppCommands::_FileNewSong_Action},
    {"FileSaveSongAs", AppCommands::_FileSaveSongAs_Action},
    {"FileExportMidiFile", AppCommands::_FileExportMidiFile_Action},
    {"FileImportMidiFile", AppCommands::_FileImportMidiFile_Action},
    {"FileSaveRecording", AppCommands::_FileSaveRecording_Action},
    {"WindowVst", nullptr},
    {"WindowAsio", AppCommands::_WindowAsio_Action},
    {"FileNewStyleFile", AppCommands::_FileNewStyleFile_Action},
};
static_assert(std::size(bindings) == 62);

} // namespace

namespace AppCommands {

const std::array<const char*, 62>& boundItemNames()
{
    static const std::array<const char*, 62> names = [] {
        std::array<const char*, 62> out{};
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = bindings[i].name;
        return out;
    }();
    return names;
}

} // namespace AppCommands

void _ApplicationAddMenuHandlers(plat::Application& app)
{
    for (const Binding& b : bindings) {
        if (b.handler) {
            app.bindMenuHandler(b.name, b.handler);
        } else {
            // The chosen item of the array gives the index.
            app.bindMenuHandler(b.name, [] {
                const plat::MenuItem* item = plat::MenuItem::chosen();
                return AppCommands::_WindowVst_Action(item ? item->Index() : -1);
            });
        }
    }
}
