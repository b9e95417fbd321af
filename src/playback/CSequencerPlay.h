#pragma once

#include "platform/Thread.h"

#include <array>
#include <cstdint>
#include <string>

// The playback-display thread. It lies suspended between plays; a play command starts the engine and
// resumes it. While the song plays it polls the play position and keeps the open views in step (time label,
// bar grid, channel knobs and piano, beat lamps, karaoke lyrics, and the editor views); when the engine stops
// it resets the views, goes on with the next playlist song, clears bSequencerPlaying and suspends again.
class CSequencerPlay : public plat::Thread
{
  public:
    ~CSequencerPlay() override;

    virtual void StaffLiveDisplay(int32_t kind, int32_t objectIndex, int32_t bar);
    virtual void EventListLiveDisplay();
    virtual void RollLiveDisplay();
    virtual void ArrangerLiveDisplay(int32_t bar);
    // The karaoke window's end-of-song work (only while that window is in front): writes the recorded lyric
    // taps into the song, resets its lyrics and, while a playlist plays, starts the next song after the song
    // delay or ends the playlist.
    virtual void KaraokeFinish();

    // One play pass: polls until the engine stops (and no karaoke pause holds it), then resets the views.
    void PlayPass();
    // One poll step at the present play position.
    void PollStep();
    // The end-of-playback reset.
    void EndOfPlaybackReset();
    // Lights the live window's beat lamps for a position text ("bar:beat").
    void UpdateBeatLamps(const std::string& timeText);

    // Counters that tell what the thread did (wake-ups taken, play passes and poll steps run, messages shown).
    int64_t WakeUps = 0;
    int64_t PlayPasses = 0;
    int64_t PollSteps = 0;
    int64_t MessagesShown = 0;

    // Pause between two poll steps in milliseconds: the thread follows the position closely without
    // keeping a processor busy.
    static constexpr int kPollPauseMs = 4;

  protected:
    void Event_Run() override;

  private:
    void clearPlayMemories();
    void followBarGrid();
    void markBar();
    void followChannelEvents(int32_t playTick);
    void applyEvent(int32_t id, int32_t status, int32_t data1, int32_t data2);

    std::array<char, 512> timeBuffer_{};
    int32_t playTick_ = 0;
    std::string timeText_;
    std::string lastTimeText_;
    int32_t lastBeat_ = 0;
    int32_t lastBar_ = 0;
    int32_t savedBarScroll_ = 0;
    // The channel event follower's pending event: its data and the id they belong to.
    int32_t pendingId_ = 0;
    int32_t pendingTick_ = 0;
    int32_t pendingStatus_ = 0;
    int32_t pendingData1_ = 0;
    int32_t pendingData2_ = 0;
    int32_t pendingData3_ = 0;
};
