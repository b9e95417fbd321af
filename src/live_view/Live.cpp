/*
 * Builds the live window, opens and closes it, lights its beat lamps and karaoke during play, and
 * registers it with the view registry together with the shots that show it in various states. The
 * engine rings a doorbell on any thread; the ring is passed to the UI thread, which wakes the
 * window's action thread to fetch what waits. Playback calls the display methods directly, and
 * these draw while the window is in front. The value 2 in GlobalStuff::liveFileType switches the
 * karaoke work on, and karaokeDue_ marks lyrics still to be built. The constructor must place
 * every control before recordDesign, because each layout starts from those rectangles.
 */
#include "live_view/Live.h"
#include "core/ViewRegistry.h"
#include "documents/Shots.h"
#include "live_view/LiveRecordings.h"
#include "remote/Ghost.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "core/MenuBar1.h"
#include "core/PlayStop.h"
#include "engine/tqseq.h"
#include "platform/System.h"
#include "platform/Thread.h"
#include "platform/Window.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <vector>

// Creates the controls at their design positions and wires their handlers. Nothing is laid out for
// the real window size here; that happens in Event_Open.
Live::Live()
    : BeatDisplay(this, "BeatDisplay"), Karaoke(this, "Karaoke"), KeyText(this, "KeyText"), KeyChar(this, "KeyChar"),
      Lyrics(this, "Lyrics", true), ListStyles(this, "ListStyles"), ListHeading(this, "ListHeading"),
      ListStyles1(this, "ListStyles1"), ListStyles2(this, "ListStyles2"), RoundRectangle2(this, "RoundRectangle2"),
      RoundRectangle1(this, "RoundRectangle1"), optLyricsViewer(this, "optLyricsViewer"),
      optStyleBrowser(this, "optStyleBrowser"), chkRecord(this, "chkRecord"), Dashboard2(this, "Dashboard2"),
      Dashboard(this, "Dashboard"), DashBoard3(this, "DashBoard3"), StyleName1(this, "StyleName1"),
      VoiceName1(this, "VoiceName1"), PartName1(this, "PartName1"), ChordName1(this, "ChordName1"),
      TempoValue1(this, "TempoValue1"), Transposition1(this, "Transposition1"), Drums1(this, "Drums1"),
      Bass1(this, "Bass1"), Other1(this, "Other1"), LeftHand1(this, "LeftHand1"), Accomp1(this, "Accomp1"),
      RightHand1(this, "RightHand1"), StyleName(this, "StyleName"), VoiceName(this, "VoiceName"),
      PartName(this, "PartName"), ChordName(this, "ChordName"), TempoValue(this, "TempoValue"),
      Transposition(this, "Transposition"), Drums(this, "Drums"), Bass(this, "Bass"), Other(this, "Other"),
      LeftHand(this, "LeftHand"), Accomp(this, "Accomp"), RightHand(this, "RightHand"), Variety(this, "Variety")
{
    Name = "Live";
    Title("Live - Untitled.sty");
    MenuBar(&MenuBar1());
    BeatDisplay->Visible(false);
    BeatDisplay->FillColor(plat::RGB(0, 0, 0));
    // Lamps 1 to 4 stand 20 pixels apart: lamp 1 at left 44, lamp 4 at left 104. They start black,
    // the same colour as kLampOff, which UpdateBeatLamps compares against.
    for (int i = 1; i <= 4; ++i) {
        plat::OvalShape& lamp = BeatDisplay.Add(i);
        lamp.SetBounds(24 + 20 * i, 25, 8, 9);
        lamp.FillColor(plat::RGB(0, 0, 0));
        lamp.Visible(true);
    }
    Karaoke.SetBounds(488, 120, 73, 36);
    Karaoke.Visible(false);

    Dashboard2.SetBounds(20, 83, 268, 175);
    Dashboard2.FillColor(plat::RGB(0xFF, 0xFF, 0xFF));
    Dashboard.SetBounds(20, 83, 264, 175);
    Dashboard.FillColor(plat::RGB(0x9E, 0xEE, 0xFF));
    DashBoard3.SetBounds(25, 88, 255, 163);
    DashBoard3.Paint = [this](plat::Graphics& g) { paintDashboard(g); };
    // dashboardState has to cover everything paintDashboard draws, so a value newly painted there
    // must be added to the state as well.
    DashBoard3.State = [this] { return dashboardState(); };
    // One row of the table below. The label is held by reference, so the loop changes the window's
    // own controls.
    struct Field
    {
        plat::StaticText& label;
        // The order is top before left, while SetBounds takes left before top; the loop swaps
        // them.
        int top, left, width;
        const char* caption;
        bool right;
    };
    const Field fields[] = {
        {StyleName1, 86, 30, 39, "Style:", false},
        {StyleName, 86, 74, 206, "", false},
        {VoiceName1, 106, 30, 45, "Voice:", false},
        {VoiceName, 106, 74, 206, "", false},
        {PartName1, 126, 30, 32, "Part:", false},
        {PartName, 126, 67, 64, "", true},
        {ChordName1, 126, 144, 49, "Chord:", false},
        {ChordName, 126, 201, 72, "", true},
        {TempoValue1, 146, 30, 51, "Tempo:", false},
        {TempoValue, 146, 101, 30, "", true},
        {Transposition1, 146, 144, 97, "Transposition:", false},
        {Transposition, 146, 251, 22, "", true},
        {Drums1, 166, 30, 51, "Drums:", false},
        {Drums, 166, 101, 30, "", true},
        {Bass1, 166, 144, 40, "Bass:", false},
        {Bass, 166, 233, 40, "", true},
        {Other1, 186, 30, 51, "Other:", false},
        {Other, 186, 101, 30, "", true},
        {Accomp1, 186, 144, 65, "Accomp:", false},
        {Accomp, 186, 221, 52, "", true},
        {LeftHand1, 206, 30, 68, "Left hand: ", false},
        {LeftHand, 206, 101, 30, "", true},
        {RightHand1, 206, 144, 88, "Right hand:", false},
        {RightHand, 206, 221, 52, "", true},
        {Variety, 226, 30, 243, "Variety: velocity=10 drums=10 bass=10", false},
    };
    // For example TempoValue {146, 101, 30} gets SetBounds(101, -854, 30, 20), which is above the
    // visible area. Anything that draws these fields has to add the 1000 back.
    for (const Field& f : fields) {
        // The fields never show themselves: the dashboard draws them 1000 pixels lower.
        f.label.SetBounds(f.left, f.top - 1000, f.width, 20);
        f.label.Text(f.caption);
        f.label.TextFont("Arial");
        f.label.Bold(true);
        f.label.TextSize(11);
        f.label.TextColor(plat::RGB(0x00, 0x33, 0x66));
        f.label.TextAlign(f.right ? 2 : 0);
    }

    Lyrics.SetBounds(488, 63, 73, 33);
    Lyrics.ReadOnly(true);
    Lyrics.TextFont("Courier New");
    Lyrics.TextSize(13);
    Lyrics.Bold(true);
    Lyrics.Visible(false);
    ListHeading.SetBounds(717, 10, 80, 22);
    ListHeading.ReadOnly(true);
    ListStyles.SetBounds(488, 10, 73, 32);
    ListStyles.TextFont("Arial");
    ListStyles.Bold(true);
    ListStyles.Change = [this] { ListStyles_Change(); };
    ListStyles.CellBackgroundPaint = [](plat::Graphics& g, int, int) {
        g.ForeColor(plat::RGB(158, 238, 255));
        g.FillRect(0, 0, g.Width(), g.Height());
        return false;
    };
    ListStyles1.SetBounds(665, 9, 15, 32);
    ListStyles1.Visible(false);
    ListStyles2.SetBounds(689, 9, 16, 32);
    ListStyles2.Visible(false);
    for (plat::RoundRectangle* frame : {&RoundRectangle2, &RoundRectangle1}) {
        frame->FillColor(plat::RGB(0xCC, 0xCC, 0xCC));
        frame->BorderColor(plat::RGB(0, 0, 0));
        frame->BorderWidth(1);
        frame->CornerWidth(16);
        frame->CornerHeight(16);
    }
    RoundRectangle2.SetBounds(146, 13, 142, 62);
    RoundRectangle1.SetBounds(30, 47, 101, 25);
    for (plat::RoundRectangle* frame : {&Dashboard2, &Dashboard}) {
        frame->BorderColor(plat::RGB(0, 0, 0));
        frame->BorderWidth(1);
        frame->CornerWidth(16);
        frame->CornerHeight(16);
    }
    Lyrics.GotFocus = [this] { Lyrics_GotFocus(); };
    Lyrics.MouseDown = [this](int x, int y) { return Lyrics_MouseDown(x, y); };
    Karaoke.MouseDown = [this](int x, int y) { return Karaoke_MouseDown(x, y); };
    ListStyles.GotFocus = [this] { ListStyles_GotFocus(); };
    optLyricsViewer.SetBounds(153, 21, 122, 20);
    optLyricsViewer.Caption("Lyrics");
    optLyricsViewer.Action = [this] { optLyricsViewer_Action(); };
    optStyleBrowser.SetBounds(153, 47, 127, 20);
    optStyleBrowser.Caption("Style browser");
    // Chosen before Action is assigned on the next line, so setting the start state finds no
    // handler to run while the window is still being built.
    optStyleBrowser.Value(true);
    optStyleBrowser.Action = [this] { optStyleBrowser_Action(); };
    chkRecord.SetBounds(42, 50, 79, 20);
    chkRecord.Caption("Record");
    chkRecord.HelpTag("When checked all MIDI events will be recorded from the start until the end of the "
                      "accompaniment. Use menu File>Save Recording to save the recordings to disk.");
    chkRecord.Action = [this] { chkRecord_Action(); };

    KeyChar->SetBounds(376, 0, 26, 20);
    KeyText->SetBounds(338, 0, 26, 20);
    for (plat::StaticText* label : {&*KeyChar, &*KeyText}) {
        label->Visible(false);
        label->TextAlign(1); // centred
        label->TextFont("Arial");
        label->Bold(true);
    }
    KeyChar->TextColor(plat::RGB(0, 0, 0xFF));
    // Element 0 exists already, so members 1 to 119 are added, giving 120 labels of each kind. The
    // loop after this one wires the first 78, one pair for each live key.
    for (int i = 1; i < kKeyLabels; ++i) {
        KeyText.Add(i);
        KeyChar.Add(i);
    }
    // The labels lie on their key: a press on a label is a press on the key below it, its release goes there too.
    for (int i = 0; i < kKeys; ++i) {
        for (plat::StaticText* label : {KeyChar(i), KeyText(i)}) {
            // The coordinates arrive relative to the label and are turned into window coordinates:
            // a press at x = 5 on a label whose left is 100 becomes 105. Left and Top are read at
            // the moment of the press, so the sum stays right after a layout has moved the label.
            label->MouseDown = [this, label](int x, int y) {
                Event_MouseDown(label->Left() + x, label->Top() + y);
                return true;
            };
            label->MouseUp = [this, label](int x, int y) { Event_MouseUp(label->Left() + x, label->Top() + y); };
        }
    }
    // Setting the size can raise Event_Resized. The flag makes that return at once; otherwise a
    // layout could run before recordDesign has taken the rectangles it starts from.
    noResize_ = true;
    Width(kDesignWidth);
    Height(kDesignHeight);
    noResize_ = false;
    // Must stay last: a control placed or added after this call would be missing from the design
    // rectangles, or be recorded with old ones.
    recordDesign();
}

