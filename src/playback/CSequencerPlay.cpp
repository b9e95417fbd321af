#include "playback/CSequencerPlay.h"

#include "core/EnginePlayer.h"
#include "core/GlobalStuff.h"
#include "core/PlayStop.h"
#include "core/ScopeGuard.h"
#include "core/ViewRegistry.h"
#include "engine/tqseq.h"
#include "platform/Application.h"
#include "playback/Playback.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>

CSequencerPlay::~CSequencerPlay()
{
    Kill();
}

void CSequencerPlay::Event_Run()
{
    using namespace GlobalStuff;
    const zel::playback::Follower follower(*this);
    timeBuffer_.fill(0);
    for (;;) {
        // A play command's wake-up that came while the last pass was ending is not lost: its pass runs, also when
        // its song has ended already or it plays nothing (a playlist row that is no song goes on to the next).
        if (!WakeRequested) Suspend();
        WakeRequested = false;
        plat::DoEvents(1);
        if (bClosing) return;
        ++WakeUps;
        bSequencerPlaying = true;
        {
            // Whatever ends the passes (an error, the thread's end), the flag that StopPlayingAndWait waits
            // for falls.
            zel::ScopeExit clear([] { bSequencerPlaying = false; });
            try {
                do
                    PlayPass();
                while (bPlaylistPlaying);
            } catch (const plat::ThreadKilled&) {
                throw;
            } catch (const std::exception& e) {
                LogLine(1, std::string("CSequencerPlay: the play display stopped after an error: ") + e.what());
                bPlaylistPlaying = false;
            } catch (...) {
                LogLine(1, "CSequencerPlay: the play display stopped after an error");
                bPlaylistPlaying = false;
            }
        }
        DisplayMessageIfAny();
        ++MessagesShown;
        plat::Thread::YieldToNext();
    }
}

void CSequencerPlay::PlayPass()
{
    using namespace GlobalStuff;
    ++PlayPasses;
    lastTimeText_.clear();
    nextBeat_ = 0;
    lastBar_ = 0;
    zel::forEachOpenView([](zel::View& v) { v.PlayPassStarting(); });
    while (zel::player::isPlaying() == 1 || bPaused) {
        PollStep();
        LastPauseMs = NextPollPauseMs();
        plat::DoEvents(LastPauseMs);
    }
    // The wake-ups of the plays it followed are taken; one that comes from here on is for a pass of its own.
    WakeRequested = false;
    EndOfPlaybackReset();
    plat::Thread::YieldToNext();
}

void CSequencerPlay::PollStep()
{
    StepAt(int32_t(double(GetSeqPlayTime()) / 1000.0));
}

void CSequencerPlay::StepAt(int32_t tick)
{
    using namespace GlobalStuff;
    ++PollSteps;

    zel::PlayStep step;
    step.tick = tick;
    timeBuffer_.fill(0);
    SmfGetTimeA(CurrentSeqId, step.tick, timeBuffer_.data());
    timeBuffer_.back() = 0;
    const size_t length = std::strlen(timeBuffer_.data());
    step.timeText = length > 5 ? std::string(timeBuffer_.data(), length - 5) : std::string();
    step.timeChanged = step.timeText != lastTimeText_;
    if (step.timeChanged) {
        // Beats past the bar's last run on into the next bar: the text changes at the earlier of the two.
        int32_t bar = 0, beat = 0;
        if (std::sscanf(step.timeText.c_str(), "%d:%d", &bar, &beat) == 2 && beat < INT32_MAX && bar < INT32_MAX)
            nextBeat_ = std::min(SmfBarBeatTickToTicks(CurrentSeqId, bar, beat + 1, 0),
                                 SmfBarBeatTickToTicks(CurrentSeqId, bar + 1, 1, 0));
        else
            nextBeat_ = 0;
    }
    step.nextBeatTick = nextBeat_;
    lastTimeText_ = step.timeText;

    playbar = SmfTicksToBars(CurrentSeqId, step.tick);
    step.bar = playbar;
    step.lastBar = lastBar_;
    zel::forEachOpenView([&step](zel::View& v) { v.LiveDisplayStep(step); });
    if (step.bar != step.lastBar) zel::forEachOpenView([&step](zel::View& v) { v.LiveDisplayBar(step); });
    lastBar_ = step.bar;
    lastStep_ = std::move(step);
}

int CSequencerPlay::NextPollPauseMs()
{
    using namespace GlobalStuff;
    if (bPaused) return kPollPauseMs;
    int64_t next = SmfBarBeatTickToTicks(CurrentSeqId, lastStep_.bar + 1, 1, 0);
    if (next <= lastStep_.tick) return kPollPauseMs;
    bool everyStep = false;
    zel::forEachOpenView([&](zel::View& v) {
        const std::optional<int32_t> tick = v.NextLiveDisplayTick(lastStep_);
        if (tick)
            next = std::min<int64_t>(next, *tick);
        else
            everyStep = true;
    });
    if (everyStep) return kPollPauseMs;
    // Reached already (a second change at the same tick) or no running position: the usual pace.
    return zel::playback::followPauseMs(int32_t(next), kPollPauseMs, LongestPollPauseMs);
}

void CSequencerPlay::EndOfPlaybackReset()
{
    using namespace GlobalStuff;
    const bool recordingEnded = SequencerRecording;
    if (SequencerRecording) {
        if (SequencerRecordedEvents == 1) SmfKeepRecording(CurrentSeqId);
        SequencerRecording = false;
    }
    zel::forEachExistingView([recordingEnded](zel::View& v) { v.EndOfPlaybackReset(recordingEnded); });
    playbar = 0;
}
