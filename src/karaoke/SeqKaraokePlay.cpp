// The karaoke window while a song plays: its play buttons, the mode, the pause over a drum loop, the start of a
// playlist row, the lyrics following the play, and the end of a play (lyric taps written, the next playlist song).
#include "karaoke/SeqKaraoke.h"

#include "core/EnginePlayer.h"
#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "core/NumberText.h"
#include "core/PlayStop.h"
#include "core/ScopeGuard.h"
#include "documents/Documents.h"
#include "engine/tqseq.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/Picture.h"
#include "platform/System.h"
#include "platform/Thread.h"
#include "playback/CSequencerPlay.h"
#include "playback/NotHeard.h"
#include "playback/Playback.h"

#include <algorithm>
#include <cstdlib>

namespace {

bool karaokeIsFront(const SeqKaraoke& k)
{
    return plat::Window::front() == &k;
}

bool karaokeStillOpen(const SeqKaraoke& k)
{
    return GlobalStuff::OpenWindowKaraoke && SeqKaraoke::existing() == &k;
}

void karaokeYield()
{
    if (!plat::isUiThread()) plat::Thread::YieldToNext();
}

bool containsNoCase(const std::string& text, const std::string& part)
{
    const auto it = std::search(text.begin(), text.end(), part.begin(), part.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
    return it != text.end();
}

bool isPictureExtension(const std::string& ext)
{
    return ext == "jpg" || ext == "png" || ext == "gif" || ext == "bmp";
}

// The background picture of the settings, or none.
std::shared_ptr<plat::Picture> settingsPicture()
{
    const std::string& path = GlobalStuff::KaraokePictureFileName;
    if (path.empty()) return nullptr;
    const GlobalStuff::FileRef file = plat::FolderItem::FromPath(path);
    if (!file || !file->Exists() || file->Directory()) return nullptr;
    return plat::Picture::Open(file->AbsolutePath());
}

// Waits until the engine has stopped, letting the event loop and the threads run.
void waitWhileEnginePlays()
{
    const int64_t start = zel::playback::nowMs();
    while (zel::player::isPlaying() == 1 && zel::playback::nowMs() - start < 5000) {
        plat::DoEvents(10);
        karaokeYield();
    }
}

} // namespace

void SeqKaraoke::btnPlay_Action()
{
    if (GlobalStuff::PlayClickTooSoon()) return;
    zel::guard("SeqKaraoke.btnPlay.Action", [this] {
        Karaoke.ClearNotice();
        const int32_t from = zel::num::wholeOf(txtFrom.Text());
        GlobalStuff::PlayButtonAction(btnPlay, from, 0, false, chkHalfSpeed.Value());
        // The taps go to the lyric editor where it is shown (a hidden editor given the focus would blink its
        // cursor unseen); the play's end takes the focus back, so no cursor blinks at rest.
        if (Editor.Visible() && !bFullscreen && zel::player::isPlaying() == 1) {
            Editor.SetFocus();
            editorFocusedForPlay_ = true;
        }
    });
}

void SeqKaraoke::PopMode_Change()
{
    zel::guard("SeqKaraoke.PopMode.Change", [this] {
        GlobalStuff::KaraokeMode = PopMode.ListIndex();
        Karaoke.InitKaraokeText(false, bPlayList);
        Karaoke.Refresh1();
    });
}

void SeqKaraoke::btnPause_Action()
{
    zel::guard("SeqKaraoke.Pause.Action", [this] {
        using namespace GlobalStuff;
        if (btnPause.Caption() == "Pause") {
            if (IsPlaying() != 1) return;
            btnPause.Caption("Resume");
            bPaused = true;
            const int32_t bar = playbar;
            StopPlaying();
            waitWhileEnginePlays();
            for (int32_t c = 0; c < 16; ++c) {
                if (c != 9 || !bPauseDrumloop) {
                    SetChannelMute(c, 1);
                    MidiPortSendShort(176 + c, 123, 0);
                    MidiPortSendShort(176 + c, 120, 0);
                    MidiPortSendShort(224 + c, 0, 64);
                }
                karaokeYield();
            }
            SmfPlay(CurrentSeqId, bar, bar, 1, 0, 0, 0);
            zel::playback::wakeFollowers(); // the display shows the pause at once
            return;
        }
        btnPause.Caption("Pause");
        const int32_t bar = playbar;
        StopPlaying();
        waitWhileEnginePlays();
        for (int32_t c = 0; c < 16; ++c) {
            SetChannelMute(c, 0);
            karaokeYield();
        }
        SmfPlay(CurrentSeqId, bar, 0, 0, 0, 0, 0);
        bPaused = false;
        zel::playback::wakeFollowers(); // the display follows the play from the bar at once
    });
}

void SeqKaraoke::StartPlaylistFile()
{
    zel::guard("SeqKaraoke.StartPlaylistFile", [this] {
        using namespace GlobalStuff;
        const bool onUi = plat::isUiThread();
        // Called from a button the play thread sleeps; nothing started then ends playlist play.
        const auto nothingStarted = [onUi] {
            ResetPlayButton();
            if (onUi) bPlaylistPlaying = false;
        };
        rowSkipped_ = false;
        const int row = PlayList.ListIndex();
        if (row < 0 || row >= PlayList.ListCount()) throw zel::OutOfBoundsException("no playlist row selected");
        if (SmfIsDirty(CurrentSeqId) == 1) {
            const auto answer = plat::MsgBox("Sequence has been changed, do you want to save it?",
                                             plat::MsgButtons::YesNoCancel, "Sequence changed");
            if (answer == plat::MsgAnswer::Cancel) {
                nothingStarted();
                return;
            }
            // A save that did not happen keeps the changed song: nothing replaces it. The save's stop is no stop
            // of the playlist.
            const bool playlist = bPlaylistPlaying;
            const bool saved = answer != plat::MsgAnswer::Yes || SaveFileAs(1);
            bPlaylistPlaying = playlist;
            if (!saved) {
                ResetPlayButton();
                bPlaylistPlaying = false;
                return;
            }
        }
        Karaoke.Offset = 0;
        Karaoke.CurrentText = -1;
        Karaoke.CurrentPicture = -1;
        Karaoke.CurrentTicks = 0;
        const std::string path = zel::karaoke::playlistRowPath(PlayList, row);
        if (path.empty()) {
            nothingStarted();
            return;
        }
        // A song that cannot play is said in the log and on the display, and the playlist goes on with its next
        // row as after a picture.
        const auto skip = [&](const std::string& why) {
            LogLine(1, "SeqKaraoke.StartPlaylistFile: skipped " + path + ": " + why);
            Karaoke.ShowNotice("Skipped \"" + CleanFileName(path) + "\": " + why);
            rowSkipped_ = true;
        };
        const FileRef file = plat::FolderItem::FromPath(path);
        const std::string ext = FileExtension(path);
        bool song = false;
        std::shared_ptr<plat::Picture> rowPicture;
        if (!file || !file->Exists()) {
            skip("the file is not there (" + path + ").");
        } else if (file->Directory()) {
            skip("it is a folder, not a song (" + path + ").");
        } else if (ext == "mid" || ext == "kar") {
            // A refusal's message box would stop the show until someone answers it: its text goes on the display.
            std::string refusal;
            bool loaded = false;
            {
                const plat::DialogRedirect quiet([&refusal](const plat::DialogRecord& box) {
                    if (refusal.empty()) refusal = box.text;
                });
                loaded = LoadMidiFile(file, 0);
            }
            // Only a file that loads becomes the song's file: a later save never writes over another file.
            if (loaded) {
                OpenedMidiFile = file;
                song = true;
            } else {
                for (char& c : refusal)
                    if (c == '\n' || c == '\r') c = ' ';
                skip(refusal.empty() ? "it is not a MIDI file." : refusal);
            }
        } else if (isPictureExtension(ext)) {
            rowPicture = plat::Picture::Open(file->AbsolutePath());
            if (!rowPicture) skip("it does not read as a picture.");
        }
        DisplaySequencerWindow(nullptr);
        // A picture row stays the background of the playlist's next songs (a display rebuild drops it).
        if (rowPicture) playlistPicture_ = rowPicture;
        if (playlistPicture_) {
            KaraokePicture = playlistPicture_;
            Karaoke.Refresh1();
        }
        SequencerSetBar(1);
        if (song) {
            SequencerSendChannels();
            SmfPlay(CurrentSeqId, 0, 0, 0, 0, 0, 0);
            zel::playback::tellOnceWhenNotHeard();
            // A song after a row that played nothing (its buttons went back to Play) shows Stop again.
            btnPlay.Caption("Stop");
            btnPlayList.Caption("Stop");
        }
        // From a button the play thread may still be ending its last pass: the wake-up is kept for it. At the end
        // of a song it is the play thread that gets here, and its next pass takes the wake-up.
        zel::playback::wakeSequencerPlay();
    });
}

void SeqKaraoke::ShowPlayButton(bool playing)
{
    btnPlay.Caption(playing ? "Stop" : "Play");
    btnPlayList.Caption(playing ? "Stop" : "Play");
    btnPause.Caption("Pause");
    if (playing) YScrollBar.SetValueWithoutAction(0);
}

bool SeqKaraoke::StartPlayInFront(int32_t startBar)
{
    if (GlobalStuff::bPlaylistPlaying) {
        StartPlaylistFile();
        return true;
    }
    Karaoke.ShowOffset(startBar);
    return false;
}

void SeqKaraoke::PauseReleased()
{
    btnPause.Caption("Pause");
}

void SeqKaraoke::PlayPassStarting()
{
    for (int32_t i = 0; i < RecordedKaraokeCount && i < int32_t(RecordedKaraoke.size()); ++i)
        RecordedKaraoke[size_t(i)].reset();
    RecordedKaraokeCount = 0;
    tapsFullLogged_ = false;
    GlobalStuff::bSkipLine = false;
}

void SeqKaraoke::LiveDisplayStep(zel::PlayStep& step)
{
    if (!GlobalStuff::bPaused) Karaoke.LiveDisplay(step.tick);
}

std::optional<int32_t> SeqKaraoke::NextLiveDisplayTick(const zel::PlayStep& step)
{
    (void)step;
    if (GlobalStuff::bPaused) return std::nullopt;
    return Karaoke.NextChangeTick();
}

void SeqKaraoke::LiveDisplayBar(const zel::PlayStep& step)
{
    lblBar.Text(std::to_string(step.bar));
}

void SeqKaraoke::EndOfPlaybackReset(bool recordingEnded)
{
    (void)recordingEnded;
    if (!karaokeStillOpen(*this)) return;
    if (editorFocusedForPlay_ && !GlobalStuff::bPlaylistPlaying) {
        editorFocusedForPlay_ = false;
        if (Editor.HasFocus()) SetFocus();
    }
    KaraokeFinish();
    if (!GlobalStuff::bPlaylistPlaying && karaokeStillOpen(*this)) ShowPlayButton(false);
}

void SeqKaraoke::KaraokeFinish()
{
    zel::guard("CSequencerPlay.KaraokeFinish", [this] {
        using namespace GlobalStuff;
        const auto resetDisplay = [this] {
            lblBar.Text("");
            Karaoke.Offset = 0;
            YScrollBar.SetValueWithoutAction(0);
            Karaoke.CurrentText = -1;
            Karaoke.CurrentPicture = -1;
            Karaoke.CurrentTicks = 0;
            if (Karaoke.bIsDirty) Karaoke.Refresh1();
        };
        if (!karaokeIsFront(*this)) {
            bPlaylistPlaying = false;
            resetDisplay();
            return;
        }
        const int32_t row = PlayList.ListIndex();
        const bool songRow = row >= 0 && row < PlayList.ListCount() &&
                             (containsNoCase(PlayList.List(row), ".kar") || containsNoCase(PlayList.List(row), ".mid"));
        // A row skipped plays no song: no pause after it, and the playlist goes on.
        const bool midiRow = songRow && !rowSkipped_;
        const bool stopAfterSong = KaraokeSongDelay == -1 && midiRow;
        KaraokePicture = playlistPicture_ ? playlistPicture_ : settingsPicture();
        Karaoke.bIsDirty = true;
        if (bPlaylistPlaying && row < PlayList.ListCount() - 2 && !stopAfterSong) {
            if (KaraokeSongDelay > 0 && midiRow) {
                betweenSongs_ = true;
                zel::ScopeExit waited([this] { betweenSongs_ = false; });
                const int32_t start = ClockGetTimeX();
                while (ClockGetTimeX() < start + KaraokeSongDelay * 1000) {
                    // A stop during the pause between songs cancels the next song.
                    if (!bPlaylistPlaying || bClosing || !karaokeStillOpen(*this)) {
                        bPlaylistPlaying = false;
                        resetDisplay();
                        return;
                    }
                    plat::DoEvents(10);
                    karaokeYield();
                }
            }
            PlayList.SetListIndexNoAction(PlayList.ListIndex() + 1);
            StartPlaylistFile();
            resetDisplay();
            return;
        }
        if (PlayList.ListIndex() < PlayList.ListCount() - 1) PlayList.SetListIndexNoAction(PlayList.ListIndex() + 1);
        bPlaylistPlaying = false;
        // The playlist has ended: its picture gives way to the settings' background again.
        if (songRow && playlistPicture_) {
            playlistPicture_.reset();
            KaraokePicture = settingsPicture();
        }
        if (!bPlayList && RecordedKaraokeCount >= 1) writeRecordedKaraoke();
        resetDisplay();
    });
}

void SeqKaraoke::writeRecordedKaraoke()
{
    using namespace GlobalStuff;
    const int32_t seq = CurrentSeqId;
    SmfBatchMut(seq, "Karaoke recording");
    const int32_t linefeed = KaraokeLinefeedType;
    const std::string mark = linefeed == 0 ? std::string(1, char(13)) : (linefeed == 1 || linefeed == 2) ? "/" : "\\";
    const bool leadingMark = linefeed == 1 || linefeed == 3;
    const int32_t mode = KaraokeMode;
    const int32_t status = KaraokeLyricsType == 0 ? 5 : 1;
    bool pending = false;
    for (int32_t i = 0; i <= RecordedKaraokeCount - 1 && i < int32_t(RecordedKaraoke.size()); ++i) {
        const CKaraokeText* item = RecordedKaraoke[size_t(i)].get();
        if (!item) continue;
        if (mode == 0 || mode == 1 || mode == 3 || mode == 4) {
            std::string text = item->Text;
            if (pending && !(!text.empty() && (text[0] == '\\' || text[0] == '/'))) text = mark + text;
            pending = false;
            int32_t marks = 0;
            if (mode != 3) {
                std::size_t last = text.find_last_not_of(' ');
                if (last != std::string::npos && text[last] == char(13)) text.erase(last + 1);
                while (!text.empty() && text.back() == char(13)) {
                    if (leadingMark && !pending)
                        pending = true;
                    else
                        ++marks;
                    text.pop_back();
                    while (!text.empty() && text.back() == ' ')
                        text.pop_back();
                    karaokeYield();
                }
            } else if (const auto cr = text.find(char(13)); cr != std::string::npos) {
                text.erase(cr);
                marks = 1;
            }
            if (bRightToLeft && !text.empty() && text.back() == ' ') text = " " + text.substr(0, text.size() - 1);
            SmfAddEventNoPointer(seq, item->Ticks, status, 0, 0, 0, text.c_str());
            for (int32_t m = 0; m < marks; ++m)
                SmfAddEventNoPointer(seq, item->Ticks, status, 0, 0, 0, mark.c_str());
        }
        if ((mode == 2 || mode == 3) && !item->Chord.empty()) {
            int32_t id = SmfAddEventNoPointer(seq, item->Ticks, -2, 0, 0, 0, "");
            SmfSetEventValue1(seq, id, item->Chord.c_str());
            const std::string name = GetEventValue1(seq, id).toUtf8();
            if (id == -1) LogLine(1, "Invalid eventId in SequencerPlay.KaraokeFinish");
            std::string lowered = name;
            for (char& c : lowered)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            if (name.empty() || lowered == "none") SmfDeleteEvent(seq, &id);
        }
        karaokeYield();
    }
    Karaoke.InitKaraokeText(true, bPlayList);
    SmfBatchMut(seq, "Karaoke recording");
}
