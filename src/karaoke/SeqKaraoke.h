#pragma once

#include "core/CWindowWithItems.h"
#include "core/KeyPollTarget.h"
#include "core/NoActionControls.h"
#include "core/SingleWindow.h"
#include "core/SpinWheel.h"
#include "core/ViewRegistry.h"
#include "karaoke/Karaoke.h"

#include "platform/Canvas.h"
#include "platform/CheckBox.h"
#include "platform/EditField.h"
#include "platform/FolderItem.h"
#include "platform/PushButton.h"
#include "platform/StaticText.h"

namespace plat {
class Picture;
}

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zel::karaoke {
// A row of a ".lst" file: its file name and folder.
struct PlaylistLine
{
    std::string name;
    std::string folder;
};
} // namespace zel::karaoke

// The karaoke player window (window code 9): the karaoke display under either the lyric editor (the editor
// layout) or the file browser, the playlist and their buttons (the playlist layout); full screen shows the
// display alone.
class SeqKaraoke : public CWindowWithItems, public zel::SingleWindow<SeqKaraoke>, public zel::View
{
  public:
    zel::WindowCode Code() const override { return zel::WindowCode::Karaoke; }
    plat::Window& ViewWindow() override { return *this; }
    void DocumentLoaded(bool lyricsToo) override;
    void Selected() override;
    void Redisplay(const std::string& fileSuffix) override;
    void ShowEditedSong(const std::string& fileSuffix) override;
    void SpinWheelStep() override;
    void BeforeMessageBox() override;
    void ShowPlayButton(bool playing) override;
    bool StartPlayInFront(int32_t startBar) override;
    void PauseReleased() override;
    void PlayPassStarting() override;
    void LiveDisplayStep(zel::PlayStep& step) override;
    void LiveDisplayBar(const zel::PlayStep& step) override;
    std::optional<int32_t> NextLiveDisplayTick(const zel::PlayStep& step) override;
    void EndOfPlaybackReset(bool recordingEnded) override;
    SeqKaraoke();
    ~SeqKaraoke() override;

    // What the keyboard poller reads of the window: in the playlist layout P, A and F push Play, Pause and
    // Full screen.
    class KeyTarget : public CKeyboardPollTarget
    {
      public:
        explicit KeyTarget(SeqKaraoke& window) : window_(window) {}
        bool IsFrontmost() override;
        bool PlayListShown() override { return window_.bPlayList; }
        void PushKeyButton(int32_t keyCode) override;

      private:
        SeqKaraoke& window_;
    };
    KeyTarget KeyPollTarget{*this};

    bool bPlayList = false;
    bool bFullscreen = false;
    bool Resizing = false; // the window lays out its controls; the karaoke display does not paint
    bool bActivating = false;
    int32_t RemoteList = 0; // the list the remote app shows: 0 none yet, 1 the playlist, 2 the file browser
    bool bRemoteHelp = false;
    int32_t ListfilesClickTime = 0;
    int32_t ListfilesPrevIndex = 0;

    // Editor band.
    plat::Canvas CanvasEditor;
    plat::PushButton btnPlay;
    plat::StaticText StaticText1;
    plat::EditField txtFrom;
    SpinWheel SpinWheel1;
    plat::StaticText lblBar;
    plat::CheckBox chkHalfSpeed;
    plat::StaticText StaticText2;
    PopUpMenuTq PopMode;
    plat::StaticText MouseDisplay;
    CEditField Editor;
    // Playlist band.
    CListBox ListFiles;
    plat::Canvas CanvasPlayList;
    plat::PushButton btnPlayList;
    plat::PushButton btnPause;
    plat::PushButton btnFullScreen;
    plat::PushButton btnAdd;
    plat::PushButton btnRemove;
    plat::PushButton btnUp;
    plat::PushButton btnDown;
    CListBox PlayList;
    // Both layouts.
    ::Karaoke Karaoke;
    CScrollBar YScrollBar;
    // Scratch lists of the file browser, never shown.
    CListBox ListFiles1;
    CListBox ListFiles2;

    // The lyric taps recorded during a play (10,000 at most); the play's end writes them into the song.
    static constexpr int32_t RecordedSlots = 10000;
    std::vector<std::unique_ptr<CKaraokeText>> RecordedKaraoke =
        std::vector<std::unique_ptr<CKaraokeText>>(RecordedSlots);
    int32_t RecordedKaraokeCount = 0;

    // The last row of PlayList, which is never a song.
    static constexpr const char* PlaylistEndRow = "----------------------------------";

    // Layout and full screen.
    void SetSize();
    void Fullscreen(bool on);
    void btnFullScreen_Action();

