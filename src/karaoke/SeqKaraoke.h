#pragma once

#include "core/ViewRegistry.h"
#include "core/CWindowWithItems.h"
#include "core/NoActionControls.h"
#include "core/SingleWindow.h"
#include "core/SpinWheel.h"
#include "karaoke/Karaoke.h"

#include "platform/Canvas.h"
#include "platform/EditField.h"
#include "platform/FolderItem.h"
#include "platform/CheckBox.h"
#include "platform/PushButton.h"
#include "platform/StaticText.h"

#include <memory>
#include <vector>

// The karaoke player window (window code 9): the parts that the application core uses.
class SeqKaraoke : public CWindowWithItems, public zel::SingleWindow<SeqKaraoke>, public zel::View
{
public:
    zel::WindowCode Code() const override { return zel::WindowCode::Karaoke; }
    plat::Window& ViewWindow() override { return *this; }
    void DocumentLoaded(bool lyricsToo) override;
    void Selected() override;
    void Redisplay(const std::string& fileSuffix) override;
    void SpinWheelStep() override;
    void BeforeMessageBox() override;
    void ShowPlayButton(bool playing) override;
    bool StartPlayInFront(int32_t startBar) override;
    void PauseReleased() override;
    void PlayPassStarting() override;
    void LiveDisplayStep(zel::PlayStep& step) override;
    void LiveDisplayBar(const zel::PlayStep& step) override;
    void EndOfPlaybackReset(bool recordingEnded) override;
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
    plat::PushButton btnPlay;
    plat::PushButton btnPlayList;
    plat::PushButton btnPause;
    plat::CheckBox chkHalfSpeed;
    plat::StaticText lblBar;

    // The lyric taps recorded during a play (10,000 places); the play's end writes them into the song.
    std::vector<std::unique_ptr<CKaraokeText>> RecordedKaraoke = std::vector<std::unique_ptr<CKaraokeText>>(10000);
    int32_t RecordedKaraokeCount = 0;

    // Plays the selected playlist row: a MIDI or karaoke file is loaded into the song and played, a picture
    // is shown; the play buttons go back to idle where nothing plays.
    void StartPlaylistFile();
    // The end of a play while this window is in front: writes the recorded lyric taps into the song, resets
    // the lyrics and, while a playlist plays, starts the next song after the song delay or ends the playlist.
    void KaraokeFinish();
    void YScrollBar_ValueChanged();
    bool Karaoke_ConstructContextualMenu(int32_t x, int32_t y);

    void Fullscreen(bool on);
    // Writes the playlist (every row of PlayList but the last: its folder, kept as the row's tag, and its
    // file name) and remembers the file as the open playlist.
    void SavePlaylist(const plat::FolderItem& file);
    // Inserts the songs of a playlist file, one a line, at the selected row, which stays selected; a line
    // that is a bare file name names a file of the data folder's "MIDI files". Ends the list with the
    // separator row when it does not end with it; remembers the file as the initial playlist.
    void LoadPlaylist1(const plat::FolderItem& file);
    // The last row of PlayList, which is never a song.
    static constexpr const char* PlaylistEndRow = "----------------------------------";
    // The play buttons' handlers.
    void btnPlay_Action();
    void btnPlayList_Action();

    void Event_Open() override;
    void Event_Close() override;
    void Event_Activate() override;
};

namespace GlobalStuff {
// Save dialog for the karaoke playlist; the chosen file (with ".lst") gets SeqKaraoke's list.
void SavePlaylistAs();
} // namespace GlobalStuff
