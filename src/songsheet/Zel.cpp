/*
 * Builds the song sheet window, connects its controls, keeps track of unsaved changes and
 * registers the window with the view registry. The constructor sets up the frame, then places the
 * controls, then connects the handlers. Edits of the sheet or the tempo set bSongIsDirty, which
 * the close question and the session-end log read. The registration also supplies the window's
 * menu, its remote pages and its shots, which open a sheet, may hold it in mid-play, and clear it
 * again when done.
 */
#include "songsheet/Zel.h"
#include "core/NumberText.h"
#include "core/ViewRegistry.h"
#include "documents/Shots.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "core/MenuBar1.h"
#include "core/PlayStop.h"
#include "core/ProgramThread.h"
#include "engine/tqseq.h"
#include "playback/Playback.h"
#include "remote/Ghost.h"
#include "sequencer/CKeyboardPoll.h"
#include "songsheet/CZelPlay.h"

#include "platform/Application.h"
#include "platform/Dialogs.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

namespace {

constexpr const char* kUntitled = "Zoviva zud Iruroz - Untitled";

// Plays the window's sheet from its first bar, the caret at its end, and holds the follower once the first beat
// sung on the twelfth line or below has turned red and before the next beat does: the red stretches, the view and
// the labels are then the same in every run.
bool holdAtASungLine(Zel& w)
{
    // Without a follower, or in a mode other than the first row of PopType (Structured), the
    // function gives up before it touches the window.
    CZelPlay* follower = zel::programThread<CZelPlay>().get();
    if (!follower || w.PopType.ListIndex() != 0) return false;
    w.txtTempo.Text("400");
    w.txtSong.SelStart(w.txtSong.Length());
    // A beat counts as sung when its first character is exactly FF0000; a change of the play
    // colour has to be made here too.
    const auto sung = [&w](int32_t position) {
        return w.txtSong.TextColorAt(position) == plat::Color::fromRgb(0xFF0000);
    };
    // The beats' stretches, read from the song once Play made it: the first on the line, and the next.
    int32_t at = -1, next = -1;
    // Three callbacks steer the hold: the first starts play and finds the two beats, the second is
    // true once the chosen beat is red, and the third is true when the following beat is red as
    // well or no following beat was found.
    return zel::shots::holdPlayAt(
        *follower,
        [&] {
            // Play is pushed only after the click guard has run out; events are handled while
            // waiting.
            while (GlobalStuff::PlayClickTooSoon())
                plat::DoEvents(10);
            w.btnPlay.Push();
            // Positions of an earlier start must not survive, as the conditions below test them
            // against -1.
            at = next = -1;
            int32_t id = 0, tick = 0, status = 0, v1 = 0, v2 = 0, v3 = 0, atTick = -1;
            // Walks the events of the sheet's sequence until an id below 100 comes back or both
            // beats are known.
            for (SmfGetNextEvent(GlobalStuff::kSongSheetSeq, &id, &tick, &status, &v1, &v2, &v3); id >= 100 && next < 0;
                 SmfGetNextEvent(GlobalStuff::kSongSheetSeq, &id, &tick, &status, &v1, &v2, &v3)) {
                // Only events with status -8 are used; their v1 is a character position in the
                // sheet.
                if (status != -8) continue;
                if (at < 0 && w.txtSong.LineNumAtCharPos(v1) >= 12) {
                    at = v1;
                    // The tick is kept because several stretches can share one: with the first at
                    // tick 960, another at 960 is passed over and one at 1200 becomes the next
                    // beat.
                    atTick = tick;
                } else if (at >= 0 && tick > atTick) {
                    next = v1;
                }
            }
        },
        [&] { return next >= 0 && sung(at); }, [&] { return next < 0 || sung(next); });
}

void place(plat::Control& c, int left, int top, int width, int height)
{
    c.SetBounds(left, top, width, height);
}

void label(plat::StaticText& l, int left, int top, int width, int height, const std::string& text)
{
    place(l, left, top, width, height);
    l.Text(text);
}

// Leaving out the help text leaves the button's help tag as it is.
void button(plat::PushButton& b, int left, int top, int width, int height, const std::string& caption,
            const std::string& help = "")
{
    place(b, left, top, width, height);
    b.Caption(caption);
    if (!help.empty()) b.HelpTag(help);
}

// The list is set up for its rows alone and is not shown; ListFiles, for one, holds the rows of
// the remote list page.
void hiddenList(CListBox& list, int left, int top, int width, int height)
{
    place(list, left, top, width, height);
    list.ColumnCount(1);
    list.HasHeading(false);
    list.Visible(false);
}

} // namespace

