/*
 * Checks which menu items the user sees in each edition and view, which of them are enabled, and
 * what their captions say. The tests set the state in GlobalStuff, call Event_EnableMenuItems on
 * the application object, which brings the menu in line with that state, and then read the items
 * back. The expected sets are put together from groups of item names: windowItems depends on the
 * edition alone, documentItems on edition and view. The menu bar is shared and keeps its state
 * between calls, so a loop over editions must first make every item visible again.
 */
#include "core/ViewRegistry.h"
#include "shell_test_support.h"

using shelltest::ShellTest;

namespace {

using Names = std::set<std::string>;

// Joins two sets of names. The left one is taken by value, so the shared constants stay as they
// are, and a name found in both appears once.
Names operator+(Names a, const Names& b)
{
    a.insert(b.begin(), b.end());
    return a;
}

// The strings are the internal names that seenItems collects, not the captions on the screen.
const Names midiGroup = {"FileNewMidiFile", "FileOpenMidiFile", "FileSaveMidiFile", "FileSaveMidiFileAs"};
const Names playlistGroup = {"FileNewPlaylist", "FileOpenPlaylist", "FileSavePlaylist", "FileSavePlaylistAs"};
const Names songGroup = {"FileNewSong",    "FileOpenSong",       "FileSaveSong",
                         "FileSaveSongAs", "FileExportMidiFile", "FileImportMidiFile"};
// Editions 3 and 4 lack three of these: documentItems takes out EditProcessBarTriggers,
// EditHumanize and EditTweak, which leaves 12 of the 15.
const Names editGroup = {"EditCutEvents", "EditCopyEvents", "EditPasteEvents",        "EditClear",    "EditInsert",
                         "EditDelete",    "EditQuantize",   "EditTranspose",          "EditAdjust",   "EditSlide",
                         "EditChannels",  "EditImport",     "EditProcessBarTriggers", "EditHumanize", "EditTweak"};
// EditUndo is part of this group, so the karaoke view does not add it separately as the sequencer
// views do.
const Names karaokeEdit = {"EditUndo",         "EditExtractLyrics", "EditExtractChords",     "EditExtractChordsLyrics",
                           "EditRemoveLyrics", "EditRemoveChords",  "EditRemoveChordsLyrics"};
// EditTweak is here as well as in editGroup, so the style editor loses it too in editions 3 and 4
// and shows 20 of these 21.
const Names styleRow = {"FileNewStyleFile",   "FileOpenStyleFile", "FileSaveStyleFile", "FileSaveStyleFileAs",
                        "EditUndo",           "VariationAdd",      "VariationDelete",   "VariationImport",
                        "VariationMultiCopy", "VariationVelocity", "TrackClear",        "TrackInit",
                        "TrackCopyEvents",    "TrackCutEvents",    "TrackImport",       "TrackPasteEvents",
                        "TrackVelocity",      "TrackDrumNotes",    "EditTweak",         "EditSimplifyStyle",
                        "TrackQuantize"};

// What every view shows whatever the edition: the menus, the application's own items and the text commands.
const Names always = {"FileMenu",  "EditMenu",   "WindowMenu",    "HelpMenu", "FilePreference",
                      "About",     "FileQuit",   "UntitledMenu1", "EditCut",  "EditCopy",
                      "EditPaste", "HelpManual", "HelpWebsite"};

// The items of the Window menu, which do not depend on the current view. The five sequencer
// entries are common to all editions; edition 4 takes the default branch and adds only WindowZel.
Names windowItems(int edition)
{
    Names out = {"WindowSequencerSubMenu", "WindowSequencer", "WindowSeqEventlist", "WindowSeqRoll", "WindowSeqStaff"};
    switch (edition) {
    case 1:
        return out + Names{"WindowLive",        "WindowStyle",      "WindowMultiVoices",
                           "WindowSeqArranger", "WindowSeqKaraoke", "WindowZel"};
    case 2:
        return out + Names{"WindowVortelan"};
    case 3:
        return out + Names{"WindowEditor", "WindowPlaylist"};
    default:
        return out + Names{"WindowZel"};
    }
}

// The items that belong to the document of the current view. Views without a case of their own,
// such as MultiVoices, None or an unknown code, give an empty set, so only the common items and
// the window items are expected there.
Names documentItems(int edition, zel::WindowCode view)
{
    using W = zel::WindowCode;
    Names out;
    switch (view) {
    case W::Sequencer:
    case W::EventList:
    case W::PianoRoll:
    case W::Arranger:
        out = midiGroup + editGroup + Names{"EditUndo"};
        break;
    case W::Staff:
        out = midiGroup + editGroup + Names{"EditUndo", "FilePrint"};
        break;
    case W::StyleEditor:
        out = styleRow;
        break;
    case W::Live:
        out = {"FileOpenStyleFile", "FileSaveRecording"};
        break;
    case W::Karaoke:
        // Editions 2 and 4 match neither branch, so the karaoke view adds nothing in them.
        if (edition == 1)
            out = midiGroup + editGroup + karaokeEdit;
        else if (edition == 3)
            out = midiGroup + playlistGroup + editGroup + karaokeEdit;
        break;
    case W::SongSheet:
        out = songGroup;
        break;
    default:
        break;
    }
    // Erasing a name that is not in the set does nothing, so this can run for every view, the song
    // sheet and the empty ones included.
    if (edition == 3 || edition == 4)
        for (const char* n : {"EditProcessBarTriggers", "EditHumanize", "EditTweak"})
            out.erase(n);
    return out;
}

} // namespace

