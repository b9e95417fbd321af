/*
 * Plays a snapshot of a sequence on a thread of its own, sending each MIDI message at its due
 * time. The thread picks the earliest of the next event, the next pending note-off and the next
 * metronome click, waits for it, sends it and picks again. An anchor, a time and a tick with the
 * tempo from there on, converts between ticks and time and moves at tempo changes, edits and loop
 * starts. Edits come in through syncSnapshot between items; stops and mutes set a flag and wake
 * the thread.
 */
#include "engine/play/Player.h"

#include "engine/play/PlayPosition.h"
#include "engine/play/RtSection.h"
#include "engine/play/ThreadRole.h"
#include "engine/ports/MidiPorts.h"
#include "engine/voices/MultiVoices.h"

#include <algorithm>
#include <bitset>
#include <limits>

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>
#endif
#include <cstring>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace tq {

std::atomic<Nanos> Player::spinMarginNs{0};
std::atomic<bool> Player::raisePriority{true};

namespace {

// Stands for nothing due: as the largest tick it loses every std::min against a real one, so
// computed ticks are held at kNoTick - 1.
constexpr Ticks kNoTick = std::numeric_limits<Ticks>::max();

inline void cpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}

// Index of the first event at or after the tick.
std::size_t firstAtOrAfter(const SequenceData& d, Ticks tick)
{
    const auto& ev = d.events();
    return static_cast<std::size_t>(
        std::lower_bound(ev.begin(), ev.end(), tick, [](const Event& e, Ticks t) { return e.tick < t; }) - ev.begin());
}

// The voice of the last multi-voice event before the tick; -1 none.
std::int32_t voiceBefore(const SequenceData& d, Ticks tick)
{
    const auto& ev = d.events();
    // A voice event at the tick itself is left out, since the play sends that one when it gets
    // there.
    for (std::size_t i = firstAtOrAfter(d, tick); i > 0; --i)
        if (ev[i - 1].status == status::MultiVoice) return ev[i - 1].d1;
    return -1;
}

// Microseconds per quarter note in force at the tick.
std::int32_t tempoAt(const SequenceData& d, Ticks tick)
{
    const auto& ev = d.events();
    // Unlike in voiceBefore, a tempo event at the tick itself counts, because upper_bound lands
    // after all events of that tick.
    auto it = std::upper_bound(ev.begin(), ev.end(), tick, [](Ticks t, const Event& e) { return t < e.tick; });
    while (it != ev.begin()) {
        --it;
        if (it->status == status::Tempo && it->d1 > 0) return it->d1;
    }
    return d.baseTempoUs() > 0 ? d.baseTempoUs() : kDefaultTempoUs;
}

inline bool isDownbeat(const TimeMap& tm, Ticks tick)
{
    const Meter& m = tm.meterAt(tick);
    return m.barTicks <= 0 || (tick - m.start) % m.barTicks == 0;
}

std::int64_t threadCpuNs()
{
#if defined(__linux__)
    rusage u{};
    if (getrusage(RUSAGE_THREAD, &u) == 0)
        return (std::int64_t(u.ru_utime.tv_sec) + u.ru_stime.tv_sec) * 1'000'000'000 +
               (std::int64_t(u.ru_utime.tv_usec) + u.ru_stime.tv_usec) * 1000;
#endif
    return 0;
}

// Asks for real-time scheduling, else for a raised priority; what was granted.
Player::Priority askForPriority()
{
#if defined(__linux__)
    sched_param sp{};
    sp.sched_priority = std::min(40, sched_get_priority_max(SCHED_FIFO));
    // SCHED_FIFO commonly needs a privilege, so a refusal falls through to the nice value, which
    // on Linux setpriority changes for the one thread whose id it gets.
    if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &sp) == 0) return Player::Priority::RealTime;
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), -10) == 0) return Player::Priority::Raised;
#endif
    return Player::Priority::Normal;
}

// Touches the stack the thread will use.
void prefaultStack()
{
    volatile char pad[64 * 1024];
    std::memset(const_cast<char*>(pad), 0, sizeof pad);
}

} // namespace

Player::Player() = default;

Player::~Player()
{
    stop();
}