namespace {

// The engine's live doorbell (any thread): the action thread fetches what waits.
void liveNotify()
{
    // The window is looked up when the call runs on the UI thread, not when the engine rings,
    // because it may have closed in between. A ring without a window or without an action thread
    // is dropped.
    plat::runOnUiThread([] {
        if (Live* live = Live::existing(); live && live->LiveAction) live->LiveAction->Wake();
    });
}

} // namespace

// After a normal Event_Close the poll target is no longer this window's, so nothing is done here.
// The comparison also protects a newer live window: if that one has registered its own target,
// both its target and its doorbell stay in place.
Live::~Live()
{
    // Destroyed without a closing (the program's end): the keyboard poller keeps no pointer to it, and the
    // engine's live doorbell rings for nobody.
    if (zel::keyPollTarget(int32_t(zel::WindowCode::Live)) == &keyTarget_) {
        zel::setKeyPollTarget(int32_t(zel::WindowCode::Live), nullptr);
        SetLiveNotify(nullptr);
    }
}

// The order matters: place and size first, then one layout, then the action thread, and the
// doorbell after the thread exists so that a ring finds something to wake. Event_Close takes these
// steps back.
void Live::Event_Open()
{
    // The saved place and size, height included, are pulled inside the screen before the one layout.
    noResize_ = true;
    SetBounds(GlobalStuff::LiveLeft, GlobalStuff::LiveTop, GlobalStuff::LiveWidth, GlobalStuff::LiveHeight);
    GlobalStuff::CorrectBorders(this);
    noResize_ = false;
    // If this layout does not complete, FirstDisplay stays true and Event_Activate tries again.
    zel::guard("Live.Open", [this] { DisplayUserInterface(); });
    GlobalStuff::OpenWindowLive = true;
    // Counts this window as open; Event_Close gives the matching -1, so the two calls must stay
    // paired.
    GlobalStuff::WindowsOpen(1);
    zel::setKeyPollTarget(int32_t(zel::WindowCode::Live), &keyTarget_);
    LiveAction = std::make_unique<CLiveAction>();
    LiveAction->Run();
    SetLiveNotify(&liveNotify);
    DisplayStyleList();
    DisplayKeyLabels();
    // A window made again (Settings > Exit) while the engine records shows it.
    chkRecord.SetValueNoAction(LiveGetRecording() == 1);
    // The dashboard's values before the window shows, so that its first paint already draws them.
    DisplayLiveWindow();
}

