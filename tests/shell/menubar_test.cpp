/*
 * Pins down the program's menu bar and who answers its items. The first tests compare each menu
 * with a table of names, captions and shortcuts, and press the shortcuts in a real window. The
 * later ones look at the handlers, which are found by item name: the application binds 62 of them,
 * and the style editor binds its fifteen on itself. MenuBar1 returns one shared object, so the
 * tests read it and put their own handlers on a window instead of changing the bar.
 */
#include "shell_test_support.h"

#include "style_editor/StyleEditor.h"

#include <QKeySequence>
#include <QTest>

#include <algorithm>
#include <vector>

using shelltest::ShellTest;

namespace {

// One row of a menu table. The caption keeps its & mnemonic, an empty shortcut means none, and a
// submenu takes a single row in its parent's table.
struct Expected
{
    const char* name;
    const char* caption;
    const char* shortcut;
};

void expectItems(const plat::MenuItem& menu, const std::vector<Expected>& expected)
{
    // The count must match exactly, so an added or removed item fails until its table is updated.
    // On a mismatch the ASSERT returns from this helper, and the loop below cannot index past the
    // table.
    ASSERT_EQ(menu.Count(), int(expected.size())) << menu.Name();
    for (int i = 0; i < menu.Count(); ++i) {
        // Items are compared by position, so the order of the rows is part of the test.
        const plat::MenuItem& item = *menu.Item(i);
        EXPECT_EQ(item.Name(), expected[i].name) << menu.Name() << " item " << i;
        EXPECT_EQ(item.Text(), expected[i].caption) << expected[i].name;
        EXPECT_EQ(item.Shortcut(), expected[i].shortcut) << expected[i].name;
        EXPECT_TRUE(item.Visible()) << expected[i].name;
    }
}

} // namespace

TEST_F(ShellTest, MenuBarHasFourMenusInOrder)
{
    plat::MenuBar& bar = MenuBar1();
    // Stops the test here if a menu is missing, before the lookups by position below.
    ASSERT_EQ(bar.Count(), 4);
    EXPECT_EQ(bar.Item(0)->Name(), "FileMenu");
    EXPECT_EQ(bar.Item(0)->Text(), "&File");
    EXPECT_EQ(bar.Item(1)->Name(), "EditMenu");
    EXPECT_EQ(bar.Item(1)->Text(), "&Edit");
    EXPECT_EQ(bar.Item(2)->Name(), "WindowMenu");
    EXPECT_EQ(bar.Item(2)->Text(), "Window");
    EXPECT_EQ(bar.Item(3)->Name(), "HelpMenu");
    EXPECT_EQ(bar.Item(3)->Text(), "Help ");
    // Callers compare and look up items on this one object, so a change to an item would be seen
    // by everyone who uses the bar.
    EXPECT_EQ(&bar, &MenuBar1()) << "one shared bar";
}

// The program's menus are made in the toolkit when they first open: every key works before that.
TEST_F(ShellTest, EveryKeyOfTheBarRunsItsCommandBeforeAnyMenuOpened)
{
    plat::Window w;
    // The window has the real bar but handlers of its own, so pressing Cmd+Q or Cmd+N here records
    // a name and does not quit or renew anything.
    w.MenuBar(&MenuBar1());
    std::vector<std::string> keyed;
    std::vector<std::string> ran;
    std::vector<QKeySequence> keys;
    shelltest::forEachItem(MenuBar1(), [&](plat::MenuItem& item) {
        // Undo is enabled by the program only when there is something to undo.
        if (item.Shortcut().empty() || !item.AutoEnable()) return;
        // keyed and keys grow together, in the order of the walk; the keys are pressed in that
        // order later, so ran can be compared with keyed directly.
        keyed.push_back(item.Name());
        QString text = QString::fromStdString(item.Shortcut());
        // Qt's portable text has no Cmd and uses Ctrl for the main modifier, so Cmd+Shift+S
        // becomes Ctrl+Shift+S before it is parsed.
        keys.push_back(QKeySequence(text.replace("Cmd", "Ctrl"), QKeySequence::PortableText));
        // The name is captured by value because item is just a parameter of the walk, while the
        // handler runs later, when its key is pressed. Returning true reports the command as
        // handled.
        w.bindMenuHandler(item.Name(), [&ran, name = item.Name()] {
            ran.push_back(name);
            return true;
        });
    });
    // Guards against passing with nothing to press. The tables below give seven keys in File and
    // three in Edit (X, C and V) once Undo is left out, which makes 10.
    ASSERT_GE(keyed.size(), 10u);
    w.Show();
    // Qt matches shortcuts against the active window, so no key may be sent before the window is
    // active.
    w.widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.widget()));
    for (const QKeySequence& key : keys)
        QTest::keySequence(w.content(), key);
    // Comparing whole lists catches a key that runs nothing, runs the wrong command or runs one
    // twice.
    EXPECT_EQ(ran, keyed);
}

