// Cut, copy and paste of events through the clipboards, and the deletion, insertion and clearing of bars.

#include "engine/edit/BarEdits.h"
#include "engine/edit/BarEditsSupport.h"
#include "engine/seq/SequenceStore.h"

namespace tq::edit {

using namespace detail;

namespace {

// The box of the kind selection that takes events of this status, -1 for none.
int clipKindBox(int s)
{
    // Channel messages are matched by their status without the channel; a status not found here is
    // compared whole in the second switch.
    switch (kindOf(s)) {
    case status::NoteOn:
    case status::NoteOff:
        return 0;
    case status::Controller:
        return 1;
    case status::Program:
        return 2;
    case status::PitchWheel:
        return 3;
    case status::KeyAftertouch:
    case status::ChannelAftertouch:
        return 10;
    default:
        break;
    }
    switch (s) {
    case status::Lyric:
        return 4;
    case status::Chord:
        return 5;
    case status::Style:
        return 6;
    case status::MultiVoice:
        return 7;
    case status::SysEx:
        return 8;
    case status::Tempo:
        return 9;
    case status::Marker:
        return 12;
    case status::StylePart:
        return 13;
    case status::TimeSignature:
        return 14;
    case status::Melody:
    case status::VoiceNote:
        return 15;
    default:
        break;
    }
    // This test comes last so that a status with a box of its own, such as a lyric or a marker, is
    // settled before the general text box.
    return isTextMeta(s) ? 11 : -1;
}

// The channel selection applies to channel messages alone; tempo, lyrics and the like need just
// their kind box. The controller counts from 1, with 0 or less for no restriction: 8 takes the
// controllers whose d1 is 7.
bool clipChosen(const Event& e, const ChannelSet& kinds, const ChannelSet& channels, std::int32_t controller)
{
    const int box = clipKindBox(e.status);
    if (box < 0 || !kinds[static_cast<std::size_t>(box)]) return false;
    if (!isChannelStatus(e.status)) return true;
    if (!channels[static_cast<std::size_t>(channelOf(e.status))]) return false;
    return kindOf(e.status) != status::Controller || controller <= 0 || e.d1 == controller - 1;
}

bool keptByClear(const Event& e)
{
    return e.status == status::Tempo || e.status == status::TimeSignature;
}

} // namespace

// The map is made on the first call and lives until the program ends. Copying adds or replaces
// entries; paste and the paste limit look them up with find, so asking for a missing clipboard
// does not create an empty one.
std::map<SeqId, Clipboard>& clipboards()
{
    static std::map<SeqId, Clipboard> all;
    return all;
}

// Copying and cutting fill the clipboard in the same way; a cut also gathers the events that were
// not taken and commits them as the new contents. The clipboard is replaced even when nothing was
// chosen, so an earlier copy from this sequence is then gone.
Outcome copy(SeqId id, Sequence& s, BarNumber first, BarNumber last, const ChannelSet& channels, const char* kinds,
             std::int32_t controller, std::int32_t mode)
{
    Outcome out;
    if (mode != 1 && mode != 2) {
        out.message = "Copy events: unknown mode " + std::to_string(mode);
        return out;
    }
    const ChannelSet kindSet = channelsOf(kinds);
    const SequenceData& d = s.peek();
    const TickRange range = barRange(d, first, last);
    Clipboard clip;
    clip.division = d.division();
    if (!range.empty()) {
        // The bars copied: up to the last one that holds an event, at least the first.
        const BarNumber from = std::max(first, 1);
        // Without this bound a range reaching far past the song would store a start for every
        // empty bar. With bars 3 to 1000 asked for and the last event in bar 5, the starts of bars
        // 3, 4 and 5 and the end of bar 5 are kept.
        const BarNumber used = std::max(from, std::min(last, d.timeMap().barOf(d.lastTick())));
        for (BarNumber b = from; b <= used + 1; ++b)
            clip.barStarts.push_back(d.timeMap().ticksOf(b, 1, 0) - range.from);
    }
    std::size_t chosen = 0;
    // This pass counts with the same test as the copying loop below, so both lists can be reserved
    // at their final size.
    for (const Event& e : d.events())
        chosen += range.holds(e.tick) && clipChosen(e, kindSet, channels, controller);
    clip.events.reserve(chosen);
    std::vector<Event> kept;
    if (mode == 2) kept.reserve(d.size() - chosen);
    for (const Event& e : d.events()) {
        if (range.holds(e.tick) && clipChosen(e, kindSet, channels, controller)) {
            clip.events.push_back(e);
            // The copy is made relative to the first copied bar and loses its id; paste hands out
            // new ones.
            Event& c = clip.events.back();
            c.tick -= range.from;
            c.id = 0;
        } else if (mode == 2) {
            kept.push_back(e);
        }
    }
    // Read before the clipboard is moved into the map, as its event list cannot be relied on
    // afterwards. A cut that took nothing records no undo step.
    const bool cut = mode == 2 && !clip.events.empty();
    clipboards()[id] = std::move(clip);
    if (cut) {
        out.changed = true;
        // Leaving events out does not disturb the order of the rest, so no sorting is asked for.
        commitEvents(s, "Cut events", std::move(kept), true);
    }
    return out;
}

// First the source is settled as a pointer, a count and a division, then the pasted events are
// derived from it and merged with the target's own. The checks that can refuse the paste come
// before the target's events are changed.
Outcome paste(SequenceStore& store, SeqId target, SeqId source, BarNumber bar, std::int32_t channel, std::int32_t mode)
{
    Outcome out;
    if (channel < 0 || channel > 16) {
        out.message = "Paste events: unknown channel " + std::to_string(channel);
        return out;
    }
    // The events to paste: the clipboard's (up to its limit), or all of sequence 98; read where they are.
    const Event* source0 = nullptr;
    std::size_t count = 0;
    std::int32_t fromDivision = 0;
    if (mode == 1) {
        auto it = clipboards().find(source);
        if (it == clipboards().end()) {
            out.message = "Paste events: the clipboard is empty";
            return out;
        }
        Clipboard& clip = it->second;
        const Ticks limit = clip.nextPasteLimit;
        clip.nextPasteLimit = -1; // the limit serves one paste
        source0 = clip.events.data();
        // The binary search relies on the clipboard being in tick order, which copying in store
        // order provides. A limit of 1920 takes the ticks up to 1919; a limit of 0 takes nothing,
        // and is used up all the same.
        count = limit < 0
                    ? clip.events.size()
                    : static_cast<std::size_t>(std::lower_bound(clip.events.begin(), clip.events.end(), limit,
                                                                [](const Event& e, Ticks t) { return e.tick < t; }) -
                                               clip.events.begin());
        fromDivision = clip.division;
    } else if (mode == 2) {
        const SequenceData& imported = store.peekOf(98);
        source0 = imported.events().data();
        count = imported.size();
        fromDivision = imported.division();
    } else {
        out.message = "Paste events: unknown mode " + std::to_string(mode);
        return out;
    }
    if (count == 0) return out;
    // Sequence 98 pasted into itself: its events are read before they change.
    std::vector<Event> own;
    if (mode == 2 && target == 98) {
        own.assign(source0, source0 + count);
        source0 = own.data();
    }

    Sequence& t = store.obtain(target);
    const SequenceData& d = t.peek();
    const EventId firstId = store.newEventIds(count);
    // The new ids are consecutive, so the last one must fit too: three events from id 100 take 100
    // to 102. The sum is made in 64 bits so that it cannot wrap before it is compared.
    if (firstId == 0 || std::int64_t(firstId) + std::int64_t(count) - 1 > std::numeric_limits<EventId>::max()) {
        out.message = "Paste events: no more event ids available";
        return out;
    }
    const Ticks at = d.timeMap().ticksOf(bar, 1, 0);
    const std::int64_t to = d.division();
    // A source division of 0 or less is read as the target's own, which also keeps the scaling
    // from dividing by zero.
    const std::int64_t from = fromDivision > 0 ? fromDivision : to;
    // Rounds to the nearest tick: from division 480 to 96, tick 13 becomes (13 * 96 + 240) / 480 =
    // 3.
    auto scaled = [&](Ticks v) { return from == to ? std::int64_t(v) : (std::int64_t(v) * to + from / 2) / from; };
    const std::uint64_t serial0 = d.lastSerial();
    auto pasted = [&](std::size_t i) {
        Event e = source0[i];
        e.id = firstId + static_cast<EventId>(i);
        e.tick = clampTick(at + scaled(e.tick));
        // A sounding length must not shrink to nothing: from 480 to 96, a length of 2 scales to 0
        // and is raised to 1. A length of 0 stays 0.
        if (e.length > 0) e.length = std::max<Ticks>(1, clampTick(scaled(e.length)));
        if (channel > 0 && isChannelStatus(e.status)) e.status = kindOf(e.status) + channel - 1;
        e.track = -1;
        e.serial = serial0 + 1 + i; // after the sequence's own events at the same tick
        return e;
    };
    // The pasted events keep their order unless a smaller division puts two of them on one tick out of rank.
    bool inOrder = true;
    // Only a smaller division can join ticks that were apart: from 480 to 96, ticks 3 and 4 both
    // become 1. Events that shared a tick in the source are in order already, so just neighbours
    // that newly meet need their ranks compared.
    for (std::size_t i = 1; i < count && inOrder && from > to; ++i)
        inOrder = source0[i - 1].tick == source0[i].tick || scaled(source0[i - 1].tick) != scaled(source0[i].tick) ||
                  sameTickRank(source0[i - 1].status) <= sameTickRank(source0[i].status);
    std::vector<Event> merged;
    merged.reserve(d.size() + count);
    const std::vector<Event>& existing = d.events();
    if (inOrder) {
        // One pass: the sequence's events and the pasted ones, made as they are merged.
        std::size_t a = 0, b = 0;
        // There is at least one event here, as an empty source has returned above.
        Event next = pasted(0);
        while (a < existing.size() || b < count) {
            // The pasted event goes first only when it sorts strictly before the sequence's next
            // one.
            if (b < count && (a == existing.size() || eventOrder(next, existing[a]))) {
                merged.push_back(std::move(next));
                if (++b < count) next = pasted(b);
            } else {
                merged.push_back(existing[a++]);
            }
        }
    } else {
        std::vector<Event> incoming;
        incoming.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            incoming.push_back(pasted(i));
        // Scaling keeps the ticks in ascending order, so sorting inside each tick is enough to
        // give the merge the sorted input it needs.
        orderWithinTicks(incoming);
        std::merge(existing.begin(), existing.end(), std::make_move_iterator(incoming.begin()),
                   std::make_move_iterator(incoming.end()), std::back_inserter(merged), eventOrder);
    }
    out.changed = true;
    commitEvents(t, mode == 1 ? "Paste events" : "Import MIDI file", std::move(merged), true);
    return out;
}

// Mode 4 touches the clipboard alone and does nothing when there is none. Modes 1 and 3 share one
// pass over the events, and mode 2 has its own, in which bar2 is a number of bars instead of a
// last bar.
Outcome deleteBars(SeqId id, Sequence& s, BarNumber bar1, BarNumber bar2, std::int32_t mode)
{
    Outcome out;
    if (mode == 4) {
        auto it = clipboards().find(id);
        if (it == clipboards().end()) return out;
        Clipboard& clip = it->second;
        const std::int64_t bar = std::max(bar1, 1) - 1;
        // With two copied bars starting at 0 and 1920 and ending at 3840, bar 2 sets the limit
        // 1920 and bar 3 sets 3840, which is the whole clipboard. Bar 4 is past the list and lifts
        // the limit.
        clip.nextPasteLimit = bar < std::int64_t(clip.barStarts.size()) ? clip.barStarts[std::size_t(bar)] : -1;
        return out;
    }
    const SequenceData& d = s.peek();
    std::vector<Event> events;
    events.reserve(d.size());
    if (mode == 1 || mode == 3) {
        const TickRange range = barRange(d, bar1, bar2);
        if (range.empty()) return out;
        const Ticks span = range.to - range.from;
        // These point into the sequence's own events, which stay unchanged until the commit, so
        // they must be used before it.
        const Event* lastTempo = nullptr;
        const Event* lastMeter = nullptr;
        bool tempoAtEnd = false, meterAtEnd = false;
        for (const Event& e : d.events()) {
            if (e.tick < range.from) {
                events.push_back(e);
            } else if (e.tick < range.to) {
                // Skipped before the change is noted: clearing bars that hold nothing but tempo
                // and time signatures records no step.
                if (mode == 3 && keptByClear(e)) {
                    events.push_back(e);
                    continue;
                }
                out.changed = true;
                if (e.status == status::Tempo)
                    lastTempo = &e;
                else if (e.status == status::TimeSignature)
                    lastMeter = &e;
            } else {
                // An event exactly at the end of the range moves to its start and takes over
                // there, so the deleted one of its type need not be carried along.
                tempoAtEnd |= e.tick == range.to && e.status == status::Tempo;
                meterAtEnd |= e.tick == range.to && e.status == status::TimeSignature;
                events.push_back(e);
                if (mode == 1) {
                    // Deleting the ticks 1920 up to 5760 moves an event from 5760 to 1920.
                    events.back().tick -= span;
                    out.changed = true;
                }
            }
        }
        // The tempo and meter in force after the deleted bars stay in force there.
        if (mode == 1) {
            if (lastTempo && !tempoAtEnd) {
                events.push_back(*lastTempo);
                events.back().tick = range.from;
            }
            if (lastMeter && !meterAtEnd) {
                events.push_back(*lastMeter);
                events.back().tick = range.from;
            }
        }
        // Clearing only leaves events out and keeps the order. Deleting may have added a tempo or
        // meter at the end of the list, so that list has to be sorted.
        if (out.changed) commitEvents(s, mode == 1 ? "Delete bars" : "Clear bars", std::move(events), mode == 3);
        return out;
    }
    if (mode == 2) {
        if (bar2 <= 0) {
            out.message = "Insert bars: no number of bars is given";
            return out;
        }
        const Ticks at = d.timeMap().ticksOf(bar1, 1, 0);
        // The new bars have the length of the meter at bar1: two bars of 1920 ticks open a gap of
        // 3840.
        const std::int64_t span = std::int64_t(bar2) * d.timeMap().meterOfBar(std::max(bar1, 1)).barTicks;
        // Tests the furthest tick that can result, so the narrowing cast in the loop below cannot
        // overflow.
        if (std::int64_t(std::max(d.lastTick(), at)) + span > std::numeric_limits<Ticks>::max()) {
            out.message = "Insert bars: " + std::to_string(bar2) + " bars do not fit into the song";
            return out;
        }
        // The tempo and meter that start at the bar stay there: the new bars take them.
        for (const Event& e : d.events()) {
            events.push_back(e);
            if (e.tick > at || (e.tick == at && !keptByClear(e))) {
                events.back().tick = static_cast<Ticks>(e.tick + span);
                out.changed = true;
            }
        }
        // Sorting is asked for because, at the bar's own tick, some events move away while a tempo
        // or meter stays.
        if (out.changed) commitEvents(s, "Insert bars", std::move(events), false);
        return out;
    }
    out.message = "Delete bars: unknown mode " + std::to_string(mode);
    return out;
}

} // namespace tq::edit
