/*
 * Checks the routines that tie the windows together: SetWindow chooses the menu commands and
 * readies the view, DisplaySequencerWindow refreshes titles and fields, and WindowsOpen keeps the
 * count of open windows. They work on shared GlobalStuff state, so each test first sets the fields
 * it depends on and then makes the call. instance() makes a view when there is none, while
 * existing() reports one without making it. The tests use the first to open a view and the second
 * to prove that none was opened.
 */
#include "core_test_support.h"

#include "arranger/SeqArranger.h"
#include "core/Borders.h"
#include "core/MenuBar1.h"
#include "core/ViewRegistry.h"
#include "event_list/SeqEventList.h"
#include "karaoke/SeqKaraoke.h"
#include "piano_roll/SeqRoll.h"
#include "remote/Ghost.h"
#include "sequencer/Sequencer.h"
#include "songsheet/Zel.h"
#include "staff/SeqStaff.h"
#include "style_editor/StyleEditor.h"

#include <set>

using coretest::CoreTest;

namespace {

// The File and Edit document commands that SetMenusInit hides; the visible ones after a SetWindow.
const char* const documentItems[] = {"FileExportMidiFile",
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
                                     "EditSimplifyStyle"};

// Reads back the visible state of the listed items as a set, so that a comparison catches a
// command wrongly shown as well as one wrongly hidden, whatever the order.
std::set<std::string> visibleDocumentItems()
{
    std::set<std::string> out;
    for (const char* n : documentItems)
        if (MenuItemNamed(n).Visible()) out.insert(n);
    return out;
}

// These two groups appear together in several of the expected sets below, and join puts them
// together with the commands particular to a view.
const std::set<std::string> midiGroup = {"FileNewMidiFile", "FileOpenMidiFile", "FileSaveMidiFile",
                                         "FileSaveMidiFileAs"};
const std::set<std::string> editGroup = {
    "EditCutEvents", "EditCopyEvents", "EditPasteEvents",        "EditClear",    "EditInsert",
    "EditDelete",    "EditQuantize",   "EditTranspose",          "EditAdjust",   "EditSlide",
    "EditChannels",  "EditImport",     "EditProcessBarTriggers", "EditHumanize", "EditTweak"};

// Forms the union of the sets given. A name found in two of them counts once, as in the set of
// visible items it is compared with.
std::set<std::string> join(std::initializer_list<std::set<std::string>> parts)
{
    std::set<std::string> out;
    for (const auto& p : parts)
        out.insert(p.begin(), p.end());
    return out;
}

} // namespace

class RegistryTest : public CoreTest
{
  protected:
    // The engine is set up after the base fixture and before a test makes its views. Object 0,
    // which SmfInit prepares here, is the one whose tempo a later test sets.
    void SetUp() override
    {
        CoreTest::SetUp();
        ObjectsInit(4);
        SmfInit(0);
        // All listed items start visible, so an item missing from an expected set must really have
        // been hidden by SetWindow.
        for (const char* n : documentItems)
            MenuItemNamed(n).Visible(true);
    }
};

