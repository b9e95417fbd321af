#pragma once

#include "core/CWindowWithItems.h"
#include "core/NoActionControls.h"
#include "core/SingleWindow.h"
#include "core/SpinWheel.h"
#include "karaoke/Karaoke.h"

#include "platform/Canvas.h"
#include "platform/EditField.h"
#include "platform/FolderItem.h"
#include "platform/StaticText.h"

// The karaoke player window (window code 9): the parts that the application core uses.
class SeqKaraoke : public CWindowWithItems, public zel::SingleWindow<SeqKaraoke>
{
public:
    SeqKaraoke();

    bool bPlayList = false;
    bool bFullscreen = false;
    bool Resizing = false; // the window lays out its controls; the karaoke display does not paint

    plat::Canvas CanvasEditor;
    CEditField Editor;
    CListBox ListFiles;
    CListBox PlayList;
    plat::Canvas CanvasPlayList;
    ::Karaoke Karaoke;
    CScrollBar YScrollBar;
    plat::EditField txtFrom;
    SpinWheel SpinWheel1;
    plat::StaticText MouseDisplay;

    void Fullscreen(bool on);
    // Writes the playlist (every row of PlayList but the last: its folder, kept as the row's tag, and its
    // file name) and remembers the file as the open playlist.
    void SavePlaylist(const plat::FolderItem& file);

    void Event_Open() override;
    void Event_Close() override;
    void Event_Activate() override;
};
