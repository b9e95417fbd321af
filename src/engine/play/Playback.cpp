/*
 * Turns a request to play some bars into a tick range, a snapshot of the sequence and a start time
 * for the player, and turns recorded input into events. Both play and startEndless go through
 * startPlayer, which publishes the start time before the player thread starts. The take is filled
 * only by drain, which runs inside calls the program makes, such as stop, isPlaying and
 * positionMilli. keepRecording then pairs note-ons with note-offs and merges the result in one
 * edit.
 */
#include "engine/play/Playback.h"

#include "engine/Engine.h"
#include "engine/EngineState.h"
#include "engine/play/PlayPosition.h"
#include "engine/ports/MidiPorts.h"

#include <algorithm>
#include <array>
#include <limits>

namespace tq {

namespace {

// The programs the song selects on channels that play on the built-in synthesizer, with the bank in force.
std::vector<ChannelProgram> synthPrograms(const SequenceData& d, const std::vector<std::size_t>* places)
{
    std::vector<ChannelProgram> used;
    // Each channel starts at bank 0/0, so a program change with no bank select before it is listed
    // under that bank. Controllers 0 and 32 set the two halves for the programs that follow.
    std::array<std::uint8_t, 16> msb{}, lsb{};
    const auto look = [&](const Event& e) {
        if (!isChannelStatus(e.status)) return;
        const int ch = channelOf(e.status);
        if (ports().channelDevice(ch) != MidiPorts::kSynthDevice) return;
        const int kind = kindOf(e.status);
        if (kind == status::Controller && (e.d1 == 0 || e.d1 == 32)) {
            (e.d1 == 0 ? msb : lsb)[ch] = static_cast<std::uint8_t>(e.d2 & 0x7F);
        } else if (kind == status::Program) {
            const ChannelProgram p{msb[ch], lsb[ch], static_cast<std::uint8_t>(e.d1 & 0x7F),
                                   ch == 9 || SynthPort::isDrumBank(msb[ch])};
            if (std::find(used.begin(), used.end(), p) == used.end()) used.push_back(p);
        }
    };
    if (places) {
        for (const std::size_t at : *places)
            if (at < d.size()) look(d.events()[at]);
    } else {
        for (const Event& e : d.events())
            look(e);
    }
    return used;
}

} // namespace

namespace {

// The owner of a sequence's programs is its cell of published contents, which a play's request also names.
void preload(const SequenceData& data, const std::vector<std::size_t>* places, const void* owner)
{
    ports().synth().preload(synthPrograms(data, places), owner);
}

} // namespace

void preloadSynthPrograms(const Sequence& sequence, const std::vector<std::size_t>* places)
{
    preload(*sequence.snapshot(), places, &sequence.published());
}

// The engine state and the ports outlive the player (statics end in reverse order of construction).
Playback::Playback()
{
    (void)engine();
    (void)ports();
    (void)playPosition();
}

void Playback::play(SeqId seq, BarNumber fromBar, BarNumber thruBar, bool loop, int recordInput, bool metronome,
                    bool halfSpeed)
{
    // The player stops first, then drain moves whatever the ports still hold into the take, and
    // the second clear throws it away; without it, leftovers of an earlier recording would open
    // the new take.
    player_.stop();
    ports().recording = false;
    take_.clear();
    drain();
    take_.clear();

    playedSeq_ = seq;
    Sequence& s = engine().sequences.obtain(seq);
    // Pending edits are published before the snapshot is taken, so the play starts with them; the
    // cell goes along so that the player can pick up later edits.
    s.publishPending();
    PlayRequest r;
    r.cell = &s.published();
    r.snapshot = s.snapshot();
    const TimeMap& tm = r.snapshot->timeMap();
    r.fromTick = fromBar <= 0 ? 0 : tm.ticksOf(fromBar, 1, 0);
    if (thruBar <= 0) {
        r.toEnd = true;
        r.endTick = std::max(r.snapshot->lastTick(), r.fromTick);
    } else {
        // The end is exclusive, the first tick of the bar after the last. From bar 3 thru 5 ends
        // where bar 6 starts; from 5 thru 2 is raised to bar 5 alone. The largest bar number is
        // not incremented, as that would overflow.
        const BarNumber last = std::max({thruBar, fromBar, 1});
        r.endTick = tm.ticksOf(last < std::numeric_limits<BarNumber>::max() ? last + 1 : last, 1, 0);
    }
    r.endless = recordInput > 0 && thruBar <= 0; // recording "to the end" goes on until stopped
    r.loop = loop;
    r.metronome = metronome;
    r.halfSpeed = halfSpeed;

    recordingPlay_ = recordInput > 0;
    // Set before the check for an empty range, so the position moves to the start asked for even
    // when nothing plays. Positions are in thousandths of a tick.
    playPosition().setStill(std::int64_t(r.fromTick) * 1000);
    if (!r.endless && r.endTick <= r.fromTick) return; // nothing to play

    if (recordingPlay_) {
        // Input 1 gives -1, channels unchanged; input 5 gives index 3, which is channel 4.
        ports().recordChannel = recordInput >= 2 ? std::min(recordInput - 2, 15) : -1;
        ports().recording = true;
    }
    startPlayer(r);
}

Nanos Playback::startPlayer(PlayRequest& r)
{
    // The samples load on the synthesizer's loader thread, not when the player's program change reaches it
    // (nothing happens for programs loaded when the song was opened).
    preload(*r.snapshot, nullptr, r.cell);
    playPosition().setStill(std::int64_t(r.fromTick) * 1000);
    r.startNs = playNowNs() + kStartLeadNs;
    playStartNs().store(r.startNs);
    player_.start(r);
    played_ = true;
    ringPlayNotify();
    return r.startNs;
}

Nanos Playback::startEndless(Sequence& s)
{
    s.publishPending();
    PlayRequest r;
    r.cell = &s.published();
    r.snapshot = s.snapshot();
    r.fromTick = 0;
    r.endless = true;
    return startPlayer(r);
}

void Playback::playEnded()
{
    // isPlaying calls this at every poll after the end, so the flag lets only the first call for a
    // play through.
    if (!played_) return;
    played_ = false;
    ports().synth().giveBackSoon(); // what the play let go of
}

bool Playback::stop()
{
    ports().recording = false;
    const bool wasPlaying = player_.playing();
    // The position is read before the player stops; notes still held get their end there. 1920500
    // thousandths give tick 1920.
    if (wasPlaying) takeEnd_ = static_cast<Ticks>(playPosition().milliNow() / 1000);
    player_.stop();
    temposOf_.reset(); // the played contents are not kept alive after the play
    tempos_.clear();
    drain();
    if (wasPlaying) ringPlayNotify();
    playEnded();
    return recordingPlay_ && !take_.empty();
}

bool Playback::isPlaying()
{
    player_.reap();
    drain();
    const bool playing = player_.playing();
    if (!playing) { // a play that ended by itself keeps nothing of its contents either
        temposOf_.reset();
        tempos_.clear();
        playEnded();
    }
    return playing;
}

std::int64_t Playback::positionMilli()
{
    drain();
    return playPosition().milliNow();
}

Nanos Playback::nanosUntil(Ticks tick, Nanos now)
{
    std::shared_ptr<const SequenceData> contents = player_.playedContents();
    if (!contents) {
        temposOf_.reset(); // no old contents kept alive after the play
        tempos_.clear();
        return playPosition().nanosUntil(tick, now);
    }
    // The list is made again only for other contents or another speed. Comparing pointers is
    // enough because temposOf_ keeps the old contents alive, so new ones cannot have the same
    // address.
    if (contents != temposOf_ || player_.halfSpeed() != temposHalfSpeed_) {
        const std::int32_t division = contents->division() > 0 ? contents->division() : kDefaultDivision;
        // Nanoseconds per tick for each microsecond per quarter: 500000 at division 480 gives
        // about 1041667 ns a tick, twice that at half speed.
        const double factor = 1000.0 * (player_.halfSpeed() ? 2 : 1) / division;
        tempos_.clear();
        for (const Event& e : contents->events())
            if (e.status == status::Tempo && e.d1 > 0) tempos_.push_back({e.tick, double(e.d1) * factor});
        temposOf_ = std::move(contents);
        temposHalfSpeed_ = player_.halfSpeed();
    }
    return playPosition().nanosUntil(tick, now, tempos_, temposOf_.get());
}

void Playback::drain()
{
    const std::size_t before = take_.size();
    ports().drainInput(take_);
    if (take_.size() > before) takeEnd_ = std::max(takeEnd_, take_.back().tick);
}

bool Playback::keepRecording(SeqId seq)
{
    drain();
    if (take_.empty() || !recordingPlay_) return false;
    // Stable, so messages of the same tick keep their order of arrival and a note-off stays ahead
    // of the note-on that followed it.
    std::stable_sort(take_.begin(), take_.end(),
                     [](const InputMessage& a, const InputMessage& b) { return a.tick < b.tick; });
    const Ticks end = std::max(takeEnd_, take_.back().tick);

    Sequence& s = engine().sequences.obtain(seq);
    std::vector<Event> events;
    std::vector<bool> used(take_.size(), false);
    for (std::size_t i = 0; i < take_.size(); ++i) {
        const InputMessage& m = take_[i];
        const int kind = m.bytes[0] & 0xF0;
        const int ch = m.bytes[0] & 0x0F;
        Event e;
        e.tick = std::max<Ticks>(m.tick, 0);
        e.status = m.bytes[0];
        e.d1 = m.bytes[1];
        e.d2 = m.bytes[2];
        if (kind == 0x90 && m.bytes[2] > 0) {
            Ticks offTick = end;
            std::uint8_t offVelocity = 64;
            // Claims the first free note-off of the same channel and key: on at 480, off at 720
            // gives length 240. used keeps a second note-on of that key from claiming it again; a
            // note with no note-off lasts to end.
            for (std::size_t j = i + 1; j < take_.size(); ++j) {
                const InputMessage& o = take_[j];
                const int k = o.bytes[0] & 0xF0;
                if (!used[j] && (o.bytes[0] & 0x0F) == ch && o.bytes[1] == m.bytes[1] &&
                    (k == 0x80 || (k == 0x90 && o.bytes[2] == 0))) {
                    used[j] = true;
                    offTick = o.tick;
                    offVelocity = k == 0x80 ? o.bytes[2] : 64;
                    break;
                }
            }
            e.length = std::max<Ticks>(offTick - e.tick, 1);
            e.offVelocity = offVelocity;
        } else if (kind == 0x80 || kind == 0x90) {
            continue; // a note-off without its note-on
        } else if (kind == 0xC0 || kind == 0xD0) {
            e.d2 = 0;
        } else if (kind == 0xE0) {
            // Two 7-bit halves, low one first, stored around zero: bytes 0 and 64 give 8192 - 8192
            // = 0, the wheel at rest.
            e.d1 = (m.bytes[1] | (m.bytes[2] << 7)) - 8192;
            e.d2 = 0;
        }
        events.push_back(e);
    }
    take_.clear();
    if (events.empty()) return false;

    SequenceData& d = s.beginEdit("Record");
    for (Event& e : events) {
        e.id = engine().sequences.newEventId();
        if (e.id == 0) break;
        d.insert(std::move(e));
    }
    s.commit();
    return true;
}

void Playback::closeEngine()
{
    ports().recording = false;
    player_.stop();
    take_.clear();
    recordingPlay_ = false;
    for (int ch = 0; ch < 16; ++ch)
        player_.setMuted(ch, false);
    playPosition().setStill(0);
}

Playback& playback()
{
    static Playback p;
    return p;
}

} // namespace tq
