#pragma once

// Bar-range edits of a sequence and the event clipboards.
//
// Each edit reads the sequence's events, builds the new list and commits it as one undo step under its
// description; an edit that changes nothing records no step. Bars count from 1 (0 or less counts as 1) and a
// range runs from the first tick of its first bar to the first tick of the bar after its last. A channel
// selection is 16 characters, "1" for a chosen channel, channel 1 first; missing characters count as "0".
//
// The clipboard: one per sequence that was copied from (SmfEditCopy). It keeps the events with their ticks from
// the start of the first copied bar, the division they are in and the starts of the copied bars, so that a paste
// into a sequence of another division or meter lands at the same musical places.

#include "engine/seq/Event.h"
#include "engine/seq/Sequence.h"
#include "engine/seq/SequenceStore.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tq::edit {

using ChannelSet = std::array<bool, 16>;

// The channels of a 16-character selection (nullptr: none).
ChannelSet channelsOf(const char* selection);

struct Clipboard
{
    std::vector<Event> events;    // store order; ticks from the start of the first copied bar; no ids
    std::int32_t division = 480;  // the ticks per quarter of the events
    std::vector<Ticks> barStarts; // start of each copied bar (the first 0) and the end of the last one
    // SmfEditDelete mode 4: the next paste from this clipboard takes only the events before this tick; the
    // clipboard itself keeps them all. -1: no limit.
    Ticks nextPasteLimit = -1;
};

// The clipboards by the sequence they were taken from.
std::map<SeqId, Clipboard>& clipboards();

// What an edit did, for the caller to report.
struct Outcome
{
    bool changed = false;
    std::int32_t notMoved = 0; // transpose: notes left where they were, as they would leave 0..127
    std::int32_t atStart = 0;  // slide: events that reached the start of the sequence
    std::string message;       // a problem for the user (GetTqSeqMessage), empty when none
};

Outcome adjust(Sequence& s, BarNumber first, BarNumber last, const ChannelSet& channels, bool notes, bool controllers,
               std::int32_t controllerType, std::int32_t newFirst, std::int32_t newLast);
Outcome switchChannels(Sequence& s, BarNumber first, BarNumber last, const std::array<std::uint8_t, 16>& map);
// resolution 0 quarter, 1 quarter triplet, 2 eighth, 3 eighth triplet, 4 16th, 5 16th triplet, 6 32nd,
// 7 32nd triplet: each selected note starts at the grid point of its bar nearest to its start (the later one
// of two as near); its length stays.
Outcome quantize(Sequence& s, BarNumber first, BarNumber last, const ChannelSet& channels, std::int32_t resolution);
// The kind selection's 16 boxes: notes, controllers, patches, wheel, lyrics, chords, styles, multi voices,
// system exclusive, tempo, aftertouch, text, markers, parts, time signatures, melody. mode 1 copies, 2 cuts.
Outcome copy(SeqId id, Sequence& s, BarNumber first, BarNumber last, const ChannelSet& channels, const char* kinds,
             std::int32_t controller, std::int32_t mode);
// mode 1: the clipboard of `source`; mode 2: all of `imported` (sequence 98). channel 1..16 moves every
// pasted channel message to that channel, 0 keeps them.
Outcome paste(SequenceStore& store, SeqId target, SeqId source, BarNumber bar, std::int32_t channel, std::int32_t mode);
// mode 1 deletes bars bar1..bar2 (the later bars close up), 2 inserts bar2 empty bars at bar1, 3 empties bars
// bar1..bar2 but for their tempo and time signatures, 4 limits the next paste from the clipboard of `id` to
// its bars before bar1 (the clipboard keeps its events).
Outcome deleteBars(SeqId id, Sequence& s, BarNumber bar1, BarNumber bar2, std::int32_t mode);
// Each variety 0..10. Notes: pitch (one semitone up or down, by chance), velocity, start and length; programs of
// the bass family (32..39, counted from 0) change to another bass by chance.
Outcome humanize(Sequence& s, BarNumber first, BarNumber last, const ChannelSet& channels, std::int32_t bassPatch,
                 std::int32_t pitch, std::int32_t velocity, std::int32_t noteStart, std::int32_t noteLength);
// channel -1 all, else 0..15; kind 0 channel messages, 1 lyrics, 2 texts. Events do not move before tick 0.
Outcome slide(Sequence& s, BarNumber first, BarNumber last, std::int32_t channel, std::int32_t kind, Ticks ticks);
// Notes (and key aftertouch) of the selected channels but the drum channel 10; chords when `chords`. A note
// that would leave 0..127 stays where it is and is counted in notMoved.
Outcome transpose(Sequence& s, BarNumber first, BarNumber last, const ChannelSet& channels, std::int32_t semitones,
                  bool chords);
// snap: each trigger note moves to the nearest note start of snapChannel within one note of the resolution
// (0 eighth, 1 sixteenth, 2 32nd). createBars: with two triggers or more, each stretch between two becomes a bar
// of the meter at the start (the tempo changes so that it sounds as long as before; later meter changes go).
Outcome processBarTriggers(SequenceStore& store, Sequence& s, std::int32_t triggerChannel, std::int32_t triggerNote,
                           std::int32_t snapChannel, std::int32_t snapResolution, bool snap, bool createBars);

// Humanize draws from a generator seeded with this value when set, else from a fresh random seed per call.
void setHumanizeSeed(std::optional<std::uint64_t> seed);

} // namespace tq::edit