bool Live::Event_CancelClose(bool appQuitting)
{
    // Starts as false, so the window closes normally at the application's quit, at normal lyrics
    // size, or when the guarded steps end before reaching the last one.
    bool keepOpen = false;
    zel::guard("Live.CancelClose", [&] {
        if (appQuitting || !LyricsIsFullSize) return;
        // The engine's full-size request is cleared and the window leaves full size at once.
        LiveDoFunction(58);
        LyricsFullSize(false);
        keepOpen = true;
    });
    return keepOpen;
}

// Takes the same two steps as Event_CancelClose to leave full size; at normal size a click changes
// nothing.
bool Live::Lyrics_MouseDown(int x, int y)
{
    (void)x;
    (void)y;
    if (LyricsIsFullSize) {
        LiveDoFunction(58);
        LyricsFullSize(false);
    }
    // False lets the click go on to the control.
    return false;
}

bool Live::Karaoke_MouseDown(int x, int y)
{
    return Lyrics_MouseDown(x, y);
}

void Live::Lyrics_GotFocus()
{
    SetFocus();
}

void Live::ListStyles_GotFocus()
{
    SetFocus();
}

void Live::Event_Close()
{
    // Playback is stopped while the window, its action thread and its doorbell are all still
    // there, so the last display steps do not meet a half-closed window.
    GlobalStuff::StopPlayingAndWait();
    GlobalStuff::OpenWindowLive = false;
    // Gives the other cooperative threads a turn in which they can see that the window no longer
    // counts as open.
    plat::Thread::YieldToNext();
    // The place is saved here, but not the size: Event_Resized keeps that, leaving out sizes that
    // fill the screen.
    GlobalStuff::LiveTop = Top();
    GlobalStuff::LiveLeft = Left();
    // The doorbell is taken away before the thread it wakes is ended.
    SetLiveNotify(nullptr);
    if (LiveAction) LiveAction->Kill();
    // Cleared only while it is still this window's target, so a target registered by another live
    // window is kept.
    if (zel::keyPollTarget(int32_t(zel::WindowCode::Live)) == &keyTarget_)
        zel::setKeyPollTarget(int32_t(zel::WindowCode::Live), nullptr);
    GlobalStuff::WindowsOpen(-1);
}

