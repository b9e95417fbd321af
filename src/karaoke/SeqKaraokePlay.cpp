// The karaoke window while a song plays: its play buttons, the lyrics following the play, and the end of a
// play (lyric taps kept, the next playlist song).
#include "karaoke/SeqKaraoke.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "core/PlayStop.h"
#include "engine/tqseq.h"
#include "platform/Application.h"

namespace {

bool karaokeIsFront(const SeqKaraoke& k)
{
    return plat::Window::front() == &k;
}

bool karaokeStillOpen(const SeqKaraoke& k)
{
    return GlobalStuff::OpenWindowKaraoke && SeqKaraoke::existing() == &k;
}

} // namespace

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
    GlobalStuff::bSkipLine = false;
}

void SeqKaraoke::LiveDisplayStep(zel::PlayStep& step)
{
    if (!GlobalStuff::bPaused) Karaoke.LiveDisplay(step.tick);
}

void SeqKaraoke::LiveDisplayBar(const zel::PlayStep& step)
{
    lblBar.Text(std::to_string(step.bar));
}

void SeqKaraoke::EndOfPlaybackReset(bool recordingEnded)
{
    (void)recordingEnded;
    if (!karaokeStillOpen(*this)) return;
    KaraokeFinish();
    if (!GlobalStuff::bPlaylistPlaying && karaokeStillOpen(*this)) ShowPlayButton(false);
}

void SeqKaraoke::KaraokeFinish()
{
    zel::guard("CSequencerPlay.KaraokeFinish", [this] {
        using namespace GlobalStuff;
        if (!karaokeStillOpen(*this) || !karaokeIsFront(*this)) return;
        if (RecordedKaraokeCount > 0) {
            SmfBatchMut(CurrentSeqId, "Karaoke recording");
            for (int32_t i = 0; i < RecordedKaraokeCount && i < int32_t(RecordedKaraoke.size()); ++i) {
                const CKaraokeText* t = RecordedKaraoke[size_t(i)].get();
                if (!t) continue;
                if (!t->Text.empty()) SmfAddEventNoPointer(CurrentSeqId, t->Ticks, 5, 0, 0, 0, t->Text.c_str());
                std::string chord = t->Chord;
                while (!chord.empty() && chord.back() == ' ')
                    chord.pop_back();
                if (!chord.empty()) SmfAddEventNoPointer(CurrentSeqId, t->Ticks, -2, 0, 0, 0, chord.c_str());
            }
            SmfBatchMut(CurrentSeqId, "Karaoke recording");
            RecordedKaraokeCount = 0;
        }
        ::Karaoke& display = Karaoke;
        display.Offset = 0;
        display.CurrentText = -1;
        display.CurrentPicture = -1;
        display.CurrentTicks = 0;
        display.bIsDirty = true;
        display.InitKaraokeText(true, bPlayList);
        display.Refresh1();
        if (!bPlaylistPlaying) return;
        const int next = PlayList.ListIndex() + 1;
        if (next <= 0 || next >= PlayList.ListCount() || PlayList.List(next).empty()) {
            bPlaylistPlaying = false;
            return;
        }
        const int64_t start = zel::playback::nowMs();
        while (zel::playback::nowMs() - start < int64_t(KaraokeSongDelay) * 1000) {
            plat::DoEvents(10);
            if (!bPlaylistPlaying || bClosing || !karaokeStillOpen(*this)) return;
        }
        PlayList.SetListIndexNoAction(next);
        StartPlaylistFile();
    });
}
