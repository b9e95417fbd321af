/*
 * Brings captions, enabled states and visibility in line with the global state. What it does not
 * set keeps its last value: the extract items change only while the karaoke window is current, and
 * an item hidden here is not shown again here.
 */
#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "core/MenuBar1.h"
#include "core/ViewRegistry.h"
#include "shell/AppCommands.h"

#include "engine/tqseq.h"

#include <array>
#include <cstring>

void AppCommands::EnableMenuItems()
{
    using namespace GlobalStuff;
    zel::guard("App.EnableMenuItems", [] {
        MenuItemNamed("About").Text("About " + ProductName);
        MenuItemNamed("HelpManual").Text(ProductName + " Help");
        MenuItemNamed("HelpWebsite").Text(ProductName + " on the Web");

        std::array<char, 512> description{};
        SmfGetUndoDescription(AppCommands::undoSequence(), description.data());
        // The last byte is forced to zero, so the text ends within the array even if the engine
        // filled all 512 bytes.
        description.back() = '\0';
        plat::MenuItem& undo = MenuItemNamed("EditUndo");
        undo.Text("Undo " + std::string(description.data()));
        // An empty description leaves just "Undo ", which disables the item.
        undo.Enabled(undo.Text() != "Undo ");

        const bool clipboardFull = ClipBoardId != -1;
        MenuItemNamed("EditPasteEvents").Enabled(clipboardFull);
        MenuItemNamed("TrackPasteEvents").Enabled(clipboardFull);

        if (zel::isCurrentWindow(zel::WindowCode::Karaoke)) {
            // Mode 2 allows chords alone, mode 3 all three items, and any other mode lyrics alone.
            MenuItemNamed("EditExtractLyrics").Enabled(KaraokeMode != 2);
            MenuItemNamed("EditExtractChords").Enabled(KaraokeMode == 2 || KaraokeMode == 3);
            MenuItemNamed("EditExtractChordsLyrics").Enabled(KaraokeMode == 3);
        }

        if (zel::isEdition(zel::Edition::KaraokePlayer) || zel::isEdition(zel::Edition::SongPlayer)) {
            MenuItemNamed("EditProcessBarTriggers").Visible(false);
            MenuItemNamed("EditHumanize").Visible(false);
            MenuItemNamed("EditTweak").Visible(false);
        }
        MenuItemNamed("WindowVSTASIO").Visible(false);
    });
}