void Live::Selected()
{
    // The action thread fetches only while the window is the current view: what waited is fetched now.
    if (LiveAction) LiveAction->Wake();
}

void Live::Event_Activate()
{
    GlobalStuff::ActivateWindow(zel::WindowCode::Live);
    // The keyboard poller reads the computer keys for the window in front.
    SetForeGroundWindow(zel::WindowCode::Live);
    if (LiveAction) LiveAction->Wake();
    if (GlobalStuff::liveFileType == 2) {
        // The text is built here at once, so karaokeDue_ is cleared after it; otherwise the next
        // display step would build the same text a second time.
        Karaoke.InitKaraokeText(false, true);
        karaokeDue_ = false;
        Karaoke.Refresh1();
    }
    // Catches up on a layout that did not complete when the window opened.
    if (FirstDisplay) zel::guard("Live.Activate", [this] { DisplayUserInterface(); });
    DisplayLiveWindow();
}

void Live::Event_Resized()
{
    // Set while the constructor and Event_Open change the bounds themselves; the layout follows
    // once the final size is known.
    if (noResize_) return;
    zel::guard("Live.Resized", [this] {
        // The resize that a show delivers for the size the window was laid out at changes nothing.
        if (currentLayout() != laidOut_) DisplayUserInterface();
        // Remembers a size the user chose, not one that fills the screen. On a screen 1080 high, a
        // height of 1029 is saved and 1030 is not, so the next opening returns to the last smaller
        // size.
        if (Width() < plat::MainScreenWidth() && Height() < plat::MainScreenHeight() - 50 && !FullScreen()) {
            GlobalStuff::LiveWidth = Width();
            GlobalStuff::LiveHeight = Height();
        }
    });
}