// C++ constructs members in the order the class declares them, which is also the tab order,
// whatever the order in this list. A new control therefore needs the same place in both. The body
// runs once all controls exist, so Layout and CreateControls may use each of them.
Zel::Zel()
    : btnStyle(this, "btnStyle"), btnPlay(this, "btnPlay"), lblStyle(this, "lblStyle"), txtSong(this, "txtSong", true),
      StaticText5(this, "StaticText5"), StaticText6(this, "StaticText6"), txtTempo(this, "txtTempo"),
      btnTransposeUp(this, "btnTransposeUp"), btnTransposeDown(this, "btnTransposeDown"),
      StaticText7(this, "StaticText7"), StaticText8(this, "StaticText8"), lblChord(this, "lblChord"),
      lblPart(this, "lblPart"), Karaoke(this, "Karaoke"), ListFiles(this, "ListFiles"), ListFiles1(this, "ListFiles1"),
      ListFiles2(this, "ListFiles2"), PopType(this, "PopType"), btnNextChord(this, "btnNextChord"),
      btnFill(this, "btnFill"), btnVarUp(this, "btnVarUp"), btnVarDown(this, "btnVarDown"),
      btnIntroEnding(this, "btnIntroEnding"), chkCursorKeys(this, "chkCursorKeys"), rc(this, "rc"),
      chkAutoStart(this, "chkAutoStart"), btnRepeatChord(this, "btnRepeatChord"), btnSilence(this, "btnSilence"),
      chkInsertTiming(this, "chkInsertTiming")
{
    Name = "Zel";
    Layout();
    CreateControls();
}

Zel::~Zel() = default;

void Zel::Layout()
{
    MenuBar(&MenuBar1());
    Title(kUntitled);
    Width(794);
    Height(567);
    MinWidth(64);
    MinHeight(64);
    MaxWidth(32000);
    MaxHeight(32000);
    Frame(FrameKind::Document);
    Resizable(true);
    LiveResize(true);
    BackColor(plat::Color::fromRgb(0xDBDBDB));
}

// The controls get their places and first values before the list and live handlers are connected.
void Zel::CreateControls()
{
    _CreateControls0();
    ConnectListAndLiveHandlers();
}

