#include "karaoke/SeqKaraoke.h"
#include "core/ViewRegistry.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "documents/SafeSave.h"
#include "core/MenuBar1.h"
#include "documents/Documents.h"
#include "documents/FileTypes.h"
#include "engine/tqseq.h"
#include "karaoke/DrawKaraokeBackground.h"
#include "platform/Dialogs.h"
#include "platform/Menu.h"
#include "platform/Picture.h"
#include "platform/Streams.h"
#include "platform/System.h"
#include "playback/Playback.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include <any>

SeqKaraoke::SeqKaraoke()
    : CanvasEditor(this, "CanvasEditor"), Editor(this, "Editor", true), ListFiles(this, "ListFiles"),
      PlayList(this, "PlayList"), CanvasPlayList(this, "CanvasPlayList"), Karaoke(this, "Karaoke"),
      YScrollBar(this, "YScrollBar"), txtFrom(this, "txtFrom"), SpinWheel1(this, "SpinWheel1"),
      MouseDisplay(this, "MouseDisplay"), btnPlay(this, "btnPlay"), btnPlayList(this, "btnPlayList"),
      btnPause(this, "btnPause"), chkHalfSpeed(this, "chkHalfSpeed"), lblBar(this, "lblBar")
{
    Name = "SeqKaraoke";
    Title("Sequencer Karaoke View - Untitled");
    MenuBar(&MenuBar1());
    SpinWheel1.Visible(false);
    SpinWheel1.AcceptFocus(false);
    SpinWheel1.Serve(txtFrom);
    Karaoke.SetBounds(0, 119, 580, 281);
    MouseDisplay.SetBounds(8, 94, 295, 30);
    btnPlay.SetBounds(8, 8, 60, 22);
    btnPlay.Caption("Play");
    btnPlayList.SetBounds(76, 8, 60, 22);
    btnPlayList.Caption("Play");
    btnPause.SetBounds(144, 8, 60, 22);
    btnPause.Caption("Pause");
    chkHalfSpeed.SetBounds(212, 8, 90, 22);
    chkHalfSpeed.Caption("Half speed");
    lblBar.SetBounds(310, 10, 50, 18);
    btnPlay.Action = [this] { btnPlay_Action(); };
    btnPlayList.Action = [this] { btnPlayList_Action(); };
    YScrollBar.ValueChanged = [this] { YScrollBar_ValueChanged(); };
    Karaoke.ConstructContextualMenu = [this](plat::MenuItem&, int x, int y) {
        return Karaoke_ConstructContextualMenu(x, y);
    };
    CanvasEditor.Paint = [this](plat::Graphics&) { GlobalStuff::DrawKaraokeBackground(CanvasEditor); };
    CanvasPlayList.Paint = [this](plat::Graphics&) { GlobalStuff::DrawKaraokeBackground(CanvasPlayList); };
}

void SeqKaraoke::btnPlay_Action()
{
    if (GlobalStuff::PlayClickTooSoon())
        return;
    zel::guard("SeqKaraoke.btnPlay.Action", [this] {
        const int32_t from = int32_t(std::strtod(txtFrom.Text().c_str(), nullptr));
        GlobalStuff::PlayButtonAction(btnPlay, from, 0, false, chkHalfSpeed.Value());
    });
}

void SeqKaraoke::btnPlayList_Action()
{
    if (GlobalStuff::PlayClickTooSoon())
        return;
    zel::guard("SeqKaraoke.btnPlayList.Action", [this] {
        if (btnPlayList.Caption() == "Play")
            GlobalStuff::bPlaylistPlaying = true;
        GlobalStuff::PlayButtonAction(btnPlayList, 0, 0, false, chkHalfSpeed.Value());
    });
}

void SeqKaraoke::YScrollBar_ValueChanged()
{
    zel::guard("SeqKaraoke.YscrollBar.ValueChanged", [this] {
        if (Resizing || YScrollBar.NoAction > 0)
            return;
        const int32_t value = YScrollBar.Value();
        Karaoke.ScrollbarChanged(value, YScrollBar.PageStep() < std::abs(value - YScrollBar.PrevValue));
        YScrollBar.PrevValue = value;
    });
}

