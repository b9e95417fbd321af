/*
 * Ties menu item names to the functions that carry them out. A fixed table covers the
 * application's own items and the view registry supplies the Window-menu items; listing the names
 * and binding them walk both sources in the same order, the table first. A table row with a null
 * handler stands for an item array whose handler needs the chosen element's index. A view's item
 * gets a closure that looks the view up by its code at the time of the call.
 */
#include "shell/AppCommands.h"

#include "core/Errors.h"
#include "core/ViewRegistry.h"

#include "platform/Application.h"
#include "platform/Menu.h"

#include <string>
#include <utility>
#include <vector>

namespace {

using Handler = bool (*)();

// A row pairs an item's name with a plain function pointer, so a handler in the table can carry no
// state of its own.
struct Binding
{
    // Points at a string literal, which lasts for the whole run.
    const char* name;
    Handler handler; // nullptr: the VST panel handler, which takes the chosen item's index
};

// The commands of the application's own items; the Window-menu items of the views are bound from the view
// registry (ViewKind::windowItems).
const Binding bindings[] = {
    {"FilePreference", AppCommands::_FilePreference_Action},
    {"HelpWebsite", AppCommands::_HelpWebsite_Action},
    {"HelpManual", AppCommands::_HelpManual_Action},
    {"About", AppCommands::_About_Action},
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
    {"FileOpenStyleFile", AppCommands::_FileOpenStyleFile_Action},
    {"FileSaveStyleFile", AppCommands::_FileSaveStyleFile_Action},
    {"FileSaveStyleFileAs", AppCommands::_FileSaveStyleFileAs_Action},
    {"EditExtractLyrics", AppCommands::_EditExtractLyrics_Action},
    {"EditRemoveLyrics", AppCommands::_EditRemoveLyrics_Action},
    {"EditRemoveChords", AppCommands::_EditRemoveChords_Action},
    {"EditRemoveChordsLyrics", AppCommands::_EditRemoveChordsLyrics_Action},
    {"EditExtractChords", AppCommands::_EditExtractChords_Action},
    {"EditExtractChordsLyrics", AppCommands::_EditExtractChordsLyrics_Action},
    {"EditClearEditor", AppCommands::_EditClearEditor_Action},
    {"FileOpenPlaylist", AppCommands::_FileOpenPlaylist_Action},
    {"FileSavePlaylist", AppCommands::_FileSavePlaylist_Action},
    {"FileSavePlaylistAs", AppCommands::_FileSavePlaylistAs_Action},
    {"FileNewPlaylist", AppCommands::_FileNewPlaylist_Action},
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
// Adding or dropping a row stops the build until this number is changed too. It only counts rows,
// so it cannot tell that a newly declared command has none.
static_assert(std::size(bindings) == 49);

} // namespace

namespace AppCommands {

std::vector<std::string> boundItemNames()
{
    // Nothing is filtered out: a name that stood both in the table and in the registry would be
    // listed twice.
    std::vector<std::string> names;
    for (const Binding& b : bindings)
        names.push_back(b.name);
    for (const zel::ViewKind& kind : zel::viewKinds())
        for (const zel::WindowItem& item : kind.windowItems)
            names.push_back(item.name);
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
                // One handler serves the whole item array, so the item is read at the moment of
                // the call. Without a chosen item the index passed on is -1.
                const plat::MenuItem* item = plat::MenuItem::chosen();
                return AppCommands::_WindowVst_Action(item ? item->Index() : -1);
            });
        }
    }
    // A view's Window-menu item makes the view current and shows it; the kind is found again when it is chosen.
    for (const zel::ViewKind& kind : zel::viewKinds())
        for (const zel::WindowItem& item : kind.windowItems)
            app.bindMenuHandler(item.name, [code = kind.code, name = item.name] {
                // The closure owns copies of the code and the name, because it outlives the loop
                // that binds it. The name also goes into the place given to guard, "App." followed
                // by the item's name.
                return zel::guard("App." + name, [&code, &name] {
                    const zel::ViewKind* k = zel::viewKind(code);
                    // A code the registry does not know at that moment ends the command quietly,
                    // without an exception.
                    if (!k) return;
                    // The item is matched by name and the loop has no break, so a view that listed
                    // one name twice would be shown for both entries.
                    for (const zel::WindowItem& i : k->windowItems)
                        if (i.name == name) zel::showFromWindowItem(*k, i);
                });
            });
}