void Zel::_CreateControls0()
{
    button(btnStyle, 20, 14, 80, 22, "Style", "Select a style.");
    btnStyle.Action = [this] { btnStyle_Action(); };

    button(btnPlay, 20, 48, 80, 22, "Play");
    btnPlay.Action = [this] { btnPlay_Action(); };

    label(lblStyle, 112, 14, 239, 20, "");

    // The sheet is as wide as the window that Layout sets (794); afterwards Resize fits the
    // controls to the real size.
    place(txtSong, 0, 82, 794, 396);
    txtSong.TextFont("Courier");
    txtSong.TextSize(20);
    txtSong.Bold(true);
    txtSong.TextColor(plat::Color::fromRgb(0x000080));
    txtSong.BackColor(plat::Color::fromRgb(0xFFFFFF));
    txtSong.AcceptTabs(false);
    // A chord line stays one line over its lyric line: long lines scroll sideways.
    txtSong.WrapLines(false);
    txtSong.TextChange = [this] { txtSong_TextChange(); };

    label(StaticText5, 421, 46, 78, 20, "Tempo:");
    label(StaticText6, 421, 14, 89, 20, "Transpose:");

    place(txtTempo, 511, 46, 50, 22);
    txtTempo.Alignment(2);
    txtTempo.TextColor(plat::Color::fromRgb(0x000000));
    txtTempo.BackColor(plat::Color::fromRgb(0xFFFFFF));
    // The handler's result goes back to the field, so the lambda must return it.
    txtTempo.KeyDown = [this](const std::string& key) { return txtTempo_KeyDown(key); };
    txtTempo.LostFocus = [this] { txtTempo_LostFocus(); };
    txtTempo.TextChange = [this] { txtTempo_TextChange(); };

    button(btnTransposeUp, 511, 14, 29, 22, "+", "Increase the pitch");
    button(btnTransposeDown, 546, 14, 29, 22, "-", "Decrease the pitch");
    btnTransposeUp.Action = [this] { btnTransposeUp_Action(); };
    btnTransposeDown.Action = [this] { btnTransposeDown_Action(); };

    label(StaticText7, 599, 47, 84, 20, "Variation:");
    label(StaticText8, 599, 15, 84, 20, "Chord:");
    label(lblChord, 695, 15, 84, 20, "");
    label(lblPart, 695, 47, 84, 20, "");

    // The control belongs to the window but cannot be seen, used or reached with the keyboard.
    place(Karaoke, 378, 72, 38, 22);
    Karaoke.Visible(false);
    Karaoke.Enabled(false);
    Karaoke.AcceptFocus(false);
    Karaoke.CurrentText = -1;
    Karaoke.CurrentPicture = -1;
    Karaoke.InChordArea = false;

    hiddenList(ListFiles, 450, -20, 32, 23);
    hiddenList(ListFiles1, 494, -20, 29, 23);
    hiddenList(ListFiles2, 535, -19, 26, 22);

    place(PopType, 123, 48, 168, 20);
    PopType.AddRow("Structured");
    PopType.AddRow("Unstructured");
    PopType.HelpTag("A structured song has indicators on the chordline for the timing of the chords. An unstructured "
                    "song doesn't have these indicators, you must use the mouse or keyboard while the song is playing "
                    "to jump to the next chord.");
    // The first row is chosen before Change is connected, so this choice does not run
    // PopType_Change while later controls are still without their places.
    PopType.ListIndex(0);
    PopType.Change = [this] { PopType_Change(); };

    button(btnNextChord, 10, 491, 108, 22, "Next Chord", "Jump to the next chord");
    btnNextChord.Action = [this] { btnNextChord_Action(); };
    button(btnFill, 130, 491, 64, 22, "Fill In", "Play a Fill In variation");
    btnFill.Action = [this] { btnFill_Action(); };
    button(btnVarUp, 206, 491, 99, 22, "Variation Up", "Play a higher variation, A to B to C to D");
    btnVarUp.Action = [this] { btnVarUp_Action(); };
    button(btnVarDown, 315, 491, 122, 22, "Variation Down", "Play a lower variation, D to C to B  to A");
    btnVarDown.Action = [this] { btnVarDown_Action(); };
    button(btnIntroEnding, 449, 491, 105, 22, "Intro/Ending",
           "If not yet playing, switch on an Intro variation else play an Ending");
    btnIntroEnding.Action = [this] { btnIntroEnding_Action(); };

    place(chkCursorKeys, 561, 490, 100, 23);
    chkCursorKeys.Caption("Cursor Keys");
    chkCursorKeys.HelpTag("Activate cursor keys: Arrow Up is Next Chord, Down is Fill In, Right is Variation Up, Left "
                          "is Variation Down, Home is Intro/Ending. Without Auto Start: Arrow Up is Next Chord, Down "
                          "is Repeat Chord, Right is Silence.");
    chkCursorKeys.Value(false);

    RcCanvas& rc0 = rc.first();
    place(rc0, 372, -10, 65, 19);
    rc0.Visible(false);
    rc0.AcceptFocus(false);

    place(chkAutoStart, 666, 490, 113, 23);
    chkAutoStart.Caption("Auto Start");
    chkAutoStart.HelpTag("Start accompaniment when a chord is activated, else play the chord with piano and strings "
                         "and no rythm.");
    chkAutoStart.Value(true);

    // Repeat Chord and Silence start hidden; ShowButtons later decides from the mode and Auto
    // Start which buttons are seen.
    button(btnRepeatChord, 10, 525, 108, 22, "Repeat Chord", "Play the same chord again");
    btnRepeatChord.Visible(false);
    btnRepeatChord.Action = [this] { btnRepeatChord_Action(); };
    button(btnSilence, 130, 525, 64, 22, "Silence", "Stop the playing chord.");
    btnSilence.Visible(false);

    place(chkInsertTiming, 666, 524, 113, 23);
    chkInsertTiming.Caption("Insert Timing");
    chkInsertTiming.HelpTag("Insert bar (|) and beat (,) indications each time the NextChord button is pressed, to "
                            "specify the timing of each chord within the song. This will convert a unstructured file "
                            "to a structured file while playing.");
    chkInsertTiming.Value(false);
}