void Live::Event_Deactivate()
{
    zel::leaveForeGround(zel::WindowCode::Live);
}

namespace {

// The live window at its saved size (960 x 650 at first), which may be larger than the screen that pulled it
// inside at open.
zel::shots::Shot liveAtItsSize(zel::shots::Shot shot)
{
    // The earlier show function is copied out before shot.show is replaced, because the new one
    // calls it first and then resizes the window.
    auto show = shot.show;
    shot.show = [show]() -> plat::Window* {
        plat::Window* w = show();
        if (Live* live = Live::existing())
            live->SetBounds(live->Left(), live->Top(), GlobalStuff::LiveWidth, GlobalStuff::LiveHeight);
        return w;
    };
    return shot;
}

// The live window in another key layout (1 MIDI keyboard, 2 touch grid of the given size); the setting is put
// back afterwards.
zel::shots::Shot liveLayout(std::string name, int32_t type, int32_t buttons)
{
    zel::shots::Shot shot = liveAtItsSize(zel::shots::view(std::move(name), "WindowLive", zel::WindowCode::Live));
    auto show = shot.show;
    auto done = shot.done;
    // Shared by the show and done functions, which are separate closures: show fills it and done
    // reads it later.
    auto saved = std::make_shared<std::pair<int32_t, int32_t>>();
    shot.show = [show, saved, type, buttons]() -> plat::Window* {
        *saved = {GlobalStuff::LiveUItype, GlobalStuff::LiveUIbuttons};
        // Set before show(), so a window that is opened by it is laid out this way from the start.
        GlobalStuff::LiveUItype = type;
        GlobalStuff::LiveUIbuttons = buttons;
        plat::Window* w = show();
        if (Live* live = Live::existing()) live->DisplayUserInterface(); // a window already open takes the layout
        return w;
    };
    shot.done = [done, saved](plat::Window& w) {
        done(w);
        GlobalStuff::LiveUItype = saved->first;
        GlobalStuff::LiveUIbuttons = saved->second;
        // Relays a window that is still open in the restored layout; if done has closed it,
        // restoring the settings is enough.
        if (Live* live = Live::existing()) live->DisplayUserInterface();
    };
    return shot;
}

// The live window with a few live functions applied (the other parts off, two semitones up, the drums louder);
// the live settings go back to their defaults afterwards.
zel::shots::Shot liveWithFunctions()
{
    zel::shots::Shot shot = zel::shots::withStyle(
        zel::shots::view("Live-Functions", "WindowLive", zel::WindowCode::Live), zel::shots::kStyle, true);
    auto show = shot.show;
    auto done = shot.done;
    shot.show = [show]() -> plat::Window* {
        plat::Window* w = show();
        // Function 31 appears twice because each call moves the transposition by one semitone.
        for (int32_t function : {35, 31, 31, 19})
            LiveDoFunction(function);
        if (Live* live = Live::existing()) live->DisplayLiveWindow();
        return w;
    };
    shot.done = [done](plat::Window& w) {
        // The live settings are reset before the wrapped done runs, so that one already finds the
        // defaults.
        LiveDoFunction(48);
        if (done) done(w);
    };
    return shot;
}

// The live window after functions and a chord were given to keys, as the dialogs give them (no label: the
// engine names each key); the keys' actions go back afterwards.
zel::shots::Shot liveWithAssignedKeys()
{
    zel::shots::Shot shot = liveAtItsSize(zel::shots::withStyle(
        zel::shots::view("Live-Assigned", "WindowLive", zel::WindowCode::Live), zel::shots::kStyle, true));
    // Root and bass count semitones up from C: the row {31, 3, 0, 3, 3, 10} has root 3 for Eb and
    // bass 10 for Bb. Type 1 gives the key a function, type 3 a chord; the function rows carry
    // bass -1.
    struct Assigned
    {
        int32_t key, type, func, root, chordType, bass;
    };
    // Q tempo up, W metronome, E a long chord (Ebmaj7(#11)/Bb), R accompaniment volume up, T transpose down.
    static constexpr Assigned assigned[] = {{29, 1, 29, 0, 0, -1},
                                            {30, 1, 57, 0, 0, -1},
                                            {31, 3, 0, 3, 3, 10},
                                            {32, 1, 25, 0, 0, -1},
                                            {33, 1, 32, 0, 0, -1}};
    // What a key carried before the shot, as far as LiveSetKeyAction can take it back. The engine
    // writes the texts through bare pointers without being told a length, so the array sizes are
    // part of the agreement with it and must not shrink.
    struct Kept
    {
        int32_t type = 0, func = 0, voice = 0, note = 0, root = 0, chordType = 0, bass = 0, autoReturn = 0;
        std::array<char, 512> down{}, up{}, label{};
        std::array<char, 1024> description{};
    };
    auto kept = std::make_shared<std::vector<Kept>>();
    auto show = shot.show;
    auto done = shot.done;
    shot.show = [show, kept]() -> plat::Window* {
        plat::Window* w = show();
        // Showing the shot again starts a fresh list, so entry i keeps belonging to assigned[i].
        kept->clear();
        for (const Assigned& a : assigned) {
            Kept& k = kept->emplace_back();
            std::array<char, 512> unusedText{};
            int32_t unused = 0, menu = 0, paste = 0;
            // Each key is read just before it is overwritten. The menu and paste values and the
            // unused text go into throwaway variables, since the set call has no place for them.
            LiveGetKeyAction(a.key, &k.type, &k.func, &k.voice, &k.note, &k.root, &k.chordType, &k.bass, k.down.data(),
                             k.up.data(), &unused, &menu, &k.autoReturn, k.label.data(), unusedText.data(),
                             k.description.data(), &paste);
            LiveSetKeyAction(a.key, a.type, a.func, 0, 0, a.root, a.chordType, a.bass, "", "", 0, 0, "", "");
        }
        if (Live* live = Live::existing()) live->DisplayKeyLabels();
        return w;
    };
    shot.done = [done, kept](plat::Window& w) {
        // The list can be shorter than the table when show did not get through all keys or never
        // ran; then just the keys it reached are written back.
        for (size_t i = 0; i < kept->size() && i < std::size(assigned); ++i) {
            const Kept& k = (*kept)[i];
            LiveSetKeyAction(assigned[i].key, k.type, k.func, k.voice, k.note, k.root, k.chordType, k.bass,
                             k.down.data(), k.up.data(), 0, k.autoReturn, k.label.data(), k.description.data());
        }
        if (Live* live = Live::existing()) live->DisplayKeyLabels();
        if (done) done(w);
    };
    return shot;
}

// The live window's lyrics viewer on a karaoke song, as after a key that plays the song; the window shows the style
// list again afterwards.
zel::shots::Shot liveWithLyrics()
{
    zel::shots::Shot shot = liveAtItsSize(zel::shots::withSong(
        zel::shots::view("Live-Lyrics", "WindowLive", zel::WindowCode::Live), zel::shots::kKaraokeSong));
    auto show = shot.show;
    auto done = shot.done;
    shot.show = [show]() -> plat::Window* {
        plat::Window* w = show();
        if (Live* live = Live::existing()) {
            // Set after show() and before the viewer is switched, so that the switch and the
            // refresh below already find a karaoke song.
            GlobalStuff::liveFileType = 2;
            live->optLyricsViewer.Value(true);
            live->optLyricsViewer_Action();
            live->DisplayLiveWindow();
        }
        return w;
    };
    shot.done = [done](plat::Window& w) {
        // Put back before the style list returns, so that later display steps and activations no
        // longer treat the file as karaoke.
        GlobalStuff::liveFileType = 0;
        if (Live* live = Live::existing()) {
            live->optStyleBrowser.Value(true);
            live->optStyleBrowser_Action();
        }
        if (done) done(w);
    };
    return shot;
}

} // namespace