    // Playing.
    void btnPlay_Action();
    void PopMode_Change();
    void btnPause_Action();
    // Plays the selected playlist row: a MIDI or karaoke file is loaded into the song and played, a picture
    // is shown; the play buttons go back to idle where nothing plays.
    void StartPlaylistFile();
    // The end of a play while this window is open: the next playlist song after the song delay, or the end
    // of the playlist and the recorded lyric taps written into the song; the lyrics go back to their top.
    void KaraokeFinish();
    // True while the end of a song waits the song delay before the next playlist song.
    bool BetweenSongs() const { return betweenSongs_; }

    // Playlist panel and playlist files.
    void btnPlayList_Action();
    void btnAdd_Action();
    void btnRemove_Action();
    void btnUp_Action();
    void btnDown_Action();
    // Replaces the playlist by the file's songs and shows the playlist layout. A file that cannot be read
    // leaves the open playlist as it was and says why.
    void LoadPlaylist(const plat::FolderItem& file);
    // Writes the playlist (every row of PlayList but the last: its folder, kept as the row's tag, and its
    // file name) through a temporary file; on success remembers the file as the open and initial playlist.
    // False when nothing was written (the old file is then untouched).
    bool SavePlaylist(const plat::FolderItem& file);
    // Inserts the songs of a playlist file, one a line, at the selected row, which stays selected; a line
    // that is a bare file name names a file of the data folder's "MIDI files". Ends the list with the
    // separator row when it does not end with it; remembers the file as the initial playlist. False, with a
    // message and nothing changed, when the file is there but cannot be read (too large, say).
    bool LoadPlaylist1(const plat::FolderItem& file);

    // File browser.
    void DisplayListFiles();
    void ListFiles_Change();
    void ListFilesDoubleClickAction();

    // Lyric tapping and the controls beside the editor.
    bool Editor_KeyDown(const std::string& key);
    void YScrollBar_ValueChanged();
    bool txtFrom_KeyDown(const std::string& key);
    void txtFrom_GotFocus();
    void txtFrom_LostFocus();
    // Sets the chord of the item being tapped from the chord line above the tapped word (position counted
    // from 1 in the editor's text).
    void AttachChord(int32_t position);

    // Lyric and chord items of the display.
    bool Karaoke_ConstructContextualMenu(plat::MenuItem& menu, int32_t x, int32_t y);
    bool Karaoke_ContextualMenuAction(const std::string& chosen);

    // Remote-control pages.
    void RemoteShowForm();
    void RemoteMessage(const std::string& text);
    void RemoteShowPlaylist();
    void RemoteShowFilelist();

    void Event_Open() override;
    void Event_Close() override;
    void Event_Activate() override;
    void Event_Deactivate() override;
    void Event_Resizing() override;
    void Event_Resized() override;
    bool Event_MouseDown(int x, int y) override;
    bool Event_KeyDown(const std::string& key) override;

  private:
    void placeBands();
    void setEditorBandVisible(bool visible);
    void setPlaylistBandVisible(bool visible);
    void focusOffHiddenBand();
    int normalTop_ = 0, normalLeft_ = 0; // the place before full screen
    int laidOutWidth_ = -1;              // the size SetSize laid the controls out for
    int laidOutHeight_ = -1;
    std::shared_ptr<plat::Picture> playlistPicture_; // the picture of the playlist's last picture row
    bool isFolderRow(int32_t row) const;
    // Inserts the rows read from the playlist file as LoadPlaylist1 does (none when the file is not there).
    bool insertPlaylistRows(const plat::FolderItem& file,
                            const std::optional<std::vector<zel::karaoke::PlaylistLine>>& lines);
    void pauseStopAndWait();
    void writeRecordedKaraoke();
    void remoteSend(const std::string& line);
    bool tapsFullLogged_ = false;
    bool betweenSongs_ = false;
    bool editorFocusedForPlay_ = false; // Play gave the lyric editor the focus for the taps
    bool rowSkipped_ = false;           // the playlist row last started played nothing: its file is missing or refused
};

namespace GlobalStuff {
// Save dialog for the karaoke playlist; the chosen file (with ".lst") gets SeqKaraoke's list.
void SavePlaylistAs();
} // namespace GlobalStuff

namespace zel::karaoke {
// The text without blanks, tabs and line ends at either end.
std::string trimBlanks(const std::string& text);
// The text of a playlist row's path: its folder (the tag) and its file name.
std::string playlistRowPath(const CListBox& list, int32_t row);
// The rows a ".lst" file's text gives, in order: file name and folder. A bare name (no ":", "\" or "/") lies in
// bareFolder.
std::vector<PlaylistLine> readPlaylistText(const std::string& text, const std::string& bareFolder);
// What keeps a playlist file's text from being a playlist ("is empty", "holds NUL bytes: ..."); "" when it is one.
std::string playlistTextFault(const std::string& text);
} // namespace zel::karaoke

namespace zel {
// Registers the window's kind with the view registry (the program's assembly, app/Views.cpp).
void registerKaraokeView();
} // namespace zel
