#include "songsheet/CZelPlay.h"

#include "core/EnginePlayer.h"
#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "core/PlayStop.h"
#include "engine/tqseq.h"
#include "platform/Application.h"
#include "playback/Playback.h"
#include "songsheet/Zel.h"

#include <algorithm>
#include <exception>
#include <limits>

namespace {

constexpr uint32_t kSungColour = 0xFF0000;
constexpr uint32_t kSheetColour = 0x000080;

} // namespace

CZelPlay::~CZelPlay()
{
    Kill();
}

void CZelPlay::Event_Run()
{
    int32_t saved = 0;
    const zel::playback::Follower follower(*this);
    try {
        if (Zel* w = Zel::existing()) {
            saved = w->txtSong.SelLength();
            w->txtSong.SelLength(0);
        }
        GlobalStuff::bZelPlaying = true;
        for (;;) {
            const int32_t seqId = GlobalStuff::CurrentSeqId;
            int32_t id = 0, tick = 0, status = 0, v1 = 0, v2 = 0, v3 = 0;
            SmfGetNextEvent(seqId, &id, &tick, &status, &v1, &v2, &v3);
            while (zel::player::isPlaying() == 1) {
                // Every event that is due, then a rest until the next look.
                const int32_t playTick = int32_t(GetSeqPlayTime() / 1000);
                while (id >= 100 && tick <= playTick) {
                    HandleEvent(seqId, id, tick, status, v1, v2);
                    SmfGetNextEvent(seqId, &id, &tick, &status, &v1, &v2, &v3);
                }
                // A rest until the next event is due (the end of the play shows within the longest rest).
                const int32_t due = id >= 100 ? tick : std::numeric_limits<int32_t>::max();
                LastRestMs = zel::playback::followPauseMs(due, kFollowMs, LongestFollowMs);
                plat::DoEvents(LastRestMs);
            }
            Zel* w = Zel::existing();
            if (!w || !w->bPlayList) break;
            w->GetNextOnList();
            if (w->bPlayList) {
                GlobalStuff::CurrentSeqId = GlobalStuff::kSongSheetSeq;
                w->CreateSeq();
                GlobalStuff::SequencerSetBar(0);
                GlobalStuff::SequencerSendChannels();
                SmfPlay(GlobalStuff::kSongSheetSeq, 0, 0, 0, 0, 0, 0);
            }
            plat::Thread::YieldToNext();
            w = Zel::existing();
            if (!w || !w->bPlayList) break;
        }
        EndSteps(saved);
    } catch (const plat::ThreadKilled&) {
        EndSteps(saved);
        throw;
    } catch (...) {
        GlobalStuff::er(std::current_exception(), "CZelPlay.run");
        EndSteps(saved);
    }
}

void CZelPlay::HandleEvent(int32_t seqId, int32_t eventId, int32_t tick, int32_t status, int32_t value1, int32_t value2)
{
    Zel* w = Zel::existing();
    if (!w) return;
    if (status == -8) {
        if (tick < w->ticksFrom) return;
        w->txtSong.SetTextColorRange(value1, value2, plat::Color::fromRgb(kSungColour));
        // The sounding line is kept in view as the fifth line, also when the view stands below it (the play
        // started at the first bar with the caret at the sheet's end).
        const int line = w->txtSong.LineNumAtCharPos(value1);
        const int top = w->txtSong.ScrollPosition();
        if (top + 4 < line || line < top) w->txtSong.ScrollPosition(std::max(0, line - 4));
    } else if (status == -2 || status == -4) {
        // The walk goes on from this event whatever the engine says of it.
        int32_t id = eventId;
        const std::string name = GlobalStuff::GetEventValue1(seqId, id).toUtf8();
        (status == -2 ? w->lblChord : w->lblPart).Text(name);
        if (id == -1)
            GlobalStuff::LogLine(1, status == -2 ? "Invalid eventId in CZelPlay.Run Chord"
                                                 : "Invalid eventId in CZelPlay.Run Part");
    }
}

void CZelPlay::EndSteps(int32_t savedSelLength)
{
    GlobalStuff::CurrentSeqId = 0;
    // The playing flag ends whatever happens to the window, so that a stop never waits for it in vain.
    try {
        if (Zel* w = Zel::existing()) {
            // Giving the selection back must not scroll the sheet away from where the song ended.
            const int top = w->txtSong.ScrollPosition();
            w->txtSong.SetTextColorRange(0, w->txtSong.Length(), plat::Color::fromRgb(kSheetColour));
            w->txtSong.SelLength(savedSelLength);
            w->txtSong.ScrollPosition(top);
            w->btnPlay.Caption("Play");
            w->lblChord.Text("");
            w->lblPart.Text("");
        }
    } catch (...) {
        GlobalStuff::er(std::current_exception(), "CZelPlay.run");
    }
    GlobalStuff::bZelPlaying = false;
}