void zel::registerLiveView()
{
    using namespace GlobalStuff;
    ViewKind kind = viewKindOf<Live>(WindowCode::Live);
    kind.windowItems = {{"WindowLive", {Edition::Arranger}}};
    kind.menus = [] { showMenuItems({"FileOpenStyleFile", "FileSaveRecording"}); };
    // These are the variables Event_Open reads for its bounds and Event_Close and Event_Resized
    // write, so the registry and the window share one saved place and size.
    kind.geometry = {6, &LiveTop, &LiveLeft, &LiveWidth, &LiveHeight};
    // The live window serves the remote pages of edition 1.
    Ghost::RegisterPages(codeOf(Edition::Arranger),
                         {[](const std::string& line) { Live::instance().RemoteMessage(line); },
                          [] { Live::instance().RemoteInitForm(); }});
    kind.addShots = [](std::vector<shots::Shot>& list) {
        list.push_back(shots::withStyle(shots::view("Live", "WindowLive", WindowCode::Live), shots::kStyle, true));
        // (before the other layouts: a window laid out again in another layout keeps that layout's unused keys)
        list.push_back(liveWithFunctions());
        list.push_back(liveWithAssignedKeys());
        list.push_back(liveWithLyrics());
        list.push_back(shots::withStyle(liveLayout("Live-MIDI", 1, 0), shots::kStyle, true));
        list.push_back(shots::withStyle(liveLayout("Live-Touch", 2, 2), shots::kStyle, true));
        list.push_back(shots::overView("LiveRecordings", shots::view("Live", "WindowLive", WindowCode::Live),
                                       [](plat::Window&) -> plat::Window* {
                                           LiveRecordings& w = LiveRecordings::instance();
                                           w.Show();
                                           return &w;
                                       }));
    };
    // The description is moved into the registry, so everything in it has to be set before this
    // call.
    registerViewKind(std::move(kind));
}