TEST_F(RegistryTest, CorrectBordersExamples)
{
    // A window 2000 pixels high on a 900-pixel screen.
    zel::Bounds tall = zel::correctedBounds({10, 120, 400, 2000}, 1280, 900);
    // The top moves up from 120 to 50, and the height is cut to what is left below it: 900 - 50 =
    // 850.
    EXPECT_EQ(tall.top, 50);
    EXPECT_EQ(tall.height, 850);
    // Left 300, width 900 on a 1024-pixel screen: moved to the left edge, width kept.
    zel::Bounds wide = zel::correctedBounds({300, 60, 900, 300}, 1024, 768);
    // 300 + 900 = 1200 would pass the right edge at 1024, but the width alone fits, so only the
    // position gives way.
    EXPECT_EQ(wide.left, 0);
    EXPECT_EQ(wide.width, 900);
    // Minimums and a window wider than the screen.
    zel::Bounds small = zel::correctedBounds({-20, 10, 30, 40}, 1024, 768);
    // Each of the four values is below its minimum: left -20 becomes 0, top 10 becomes 50, and the
    // 30 by 40 size becomes 100 by 100.
    EXPECT_EQ(small.left, 0);
    EXPECT_EQ(small.top, 50);
    EXPECT_EQ(small.width, 100);
    EXPECT_EQ(small.height, 100);
    zel::Bounds huge = zel::correctedBounds({0, 50, 3000, 200}, 1024, 768);
    // Moving cannot help here, as the left is already 0, so the width is cut from 3000 to that of
    // the screen.
    EXPECT_EQ(huge.width, 1024);
    // A window that fits stays where it is.
    zel::Bounds fits = zel::correctedBounds({100, 100, 500, 400}, 1024, 768);
    // The right edge at 100 + 500 = 600 and the bottom at 100 + 400 = 500 are both inside 1024 by
    // 768, so all four values come back unchanged.
    EXPECT_EQ(fits.left, 100);
    EXPECT_EQ(fits.top, 100);
    EXPECT_EQ(fits.width, 500);
    EXPECT_EQ(fits.height, 400);
}

TEST_F(RegistryTest, SetWindowShowsTheCommandsOfEachView)
{
    // One call of SetWindow: the window code passed, the edition placed in ProductCode beforehand,
    // and the exact set of document commands that must be visible afterwards.
    struct Case
    {
        int code;
        int edition;
        std::set<std::string> visible;
    };
    const std::set<std::string> undo = {"EditUndo"};
    // Code 9 shows that the edition matters: nothing under 4, the MIDI, edit and lyrics or chords
    // commands under 1, and the playlist commands as well under 3. Codes 0 and 42 show no document
    // command at all.
    const std::vector<Case> cases = {
        {1, 4, join({midiGroup, editGroup, undo})},
        {5, 4, join({midiGroup, editGroup, undo})},
        {6, 4, join({midiGroup, editGroup, undo})},
        {7, 4, join({midiGroup, editGroup, undo, {"FilePrint"}})},
        {8, 4, join({midiGroup, editGroup, undo})},
        {2, 4, {"FileNewStyleFile",   "FileOpenStyleFile", "FileSaveStyleFile", "FileSaveStyleFileAs",
                "EditUndo",           "VariationAdd",      "VariationDelete",   "VariationImport",
                "VariationMultiCopy", "VariationVelocity", "TrackClear",        "TrackInit",
                "TrackCopyEvents",    "TrackCutEvents",    "TrackImport",       "TrackPasteEvents",
                "TrackVelocity",      "TrackDrumNotes",    "EditTweak",         "EditSimplifyStyle"}},
        {3, 4, {}},
        {4, 4, {"FileOpenStyleFile", "FileSaveRecording"}},
        {9, 4, {}},
        {9, 1,
         join({midiGroup,
               editGroup,
               {"EditUndo", "EditExtractLyrics", "EditExtractChords", "EditExtractChordsLyrics", "EditRemoveLyrics",
                "EditRemoveChords", "EditRemoveChordsLyrics"}})},
        {9, 3,
         join({midiGroup,
               editGroup,
               {"FileNewPlaylist", "FileOpenPlaylist", "FileSavePlaylist", "FileSavePlaylistAs", "EditUndo",
                "EditExtractLyrics", "EditExtractChords", "EditExtractChordsLyrics", "EditRemoveLyrics",
                "EditRemoveChords", "EditRemoveChordsLyrics"}})},
        {10, 2, {}},
        {11,
         4,
         {"FileNewSong", "FileOpenSong", "FileSaveSong", "FileSaveSongAs", "FileExportMidiFile", "FileImportMidiFile"}},
        {0, 4, {}},
        {42, 4, {}},
    };
    // The items are not made visible again between cases, so each call must also hide what the one
    // before left. The style editor's commands, for instance, have to be gone in the case for code
    // 3 that follows.
    for (const Case& c : cases) {
        // Set before SetWindow, which reads the edition while it chooses the commands.
        GlobalStuff::ProductCode = c.edition;
        GlobalStuff::SetWindow(c.code);
        EXPECT_EQ(GlobalStuff::CurrentWindow, c.code);
        EXPECT_EQ(visibleDocumentItems(), c.visible) << "window " << c.code << " edition " << c.edition;
        // The File and Help menus themselves stay visible, even for the codes that show no
        // document command.
        EXPECT_TRUE(MenuItemNamed("FileMenu").Visible());
        EXPECT_TRUE(MenuItemNamed("HelpMenu").Visible());
    }
}

