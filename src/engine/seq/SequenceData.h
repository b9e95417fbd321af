#pragma once

// The contents of one sequence at one moment: its events in time order and its base timing.
// A SequenceData that has been published (to the undo history or to readers on other threads) is never
// changed again; Sequence copies it before an edit (see Sequence.h).

#include "engine/seq/Event.h"
#include "engine/seq/IdIndex.h"
#include "engine/seq/TimeMap.h"
#include "engine/smf/SmfFile.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tq {

class SequenceData
{
  public:
    SequenceData();

    // Base timing, in force where the events hold no tempo or time signature at tick 0.
    std::int32_t division() const { return division_; }
    std::int32_t baseNumerator() const { return baseNumerator_; }
    std::int32_t baseDenominator() const { return baseDenominator_; }
    std::int32_t baseTempoUs() const { return baseTempoUs_; }
    void setBaseTimeSignature(std::int32_t numerator, std::int32_t denominator);
    void setBaseTempoUs(std::int32_t us) { baseTempoUs_ = us; }
    // Changes the division and rescales every tick and length to it.
    void rescaleDivision(std::int32_t division);

    // Chunks other than tracks from a loaded file, written back on save.
    std::vector<smf::Chunk> otherChunks;
    // The tick of each loaded track's end (its end-of-track event), so that a save keeps the song's length
    // and the loaded tracks, an empty one too. Empty for a sequence that was not loaded from a file.
    std::vector<Ticks> trackEnds;

    const std::vector<Event>& events() const { return events_; }
    bool empty() const { return events_.empty(); }
    std::size_t size() const { return events_.size(); }
    // Index of the event in events(), -1 when unknown.
    std::ptrdiff_t indexOf(EventId id) const;
    const Event* find(EventId id) const;

    // Adds an event (its id must be new); it is placed after the events of the same tick and rank.
    void insert(Event e);
    // Replaces every event (ids must be unique); keeps their serial order among equal ticks.
    void assign(std::vector<Event> events);
    // As assign, for events already in store order whose serials are set (the largest is lastSerial).
    void assignInOrder(std::vector<Event> events, std::uint32_t lastSerial);
    // As assignInOrder, with the index of the events' ids and their time signatures (tick, numerator,
    // denominator) in order already made, as rebuilding them from the events would make them.
    void assignInOrder(std::vector<Event> events, std::uint32_t lastSerial, IdIndex index,
                       const std::vector<TimeMap::Change>& meter);
    bool erase(EventId id);
    // Changes an event in place; the event is moved to its new place when its tick or status changed.
    bool modify(EventId id, const std::function<void(Event&)>& change);
    void clear();
    // A new SequenceData with this one's base timing, other chunks and insertion counter but no events (for an
    // edit that assigns every event anew).
    std::shared_ptr<SequenceData> copyWithoutEvents() const;

    const TimeMap& timeMap() const { return *timeMap_; }
    // The meter map itself, for a reader that needs it without holding the whole snapshot.
    const std::shared_ptr<const TimeMap>& sharedTimeMap() const { return timeMap_; }
    // The tempo at tick 0 in microseconds per quarter.
    std::int32_t initialTempoUs() const;
    // Time signature at tick 0 (numerator, denominator).
    std::pair<std::int32_t, std::int32_t> initialTimeSignature() const;
    // Last tick of the sequence (a note counts to its end); 0 when empty.
    Ticks lastTick() const;

    // Serials stay below 2^32: once the counter passes 2^31, the next insert or assign numbers the events anew
    // in store order (their order stays), so a caller may count on room for 2^31 more after lastSerial().
    std::uint32_t nextSerial() { return static_cast<std::uint32_t>(++serial_); }
    std::uint32_t lastSerial() const { return static_cast<std::uint32_t>(serial_); }
    // Puts the insertion counter back (undo of added events).
    void restoreLastSerial(std::uint64_t serial) { serial_ = serial; }

  private:
    void rebuildIndexAndTimeMap();
    void renumberSerialsIfHigh();
    void reindexFrom(std::size_t first);
    void sortAndIndex();
    void rebuildTimeMap();
    std::size_t placeFor(const Event& e) const;

    std::int32_t division_;
    std::int32_t baseNumerator_;
    std::int32_t baseDenominator_;
    std::int32_t baseTempoUs_;
    std::vector<Event> events_;
    IdIndex index_;
    std::shared_ptr<const TimeMap> timeMap_; // shared between copies until the meter changes
    std::uint64_t serial_ = 0;

    // lastTick() once computed (-1 unknown); a copy or any change of the events starts unknown again.
    struct LastTickCache
    {
        mutable std::atomic<std::int64_t> value{-1};
        LastTickCache() = default;
        LastTickCache(const LastTickCache&) {}
        LastTickCache& operator=(const LastTickCache&)
        {
            value = -1;
            return *this;
        }
    };
    LastTickCache lastTick_;
};

// Order of the store: tick, then same-tick rank, then insertion.
bool eventOrder(const Event& a, const Event& b);
// Sorts events by eventOrder, keeping the order of equal ones (as std::stable_sort would).
void stableSortEvents(std::vector<Event>& events);
// Sorts [first, last) by tick only, keeping the order of events at the same tick.
void stableSortByTick(Event* first, Event* last);
// The places of events[base, end) in tick order, keeping their order at equal ticks.
void tickOrderOf(const std::vector<Event>& events, std::size_t base, std::vector<std::uint32_t>& places);
// Puts events in store order when events[0, base) are in store order already and `tail` lists the places of all
// the others in tick order, their serials rising along it above those of the first part: the order stableSortEvents
// gives, each event moved at most once. Reorders `tail`.
void mergeTail(std::vector<Event>& events, std::size_t base, std::vector<std::uint32_t>& tail);

} // namespace tq
