#pragma once

// Playback and recording as the program sees them (SmfPlay, StopPlaying, SmfKeepRecording, the mutes and
// the position). Program's thread only, except where a function says otherwise.

#include "engine/play/PlayPosition.h"
#include "engine/play/Player.h"
#include "engine/ports/RtMidiPorts.h"

#include <vector>

namespace tq {

class Playback
{
  public:
    Playback();

    // recordInput: 0 none, 1 input channels unchanged, 2..17 input played on channel 1..16.
    void play(SeqId seq, BarNumber fromBar, BarNumber thruBar, bool loop, int recordInput, bool metronome,
              bool halfSpeed);
    // Stops playback and recording; true when the recording took events.
    bool stop();
    bool isPlaying();
    std::int64_t positionMilli();
    // Nanoseconds from `now` until the play position reaches `tick` (PlayPosition::nanosUntil), with the tempo changes
    // of the sequence playing ahead of its anchor; -1 while the position stands still. Never waits for the player.
    Nanos nanosUntil(Ticks tick, Nanos now);
    // The sequence of the last SmfPlay (-1 before the first).
    SeqId playedSequence() const { return playedSeq_; }
    // Merges the take into the sequence as one undo step "Record"; false when there is nothing to merge.
    bool keepRecording(SeqId seq);
    void setMuted(int channel, bool muted) { player_.setMuted(channel, muted); }
    bool muted(int channel) const { return player_.muted(channel); }
    // ObjectsClose: stops and forgets the take (mutes are kept only for the session).
    void closeEngine();

    Player& player() { return player_; }
    // The one way every play starts (SmfPlay, the live arranger, the loop window): the samples of the programs
    // the sequence selects on the built-in synthesizer are pinned (loaded in the background if they are not yet),
    // the start time is fixed and published with the position, and the player starts. The start time.
    Nanos startPlayer(PlayRequest& request);
    // Plays a sequence from its start without end (the live arranger, the loop window); the start time.
    Nanos startEndless(Sequence& sequence);
    std::size_t takeSize() const { return take_.size(); }

    // Time between SmfPlay and the first tick, so that the thread is running when the first message is due.
    static constexpr Nanos kStartLeadNs = 5'000'000;

  private:
    void drain();
    void playEnded();

    Player player_;
    // The tempo changes of a sequence's contents, in tick order, for nanosUntil; made again when the contents or
    // the speed change.
    std::shared_ptr<const SequenceData> temposOf_;
    bool temposHalfSpeed_ = false;
    std::vector<PlayPosition::TempoChange> tempos_;
    std::vector<InputMessage> take_;
    Ticks takeEnd_ = 0;
    bool recordingPlay_ = false;
    bool played_ = false; // a play started whose end has not given its memory back yet
    SeqId playedSeq_ = -1;
};

Playback& playback();

// Has the built-in synthesizer load, in the background, the samples of the programs the sequence selects on
// the channels it plays (a song or style just opened), so that Play does not wait for them.
// places, when given, are where the sequence's bank selects and program changes are, in store order (the other
// events are not looked at). They replace what the sequence asked for before: the samples of programs it no
// longer selects, and no other sequence does, are given back.
void preloadSynthPrograms(const Sequence& sequence, const std::vector<std::size_t>* places = nullptr);

} // namespace tq