TEST_F(RegistryTest, SetWindowSideEffects)
{
    GlobalStuff::ProductCode = 4;
    // Any value other than 0 would do to show the reset. Live and VortelPhone each get their own
    // starting value, so the second check does not pass merely because the first call left a 0.
    GlobalStuff::CurrentSeqId = 95;
    GlobalStuff::SetWindow(zel::WindowCode::Live);
    EXPECT_EQ(GlobalStuff::CurrentSeqId, 0);
    GlobalStuff::CurrentSeqId = 96;
    GlobalStuff::SetWindow(zel::WindowCode::VortelPhone);
    EXPECT_EQ(GlobalStuff::CurrentSeqId, 0);

    GlobalStuff::SetWindow(zel::WindowCode::StyleEditor);
    // The style editor and the event list view each have an EventList of their own, and SetWindow
    // writes into it the code of the window that holds it.
    EXPECT_EQ(StyleEditor::instance().EventList.ContainerWindow, zel::WindowCode::StyleEditor);
    GlobalStuff::SetWindow(zel::WindowCode::EventList);
    EXPECT_EQ(SeqEventList::instance().EventList.ContainerWindow, zel::WindowCode::EventList);

    // The caption is changed first, so that "Play" can only come from SetWindow putting the button
    // back.
    Zel::instance().btnPlay.Caption("Stop");
    GlobalStuff::SetWindow(zel::WindowCode::SongSheet);
    EXPECT_EQ(Zel::instance().btnPlay.Caption(), "Play");

    // Entering the song sheet also ends playlist playing. The window is already the current one
    // here, so the reset must happen on a repeated call too.
    GlobalStuff::bPlaylistPlaying = true;
    GlobalStuff::SetWindow(zel::WindowCode::SongSheet);
    EXPECT_FALSE(GlobalStuff::bPlaylistPlaying);
}

TEST_F(RegistryTest, KaraokePanelsFollowTheMode)
{
    SeqKaraoke& k = SeqKaraoke::instance();
    // Goes through three steps on the same view: edition 3 without playlist mode, playlist mode in
    // edition 1, and playlist mode in edition 3. Only the last one swaps the editor panels for the
    // list panels.
    k.bPlayList = false;
    GlobalStuff::ProductCode = 3;
    GlobalStuff::SetWindow(zel::WindowCode::Karaoke);
    EXPECT_TRUE(k.CanvasEditor.Visible());
    EXPECT_TRUE(k.Editor.Visible());
    EXPECT_FALSE(k.ListFiles.Visible());
    EXPECT_FALSE(k.PlayList.Visible());
    EXPECT_FALSE(k.CanvasPlayList.Visible());

    k.bPlayList = true;
    GlobalStuff::ProductCode = 1; // playlist mode outside edition 3 leaves the panels
    GlobalStuff::SetWindow(zel::WindowCode::Karaoke);
    // Still visible from the step before, since neither set of panels is touched in this
    // combination.
    EXPECT_TRUE(k.Editor.Visible());
    EXPECT_FALSE(k.PlayList.Visible());

    // bPlayList is still true from above, so changing the edition alone is enough to bring up the
    // playlist panels.
    GlobalStuff::ProductCode = 3;
    GlobalStuff::SetWindow(zel::WindowCode::Karaoke);
    EXPECT_FALSE(k.CanvasEditor.Visible());
    EXPECT_FALSE(k.Editor.Visible());
    EXPECT_TRUE(k.ListFiles.Visible());
    EXPECT_TRUE(k.PlayList.Visible());
    EXPECT_TRUE(k.CanvasPlayList.Visible());
    EXPECT_TRUE(k.Visible());
}