void Player::start(const PlayRequest& request)
{
    TQ_ASSERT_NOT_PLAYER_THREAD();
    // The old thread is joined here, so the fields below can be set without locks; the new thread
    // starts in the last line, once they are all in place.
    stop();
    req_ = request;
    req_.snapshot.reset(); // snap_ is the thread's only reference: stop() drops it, and with it a replaced song
    cell_ = request.cell;
    halfSpeed_ = request.halfSpeed;
    cell_->setWaker(&wake_); // an edit reaches the thread at once, not after its sleep (the player outlives cells)
    snap_ = request.snapshot;
    // Touch the memory the thread will use now, so that it never takes a page fault while playing.
    sounding_.assign(kMaxSounding, PendingOff{});
    // assign then clear leaves capacity for kMaxSounding entries, and the places that schedule
    // note-offs check that limit first, so push_back never allocates on the thread.
    sounding_.clear();
    offOrder_ = 0;
    usedChannels_ = 0;
    seenMutes_ = mutes_.load();
    voices::copyLayers(voiceLayers_);
    keyboardAreas_ = voices::keyboardAreasFromPreferences();
    voiceActive_ = false;
    startVoice_ = voiceBefore(*snap_, req_.fromTick);
    wakeLateNs_ = kMaxMarginNs / 2; // careful until the thread has seen how late it wakes
    // stop() above has set this; left so, the new thread would leave its loop at once.
    stopRequested_ = false;
    wake_.flag = false;
    // Set before the thread exists, so that a very short play cannot have its final false
    // overwritten.
    playing_.store(true, std::memory_order_release);
    ports().synth().playerStarts(); // the player never wakes the synthesizer's writer
    thread_ = std::thread(&Player::run, this);
}

void Player::stop()
{
    stopRequested_.store(true, std::memory_order_release);
    wake();
    if (thread_.joinable()) thread_.join();
    snap_.reset(); // the last reference to an old snapshot is dropped here, not on the player thread
}

void Player::reap()
{
    if (!playing() && thread_.joinable()) {
        thread_.join();
        snap_.reset();
    }
}

void Player::setMuted(int channel, bool muted)
{
    const std::uint32_t bit = 1u << (channel & 15);
    if (muted)
        mutes_.fetch_or(bit);
    else
        mutes_.fetch_and(~bit);
    // Wakes the thread so that notes sounding on the channel end now, not at the next item.
    wake();
}

void Player::wake()
{
    wake_.wake();
}

Nanos Player::currentMargin() const
{
    const Nanos fixed = spinMarginNs.load(std::memory_order_relaxed);
    if (fixed > 0) return fixed;
    return std::clamp(wakeLateNs_ + kMarginHeadroomNs, kMinMarginNs, kMaxMarginNs);
}

void Player::noteWakeLateness(Nanos late)
{
    // Rises at once to a late wake-up, then decays slowly (by 1/512 a wake-up, some ten seconds of dense music):
    // one late wake-up in a while keeps the margin up, a machine that wakes the thread on time lets it shrink.
    wakeLateNs_ = std::max(late, wakeLateNs_ - wakeLateNs_ / 512);
}

bool Player::waitUntil(Nanos due)
{
    PlayClock& clock = playClock();
    for (;;) {
        // A pending wake wins even when the time is due: false tells run to look at its commands
        // and choose again, and the exchange uses the wake up.
        if (wake_.flag.exchange(false, std::memory_order_acq_rel)) return false;
        const Nanos now = clock.now();
        if (now >= due) return true;
        if (!clock.runsByItself()) {
            clock.sleepUntil(due, wake_);
            continue;
        }
        // Destinations that sound each message at its due time need no spin: a sleep that ends a little late
        // sends the same due time.
        const Nanos margin = ports().allScheduledByDueTime() ? 0 : currentMargin();
        if (due - now > margin) {
            // With 3 ms to go and a margin of 200 us, this sleeps 2.8 ms and spins the rest. Only
            // a sleep that returns false counts as a measure of lateness.
            const Nanos target = due - margin;
            if (!clock.sleepUntil(target, wake_)) noteWakeLateness(std::max<Nanos>(0, clock.now() - target));
            continue;
        }
        spins_.fetch_add(1, std::memory_order_relaxed);
        while (clock.now() < due) {
            if (wake_.flag.load(std::memory_order_relaxed)) break;
            cpuRelax();
        }
    }
}

