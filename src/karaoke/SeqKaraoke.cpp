// The karaoke player window: its controls, opening and closing, the layout of its two bands and full screen.
#include "karaoke/SeqKaraoke.h"
#include "core/ViewRegistry.h"
#include "documents/Shots.h"
#include "karaoke/CKaraokeText.h"
#include "karaoke/SeqKarText.h"
#include "remote/Ghost.h"

#include "core/EnginePlayer.h"
#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "core/MenuBar1.h"
#include "core/PlayStop.h"
#include "core/ScopeGuard.h"
#include "documents/FileTypes.h"
#include "engine/tqseq.h"
#include "karaoke/DrawKaraokeBackground.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/Keyboard.h"
#include "platform/Menu.h"
#include "platform/Picture.h"
#include "platform/System.h"
#include "platform/WindowGrab.h"
#include "playback/CSequencerPlay.h"
#include "playback/Playback.h"

#include <string>

namespace {

// Left edge of the playlist panel in the design; its buttons keep their distance from it.
constexpr int kPanelDesignLeft = 188;

// Plays the window's song from its start and holds the display at a word of the first page whose next word is on
// the page too and comes in the same bar (or at the next bar line): until the next word neither the highlight, the
// page nor the bar shown changes, so the picture is the same in every run. False when the song has no such word.
bool holdAtASungWord(SeqKaraoke& k)
{
    Karaoke& display = k.Karaoke;
    CSequencerPlay* thread = zel::playback::sequencerPlay();
    if (!thread || !plat::WaitUntilPainted(k, 10000)) return false;
    const auto barAt = [](int32_t tick) { return SmfTicksToBars(GlobalStuff::CurrentSeqId, tick); };
    int32_t word = -1;
    for (int32_t i = 1; i + 1 < display.TextCount && word < 0; ++i) {
        const CKaraokeText& before = *display.KaraokeText[size_t(i - 1)];
        const CKaraokeText& at = *display.KaraokeText[size_t(i)];
        const CKaraokeText& after = *display.KaraokeText[size_t(i + 1)];
        if (at.OnScreen && after.OnScreen && before.Ticks < at.Ticks && at.Ticks < after.Ticks &&
            barAt(at.Ticks) == barAt(after.Ticks - 1))
            word = i;
    }
    if (word < 0) return false;
    const std::string bar = std::to_string(barAt(display.KaraokeText[size_t(word)]->Ticks));
    k.txtFrom.Text("");
    return zel::shots::holdPlayAt(
        *thread,
        [&k] {
            while (GlobalStuff::PlayClickTooSoon())
                plat::DoEvents(10);
            k.btnPlay.Push();
        },
        [&] { return display.CurrentText == word && k.lblBar.Text() == bar; },
        [&] { return display.CurrentText > word || (display.CurrentText == word && k.lblBar.Text() != bar); });
}

} // namespace

