/*
 * Builds the shared menu bar on first request from static tables of names, captions and shortcuts,
 * then shows and hides its items by name. MenuBar1() owns the bar through one static slot,
 * MenuItemNamed() looks a name up in it, and the visibility functions go through that lookup, so a
 * call to one of them can itself cause the bar to be built. When the current window changes,
 * setMenusForWindowCode() first resets the File and Edit commands to hidden and then lets the
 * registered view kind show its own. The name strings tie the tables, the visibility lists and the
 * view registry together, so a renamed item must be renamed in all of them.
 */
#include "core/MenuBar1.h"

#include "core/Errors.h"
#include "core/SingleWindow.h"
#include "core/ViewRegistry.h"

#include <algorithm>
#include <memory>

namespace {

// One row of a menu table. The pointers refer to string literals, so rows can be copied or built
// as temporaries without owning anything.
struct ItemDef
{
    // The key for lookup by MenuItemNamed(); it is not the text on screen, which is the caption.
    const char* name;
    const char* caption;
    const char* shortcut;
};

// Rows are appended in table order, so moving a row moves the item in the menu. Three names here,
// FileQuit, About and FilePreference, are also matched in makeItem() to give the item its kind.
const ItemDef fileItems[] = {
    {"FileNewMidiFile", "New MIDI File", "Cmd+N"},
    {"FileOpenMidiFile", "Open MIDI File...", "Cmd+O"},
    {"FileSaveMidiFile", "Save MIDI File", "Cmd+S"},
    {"FileSaveMidiFileAs", "Save MIDI File As...", "Cmd+Shift+S"},
    {"FileNewStyleFile", "New Style File", ""},
    {"FileOpenStyleFile", "Open Style File...", ""},
    {"FileSaveStyleFile", "Save Style File", ""},
    {"FileSaveStyleFileAs", "Save Style File As...", ""},
    {"FileNewPlaylist", "New Playlist", ""},
    {"FileOpenPlaylist", "Open Playlist...", ""},
    {"FileSavePlaylist", "Save Playlist", ""},
    {"FileSavePlaylistAs", "Save Playlist As...", ""},
    {"FileNewSong", "New Song", ""},
    {"FileOpenSong", "Open Song...", ""},
    {"FileSaveSong", "Save Song", ""},
    {"FileSaveSongAs", "Save Song As...", ""},
    {"FileExportMidiFile", "Export MIDI File", ""},
    {"FileImportMidiFile", "Import MIDI File", ""},
    {"FileSaveRecording", "Save Recording...", ""},
    {"FilePrint", "Print Staff", "Cmd+P"},
    {"FilePreference", "Preferences", "Cmd+,"},
    {"About", "About Varnolo", ""},
    {"FileQuit", "&Quit", "Cmd+Q"},
};

// Song, style-variation, style-track and text commands share this one menu; the visibility
// functions below pick the group that suits the current window. EditCut, EditCopy, EditPaste and
// the UntitledMenu1 row are in none of the lists here, so those functions leave them as they are.
const ItemDef editItems[] = {
    {"EditUndo", "&Undo", "Cmd+Z"},
    {"UntitledMenu1", "-", ""},
    {"VariationAdd", "Variation: Add...", ""},
    {"VariationDelete", "Variation: Delete...", ""},
    {"VariationVelocity", "Variation: Velocity...", ""},
    {"VariationImport", "Variation: Import...", ""},
    {"VariationMultiCopy", "Variation: Copy...", ""},
    {"TrackInit", "Track: Initialize", ""},
    {"TrackClear", "Track: Clear...", ""},
    {"TrackVelocity", "Track: Velocity...", ""},
    {"TrackQuantize", "Track: Quantize...", ""},
    {"TrackImport", "Track: Import...", ""},
    {"TrackDrumNotes", "Track: Drum note conversion...", ""},
    {"TrackCutEvents", "Track: Cut events...", ""},
    {"TrackCopyEvents", "Track: Copy events...", ""},
    {"TrackPasteEvents", "Track: Paste events...", ""},
    {"EditSimplifyStyle", "Simplify Style...", ""},
    {"EditClearEditor", "Clear Editor", ""},
    {"EditExtractLyrics", "Extract all lyrics to editor", ""},
    {"EditExtractChords", "Extract all chords to editor", ""},
    {"EditExtractChordsLyrics", "Extract all chords and lyrics to editor", ""},
    {"EditRemoveLyrics", "Remove all lyrics", ""},
    {"EditRemoveChords", "Remove all chords", ""},
    {"EditRemoveChordsLyrics", "Remove all chords and lyrics", ""},
    {"EditCutEvents", "Cut events...", ""},
    {"EditCopyEvents", "Copy events...", ""},
    {"EditPasteEvents", "Paste events...", ""},
    {"EditClear", "Clear bars...", ""},
    {"EditInsert", "Insert bars...", ""},
    {"EditDelete", "Delete bars...", ""},
    {"EditQuantize", "Quantize events...", ""},
    {"EditTranspose", "Transpose events...", ""},
    {"EditAdjust", "Adjust events...", ""},
    {"EditSlide", "Slide events...", ""},
    {"EditChannels", "Switch channels...", ""},
    {"EditImport", "Import MIDI File...", ""},
    {"EditImportTrack", "Import Track...", ""},
    {"EditProcessBarTriggers", "Process bar triggers...", ""},
    {"EditImportPart", "Import Variation...", ""},
    {"EditHumanize", "Humanize...", ""},
    {"EditTweak", "Tweak...", ""},
    {"EditCut", "Cu&t text", "Cmd+X"},
    {"EditCopy", "&Copy text", "Cmd+C"},
    {"EditPaste", "&Paste text", "Cmd+V"},
};

const ItemDef windowItems[] = {
    {"WindowEditor", "Editor", ""},         {"WindowPlaylist", "Playlist", ""},        {"WindowLive", "Live", ""},
    {"WindowZel", "Zoviva zud Iruroz", ""}, {"WindowVortelan", "Music Generator", ""},
};

// These go into the Sequencer submenu, one level below the Window menu, yet they are still reached
// by plain name like the others.
const ItemDef sequencerItems[] = {
    {"WindowSequencer", "Main/Recorder", ""}, {"WindowSeqArranger", "Arranger", ""},
    {"WindowSeqEventlist", "Event List", ""}, {"WindowSeqRoll", "Piano Roll", ""},
    {"WindowSeqStaff", "Staff", ""},          {"WindowSeqKaraoke", "Karaoke", ""},
};

std::unique_ptr<plat::MenuItem> makeItem(const ItemDef& d)
{
    // The last argument is false for EditUndo and true for the other names. The name is turned
    // into a std::string first because comparing two char pointers would compare addresses, not
    // text.
    auto item = std::make_unique<plat::MenuItem>(d.name, d.caption, d.shortcut, std::string(d.name) != "EditUndo");
    const std::string name = d.name;
    if (name == "FileQuit")
        item->ItemKind(plat::MenuItem::Kind::Quit);
    else if (name == "About")
        item->ItemKind(plat::MenuItem::Kind::About);
    else if (name == "FilePreference")
        item->ItemKind(plat::MenuItem::Kind::Preferences);
    return item;
}

// N is deduced from the array, so a table can grow or shrink without a count to keep in step.
template <std::size_t N> void appendAll(plat::MenuItem& menu, const ItemDef (&items)[N])
{
    for (const ItemDef& d : items)
        menu.Append(makeItem(d));
}

// Hands out the owning pointer itself, not the bar, so that MenuBar1() can fill it and the
// registered destroyer can empty it again.
std::unique_ptr<plat::MenuBar>& barSlot()
{
    static std::unique_ptr<plat::MenuBar> bar;
    return bar;
}

void build(plat::MenuBar& bar)
{
    // Append returns a reference to the item just added, which is how the children are attached
    // after ownership has moved into the bar. The same pattern serves the nested submenus below.
    auto& file = bar.Append(std::make_unique<plat::MenuItem>("FileMenu", "&File"));
    appendAll(file, fileItems);
    auto& edit = bar.Append(std::make_unique<plat::MenuItem>("EditMenu", "&Edit"));
    appendAll(edit, editItems);
    auto& window = bar.Append(std::make_unique<plat::MenuItem>("WindowMenu", "Window"));
    appendAll(window, windowItems);
    auto& sequencer = window.Append(std::make_unique<plat::MenuItem>("WindowSequencerSubMenu", "Sequencer"));
    appendAll(sequencer, sequencerItems);
    window.Append(makeItem({"WindowStyle", "Style Editor", ""}));
    window.Append(makeItem({"WindowMultiVoices", "Multi-Voices", ""}));
    auto& vst = window.Append(std::make_unique<plat::MenuItem>("WindowVSTASIO", "VST / ASIO Panels"));
    for (int i = 0; i < 4; ++i) {
        // The four items share the name WindowVst and differ by index: index 0 has the caption
        // "VST 1:" and index 3 has "VST 4:". A lookup needs the index as well, as
        // MenuBarItems::WindowVst() does it.
        auto item = std::make_unique<plat::MenuItem>("WindowVst", "VST " + std::to_string(i + 1) + ":");
        item->Index(i);
        vst.Append(std::move(item));
    }
    vst.Append(makeItem({"WindowAsio", "ASIO:", ""}));
    auto& help = bar.Append(std::make_unique<plat::MenuItem>("HelpMenu", "Help "));
    help.Append(makeItem({"HelpManual", "Manual", ""}));
    help.Append(makeItem({"HelpWebsite", "Website", ""}));
}

// Goes through the names one at a time. A name that is not in the bar throws at that point, with
// the earlier names already changed and the later ones untouched.
void setVisible(std::initializer_list<const char*> names, bool visible)
{
    for (const char* n : names)
        MenuItemNamed(n).Visible(visible);
}

} // namespace