TEST_F(RegistryTest, DisplaySequencerWindowRetitlesTheOpenViews)
{
    // Making the two views also sets their open flags, which are checked before the refresh that
    // must reach both.
    SeqRoll& roll = SeqRoll::instance();
    SeqStaff& staff = SeqStaff::instance();
    EXPECT_TRUE(GlobalStuff::OpenWindowRoll);
    EXPECT_TRUE(GlobalStuff::OpenWindowStaff);
    // A placeholder title on each view, so that the titles expected below must come from the call.
    roll.Title("x");
    staff.Title("x");
    // A null argument means the open views in general rather than one of them. With no file opened
    // the name part is "Untitled".
    GlobalStuff::DisplaySequencerWindow(nullptr);
    EXPECT_EQ(staff.Title(), "Sequencer Staff View - Untitled");
    EXPECT_EQ(roll.Title(), "Sequencer Pianoroll View - Untitled");

    // Only the file name reaches the title, not the folder before it.
    GlobalStuff::OpenedMidiFile = plat::FolderItem::FromPath(homePath_ + "/song.mid");
    GlobalStuff::DisplaySequencerWindow(nullptr);
    EXPECT_EQ(staff.Title(), "Sequencer Staff View - song.mid");

    // With this flag set the title takes the style file's name, although a MIDI file is still
    // recorded as opened. The staff view keeps song.mid because the call names the roll alone.
    GlobalStuff::bEditStyleTrack = true;
    GlobalStuff::OpenedStyleFile = plat::FolderItem::FromPath(homePath_ + "/pop.sty");
    GlobalStuff::DisplaySequencerWindow(&roll);
    EXPECT_EQ(roll.Title(), "Sequencer Pianoroll View - pop.sty");
    EXPECT_EQ(staff.Title(), "Sequencer Staff View - song.mid") << "only the given view";

    // A window that is none of the six changes nothing.
    Zel& zel = Zel::instance();
    const std::string zelTitle = zel.Title();
    GlobalStuff::DisplaySequencerWindow(&zel);
    EXPECT_EQ(zel.Title(), zelTitle);
    EXPECT_EQ(roll.Title(), "Sequencer Pianoroll View - pop.sty");
}

TEST_F(RegistryTest, DisplaySequencerWindowWithNoViewOpenMakesNone)
{
    // Called before any view is made. The checks use existing(), as instance() would create the
    // very views whose absence is being tested.
    GlobalStuff::DisplaySequencerWindow(nullptr);
    EXPECT_EQ(Sequencer::existing(), nullptr);
    EXPECT_EQ(SeqRoll::existing(), nullptr);
    EXPECT_EQ(SeqKaraoke::existing(), nullptr);
}

TEST_F(RegistryTest, SequencerRefreshShowsTheKeyboardSettings)
{
    Sequencer& s = Sequencer::instance();
    // Channels are kept from 0 and shown from 1, so 2 appears as "3" and 15 as "16". The
    // velocities are shown as they are.
    GlobalStuff::PianoChannel = 2;
    GlobalStuff::ChordChannel = 15;
    GlobalStuff::PianoVelocity = 90;
    GlobalStuff::ChordVelocity = 60;
    // The tempo goes to the engine's object 0, not to the view, so the field shows 133 only if the
    // refresh asks the engine.
    SmfSetTempo(0, 133);
    GlobalStuff::DisplaySequencerWindow(nullptr);
    EXPECT_EQ(s.Title(), "Sequencer Main/Recorder View - Untitled");
    EXPECT_EQ(s.txtMChannel.Text(), "3");
    EXPECT_EQ(s.txtCChannel.Text(), "16");
    EXPECT_EQ(s.txtMVelocity.Text(), "90");
    EXPECT_EQ(s.txtCVelocity.Text(), "60");
    EXPECT_EQ(s.txtTempo.Text(), "133");
    // The test sets no time signature, so this is the one object 0 has after SmfInit.
    EXPECT_EQ(s.btnTimesig.Caption(), "4/4");
}