TEST_F(ShellTest, EveryEditionAndViewShowsExactlyItsItems)
{
    for (int edition = 1; edition <= 4; ++edition) {
        // The pass before leaves items hidden that this edition may need: edition 1 does not show
        // WindowVortelan, which edition 2 must.
        shelltest::forEachItem(MenuBar1(), [](plat::MenuItem& i) { i.Visible(true); });
        GlobalStuff::ProductCode = edition;
        GlobalStuff::ApplyEditionMenus(edition);
        // Every view, no view, and a code of no view.
        using W = zel::WindowCode;
        for (W view : {W::Sequencer, W::StyleEditor, W::MultiVoices, W::Live, W::EventList, W::PianoRoll, W::Staff,
                       W::Arranger, W::Karaoke, W::VortelPhone, W::SongSheet, W::None, W(12)}) {
            GlobalStuff::SetWindow(view);
            app_->Event_EnableMenuItems();
            // The sets are compared as a whole, so an item shown too many fails the test just as a
            // missing one does.
            EXPECT_EQ(shelltest::seenItems(), always + windowItems(edition) + documentItems(edition, view))
                << "edition " << edition << " view " << zel::codeOf(view);
        }
        // No window opened under this edition is left over for the next one.
        zel::destroyAllWindows();
    }
}

TEST_F(ShellTest, EditionFourSongViewShowsOnlyTheSongPlayersCommands)
{
    GlobalStuff::ProductCode = 4;
    GlobalStuff::ApplyEditionMenus(4);
    GlobalStuff::SetWindow(zel::WindowCode::SongSheet);
    app_->Event_EnableMenuItems();
    // Written out in full and not built from the groups above, so that a mistake in those helpers
    // cannot hide here.
    const Names expected = {"FileMenu",
                            "FileNewSong",
                            "FileOpenSong",
                            "FileSaveSong",
                            "FileSaveSongAs",
                            "FileExportMidiFile",
                            "FileImportMidiFile",
                            "FilePreference",
                            "About",
                            "FileQuit",
                            "EditMenu",
                            "UntitledMenu1",
                            "EditCut",
                            "EditCopy",
                            "EditPaste",
                            "WindowMenu",
                            "WindowZel",
                            "WindowSequencerSubMenu",
                            "WindowSequencer",
                            "WindowSeqEventlist",
                            "WindowSeqRoll",
                            "WindowSeqStaff",
                            "HelpMenu",
                            "HelpManual",
                            "HelpWebsite"};
    EXPECT_EQ(shelltest::seenItems(), expected);
    // Every one of them reaches a handler, but the menus, the separator, quit and the text-field commands.
    for (const std::string& n : expected) {
        // "Menu" in the name picks out the top-level menus and the sequencer submenu.
        const bool platformItem = n.find("Menu") != std::string::npos || n == "UntitledMenu1" || n == "FileQuit" ||
                                  n == "EditCut" || n == "EditCopy" || n == "EditPaste";
        // Checked both ways: the other commands must have a handler, and these items must have
        // none.
        EXPECT_EQ(app_->hasMenuHandler(n), !platformItem) << n;
    }
}

TEST_F(ShellTest, OtherEditionCodesLeaveTheWindowMenuAsBuilt)
{
    GlobalStuff::ApplyEditionMenus(0);
    GlobalStuff::ApplyEditionMenus(7);
    // No edition from 1 to 4 shows these five together: WindowLive and WindowStyle belong to 1,
    // WindowVortelan to 2 and WindowEditor to 3. Seeing them all means that codes 0 and 7 hid none
    // of them.
    for (const char* n : {"WindowLive", "WindowStyle", "WindowZel", "WindowEditor", "WindowVortelan"})
        EXPECT_TRUE(MenuItemNamed(n).Visible()) << n;
}