plat::MenuBar& MenuBar1()
{
    auto& bar = barSlot();
    // The slot is empty on the first call and again after the destroyer has run, and in both cases
    // a new bar is built and a destroyer registered. Items of a rebuilt bar start from the tables,
    // without the visibility set on the former one, and references taken from the former bar are
    // no longer valid.
    if (!bar) {
        bar = std::make_unique<plat::MenuBar>();
        build(*bar);
        zel::registerWindowDestroyer([] { barSlot().reset(); });
    }
    return *bar;
}

plat::MenuBar& MenuBarEmpty()
{
    // The lambda runs once, on the first call, so the destroyer is registered once even if the bar
    // is made again later. The slot is a heap object that is not deleted, which keeps the captured
    // pointer valid whenever the destroyer runs; only the bar inside is released.
    static std::unique_ptr<plat::MenuBar>* slot = [] {
        auto* made = new std::unique_ptr<plat::MenuBar>;
        zel::registerWindowDestroyer([made] { made->reset(); });
        return made;
    }();
    if (!*slot) *slot = std::make_unique<plat::MenuBar>();
    return **slot;
}

plat::MenuItem& MenuItemNamed(const std::string& name)
{
    // The name is passed along so that a failed lookup reports which item was asked for.
    return zel::deref(MenuBar1().Child(name), name.c_str());
}