Ticks Player::tickAt(Nanos ns) const
{
    if (ns <= anchorNs_ || usPerQuarter_ <= 0) return anchorTick_;
    // 128 bits keep the product from overflowing on long plays. One second after the anchor,
    // 500000 us a quarter at division 480 gives 1000000000 * 480 / 500000000 = 960 ticks, or 480
    // at half speed.
    const __int128 ticks = static_cast<__int128>(ns - anchorNs_) * division_ /
                           (static_cast<__int128>(usPerQuarter_) * 1000 * (req_.halfSpeed ? 2 : 1));
    return static_cast<Ticks>(std::min<__int128>(anchorTick_ + ticks, kNoTick - 1));
}

Nanos Player::timeOf(Ticks tick) const
{
    // The inverse of tickAt: 960 ticks are again one second. Each time is worked out from the
    // anchor and not from the item before, so rounding does not add up from item to item.
    const __int128 ns =
        static_cast<__int128>(tick - anchorTick_) * usPerQuarter_ * 1000 * (req_.halfSpeed ? 2 : 1) / division_;
    return anchorNs_ + static_cast<Nanos>(ns);
}

void Player::publishAnchor()
{
    const double nsPerTick = double(usPerQuarter_) * 1000.0 * (req_.halfSpeed ? 2 : 1) / division_;
    playPosition().setAnchor(anchorNs_, anchorTick_, nsPerTick, req_.endless ? kNoTick / 1000 : req_.endTick,
                             snap_.get());
}

void Player::setTempo(Ticks atTick, std::int32_t usPerQuarter)
{
    // timeOf needs the old anchor and tempo, so the time comes first. From tick 0 at 500000 us and
    // division 480, a change at tick 960 is anchored one second later.
    anchorNs_ = timeOf(atTick);
    anchorTick_ = atTick;
    usPerQuarter_ = usPerQuarter;
    publishAnchor();
}

void Player::rescale(std::int32_t newDivision)
{
    // From division 480 to 960, tick 720 becomes 1440. The ticks the thread holds must change
    // together, and division_ last, as the scaling divides by the old one; the tempo is per
    // quarter and stays.
    const auto scale = [&](Ticks& t) {
        if (t != kNoTick) t = static_cast<Ticks>(std::int64_t(t) * newDivision / division_);
    };
    scale(req_.fromTick);
    scale(req_.endTick);
    scale(anchorTick_);
    scale(lastTick_);
    scale(nextClick_);
    scale(eventResume_);
    scale(clickedAt_);
    for (PendingOff& p : sounding_)
        scale(p.tick);
    division_ = newDivision;
}

bool Player::syncSnapshot()
{
    TQ_ASSERT_PLAYER_THREAD();
    std::shared_ptr<const SequenceData> latest = snap_;
    if (!req_.cell->tryRead(latest) || latest == snap_) return false;
    if (latest->division() > 0 && latest->division() != division_) rescale(latest->division());
    snap_ = std::move(latest);
    // Events the edit placed before the tick playing now lie in time already gone: sending them now would send
    // them late, so they are passed over. (The thread syncs only while its next item is still to come, so that
    // item is never among them.)
    next_ = firstAtOrAfter(*snap_, std::max({eventResume_, lastTick_, tickAt(playNowNs())}));
    if (req_.toEnd) req_.endTick = std::max(snap_->lastTick(), req_.fromTick);
    // Kept aside until timeOf has used the old tempo for the new anchor; after that the edited
    // tempo applies, from the last tick played.
    const std::int32_t us = tempoAt(*snap_, lastTick_);
    anchorNs_ = timeOf(lastTick_);
    anchorTick_ = lastTick_;
    usPerQuarter_ = us;
    // A click already played at lastTick_ is passed by one tick; without that, an edit right after
    // it would sound it twice.
    if (req_.metronome)
        nextClick_ = nextClickFrom(std::max(lastTick_ + (clickedAt_ == lastTick_ ? 1 : 0), req_.fromTick));
    publishAnchor();
    return true;
}