bool SeqKaraoke::Karaoke_ConstructContextualMenu(int32_t x, int32_t y)
{
    if (bFullscreen)
        return false;
    Karaoke.PointedKaraokeText = Karaoke.FindKaraoke(Karaoke.TextX(x), y + Karaoke.Offset);
    // The lyric editor's entries (Delete, Edit, Attach Chord) arrive with the lyric editor: no menu yet.
    return false;
}

void SeqKaraoke::StartPlaylistFile()
{
    zel::guard("SeqKaraoke.StartPlaylistFile", [this] {
        using namespace GlobalStuff;
        const int row = PlayList.ListIndex();
        if (row < 0 || row >= PlayList.ListCount() || PlayList.List(row).empty()) {
            ResetPlayButton();
            return;
        }
        if (SmfIsDirty(CurrentSeqId) == 1) {
            const auto answer = plat::MsgBox("Sequence has been changed, do you want to save it?",
                                             plat::MsgButtons::YesNo, "Sequence changed");
            // A question closed without an answer plays nothing: the song stays loaded and changed.
            if (answer == plat::MsgAnswer::Cancel) {
                ResetPlayButton();
                return;
            }
            if (answer == plat::MsgAnswer::Yes) SaveFileAs(1);
        }
        const std::any tag = PlayList.RowTag(row);
        const std::string* folder = std::any_cast<std::string>(&tag);
        const std::string path = (folder ? *folder : std::string()) + PlayList.List(row);
        std::string ext = FileExtension(path);
        for (char& c : ext)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        const FileRef file = plat::FolderItem::FromPath(path);
        Karaoke.Offset = 0;
        Karaoke.CurrentText = -1;
        Karaoke.CurrentPicture = -1;
        Karaoke.CurrentTicks = 0;
        if (ext == "mid" || ext == "kar") {
            // The song's file: a picture its markers name by a bare name lies beside it.
            OpenedMidiFile = file;
            if (!LoadMidiFile(file, CurrentSeqId)) {
                LogLine(1, "SeqKaraoke.StartPlaylistFile: not a MIDI file: " + path);
                ResetPlayButton();
                return;
            }
            Karaoke.InitKaraokeText(true, bPlayList);
            Karaoke.Refresh1();
            SequencerSetBar(1);
            SequencerSendChannels();
            SmfPlay(CurrentSeqId, 0, 0, 0, 0, 0, 0);
            zel::playback::wakeSequencerPlay(true);
            return;
        }
        if (ext == "jpg" || ext == "jpeg" || ext == "png" || ext == "gif" || ext == "bmp") {
            if (auto picture = plat::Picture::Open(path))
                KaraokePicture = picture;
            Karaoke.Refresh1();
        }
        ResetPlayButton();
    });
}

void SeqKaraoke::Fullscreen(bool on)
{
    if (on) {
        FullScreen(true);
        bFullscreen = true;
        plat::SetMouseCursor(plat::AppCursor::Invisible);
        return;
    }
    FullScreen(false);
    plat::SetMouseCursor(plat::AppCursor::Arrow);
    Height(GlobalStuff::SeqKaraokeHeight);
    Width(GlobalStuff::SeqKaraokeWidth);
    if (bPlayList) {
        ListFiles.Visible(true);
        PlayList.Visible(true);
        CanvasPlayList.Visible(true);
    } else {
        CanvasEditor.Visible(true);
        Editor.Visible(true);
    }
    bFullscreen = false;
}

void SeqKaraoke::Event_Open()
{
    GlobalStuff::OpenWindowKaraoke = true;
    GlobalStuff::WindowsOpen(1);
    SetBounds(GlobalStuff::SeqKaraokeLeft, GlobalStuff::SeqKaraokeTop, GlobalStuff::SeqKaraokeWidth,
              GlobalStuff::SeqKaraokeHeight);
    GlobalStuff::CorrectBorders(this);
}

void SeqKaraoke::Event_Close()
{
    GlobalStuff::OpenWindowKaraoke = false;
    GlobalStuff::WindowsOpen(-1);
}

void SeqKaraoke::Event_Activate()
{
    GlobalStuff::SetWindow(zel::WindowCode::Karaoke);
    GlobalStuff::DisplaySequencerWindow(this);
}