// The flag makes AskToSaveChangedSong ask before the sheet is given up, and makes Event_SessionEnd
// write its log line.
void Zel::txtSong_TextChange()
{
    bSongIsDirty = true;
}

// The song file stores the tempo: a new tempo is a change of the song.
void Zel::txtTempo_TextChange()
{
    bSongIsDirty = true;
}

// The Action handlers of the live buttons, from here to Repeat Chord, only give the focus back to
// the sheet, where txtSong_KeyDown gets the cursor keys. The live actions themselves have their
// codes in DoAction.
void Zel::btnNextChord_Action()
{
    txtSong.SetFocus();
}

void Zel::btnFill_Action()
{
    txtSong.SetFocus();
}

void Zel::btnVarUp_Action()
{
    txtSong.SetFocus();
}

void Zel::btnVarDown_Action()
{
    txtSong.SetFocus();
}

void Zel::btnIntroEnding_Action()
{
    txtSong.SetFocus();
}

void Zel::btnRepeatChord_Action()
{
    txtSong.SetFocus();
}

// True means that the caller may go on: nothing was changed, the user answered No, or the song was
// written. The flag is not cleared here after a No.
bool Zel::AskToSaveChangedSong()
{
    if (!bSongIsDirty) return true;
    const auto answer =
        plat::MsgBox("Song has been changed, do you want to save it?", plat::MsgButtons::YesNo, "Song changed");
    // Only an explicit No drops the changes; a question closed without an answer keeps them.
    if (answer == plat::MsgAnswer::No) return true;
    if (answer != plat::MsgAnswer::Yes) return false;
    // Yes leads through the save dialog, and a song that was not written gives false, so the
    // changes stay in the window.
    return SaveSongFileAs();
}

// The result has the opposite sense of AskToSaveChangedSong: true keeps the window open.
bool Zel::Event_CancelClose(bool appQuitting)
{
    (void)appQuitting;
    bool keepOpen = false;
    // An error in the question or the save keeps the window: the sheet is not lost.
    if (!zel::guard("zel.Close", [&] { keepOpen = !AskToSaveChangedSong(); })) keepOpen = true;
    return keepOpen;
}

// No question is put at the end of the session; a changed sheet only leaves a log line with its
// path, or "(untitled)" when no song file is open.
void Zel::Event_SessionEnd()
{
    zel::guard("zel.SessionEnd", [this] {
        if (!bSongIsDirty) return;
        const std::string name =
            GlobalStuff::OpenedSongFile ? GlobalStuff::OpenedSongFile->AbsolutePath() : "(untitled)";
        GlobalStuff::LogLine(1, "zel.SessionEnd: the changes of the song sheet " + name + " were not saved");
    });
}

void Zel::Event_Resized()
{
    Resize();
}

// The borders are corrected first, so that Resize lays the controls out for the final size. The
// count of open windows raised here is lowered again in Event_Close.
void Zel::Event_Open()
{
    zel::guard("zel.Open", [this] {
        GlobalStuff::CorrectBorders(this);
        Resize();
        GlobalStuff::WindowsOpen(1);
    });
}

void Zel::Event_Close()
{
    zel::guard("zel.Close", [] { GlobalStuff::WindowsOpen(-1); });
}

// Reports the window as active and as the one in the foreground; Event_Deactivate takes back the
// second.
void Zel::Event_Activate()
{
    zel::guard("zel.Activate", [] {
        GlobalStuff::ActivateWindow(zel::WindowCode::SongSheet);
        SetForeGroundWindow(zel::WindowCode::SongSheet);
    });
}

void Zel::Event_Deactivate()
{
    zel::leaveForeGround(zel::WindowCode::SongSheet);
}

// The wallpaper is painted through the window itself, so the graphics object passed in is not
// needed.
void Zel::Event_Paint(plat::Graphics& g)
{
    (void)g;
    GlobalStuff::PaintWallPaper(this);
}