Ticks Player::nextClickFrom(Ticks tick) const
{
    const TimeMap& tm = snap_->timeMap();
    const Meter& m = tm.meterAt(tick);
    if (m.beatTicks <= 0) return kNoTick;
    const std::int64_t rel = std::max<std::int64_t>(0, std::int64_t(tick) - m.start);
    // Rounds up to a beat: with beats of 480 from tick 0, 480 stays 480 and 481 becomes 960.
    std::int64_t beat = m.start + (rel + m.beatTicks - 1) / m.beatTicks * m.beatTicks;
    const Meter& m2 = tm.meterAt(static_cast<Ticks>(std::min<std::int64_t>(beat, kNoTick - 1)));
    // A new meter that starts before that beat clicks at its own start: when it begins at 720, the
    // click is at 720 and not 960.
    if (&m2 != &m && m2.start < beat) beat = m2.start;
    return static_cast<Ticks>(std::min<std::int64_t>(beat, kNoTick - 1));
}

void Player::send(const std::uint8_t* bytes, std::size_t length, Micros due)
{
    usedChannels_ |= 1u << (bytes[0] & 15);
    ports().sendChannel(bytes, length, due);
}

void Player::scheduleOff(Ticks tick, std::uint8_t status, std::uint8_t key, std::uint8_t velocity)
{
    sounding_.push_back(PendingOff{tick, offOrder_++, status, key, velocity});
    std::push_heap(sounding_.begin(), sounding_.end(), laterOff);
}

bool Player::laterOff(const PendingOff& a, const PendingOff& b)
{
    // A std heap keeps its greatest element in front, so ordering by later puts the earliest
    // note-off there; at equal ticks the one scheduled first goes first.
    return a.tick != b.tick ? a.tick > b.tick : a.order > b.order;
}

void Player::playEvent(const Event& e, Micros due)
{
    TQ_ASSERT_PLAYER_THREAD();
    const int s = e.status;
    if (isChannelStatus(s)) {
        const int kind = kindOf(s);
        const std::uint8_t st = static_cast<std::uint8_t>(s);
        const std::uint8_t d1 = static_cast<std::uint8_t>(e.d1 & 0x7F);
        const std::uint8_t d2 = static_cast<std::uint8_t>(e.d2 & 0x7F);
        if (kind == status::NoteOn) {
            // At kMaxSounding the note is dropped, since its note-off could not be stored without
            // allocating.
            if (muted(channelOf(s)) || e.d2 <= 0 || sounding_.size() >= kMaxSounding) return;
            if (voiceActive_ && playLayers(e, due)) return;
            const std::uint8_t m[3] = {st, d1, d2};
            send(m, 3, due);
            scheduleOff(e.tick + std::max<Ticks>(e.length, 0), static_cast<std::uint8_t>(0x80 | channelOf(s)), d1,
                        static_cast<std::uint8_t>(e.offVelocity & 0x7F));
        } else if (kind == status::Program || kind == status::ChannelAftertouch) {
            const std::uint8_t m[2] = {st, d1};
            send(m, 2, due);
        } else if (kind == status::PitchWheel) {
            const int v = std::clamp(e.d1 + 8192, 0, 16383);
            const std::uint8_t m[3] = {st, static_cast<std::uint8_t>(v & 0x7F), static_cast<std::uint8_t>(v >> 7)};
            send(m, 3, due);
        } else {
            const std::uint8_t m[3] = {st, d1, d2};
            send(m, 3, due);
        }
    } else if (s == status::MultiVoice) {
        playVoice(e.d1, due);
    } else if (s == status::Tempo && e.d1 > 0) {
        setTempo(e.tick, e.d1);
    } else if (s == status::SysEx && e.text.size() >= 2 && static_cast<std::uint8_t>(e.text[0]) == 0xF0) {
        ports().sendToUsed(reinterpret_cast<const std::uint8_t*>(e.text.data()), e.text.size(), due);
    }
}

void Player::playVoice(std::int32_t voice, Micros due)
{
    TQ_ASSERT_PLAYER_THREAD();
    if (!voices::validVoice(voice)) { // "none"
        voiceActive_ = false;
        return;
    }
    activeLayers_ = voiceLayers_[static_cast<std::size_t>(voice)];
    voiceActive_ = voices::anyLayerEnabled(activeLayers_);
    voices::SetupMessages messages; // the voice's layers take their sounds on their channels
    const int n = voices::setupMessages(activeLayers_, messages);
    for (int i = 0; i < n; ++i)
        send(messages[i].bytes, messages[i].length, due);
}