void SeqKaraoke::SavePlaylist(const plat::FolderItem& file)
{
    zel::guard("SeqKaraoke.SavePlaylist", [&] {
        std::string text;
        for (int row = 0; row + 1 < PlayList.ListCount(); ++row) {
            const std::any tag = PlayList.RowTag(row);
            const std::string* folder = std::any_cast<std::string>(&tag);
            text += (folder ? *folder : std::string()) + PlayList.List(row) + "\n";
        }
        zel::docs::saveUserDocument(file, text);
        GlobalStuff::InitialPlaylist = file.AbsolutePath();
        GlobalStuff::OpenedPlaylist = file;
    });
}

void SeqKaraoke::LoadPlaylist1(const plat::FolderItem& file)
{
    zel::guard("SeqKaraoke.LoadPlaylist1", [&] {
        using namespace GlobalStuff;
        InitialPlaylist = file.AbsolutePath();
        if (file.Exists() && !file.Directory()) {
            const auto in = plat::TextInputStream::Open(file);
            while (!in->Eof()) {
                const std::string line = in->ReadLine();
                const std::size_t first = line.find_first_not_of(" \t\r\n");
                const std::string trimmedLine =
                    first == std::string::npos ? std::string()
                                               : line.substr(first, line.find_last_not_of(" \t\r\n") - first + 1);
                if (trimmedLine.empty())
                    continue;
                int32_t row = PlayList.ListIndex();
                if (row < 0)
                    row = std::max(0, PlayList.ListCount() - 1);
                PlayList.InsertRowNoAction(row, CleanFileName(line));
                std::string folder = FolderPath(line);
                if (trimmedLine == CleanFileName(trimmedLine) && fDocuments)
                    folder = PathWithSeparator(fDocuments->AbsolutePath()) + "MIDI files" + PathSeparator();
                PlayList.RowTag(row, folder);
                PlayList.SetListIndexNoAction(row + 1);
                zel::karaoke::yieldSometimes();
            }
        }
        if (PlayList.ListCount() == 0 || PlayList.List(PlayList.ListCount() - 1) != PlaylistEndRow)
            PlayList.AddRowNoAction(PlaylistEndRow);
    });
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
        SeqKaraoke::instance().SavePlaylist(*file);
    });
}

} // namespace GlobalStuff

namespace {
const bool seqKaraokeViewRegistered = zel::registerView<SeqKaraoke>(zel::WindowCode::Karaoke, [] { return GlobalStuff::OpenWindowKaraoke; }, true);
} // namespace

void SeqKaraoke::Selected()
{
    if (bFullscreen) {
        Fullscreen(false);
        return;
    }
    if (bPlayList) {
        if (zel::isEdition(zel::Edition::KaraokePlayer)) {
            CanvasEditor.Visible(false);
            Editor.Visible(false);
            ListFiles.Visible(true);
            PlayList.Visible(true);
            CanvasPlayList.Visible(true);
        }
    } else {
        CanvasEditor.Visible(true);
        Editor.Visible(true);
        ListFiles.Visible(false);
        CanvasPlayList.Visible(false);
        PlayList.Visible(false);
    }
    Show();
    Refresh(true);
}

void SeqKaraoke::Redisplay(const std::string& fileSuffix)
{
    Title("Sequencer Karaoke View" + fileSuffix);
    if (!GlobalStuff::bKaraokeBarscrolling)
        Karaoke.Offset = 0;
    Karaoke.CurrentText = -1;
    Karaoke.CurrentPicture = -1;
    Karaoke.InitKaraokeText(false, bPlayList);
    Karaoke.Refresh1();
}

void SeqKaraoke::SpinWheelStep()
{
    if (zel::spin::focusName(*this) == "txtFrom")
        zel::spin::barStep(txtFrom);
}

void SeqKaraoke::BeforeMessageBox()
{
    if (bFullscreen)
        plat::SetMouseCursor(plat::AppCursor::Arrow);
}

void SeqKaraoke::DocumentLoaded(bool lyricsToo)
{
    if (lyricsToo)
        YScrollBar.SetValueWithoutAction(0);
}
