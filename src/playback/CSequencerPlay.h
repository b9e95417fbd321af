#pragma once

#include "core/ViewRegistry.h"
#include "platform/Thread.h"

#include <array>
#include <cstdint>
#include <string>

// The playback-display thread. It lies suspended between plays; a play command starts the engine and
// resumes it. While the song plays it polls the play position and hands each step to the open views (their
// live-display hooks); when the engine stops it keeps a recording, tells the views that the play ended (the
// karaoke window goes on with the next playlist song there), clears bSequencerPlaying and suspends again.
class CSequencerPlay : public plat::Thread
{
  public:
    ~CSequencerPlay() override;

    // One play pass: polls until the engine stops (and no karaoke pause holds it), then resets the views.
    void PlayPass();
    // One poll step at the present play position.
    void PollStep();
    // A poll step at the given tick; the step it handed to the views.
    void StepAt(int32_t tick);
    const zel::PlayStep& LastStep() const { return lastStep_; }
    // The pause after the last poll step: until the next tick at which the bar or an open view's display
    // changes, when every open view can tell it, at most kLongestPollPauseMs; else kPollPauseMs.
    int NextPollPauseMs();
    // The end-of-playback reset.
    void EndOfPlaybackReset();

    // Set by a play command's wake-up; the thread starts a pass for it even when it was still ending the last one.
    // Cleared when a pass stops following the play.
    bool WakeRequested = false;

    // Counters that tell what the thread did (wake-ups taken, play passes and poll steps run, messages shown).
    int64_t WakeUps = 0;
    int64_t PlayPasses = 0;
    int64_t PollSteps = 0;
    int64_t MessagesShown = 0;
    // The pause the thread took after its last poll step.
    int LastPauseMs = 0;

    // Pause between two poll steps in milliseconds: the displays follow the position at about the screen's
    // rate without keeping a processor busy.
    static constexpr int kPollPauseMs = 15;
    // The longest pause while the displays wait for their next change, only a safety net: a stop, a locate, a
    // new tempo, an edit and each input or window event end a pause at once (zel::playback::wakeFollowers).
    static constexpr int kLongestPollPauseMs = 1000;
    // The longest pause in use: kLongestPollPauseMs, unless a test lengthens it.
    int LongestPollPauseMs = kLongestPollPauseMs;

  protected:
    void Event_Run() override;

  private:
    std::array<char, 512> timeBuffer_{};
    std::string lastTimeText_;
    int32_t nextBeat_ = 0; // the first tick of the beat after lastTimeText_'s
    int32_t lastBar_ = 0;
    zel::PlayStep lastStep_;
};