TEST_F(ShellTest, FileMenuItemsCaptionsAndShortcuts)
{
    // The new, open and save commands come in groups of four, and just the MIDI file group has
    // shortcuts. All 23 items count, so a new one belongs at its exact place in this table.
    expectItems(*MenuBar1().Item(0), {{"FileNewMidiFile", "New MIDI File", "Cmd+N"},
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
                                      {"FileQuit", "&Quit", "Cmd+Q"}});
    // These three have a kind besides their name. All of them sit in the File menu, About
    // included, so the kind cannot be told from the menu an item is in.
    EXPECT_EQ(MenuItemNamed("About").ItemKind(), plat::MenuItem::Kind::About);
    EXPECT_EQ(MenuItemNamed("FilePreference").ItemKind(), plat::MenuItem::Kind::Preferences);
    EXPECT_EQ(MenuItemNamed("FileQuit").ItemKind(), plat::MenuItem::Kind::Quit);
}

TEST_F(ShellTest, EditMenuItemsWithOneSeparatorAfterUndo)
{
    // The rows from VariationAdd to EditSimplifyStyle are the fifteen commands that the style
    // editor handles itself; the application has no handler for them.
    expectItems(*MenuBar1().Item(1), {{"EditUndo", "&Undo", "Cmd+Z"},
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
                                      {"EditPaste", "&Paste text", "Cmd+V"}});
    int separators = 0;
    // Walks the whole bar and not just Edit, so a separator added to another menu would also raise
    // the count above 1.
    shelltest::forEachItem(MenuBar1(), [&separators](plat::MenuItem& i) { separators += i.IsSeparator(); });
    EXPECT_EQ(separators, 1);
}

TEST_F(ShellTest, WindowAndHelpMenusWithSubmenusAndVstArray)
{
    // A submenu is one row here, without its items; the two submenus are taken by position below,
    // 5 for the Sequencer and 8 for the VST and ASIO panels.
    const plat::MenuItem& window = *MenuBar1().Item(2);
    expectItems(window, {{"WindowEditor", "Editor", ""},
                         {"WindowPlaylist", "Playlist", ""},
                         {"WindowLive", "Live", ""},
                         {"WindowZel", "Zoviva zud Iruroz", ""},
                         {"WindowVortelan", "Music Generator", ""},
                         {"WindowSequencerSubMenu", "Sequencer", ""},
                         {"WindowStyle", "Style Editor", ""},
                         {"WindowMultiVoices", "Multi-Voices", ""},
                         {"WindowVSTASIO", "VST / ASIO Panels", ""}});
    expectItems(*window.Item(5), {{"WindowSequencer", "Main/Recorder", ""},
                                  {"WindowSeqArranger", "Arranger", ""},
                                  {"WindowSeqEventlist", "Event List", ""},
                                  {"WindowSeqRoll", "Piano Roll", ""},
                                  {"WindowSeqStaff", "Staff", ""},
                                  {"WindowSeqKaraoke", "Karaoke", ""}});
    // Four items share the name WindowVst, so a lookup by name alone cannot tell them apart; they
    // differ in caption and index.
    expectItems(*window.Item(8), {{"WindowVst", "VST 1:", ""},
                                  {"WindowVst", "VST 2:", ""},
                                  {"WindowVst", "VST 3:", ""},
                                  {"WindowVst", "VST 4:", ""},
                                  {"WindowAsio", "ASIO:", ""}});
    for (int i = 0; i < 4; ++i) {
        // The second argument picks among items of the same name. It counts from 0 while the
        // captions count from 1, so index 0 is VST 1 and index 3 is VST 4.
        const plat::MenuItem* vst = MenuBar1().Child("WindowVst", i);
        ASSERT_NE(vst, nullptr);
        EXPECT_EQ(vst->Index(), i);
        EXPECT_EQ(vst->Text(), "VST " + std::to_string(i + 1) + ":");
    }
    expectItems(*MenuBar1().Item(3), {{"HelpManual", "Manual", ""}, {"HelpWebsite", "Website", ""}});
}

TEST_F(ShellTest, OnlyUndoIsNotAutoEnabled)
{
    std::vector<std::string> manual;
    shelltest::forEachItem(MenuBar1(), [&manual](plat::MenuItem& i) {
        if (!i.AutoEnable()) manual.push_back(i.Name());
    });
    // Comparing the whole list means that a second item with automatic enabling turned off fails
    // the test too. The shortcut test above relies on this when it skips such items.
    EXPECT_EQ(manual, std::vector<std::string>{"EditUndo"});
}