// Plays a note on the layers of the voice in force; false when no layer takes it (it then plays as it is).
bool Player::playLayers(const Event& e, Micros due)
{
    voices::LayerNotes notes;
    bool taken = false;
    const int n = voices::layerNotes(activeLayers_, keyboardAreas_, channelOf(e.status), e.d1 & 0x7F, notes, taken);
    // taken is apart from the count: a taken note whose layers are all muted stays silent and is
    // not played on its own channel instead.
    if (!taken) return false;
    const std::uint8_t velocity = static_cast<std::uint8_t>(e.d2 & 0x7F);
    for (int i = 0; i < n; ++i) {
        const voices::LayerNote& ln = notes[static_cast<std::size_t>(i)];
        if (muted(ln.channel) || sounding_.size() >= kMaxSounding) continue;
        const std::uint8_t m[3] = {static_cast<std::uint8_t>(0x90 | ln.channel), ln.key, velocity};
        send(m, 3, due);
        scheduleOff(e.tick + std::max<Ticks>(e.length, 0), static_cast<std::uint8_t>(0x80 | ln.channel), ln.key,
                    static_cast<std::uint8_t>(e.offVelocity & 0x7F));
    }
    return true;
}

void Player::playClick(Ticks tick, Micros due)
{
    TQ_ASSERT_PLAYER_THREAD();
    const TimeMap& tm = snap_->timeMap();
    const bool down = isDownbeat(tm, tick);
    const std::uint8_t key = down ? 76 : 77; // high / low wood block on the drum channel
    const std::uint8_t m[3] = {0x99, key, static_cast<std::uint8_t>(down ? 110 : 80)};
    if (sounding_.size() >= kMaxSounding) return;
    send(m, 3, due);
    // The click lasts a quarter of a beat, 120 ticks of 480; the minimum of 4 keeps its note-off
    // at least one tick later.
    const Ticks beat = std::max<Ticks>(tm.meterAt(tick).beatTicks, 4);
    scheduleOff(tick + beat / 4, 0x89, key, 0);
}

void Player::sendOffsNow(std::uint32_t channelMask, Micros due)
{
    TQ_ASSERT_PLAYER_THREAD();
    std::bitset<16 * 128> sent;
    auto keep = sounding_.begin();
    // Entries of other channels are moved to the front in place, so nothing is allocated.
    // Overlapping notes of one key share a single note-off, as sent remembers channel and key.
    for (auto it = sounding_.begin(); it != sounding_.end(); ++it) {
        const int ch = it->status & 15;
        if (!((channelMask >> ch) & 1u)) {
            *keep++ = *it;
            continue;
        }
        const std::size_t bit = std::size_t(ch) * 128 + it->key;
        if (!sent.test(bit)) {
            sent.set(bit);
            const std::uint8_t m[3] = {it->status, it->key, it->velocity};
            send(m, 3, due);
        }
    }
    sounding_.erase(keep, sounding_.end());
    // Closing the gaps breaks the heap order that front and pop_heap rely on.
    std::make_heap(sounding_.begin(), sounding_.end(), laterOff);
}