SeqKaraoke::SeqKaraoke()
    : CanvasEditor(this, "CanvasEditor"), btnPlay(this, "btnPlay"), StaticText1(this, "StaticText1"),
      txtFrom(this, "txtFrom"), SpinWheel1(this, "SpinWheel1"), lblBar(this, "lblBar"),
      chkHalfSpeed(this, "chkHalfSpeed"), StaticText2(this, "StaticText2"), PopMode(this, "PopMode"),
      MouseDisplay(this, "MouseDisplay"), Editor(this, "Editor", true), ListFiles(this, "ListFiles"),
      CanvasPlayList(this, "CanvasPlayList"), btnPlayList(this, "btnPlayList"), btnPause(this, "btnPause"),
      btnFullScreen(this, "btnFullScreen"), btnAdd(this, "btnAdd"), btnRemove(this, "btnRemove"), btnUp(this, "btnUp"),
      btnDown(this, "btnDown"), PlayList(this, "PlayList"), Karaoke(this, "Karaoke"), YScrollBar(this, "YScrollBar"),
      ListFiles1(this, "ListFiles1"), ListFiles2(this, "ListFiles2")
{
    // The karaoke view's wallpaper is read beside the making of the window: its first paint finds it read.
    plat::Picture::preloadResource(GlobalStuff::KaraokeWallpaperFile(GlobalStuff::KaraokeWallpaper));
    Name = "SeqKaraoke";
    Title("Karaoke");
    MenuBar(&MenuBar1());
    BackColor(plat::Color(0xDA, 0xDA, 0xDA));
    MinWidth(64);
    MinHeight(64);
    MaxWidth(32000);
    MaxHeight(32000);
    Resizable(true);
    LiveResize(true);

    // Editor band.
    CanvasEditor.SetBounds(0, -1, 309, 122);
    btnPlay.SetBounds(14, 9, 53, 21);
    btnPlay.Caption("Play");
    btnPlay.HelpTag("Start playing the MIDI file or stop when it is already playing");
    StaticText1.SetBounds(79, 9, 38, 20);
    StaticText1.Text("from:");
    txtFrom.SetBounds(115, 8, 36, 22);
    txtFrom.Alignment(2);
    txtFrom.HelpTag("Specify at which bar to start playing.");
    SpinWheel1.SetBounds(157, 8, 19, 20);
    SpinWheel1.Visible(false);
    SpinWheel1.AcceptFocus(false);
    SpinWheel1.Serve(txtFrom);
    lblBar.SetBounds(163, 9, 44, 20);
    chkHalfSpeed.SetBounds(14, 38, 107, 20);
    chkHalfSpeed.Caption("Half speed");
    chkHalfSpeed.HelpTag("Check before playing for slow playing.");
    StaticText2.SetBounds(14, 70, 53, 20);
    StaticText2.Text("Mode:");
    PopMode.SetBounds(73, 70, 152, 20);
    for (const char* mode : {"Words", "Lines", "Chords", "Chords and lyrics", "Characters"})
        PopMode.AddRow(mode);
    PopMode.ListIndex(0);
    PopMode.HelpTag(std::string("Word: Insert words/syllables, display lyrics. ") + char(13) +
                    "Lines: insert complete lines of lyrics, display lyrics. " + char(13) +
                    "Chords: insert and display chords. " + char(13) +
                    "Chords and lyrics: insert and display chords and lyrics." + char(13) +
                    "Characters: insert one character at a time.");
    MouseDisplay.SetBounds(8, 94, 295, 30);
    Editor.SetBounds(309, -1, 291, 122);
    Editor.TextFont("Courier New");

    // Playlist band, hidden until the layout is chosen.
    ListFiles.SetBounds(0, 0, 190, 122);
    ListFiles.HelpTag("Doubleclick to play a karaoke file, display a picture, add the contents of a playlist to the "
                      "playlist or add all the karaoke files in a folder to the playlist.");
    CanvasPlayList.SetBounds(188, -1, 212, 122);
    btnPlayList.SetBounds(199, 4, 87, 22);
    btnPlayList.Caption("Play");
    btnPlayList.HelpTag("Play starting with the file selected in the list on the right.");
    btnPause.SetBounds(199, 32, 87, 22);
    btnPause.Caption("Pause");
    btnPause.HelpTag("Pause and resume while playing. If specified in the karaoke preferences a drumloop will sound "
                     "while paused.");
    btnFullScreen.SetBounds(199, 60, 90, 22);
    btnFullScreen.Caption("Full screen");
    btnFullScreen.HelpTag("Switch to full screen, any mouse click wil return to normal screen.");
    btnAdd.SetBounds(298, 4, 92, 22);
    btnAdd.Caption("Add");
    btnAdd.HelpTag("Add the selected song in the filelist on the left to the playlist on the right.");
    btnRemove.SetBounds(298, 32, 92, 22);
    btnRemove.Caption("Remove");
    btnRemove.HelpTag("Remove the selected song on the right from the playlist.");
    btnUp.SetBounds(298, 60, 92, 22);
    btnUp.Caption("Move up");
    btnUp.HelpTag("Move the selected song up in the playlist");
    btnDown.SetBounds(298, 88, 92, 22);
    btnDown.Caption("Move down");
    btnDown.HelpTag("Move the selected song down in the playlist");
    PlayList.SetBounds(386, 0, 194, 122);
    for (plat::Control* c :
         std::initializer_list<plat::Control*>{&ListFiles, &CanvasPlayList, &btnPlayList, &btnPause, &btnFullScreen,
                                               &btnAdd, &btnRemove, &btnUp, &btnDown, &PlayList})
        c->Visible(false);

    Karaoke.SetBounds(0, 119, 580, 281);
    YScrollBar.SetBounds(584, 119, 16, 281);
    YScrollBar.Minimum(0);
    YScrollBar.Maximum(100);
    YScrollBar.LineStep(1);
    YScrollBar.PageStep(20);
    ListFiles1.SetBounds(60, 230, 100, 100);
    ListFiles2.SetBounds(203, 230, 100, 100);
    ListFiles1.Visible(false);
    ListFiles2.Visible(false);

    btnPlay.Action = [this] { btnPlay_Action(); };
    btnPlay.MouseDown = [this](int, int) {
        btnPlay.Refresh();
        return false;
    };
    PopMode.Change = [this] { PopMode_Change(); };
    btnPause.Action = [this] { btnPause_Action(); };
    btnFullScreen.Action = [this] { btnFullScreen_Action(); };
    btnPlayList.Action = [this] { btnPlayList_Action(); };
    btnAdd.Action = [this] { btnAdd_Action(); };
    btnRemove.Action = [this] { btnRemove_Action(); };
    btnUp.Action = [this] { btnUp_Action(); };
    btnDown.Action = [this] { btnDown_Action(); };
    PlayList.DoubleClick = [this] { btnPlayList.Push(); };
    ListFiles.Change = [this] { ListFiles_Change(); };
    ListFiles.DoubleClick = [this] { ListFilesDoubleClickAction(); };
    Editor.KeyDown = [this](const std::string& key) { return Editor_KeyDown(key); };
    txtFrom.KeyDown = [this](const std::string& key) { return txtFrom_KeyDown(key); };
    txtFrom.GotFocus = [this] { txtFrom_GotFocus(); };
    txtFrom.LostFocus = [this] { txtFrom_LostFocus(); };
    StaticText1.MouseDown = [this](int, int) {
        StaticText1.SetFocus();
        return false;
    };
    YScrollBar.ValueChanged = [this] { YScrollBar_ValueChanged(); };
    // In full screen the display covers the window: its clicks are the window's, and leave full screen.
    Karaoke.MouseDown = [this](int x, int y) {
        if (!bFullscreen) return false;
        Event_MouseDown(Karaoke.Left() + x, Karaoke.Top() + y);
        return true;
    };
    Karaoke.ConstructContextualMenu = [this](plat::MenuItem& menu, int x, int y) {
        return Karaoke_ConstructContextualMenu(menu, x, y);
    };
    Karaoke.ContextualMenuAction = [this](plat::MenuItem& chosen) {
        return Karaoke_ContextualMenuAction(chosen.Text());
    };
    CanvasEditor.Paint = [this](plat::Graphics&) {
        zel::guard("SeqKaraoke.CanvasEditor.Paint", [this] { GlobalStuff::DrawKaraokeBackground(CanvasEditor); });
    };
    CanvasPlayList.Paint = [this](plat::Graphics&) {
        zel::guard("SeqKaraoke.CanvasPlaylist.Paint", [this] { GlobalStuff::DrawKaraokeBackground(CanvasPlayList); });
    };
    zel::setKeyPollTarget(int32_t(zel::WindowCode::Karaoke), &KeyPollTarget);
}