// Fills in one ViewKind and hands it over at the end. The callbacks stored in it run later, so
// they look the window up when called and do not keep a pointer to it.
void zel::registerSongSheetView()
{
    ViewKind kind = viewKindOf<Zel>(WindowCode::SongSheet);
    kind.madeWhenSelected = true;
    kind.windowItems = {{"WindowZel", {Edition::Arranger, Edition::SongPlayer}}};
    kind.menus = [] { GlobalStuff::SetMenuSong(true); };
    // The song player serves the remote pages of its edition.
    Ghost::RegisterPages(codeOf(Edition::SongPlayer),
                         {[](const std::string& line) { Zel::instance().RemoteMessage(line); },
                          [] { Zel::instance().RemoteShowForm(); }});
    // Adds three shots: the plain window, the window with a sheet, and the window held while that
    // sheet plays.
    kind.addShots = [](std::vector<shots::Shot>& list) {
        list.push_back(shots::view("Zel", "WindowZel", WindowCode::SongSheet));
        // The first song sheet of the edition's "Songs" folder opened; the sheet is emptied afterwards.
        const auto withSheet = [](const std::string& name) {
            shots::Shot song = shots::view(name, "WindowZel", WindowCode::SongSheet);
            // The capture copies the earlier show function before the new one replaces it, so the
            // call inside reaches the plain view's function and not itself. The done functions are
            // wrapped in the same way.
            song.show = [show = song.show, name]() -> plat::Window* {
                // The window is shown first; only then is Zel::existing() asked for it, and the
                // result is still tested for null.
                plat::Window* w = show();
                Zel* zel = Zel::existing();
                std::vector<std::string> sheets;
                // With the error code, a folder that cannot be read ends the search without an
                // exception, and the sheets found so far are used.
                std::error_code ec;
                if (GlobalStuff::fDocuments)
                    for (auto it =
                             std::filesystem::recursive_directory_iterator(GlobalStuff::fDocuments->AbsolutePath(), ec);
                         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
                        if (it->path().extension() == ".sng") sheets.push_back(it->path().string());
                // A directory is listed in no fixed order; sorting the full paths makes the first
                // sheet the same in each run over the same files.
                std::sort(sheets.begin(), sheets.end());
                // A failure is noted among the problems and the window is still returned, so the
                // shot goes on without a sheet.
                if (!zel || sheets.empty() || !zel->OpenSongFile(plat::FolderItem::FromPath(sheets.front())))
                    shots::problems().push_back(name + ": no song sheet could be opened");
                return w;
            };
            song.done = [done = song.done](plat::Window& w) {
                if (Zel* zel = Zel::existing()) {
                    zel->txtSong.Text("");
                    // Cleared after the text is emptied, because a text change marks the song as
                    // changed and closing would then ask about an empty sheet.
                    zel->bSongIsDirty = false;
                }
                // Forgets the file as well, so that the emptied sheet is no longer tied to the
                // song that was opened for the shot.
                GlobalStuff::OpenedSongFile.reset();
                if (done) done(w);
            };
            return song;
        };
        list.push_back(withSheet("Zel-Song"));
        // The sheet while it plays, played from its first bar with the caret at its end and held at a bar a
        // dozen lines down: the view has come up to the first bar and followed the song down.
        shots::Shot playing = withSheet("Zel-Playing");
        // The sheet has to be open before play can be held, so the earlier show function runs
        // first.
        playing.show = [show = playing.show]() -> plat::Window* {
            plat::Window* w = show();
            Zel* zel = Zel::existing();
            if (zel && !holdAtASungLine(*zel))
                shots::problems().push_back("Zel-Playing: the song was not held at a sung bar");
            return w;
        };
        playing.done = [done = playing.done](plat::Window& w) {
            // The held follower is resumed before the stop, so that it can run on to its end while
            // StopPlayingAndWait waits.
            if (auto& follower = programThread<CZelPlay>()) follower->Resume();
            GlobalStuff::StopPlayingAndWait();
            // The inner function empties the sheet, so it must come after play has ended.
            if (done) done(w);
        };
        list.push_back(std::move(playing));
    };
    registerViewKind(std::move(kind));
}

void Zel::Selected()
{
    btnPlay.Caption("Play");
}

// The caption is more than a label: RemoteStopForNewChoice waits until the button reads "Play"
// again.
void Zel::StoppedInFront()
{
    btnPlay.Caption("Play");
}

// Compiles the sheet as it stands in the window, unsaved edits included, into the sequence
// GlobalStuff::CurrentSeqId; play is not started here.
void Zel::CompileForExport()
{
    CreateSeq();
}

// The tempo goes through the field and is read back from it, so the caller gets the number the
// field really holds and not merely its own argument.
std::optional<int32_t> Zel::TakeStyleTempo(int32_t tempo)
{
    txtTempo.Text(std::to_string(tempo));
    return zel::num::wholeOf(txtTempo.Text());
}