TEST_F(RegistryTest, KaraokeRefreshKeepsTheOffsetOnlyWhileBarScrolling)
{
    SeqKaraoke& k = SeqKaraoke::instance();
    // Both fields get values that a reset would change, so a kept 120 can be told from a cleared
    // offset.
    k.Karaoke.Offset = 120;
    k.Karaoke.CurrentText = 5;
    GlobalStuff::bKaraokeBarscrolling = true;
    GlobalStuff::DisplaySequencerWindow(nullptr);
    EXPECT_EQ(k.Karaoke.Offset, 120);
    // The current text and picture go back to -1 even while bar scrolling is on. The flag protects
    // the offset alone.
    EXPECT_EQ(k.Karaoke.CurrentText, -1);
    EXPECT_EQ(k.Karaoke.CurrentPicture, -1);
    // The same call with the flag off now clears the offset as well, from 120 to 0.
    GlobalStuff::bKaraokeBarscrolling = false;
    GlobalStuff::DisplaySequencerWindow(nullptr);
    EXPECT_EQ(k.Karaoke.Offset, 0);
    EXPECT_FALSE(k.Karaoke.bLock) << "the paint lock is free after the refresh";
}

TEST_F(RegistryTest, WindowsOpenClosesTheGhostAtZero)
{
    // Making the ghost leaves the count at 0 and the window hidden. The calls below then take the
    // count through 1, 2, 1 and 0.
    Ghost& ghost = Ghost::instance();
    EXPECT_FALSE(ghost.Visible());
    GlobalStuff::WindowsOpen(1);
    GlobalStuff::WindowsOpen(1);
    GlobalStuff::WindowsOpen(-1);
    // One window is still counted here, so the ghost has to stay until the next call brings the
    // count to 0.
    EXPECT_FALSE(ghost.isClosed());
    GlobalStuff::WindowsOpen(-1);
    EXPECT_EQ(GlobalStuff::windowsOpenCount, 0);
    EXPECT_TRUE(ghost.isClosed());

    // The former ghost is closed, so instance() gives an open one. The count goes from 0 to -1,
    // and only reaching exactly 0 closes the ghost.
    Ghost& again = Ghost::instance();
    GlobalStuff::WindowsOpen(-1);
    EXPECT_EQ(GlobalStuff::windowsOpenCount, -1);
    EXPECT_FALSE(again.isClosed()) << "a count below 0 closes nothing";
}

TEST_F(RegistryTest, ViewsCountThemselvesAndSetTheirFlags)
{
    SeqRoll& roll = SeqRoll::instance();
    // The view counts itself when it is made and takes itself off when closed, so the test never
    // calls WindowsOpen on its own.
    EXPECT_EQ(GlobalStuff::windowsOpenCount, 1);
    EXPECT_TRUE(GlobalStuff::OpenWindowRoll);
    roll.Close();
    EXPECT_EQ(GlobalStuff::windowsOpenCount, 0);
    EXPECT_FALSE(GlobalStuff::OpenWindowRoll);
    SeqRoll& second = SeqRoll::instance();
    EXPECT_NE(&second, &roll) << "a closed view is made again";
    // The new view brings the count from 0 back to 1, so opening and closing stay in balance over
    // several rounds.
    EXPECT_EQ(GlobalStuff::windowsOpenCount, 1);
}

TEST_F(RegistryTest, HooksDoNothing)
{
    // These hooks have no effect to check: the first gives 0, and the others must return without
    // an exception, PaintWallPaper even with a null argument.
    EXPECT_EQ(GlobalStuff::GetForegroundWin(), 0);
    EXPECT_NO_THROW(GlobalStuff::PaintWallPaper(nullptr));
    EXPECT_NO_THROW(GlobalStuff::VstAsioStart());
    EXPECT_NO_THROW(GlobalStuff::VstAsioEnd());
}