SeqKaraoke::~SeqKaraoke()
{
    if (zel::keyPollTarget(int32_t(zel::WindowCode::Karaoke)) == &KeyPollTarget)
        zel::setKeyPollTarget(int32_t(zel::WindowCode::Karaoke), nullptr);
}

bool SeqKaraoke::KeyTarget::IsFrontmost()
{
    return plat::Window::front() == &window_;
}

void SeqKaraoke::KeyTarget::PushKeyButton(int32_t keyCode)
{
    using KB = plat::Keyboard;
    if (keyCode == KB::PKeyCode)
        window_.btnPlayList.Push();
    else if (keyCode == KB::AKeyCode)
        window_.btnPause.Push();
    else if (keyCode == KB::FKeyCode)
        window_.btnFullScreen.Push();
}

void SeqKaraoke::Event_Open()
{
    zel::guard("SeqKaraoke.Open", [this] {
        using namespace GlobalStuff;
        PopMode.ListIndex(KaraokeMode >= 0 && KaraokeMode < PopMode.ListCount() ? KaraokeMode : 0);
        Editor.TextFont(KaraokeFontNameEditor);
        Editor.TextSize(KaraokeFontSizeEditor);
        MouseDisplay.TextFont(KaraokeFontNameEditor == "Courier New" ? "System" : KaraokeFontNameEditor);
        OpenWindowKaraoke = true;

        Resizing = true;
        Top(SeqKaraokeTop);
        Left(SeqKaraokeLeft);
        Width(SeqKaraokeWidth);
        ListFiles.Top(0);
        PlayList.Top(0);
        CorrectBorders(this);
        Resizing = false;
        Height(SeqKaraokeHeight);
        SetSize();

        Editor.Top(-1);
        Karaoke.Top(Editor.Height());
        DisplayListFiles();

        std::string initial = zel::karaoke::trimBlanks(InitialPlaylist);
        if (!initial.empty() && initial == CleanFileName(initial) && fDocuments)
            initial = PathWithSeparator(fDocuments->AbsolutePath()) + "MIDI files" + PathSeparator() + initial;
        InitialPlaylist = initial;
        PlayList.DeleteAllRowsNoAction();
        PlayList.AddRowNoAction(PlaylistEndRow);
        PlayList.SetListIndexNoAction(0);
        if (!initial.empty()) {
            const FileRef file = plat::FolderItem::FromPath(initial);
            if (file && file->Exists() && !file->Directory()) {
                if (LoadPlaylist1(*file)) OpenedPlaylist = file;
            }
        }
        if (IsPlaying() == 1) {
            btnPlay.Caption("Stop");
            btnPlayList.Caption("Stop");
        }
        // The background picture of the settings, after the layout (a rebuild of the display drops it).
        if (!KaraokePictureFileName.empty()) {
            if (const FileRef picture = plat::FolderItem::FromPath(KaraokePictureFileName))
                KaraokePicture = picture->Exists() ? plat::Picture::Open(picture->AbsolutePath()) : nullptr;
        }
        // The lyrics' glyphs in the display's font, once the window is up: not rendered at a song's first paint.
        Karaoke.PrepareText(plat::Graphics::PrintableAscii(), {false}, SaveFontName, SaveFontSize);
        WindowsOpen(1);
    });
}