namespace GlobalStuff {

void SetMenusInit()
{
    // The top-level menus are shown explicitly, then the File and Edit commands are hidden.
    // Preferences, About, Quit and the text commands are not listed and keep their state, as do
    // the items inside the Window menu. A new File or Edit command that depends on the window
    // belongs in this list, or it stays visible after a switch to a window that does not use it.
    setVisible({"FileMenu", "EditMenu", "WindowMenu", "HelpMenu"}, true);
    setVisible({"FileExportMidiFile",
                "FileImportMidiFile",
                "FileNewMidiFile",
                "FileOpenMidiFile",
                "FileSaveMidiFile",
                "FileSaveMidiFileAs",
                "FileNewStyleFile",
                "FileOpenStyleFile",
                "FileSaveRecording",
                "FileSaveStyleFile",
                "FileSaveStyleFileAs",
                "FileNewPlaylist",
                "FileOpenPlaylist",
                "FileSavePlaylist",
                "FileSavePlaylistAs",
                "FileNewSong",
                "FileOpenSong",
                "FileSaveSong",
                "FileSaveSongAs",
                "FilePrint",
                "EditUndo",
                "EditClearEditor",
                "EditExtractLyrics",
                "EditExtractChords",
                "EditExtractChordsLyrics",
                "EditRemoveLyrics",
                "EditRemoveChords",
                "EditRemoveChordsLyrics",
                "EditImportPart",
                "EditImportTrack",
                "EditCutEvents",
                "EditCopyEvents",
                "EditPasteEvents",
                "EditClear",
                "EditInsert",
                "EditDelete",
                "EditQuantize",
                "EditTranspose",
                "EditAdjust",
                "EditSlide",
                "EditChannels",
                "EditImport",
                "EditProcessBarTriggers",
                "EditHumanize",
                "EditTweak",
                "VariationAdd",
                "VariationDelete",
                "VariationImport",
                "VariationMultiCopy",
                "VariationVelocity",
                "TrackClear",
                "TrackInit",
                "TrackCopyEvents",
                "TrackCutEvents",
                "TrackImport",
                "TrackPasteEvents",
                "TrackVelocity",
                "TrackDrumNotes",
                "EditSimplifyStyle"},
               false);
    // The style editor's quantize is hidden with its other track commands (the style editor shows it).
    MenuItemNamed("TrackQuantize").Visible(false);
}

void SetMenuMidiFile(bool visible)
{
    setVisible({"FileNewMidiFile", "FileOpenMidiFile", "FileSaveMidiFile", "FileSaveMidiFileAs"}, visible);
}

void SetMenuPlaylist(bool visible)
{
    setVisible({"FileNewPlaylist", "FileOpenPlaylist", "FileSavePlaylist", "FileSavePlaylistAs"}, visible);
}

void SetMenuStyle(bool visible)
{
    setVisible({"FileNewStyleFile", "FileOpenStyleFile", "FileSaveStyleFile", "FileSaveStyleFileAs"}, visible);
}

void SetMenuSong(bool visible)
{
    setVisible({"FileNewSong", "FileOpenSong", "FileSaveSong", "FileSaveSongAs"}, visible);
    // These two calls ignore the parameter: export and import are shown and the recording item is
    // hidden whether the song items are turned on or off.
    setVisible({"FileExportMidiFile", "FileImportMidiFile"}, true);
    setVisible({"FileSaveRecording"}, false);
}

void ApplyEditionMenus(int32_t productCode)
{
    // The check comes before the cast to zel::Edition, so a code such as 0 or 5 returns with the
    // menu untouched.
    if (productCode < 1 || productCode > 4) return;
    // An item is visible when its own edition list contains the code: with code 2, a list of
    // editions 1 and 2 shows it and a list of 3 and 4 hides it. An empty list hides it for each
    // code. SetMenusInit() does not list the Window menu's children, so it does not undo this
    // choice.
    for (const zel::ViewKind& kind : zel::viewKinds())
        for (const zel::WindowItem& item : kind.windowItems)
            MenuItemNamed(item.name).Visible(std::find(item.editions.begin(), item.editions.end(),
                                                       zel::Edition(productCode)) != item.editions.end());
}

void SetMenuEdit(bool visible)
{
    // EditUndo, EditImportTrack and EditImportPart are not part of this group; a view that wants
    // them shows them by name, as showSequenceViewMenus() does with EditUndo.
    setVisible({"EditCutEvents", "EditCopyEvents", "EditPasteEvents", "EditClear", "EditInsert", "EditDelete",
                "EditQuantize", "EditTranspose", "EditAdjust", "EditSlide", "EditChannels", "EditImport",
                "EditProcessBarTriggers", "EditHumanize", "EditTweak"},
               visible);
}

} // namespace GlobalStuff

namespace zel {

// Only turns items on, so it relies on SetMenusInit() having hidden the rest beforehand.
void showMenuItems(std::initializer_list<const char*> names)
{
    for (const char* n : names)
        MenuItemNamed(n).Visible(true);
}

void showSequenceViewMenus()
{
    GlobalStuff::SetMenuMidiFile(true);
    GlobalStuff::SetMenuEdit(true);
    showMenuItems({"EditUndo"});
}

void setMenusForWindowCode(WindowCode window)
{
    // The reset has to come first: run after the view's own function, it would hide again what
    // that function had shown. A window code without a registered kind, or a kind without a menus
    // function, ends with the reset state.
    GlobalStuff::SetMenusInit();
    if (const ViewKind* kind = viewKind(window); kind && kind->menus) kind->menus();
}

} // namespace zel
