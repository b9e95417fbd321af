#pragma once

// The real-time player: plays a range of a sequence on its own thread, on time.
//
// Timing: each message is scheduled at an absolute time of the play clock (Clock.h: the steady clock, or a test's)
// computed from the tempo map (an anchor at the start, at each tempo change and at each loop; no accumulated
// error). The thread sleeps on a condition variable until shortly before the next message is due and spins the
// rest of the way; how long before follows the lateness of its recent wake-ups, so that a quiet machine costs
// little CPU and a busy one stays on time. On a clock that a test moves, it sleeps until the time is reached.
// While every channel goes to a destination that sounds messages at their due times, it only sleeps.
// The thread never allocates and never waits for the program: the sequence comes as a snapshot taken with
// SnapshotCell::tryRead before each sleep and whenever the cell publishes an edit (it wakes the thread, so an
// edit ahead of the play is played even in a long pause); commands (stop, mutes) are
// atomics plus a wake-up; the position goes out through PlayPosition, log lines through the engine's queue.
//
// Thread ownership: the fields under "player thread" belong to the thread while it runs; the program's thread
// sets them up in start() before the thread exists and reads them after join().

#include "engine/play/Clock.h"
#include "engine/seq/Sequence.h"
#include "engine/voices/MultiVoices.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace tq {

struct PlayRequest
{
    const SnapshotCell<SequenceData>* cell = nullptr; // the sequence's published snapshots
    std::shared_ptr<const SequenceData> snapshot;     // the contents at the start
    Ticks fromTick = 0;
    Ticks endTick = 0;    // the range ends here (exclusive)
    bool toEnd = false;   // the end follows the sequence's last tick as it is edited
    bool endless = false; // no end: play (and record) until stopped
    bool loop = false;
    bool metronome = false;
    bool halfSpeed = false;
    Nanos startNs = 0; // steady time of fromTick
};

class Player
{
  public:
    Player();
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Program's thread. Starts the thread (the previous play must have been joined).
    void start(const PlayRequest& request);
    // Program's thread. Asks the thread to stop (note-offs, then all-notes-off) and waits for it.
    void stop();
    // Program's thread. Joins a thread that ended by itself.
    void reap();

    // Any thread.
    bool playing() const { return playing_.load(std::memory_order_acquire); }
    // Program's thread: whether a thread started on these snapshots is still to be joined (it may read them).
    bool reads(const SnapshotCell<SequenceData>* cell) const { return thread_.joinable() && cell_ == cell; }
    // Program's thread: the latest published contents of the sequence the thread plays (nullptr when there is no
    // thread to join), and whether it plays at half speed.
    std::shared_ptr<const SequenceData> playedContents() const
    {
        return thread_.joinable() && cell_ ? cell_->current() : nullptr;
    }
    bool halfSpeed() const { return halfSpeed_; }
    void setMuted(int channel, bool muted);
    bool muted(int channel) const { return (mutes_.load(std::memory_order_relaxed) >> (channel & 15)) & 1u; }
    // CPU time the last play's thread used, in nanoseconds (after it ended).
    std::int64_t lastCpuNs() const { return lastCpuNs_.load(); }
    // Waits so far that spun before their due time (tests).
    std::int64_t spins() const { return spins_.load(std::memory_order_relaxed); }
    // Any thread: wakes the thread so that it takes the sequence's latest snapshot before its next message.
    void wake();

    enum class Priority { Normal, Raised, RealTime };
    // The scheduling the last play's thread obtained (it asks for real-time scheduling, else a raised priority).
    Priority priority() const { return priority_.load(); }

    // How long before a due time the thread stops sleeping and spins. 0 (the default): adapted to how late
    // the thread's recent wake-ups were, between kMinMarginNs and kMaxMarginNs; benchmarks may fix it. No spin
    // while every channel goes to a destination that schedules by due time (the built-in synthesizer).
    static std::atomic<Nanos> spinMarginNs;
    static constexpr Nanos kMinMarginNs = 150'000;
    static constexpr Nanos kMaxMarginNs = 1'000'000;
    static constexpr Nanos kMarginHeadroomNs = 100'000;
    // Whether the thread asks for a higher priority (benchmarks compare both).
    static std::atomic<bool> raisePriority;

    static constexpr std::size_t kMaxSounding = 8192;

  private:
    struct PendingOff
    {
        Ticks tick;
        std::uint32_t order;
        std::uint8_t status;
        std::uint8_t key;
        std::uint8_t velocity;
    };

    void run();
    bool waitUntil(Nanos due);
    Nanos currentMargin() const;
    void noteWakeLateness(Nanos late);
    Nanos timeOf(Ticks tick) const;
    // The tick playing at a time (before the anchor: the anchor's tick).
    Ticks tickAt(Nanos ns) const;
    void setTempo(Ticks atTick, std::int32_t usPerQuarter);
    void publishAnchor();
    bool syncSnapshot();
    void rescale(std::int32_t newDivision);
    static bool laterOff(const PendingOff& a, const PendingOff& b);
    Ticks nextClickFrom(Ticks tick) const;
    void playEvent(const Event& e, Micros due);
    void playClick(Ticks tick, Micros due);
    void scheduleOff(Ticks tick, std::uint8_t status, std::uint8_t key, std::uint8_t velocity);
    void playVoice(std::int32_t voice, Micros due);
    bool playLayers(const Event& e, Micros due);
    void sendOffsNow(std::uint32_t channelMask, Micros due);
    void send(const std::uint8_t* bytes, std::size_t length, Micros due);

    std::thread thread_;
    const SnapshotCell<SequenceData>* cell_ = nullptr; // program's thread: the cell of the thread in thread_
    bool halfSpeed_ = false;                           // program's thread: the half speed of the thread in thread_
    std::atomic<bool> playing_{false};
    std::atomic<bool> stopRequested_{false};
    std::atomic<std::uint32_t> mutes_{0};
    std::atomic<std::int64_t> lastCpuNs_{0};
    std::atomic<std::int64_t> spins_{0};
    std::atomic<Priority> priority_{Priority::Normal};
    WakeSignal wake_;

    // Player thread.
    PlayRequest req_;
    std::shared_ptr<const SequenceData> snap_;
    std::size_t next_ = 0; // next event index in snap_
    Ticks nextClick_ = 0;
    Ticks lastTick_ = 0;    // tick of the last item played
    Ticks eventResume_ = 0; // events from this tick on are still to play
    Ticks clickedAt_ = 0;   // tick of the last metronome click
    Nanos anchorNs_ = 0;
    Ticks anchorTick_ = 0;
    std::int32_t usPerQuarter_ = 500000;
    std::int32_t division_ = 480;
    std::vector<PendingOff> sounding_; // a heap; capacity reserved in start()
    std::uint32_t offOrder_ = 0;
    std::uint32_t usedChannels_ = 0;
    std::uint32_t seenMutes_ = 0;
    Nanos wakeLateNs_ = 0; // recent lateness of the thread's wake-ups (see noteWakeLateness)
    // The multi voices as they were when the play started, and the layers of the voice in force (at the start
    // and at each loop that of the last voice event before the range): the melody's notes sound on them. A layer note's
    // note-off is scheduled with it, so a voice change while it sounds still ends it.
    voices::LayerTable voiceLayers_{};
    voices::KeyboardAreas keyboardAreas_;
    voices::Layers activeLayers_{};
    bool voiceActive_ = false;
    std::int32_t startVoice_ = -1; // the voice in force where the range starts (its last voice event before it)
};

} // namespace tq