void SeqKaraoke::Event_Close()
{
    zel::guard("SeqKaraoke.Close", [this] {
        GlobalStuff::OpenWindowKaraoke = false;
        if (bFullscreen) {
            // The cursor is the application's: the hidden one must not outlive the window. A full-screen window
            // stands at the screen's corner; it reopens where it stood before.
            plat::SetMouseCursor(plat::AppCursor::Arrow);
            GlobalStuff::SeqKaraokeTop = normalTop_;
            GlobalStuff::SeqKaraokeLeft = normalLeft_;
        } else {
            GlobalStuff::SeqKaraokeTop = Top();
            GlobalStuff::SeqKaraokeLeft = Left();
        }
        GlobalStuff::WindowsOpen(-1);
    });
}

void SeqKaraoke::Event_Activate()
{
    if (bActivating) return;
    zel::guard("SeqKaraoke.Activate", [this] {
        bActivating = true;
        zel::ScopeExit done([this] { bActivating = false; });
        // Back in front while the karaoke view is current already (its notice dismissed, a click back from
        // another program, an activation that came after the click on Play) the song plays on, and while a
        // song is under way its lyrics stay where it sings.
        const bool madeCurrent = GlobalStuff::ActivateWindow(zel::WindowCode::Karaoke);
        const bool songUnderWay = zel::player::isPlaying() != 0 || GlobalStuff::bPaused ||
                                  GlobalStuff::bPlaylistPlaying || GlobalStuff::bSequencerPlaying;
        if (madeCurrent || !songUnderWay) GlobalStuff::DisplaySequencerWindow(this);
        SetForeGroundWindow(zel::WindowCode::Karaoke);
        GlobalStuff::hWndSeqKaraoke = GlobalStuff::GetForegroundWin();
    });
}

void SeqKaraoke::Event_Deactivate()
{
    zel::leaveForeGround(zel::WindowCode::Karaoke);
    GlobalStuff::hWndSeqKaraoke = 0;
}

void SeqKaraoke::Event_Resizing()
{
    zel::guard("SeqKaraoke.Resizing", [] { GlobalStuff::StopPlayingAndWait(); });
}

void SeqKaraoke::Event_Resized()
{
    // A notification without a change of size (a window shown with the size it was given) lays out nothing.
    if (Width() == laidOutWidth_ && Height() == laidOutHeight_) return;
    zel::guard("SeqKaraoke.Resized", [this] { SetSize(); });
}