namespace {

// Doubles as the test for an unlit lamp in UpdateBeatLamps, so it has to equal the black the
// constructor gives the lamps.
const plat::Color kLampOff = plat::RGB(0, 0, 0);

bool liveIsFront(const Live& live)
{
    return plat::Window::front() == &live;
}

} // namespace

void Live::PlayPassStarting()
{
    // Makes the first beat of a new pass count as a change. If the last pass ended on beat 1 and
    // the new one starts on beat 1, UpdateBeatLamps would otherwise return early and leave the
    // lamp dark.
    lastBeat_ = 0;
}

// Called as playback advances. The lamps follow the position text, the karaoke display the tick;
// lyrics left over by a layout are built before they are given a tick.
void Live::LiveDisplayStep(zel::PlayStep& step)
{
    if (!liveIsFront(*this)) return;
    if (step.timeChanged) UpdateBeatLamps(step.timeText);
    if (GlobalStuff::liveFileType == 2) {
        karaokeUpToDate();
        Karaoke.LiveDisplay(step.tick);
    }
}

// Tells playback the next tick at which LiveDisplayStep has something to draw. INT32_MAX means no
// tick needs it, and an empty result means no later tick can be named.
std::optional<int32_t> Live::NextLiveDisplayTick(const zel::PlayStep& step)
{
    // Out of front nothing is drawn; else the beat lamps change at the next beat, the karaoke lyrics at their
    // next syllable, picture or page.
    if (!liveIsFront(*this)) return INT32_MAX;
    // A next beat that does not lie ahead of the present tick cannot serve as a waiting point.
    if (step.nextBeatTick <= step.tick) return std::nullopt;
    if (GlobalStuff::liveFileType == 2) {
        karaokeUpToDate();
        // The earlier of the two wins: with the next beat at 960 and the next syllable at 800 the
        // answer is 800.
        return std::min(step.nextBeatTick, Karaoke.NextChangeTick());
    }
    return step.nextBeatTick;
}