TEST_F(ShellTest, EmptyMenuBarHasNoMenus)
{
    EXPECT_EQ(MenuBarEmpty().Count(), 0);
    EXPECT_EQ(&MenuBarEmpty(), &MenuBarEmpty());
    // The casts bring both addresses to the common base type, so the comparison is about the
    // objects alone.
    EXPECT_NE(static_cast<plat::MenuItem*>(&MenuBarEmpty()), static_cast<plat::MenuItem*>(&MenuBar1()));
}

TEST_F(ShellTest, SixtyTwoHandlersBoundByItemName)
{
    const std::vector<std::string> names = AppCommands::boundItemNames();
    // A set drops repeated names, so 62 in the list and 62 in the set mean that no item is bound
    // twice. The four VST items count once, because they share a name.
    std::set<std::string> unique(names.begin(), names.end());
    EXPECT_EQ(names.size(), 62u);
    EXPECT_EQ(unique.size(), 62u);
    // The application's own items, then the views' Window-menu items from the registry.
    EXPECT_EQ(names.front(), "FilePreference");
    // The fixed positions pin the order: indexes 0 to 48 are the application's own items, and the
    // views' items start at 49. A new application command moves these numbers and the 49 below.
    EXPECT_EQ(names[46], "WindowVst");
    EXPECT_EQ(names[48], "FileNewStyleFile");
    // Thirteen names, which with the 49 before them make the 62. The search starts at index 49, so
    // a view's item bound among the application's own would not be found; the order within the
    // thirteen is left open.
    for (const char* n : {"WindowSequencer", "WindowStyle", "WindowMultiVoices", "WindowLive", "WindowSeqEventlist",
                          "WindowSeqRoll", "WindowSeqStaff", "WindowSeqArranger", "WindowSeqKaraoke", "WindowEditor",
                          "WindowPlaylist", "WindowVortelan", "WindowZel"})
        EXPECT_NE(std::find(names.begin() + 49, names.end(), n), names.end()) << n;
    for (const std::string& n : names) {
        // The list of names has to agree with both sides: each name has a handler on the
        // application and an item in the bar. A renamed item fails here, since handlers are found
        // by name.
        EXPECT_TRUE(app_->hasMenuHandler(n)) << n;
        EXPECT_NE(MenuBar1().Child(n), nullptr) << n << " is an item of the bar";
    }
    // Items the application does not handle: menus, the separator, the quit and text-field commands, the
    // style editor's own commands and the two import items that nothing handles.
    for (const char* n : {"FileMenu", "EditMenu", "WindowMenu", "HelpMenu", "WindowSequencerSubMenu", "WindowVSTASIO",
                          "UntitledMenu1", "FileQuit", "EditCut", "EditCopy", "EditPaste", "EditImportTrack",
                          "EditImportPart", "VariationAdd", "TrackQuantize", "TrackInit", "EditSimplifyStyle"})
        EXPECT_FALSE(app_->hasMenuHandler(n)) << n;
}

TEST_F(ShellTest, VstItemsShareOneHandlerThatReportsHandled)
{
    for (int i = 0; i < 4; ++i) {
        plat::MenuItem* vst = MenuBar1().Child("WindowVst", i);
        ASSERT_NE(vst, nullptr);
        EXPECT_EQ(vst->Name(), "WindowVst");
    }
    // The name goes in without an index, so this one call stands for all four VST items. A true
    // result means handled, whichever panel was meant.
    EXPECT_TRUE(app_->handleMenu("WindowVst"));
    EXPECT_TRUE(app_->handleMenu("WindowAsio"));
}

TEST_F(ShellTest, StyleEditorBindsItsFifteenCommandsOnItself)
{
    // Asked on the editor and then on the application: each command must be bound on the first and
    // absent from the second, so that only the style editor answers it.
    StyleEditor& editor = StyleEditor::instance();
    for (const char* n :
         {"VariationImport", "TrackImport", "TrackClear", "VariationVelocity", "TrackVelocity", "VariationAdd",
          "VariationMultiCopy", "EditSimplifyStyle", "TrackCopyEvents", "TrackCutEvents", "TrackPasteEvents",
          "TrackDrumNotes", "VariationDelete", "TrackQuantize", "TrackInit"}) {
        EXPECT_TRUE(editor.hasMenuHandler(n)) << n;
        EXPECT_FALSE(app_->hasMenuHandler(n)) << n;
    }
    // A command whose dialog is not built reports that and counts as not handled.
    openLog();
    // A bound handler may still report false. hasMenuHandler was true for this name above, so
    // false here comes from the command itself.
    EXPECT_FALSE(editor.handleMenu("TrackDrumNotes"));
    // The log entry is what tells this case from a name with no handler; it joins the editor and
    // the command with a dot. The log has to be open before the command runs, or there would be no
    // entry to find.
    EXPECT_NE(coretest::readFile(homePath_ + "/Documents/Zelmora v3.1/log.txt").find("StyleEditor.TrackDrumNotes"),
              std::string::npos);
}