bool SeqKaraoke::Event_MouseDown(int x, int y)
{
    (void)x;
    (void)y;
    zel::guard("SeqKaraoke.MouseDown", [this] {
        if (!bFullscreen) return;
        Fullscreen(false);
        // The second click of a double click must not land on the list that now lies under the pointer.
        plat::IgnoreRestOfClick();
    });
    return false;
}

bool SeqKaraoke::Event_KeyDown(const std::string& key)
{
    bool handled = false;
    zel::guard("SeqKaraoke.KeyDown", [&] {
        // Escape leaves full screen, as a click does.
        if (bFullscreen && key.size() == 1 && key[0] == 27) {
            Fullscreen(false);
            handled = true;
        }
    });
    return handled;
}

void SeqKaraoke::placeBands()
{
    // The panel's buttons keep their places on the panel when it moves.
    const int shift = CanvasPlayList.Left() - kPanelDesignLeft;
    struct Place
    {
        plat::PushButton* button;
        int left;
    };
    for (const Place& p : {Place{&btnPlayList, 199}, Place{&btnPause, 199}, Place{&btnFullScreen, 199},
                           Place{&btnAdd, 298}, Place{&btnRemove, 298}, Place{&btnUp, 298}, Place{&btnDown, 298}})
        p.button->Left(p.left + shift);
}

void SeqKaraoke::SetSize()
{
    zel::guard("SeqKaraoke.SetSize", [this] {
        if (Resizing) return;
        Resizing = true;
        {
            zel::ScopeExit done([this] { Resizing = false; });
            const int W = Width();
            const int H = Height();
            laidOutWidth_ = W;
            laidOutHeight_ = H;
            Karaoke.Width(YScrollBar.Visible() ? W - YScrollBar.Width() : W);
            Karaoke.Height(H - Karaoke.Top());
            Editor.Width(W - Editor.Left());
            ListFiles.Width(int(double(W - CanvasPlayList.Width()) / 2.0));
            CanvasPlayList.Left(ListFiles.Width());
            PlayList.Left(CanvasPlayList.Left() + CanvasPlayList.Width());
            PlayList.Width(W - ListFiles.Width() - CanvasPlayList.Width());
            placeBands();
            YScrollBar.Left(Karaoke.Width());
            YScrollBar.Height(Karaoke.Height());
        }
        // A new size keeps the picture behind the lyrics.
        const auto picture = GlobalStuff::KaraokePicture;
        Karaoke.InitKaraokeText(true, bPlayList);
        if (!GlobalStuff::KaraokePicture) GlobalStuff::KaraokePicture = picture;
        Refresh();
        const int W = Width();
        const int H = Height();
        const int screenW = plat::MainScreenWidth();
        const int screenH = plat::MainScreenHeight();
        if ((screenW <= 0 || W < screenW) && (screenH <= 0 || H < screenH - 50) && !bFullscreen) {
            GlobalStuff::SeqKaraokeWidth = W;
            GlobalStuff::SeqKaraokeHeight = H;
        }
        YScrollBar.Refresh();
    });
}

void SeqKaraoke::Fullscreen(bool on)
{
    zel::guard("SeqKaraoke.Fullscreen", [this, on] {
        Resizing = true;
        {
            zel::ScopeExit done([this] { Resizing = false; });
            if (on) {
                if (!bFullscreen) {
                    normalTop_ = Top();
                    normalLeft_ = Left();
                }
                plat::SetMouseCursor(plat::AppCursor::Invisible);
                MenuBar(nullptr);
                FullScreen(true);
                setEditorBandVisible(false);
                setPlaylistBandVisible(false);
                YScrollBar.Visible(false);
                Karaoke.Top(0);
                Karaoke.Width(Width());
                bFullscreen = true;
                SetFocus(); // the controls that held the focus are hidden: keys come to the window
            } else {
                FullScreen(false);
                MenuBar(&MenuBar1());
                plat::SetMouseCursor(plat::AppCursor::Arrow);
                Height(GlobalStuff::SeqKaraokeHeight);
                Width(GlobalStuff::SeqKaraokeWidth);
                if (bPlayList)
                    setPlaylistBandVisible(true);
                else
                    setEditorBandVisible(true);
                YScrollBar.Visible(true);
                Karaoke.Top(Editor.Height());
                Karaoke.Width(Width() - YScrollBar.Width());
                bFullscreen = false;
            }
        }
        SetSize();
    });
}

