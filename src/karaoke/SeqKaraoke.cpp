#include "karaoke/SeqKaraoke.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "documents/SafeSave.h"
#include "shell/MenuBar1.h"
#include "platform/System.h"

#include <any>

SeqKaraoke::SeqKaraoke()
    : CanvasEditor(this, "CanvasEditor"), Editor(this, "Editor", true), ListFiles(this, "ListFiles"),
      PlayList(this, "PlayList"), CanvasPlayList(this, "CanvasPlayList"), Karaoke(this, "Karaoke"),
      YScrollBar(this, "YScrollBar"), txtFrom(this, "txtFrom"), SpinWheel1(this, "SpinWheel1"),
      MouseDisplay(this, "MouseDisplay")
{
    Name = "SeqKaraoke";
    Title("Sequencer Karaoke View - Untitled");
    MenuBar(&MenuBar1());
    SpinWheel1.Visible(false);
    SpinWheel1.AcceptFocus(false);
    Karaoke.SetBounds(0, 119, 580, 281);
    MouseDisplay.SetBounds(8, 94, 295, 30);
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
    GlobalStuff::SetWindow(9);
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
        zel::docs::saveDocument(file, text);
        GlobalStuff::InitialPlaylist = file.AbsolutePath();
        GlobalStuff::OpenedPlaylist = file;
    });
}