void Player::run()
{
    setCurrentThreadRole(ThreadRole::Player);
    nameCurrentThread("zel player");
#if defined(__linux__)
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL); // wake-ups as precise as the kernel allows
#endif
    priority_.store(raisePriority.load() ? askForPriority() : Priority::Normal);
    prefaultStack();
    const rt::Section realTime; // from here on the thread neither allocates nor frees
    const Nanos startNs = req_.startNs;
    division_ = snap_->division() > 0 ? snap_->division() : kDefaultDivision;
    anchorNs_ = startNs;
    anchorTick_ = req_.fromTick;
    lastTick_ = req_.fromTick;
    eventResume_ = req_.fromTick;
    clickedAt_ = kNoTick;
    usPerQuarter_ = tempoAt(*snap_, req_.fromTick);
    next_ = firstAtOrAfter(*snap_, req_.fromTick);
    nextClick_ = req_.metronome ? nextClickFrom(req_.fromTick) : kNoTick;
    publishAnchor();
    playVoice(startVoice_, 0);

    bool ended = false;
    while (!stopRequested_.load(std::memory_order_acquire)) {
        const std::uint32_t mutes = mutes_.load(std::memory_order_acquire);
        if (mutes != seenMutes_) {
            // Only channels muted since the last look get note-offs, and their pending ones leave
            // the heap. Unmuting brings back later notes only.
            const std::uint32_t newlyMuted = mutes & ~seenMutes_;
            seenMutes_ = mutes;
            if (newlyMuted != 0) sendOffsNow(newlyMuted, (playNowNs() - startNs) / 1000);
        }

        // This refers into snap_, so each successful syncSnapshot below must be followed by a new
        // round of the loop.
        const auto& events = snap_->events();
        const Ticks end = req_.endless ? kNoTick : req_.endTick;
        // The end is exclusive: an item at the end tick or later counts as none, and note-offs
        // left over that way are sent together when the end comes.
        const Ticks tEvent = next_ < events.size() && events[next_].tick < end ? events[next_].tick : kNoTick;
        const Ticks tOff = !sounding_.empty() && sounding_.front().tick < end ? sounding_.front().tick : kNoTick;
        const Ticks tClick = nextClick_ < end ? nextClick_ : kNoTick;
        const Ticks t = std::min({tEvent, tOff, tClick});

        if (t == kNoTick) {
            if (req_.endless) { // nothing left to play: keep the clock running until stopped
                waitUntil(playNowNs() + 50'000'000);
                syncSnapshot();
                continue;
            }
            const Nanos due = timeOf(end);
            if (due > playNowNs() && syncSnapshot()) continue;
            if (!waitUntil(due)) continue;
            sendOffsNow(0xFFFF, (due - startNs) / 1000); // notes that last past the end of the range
            // A play to the end can shrink to nothing by an edit; looping over it would take no
            // time and never wait, so it ends instead.
            if (req_.loop && end > req_.fromTick) {
                // The round starts at the due time, not at the present one, so late wake-ups do
                // not add up from round to round.
                anchorNs_ = due;
                anchorTick_ = req_.fromTick;
                lastTick_ = req_.fromTick;
                eventResume_ = req_.fromTick;
                clickedAt_ = kNoTick;
                usPerQuarter_ = tempoAt(*snap_, req_.fromTick);
                next_ = firstAtOrAfter(*snap_, req_.fromTick);
                nextClick_ = req_.metronome ? nextClickFrom(req_.fromTick) : kNoTick;
                publishAnchor();
                playVoice(startVoice_, (due - startNs) / 1000); // each round starts with the voice the play did
                continue;
            }
            ended = true;
            break;
        }

        const Nanos due = timeOf(t);
        if (due > playNowNs() && syncSnapshot()) continue; // the sequence changed: choose again
        if (!waitUntil(due)) continue;                     // a command arrived
        const Micros dueMicros = (due - startNs) / 1000;
        // At one tick note-offs go first, then events, then the click; a key struck again there
        // would otherwise be cut off by the end of its earlier note.
        if (t == tOff) {
            const PendingOff off = sounding_.front();
            std::pop_heap(sounding_.begin(), sounding_.end(), laterOff);
            sounding_.pop_back();
            const std::uint8_t m[3] = {off.status, off.key, off.velocity};
            send(m, 3, dueMicros);
        } else if (t == tEvent) {
            playEvent(events[next_], dueMicros);
            ++next_;
            // After an edit the search starts behind this tick, so events already sent are not
            // sent again.
            eventResume_ = t + 1;
        } else {
            playClick(t, dueMicros);
            clickedAt_ = t;
            nextClick_ = nextClickFrom(t + 1);
        }
        lastTick_ = t;
    }

    // A stopped play ends its notes and then, on the channels it used, lifts the sustain pedal
    // (controller 64) and sends all notes off (123). After a natural end the pending note-offs
    // have already gone out.
    if (!ended) {
        const Micros now = (playNowNs() - startNs) / 1000;
        sendOffsNow(0xFFFF, now);
        for (int ch = 0; ch < 16; ++ch) {
            if (!((usedChannels_ >> ch) & 1u)) continue;
            const std::uint8_t sustainOff[3] = {static_cast<std::uint8_t>(0xB0 | ch), 64, 0};
            const std::uint8_t allOff[3] = {static_cast<std::uint8_t>(0xB0 | ch), 123, 0};
            ports().sendChannel(sustainOff, 3, now);
            ports().sendChannel(allOff, 3, now);
        }
    }
    ports().recording.store(false, std::memory_order_release);
    playPosition().freeze();
    ports().synth().playerEnds();
    lastCpuNs_.store(threadCpuNs());
    // The last store, so whoever sees the play ended also finds the position frozen and recording
    // off.
    playing_.store(false, std::memory_order_release);
}

} // namespace tq