void SeqKaraoke::btnFullScreen_Action()
{
    zel::guard("SeqKaraoke.btnFullscreen", [this] { Fullscreen(!bFullscreen); });
}

void SeqKaraoke::focusOffHiddenBand()
{
    // A focused list that is hidden hands the focus on as a Tab key would, and the list's Tab moves its current
    // row: the window takes the focus before the band goes.
    if (Focus()) SetFocus();
}

void SeqKaraoke::setEditorBandVisible(bool visible)
{
    if (!visible) focusOffHiddenBand();
    for (plat::Control* c :
         std::initializer_list<plat::Control*>{&CanvasEditor, &btnPlay, &StaticText1, &txtFrom, &lblBar, &chkHalfSpeed,
                                               &StaticText2, &PopMode, &MouseDisplay, &Editor})
        c->Visible(visible);
    if (!visible) SpinWheel1.Visible(false);
}

void SeqKaraoke::setPlaylistBandVisible(bool visible)
{
    if (!visible) focusOffHiddenBand();
    for (plat::Control* c :
         std::initializer_list<plat::Control*>{&ListFiles, &CanvasPlayList, &btnPlayList, &btnPause, &btnFullScreen,
                                               &btnAdd, &btnRemove, &btnUp, &btnDown, &PlayList})
        c->Visible(visible);
}

namespace GlobalStuff {

void SavePlaylistAs()
{
    zel::guard("Global.SavePlaylistAs", [] {
        plat::SaveFileDialog dialog;
        dialog.Title = "Save a Playlist";
        dialog.Filter = {FileTypes::Playlists()};
        const FileRef chosen = dialog.ShowModal();
        if (!chosen) return;
        const FileRef file = plat::FolderItem::FromPath(FileNameCorrectedExtension(chosen->AbsolutePath(), ".lst"));
        if (!file) throw zel::NilObjectException("no file at the chosen path");
        // The old file stays until the new one is written in full.
        SeqKaraoke::instance().SavePlaylist(*file);
    });
}

} // namespace GlobalStuff