void Live::karaokeUpToDate()
{
    if (!karaokeDue_) return;
    // Cleared before the build, so a build that fails is not started again at each following step.
    karaokeDue_ = false;
    Karaoke.InitKaraokeText(false, true);
}

// Lights one lamp and darkens the others, touching them only when the beat number has changed.
void Live::UpdateBeatLamps(const std::string& timeText)
{
    if (LyricsIsFullSize) return;
    // The beat is read from the last two characters; a shorter text is taken whole, and an empty
    // one gives 0. Base 10 is stated so that "08" reads as 8 and not as an octal number.
    const std::string tail = timeText.size() >= 2 ? timeText.substr(timeText.size() - 2) : timeText;
    const int32_t beat = int32_t(std::strtol(tail.c_str(), nullptr, 10));
    if (beat == lastBeat_) return;
    lastBeat_ = beat;
    // Beats above 4 have no lamp, and the lamps stay as they are: in a bar of six, lamp 4 stays
    // lit through beats 5 and 6. Since lastBeat_ was already updated, the following beat 1 counts
    // as a change and moves the light. Beat 0 passes this test and darkens all four.
    if (beat > 4) return;
    for (int i = 1; i <= 4; ++i) {
        plat::OvalShape* lamp = BeatDisplay(i);
        if (!lamp) continue;
        if (i == beat)
            lamp->FillColor(i == 1 ? plat::RGB(255, 0, 0) : plat::RGB(0, 255, 0));
        else if (lamp->FillColor() != kLampOff)
            lamp->FillColor(kLampOff);
    }
}

// Returns the lyrics to their start and darkens the lamps. Out of front nothing is done; for a
// karaoke song Event_Activate builds the text anew when the window comes back.
void Live::EndOfPlaybackReset(bool recordingEnded)
{
    (void)recordingEnded;
    if (!liveIsFront(*this)) return;
    if (GlobalStuff::liveFileType == 2) {
        Karaoke.Offset = 0;
        // -1 stands for no current text, and likewise for no picture, so the repaint below shows
        // the song as not yet begun.
        Karaoke.CurrentText = -1;
        Karaoke.CurrentPicture = -1;
        Karaoke.Refresh1();
    }
    // Each round gives other threads a turn, and the window may be closed and destroyed during it.
    // The loop therefore asks for the existing window each time and uses no member of this object;
    // keep it that way when adding steps here.
    for (int i = 1; i <= 4; ++i) {
        if (Live* l = Live::existing())
            if (plat::OvalShape* lamp = l->BeatDisplay(i)) lamp->FillColor(kLampOff);
        plat::Thread::YieldToNext();
    }
}