TEST_F(ShellTest, CaptionsCarryTheProductName)
{
    // The name is set after the application object was created, so the captions must be made anew
    // by Event_EnableMenuItems.
    GlobalStuff::ProductName = "Zelmora v3.1";
    app_->Event_EnableMenuItems();
    EXPECT_EQ(MenuItemNamed("About").Text(), "About Zelmora v3.1");
    EXPECT_EQ(MenuItemNamed("HelpManual").Text(), "Zelmora v3.1 Help");
    EXPECT_EQ(MenuItemNamed("HelpWebsite").Text(), "Zelmora v3.1 on the Web");
}

TEST_F(ShellTest, UndoCaptionComesFromTheEngineDescription)
{
    GlobalStuff::CurrentWindow = zel::codeOf(zel::WindowCode::Sequencer);
    app_->Event_EnableMenuItems();
    // The caption is "Undo " followed by the engine's description. With nothing to undo the
    // description is empty, and the space stays.
    EXPECT_EQ(MenuItemNamed("EditUndo").Text(), "Undo ");
    EXPECT_FALSE(MenuItemNamed("EditUndo").Enabled());

    ASSERT_GE(SmfAddEventNoPointer(0, 0, 6, 0, 0, 0, "verse"), 100);
    char description[512] = {};
    SmfGetUndoDescription(0, description);
    // With an empty description the caption check below would pass without any change to the
    // caption.
    ASSERT_STRNE(description, "");
    app_->Event_EnableMenuItems();
    EXPECT_EQ(MenuItemNamed("EditUndo").Text(), std::string("Undo ") + description);
    EXPECT_TRUE(MenuItemNamed("EditUndo").Enabled());

    // The style editor and the live window describe the style's sequence, which has nothing to undo.
    for (zel::WindowCode window : {zel::WindowCode::StyleEditor, zel::WindowCode::Live}) {
        GlobalStuff::CurrentWindow = zel::codeOf(window);
        app_->Event_EnableMenuItems();
        EXPECT_EQ(MenuItemNamed("EditUndo").Text(), "Undo ") << zel::codeOf(window);
        EXPECT_FALSE(MenuItemNamed("EditUndo").Enabled()) << zel::codeOf(window);
    }
}

TEST_F(ShellTest, PasteItemsFollowTheClipboard)
{
    // An id of -1 stands for an empty clipboard.
    GlobalStuff::ClipBoardId = -1;
    app_->Event_EnableMenuItems();
    EXPECT_FALSE(MenuItemNamed("EditPasteEvents").Enabled());
    EXPECT_FALSE(MenuItemNamed("TrackPasteEvents").Enabled());
    GlobalStuff::ClipBoardId = 0; // the song: full
    app_->Event_EnableMenuItems();
    EXPECT_TRUE(MenuItemNamed("EditPasteEvents").Enabled());
    EXPECT_TRUE(MenuItemNamed("TrackPasteEvents").Enabled());
}

TEST_F(ShellTest, KaraokeExtractItemsFollowTheMode)
{
    struct Case
    {
        int mode;
        bool lyrics, chords, both;
    };
    // Only mode 3 allows all three commands and only mode 2 allows chords alone; modes 0, 1 and 4
    // allow just the lyrics.
    const Case cases[] = {{0, true, false, false},
                          {1, true, false, false},
                          {2, false, true, false},
                          {3, true, true, true},
                          {4, true, false, false}};
    GlobalStuff::CurrentWindow = zel::codeOf(zel::WindowCode::Karaoke);
    for (const Case& c : cases) {
        GlobalStuff::KaraokeMode = c.mode;
        app_->Event_EnableMenuItems();
        EXPECT_EQ(MenuItemNamed("EditExtractLyrics").Enabled(), c.lyrics) << c.mode;
        EXPECT_EQ(MenuItemNamed("EditExtractChords").Enabled(), c.chords) << c.mode;
        EXPECT_EQ(MenuItemNamed("EditExtractChordsLyrics").Enabled(), c.both) << c.mode;
    }
    // Outside the karaoke view the three keep their state.
    GlobalStuff::CurrentWindow = zel::codeOf(zel::WindowCode::Sequencer);
    // The last case, mode 4, left the chords item disabled. Mode 3 would enable it in the karaoke
    // view, so finding it still disabled shows that the item was not touched.
    GlobalStuff::KaraokeMode = 3;
    app_->Event_EnableMenuItems();
    EXPECT_FALSE(MenuItemNamed("EditExtractChords").Enabled());
}