void zel::registerKaraokeView()
{
    using namespace GlobalStuff;
    ViewKind kind = viewKindOf<SeqKaraoke>(WindowCode::Karaoke);
    kind.openFlag = &OpenWindowKaraoke;
    kind.madeWhenSelected = true;
    // The arranger's karaoke view; the karaoke player's two views of the window: its editor and its playlist
    // (the window shows itself when made current).
    kind.windowItems = {
        {"WindowSeqKaraoke",
         {Edition::Arranger},
         [] {
             // The song player's edition shows the karaoke window with its playlist.
             if (isEdition(Edition::SongPlayer)) SeqKaraoke::instance().bPlayList = true;
         }},
        {"WindowEditor", {Edition::KaraokePlayer}, [] { SeqKaraoke::instance().bPlayList = false; }, false},
        {"WindowPlaylist", {Edition::KaraokePlayer}, [] { SeqKaraoke::instance().bPlayList = true; }, false},
    };
    kind.menus = [] {
        if (!isEdition(Edition::Arranger) && !isEdition(Edition::KaraokePlayer)) return;
        SetMenuMidiFile(true);
        if (isEdition(Edition::KaraokePlayer)) SetMenuPlaylist(true);
        SetMenuEdit(true);
        showMenuItems({"EditUndo", "EditExtractLyrics", "EditExtractChords", "EditExtractChordsLyrics",
                       "EditRemoveLyrics", "EditRemoveChords", "EditRemoveChordsLyrics"});
    };
    kind.geometry = {5, &SeqKaraokeTop, &SeqKaraokeLeft, &SeqKaraokeWidth, &SeqKaraokeHeight};
    // The karaoke player serves the remote pages of its edition.
    Ghost::RegisterPages(codeOf(Edition::KaraokePlayer),
                         {[](const std::string& line) { SeqKaraoke::instance().RemoteMessage(line); },
                          [] { SeqKaraoke::instance().RemoteShowForm(); }});
    kind.addShots = [](std::vector<shots::Shot>& list) {
        const auto editor = [] {
            return shots::withSong(shots::view("SeqKaraoke-Editor", "WindowEditor", WindowCode::Karaoke),
                                   shots::kKaraokeSong);
        };
        list.push_back(
            shots::withSong(shots::view("SeqKaraoke", "WindowSeqKaraoke", WindowCode::Karaoke), shots::kKaraokeSong));
        list.push_back(editor());
        // The editor while its song plays, held at a word sung on the first page.
        shots::Shot playing = editor();
        playing.name = "SeqKaraoke-Playing";
        playing.show = [show = playing.show]() -> plat::Window* {
            plat::Window* window = show();
            SeqKaraoke* kar = SeqKaraoke::existing();
            if (kar && !holdAtASungWord(*kar))
                shots::problems().push_back("SeqKaraoke-Playing: the song was not held at a sung word");
            // The lyric editor took the focus for the taps: its caret blinks, so the picture is taken without it.
            if (kar) kar->SetFocus();
            return window;
        };
        playing.done = [done = playing.done](plat::Window& window) {
            if (CSequencerPlay* display = zel::playback::sequencerPlay()) display->Resume();
            GlobalStuff::StopPlayingAndWait();
            if (done) done(window);
        };
        list.push_back(std::move(playing));
        list.push_back(shots::view("SeqKaraoke-Playlist", "WindowPlaylist", WindowCode::Karaoke));
        list.push_back(shots::overView("SeqKarText", editor(), [](plat::Window&) -> plat::Window* {
            SeqKaraoke* kar = SeqKaraoke::existing();
            if (!kar) return nullptr;
            SeqKarText& w = SeqKarText::instance();
            w.DeleteChordIfCanceled = false;
            if (kar->Karaoke.TextCount > 0 && kar->Karaoke.KaraokeText[0]) {
                w.InChordArea = false;
                w.EditItem(0, *kar->Karaoke.KaraokeText[0]);
            } else {
                static const CKaraokeText none; // no song: a new chord
                w.InChordArea = true;
                w.EditItem(0, none);
            }
            w.Show();
            w.Event_Activate();
            return &w;
        }));
        // The playlist with the notice of a row it skipped over its display.
        shots::Shot notice = shots::view("SeqKaraoke-Notice", "WindowPlaylist", WindowCode::Karaoke);
        notice.show = [show = notice.show]() -> plat::Window* {
            plat::Window* window = show();
            if (SeqKaraoke* kar = SeqKaraoke::existing())
                kar->Karaoke.ShowNotice(
                    "Skipped \"Tenerife.mid\": the file is not there (/home/singer/MIDI files/Tenerife.mid).");
            return window;
        };
        notice.done = [done = notice.done](plat::Window& window) {
            if (SeqKaraoke* kar = SeqKaraoke::existing()) kar->Karaoke.ClearNotice();
            if (done) done(window);
        };
        list.push_back(std::move(notice));
    };
    registerViewKind(std::move(kind));
}

void SeqKaraoke::Selected()
{
    if (bFullscreen) {
        Fullscreen(false);
        return;
    }
    if (bPlayList) {
        if (zel::isEdition(zel::Edition::KaraokePlayer)) {
            setEditorBandVisible(false);
            setPlaylistBandVisible(true);
        }
    } else {
        setEditorBandVisible(true);
        setPlaylistBandVisible(false);
    }
    Show();
    Refresh(true);
}

void SeqKaraoke::Redisplay(const std::string& fileSuffix)
{
    Title("Sequencer Karaoke View" + fileSuffix);
    if (!GlobalStuff::bKaraokeBarscrolling) Karaoke.Offset = 0;
    Karaoke.CurrentText = -1;
    Karaoke.CurrentPicture = -1;
    Karaoke.InitKaraokeText(false, bPlayList);
    Karaoke.Refresh1();
}

void SeqKaraoke::ShowEditedSong(const std::string& fileSuffix)
{
    // The lines are built again; the page stays where it is.
    const int32_t offset = Karaoke.Offset;
    Redisplay(fileSuffix);
    Karaoke.Offset = offset;
    Karaoke.Refresh1();
}

void SeqKaraoke::SpinWheelStep()
{
    if (zel::spin::focusName(*this) == "txtFrom") zel::spin::barStep(txtFrom);
}

void SeqKaraoke::BeforeMessageBox()
{
    if (bFullscreen) plat::SetMouseCursor(plat::AppCursor::Arrow);
}

void SeqKaraoke::DocumentLoaded(bool lyricsToo)
{
    // Without the lyrics (an open that was cancelled or refused) the song is the one shown: it is not new.
    if (!lyricsToo) return;
    YScrollBar.SetValueWithoutAction(0);
    Karaoke.SongLoaded();
}
