#pragma once

// The event list's layout: one page of a sequence's events that pass a channel and a kind filter, one event per
// row in six columns (time, channel, kind, value 1, value 2, length), row 0 the header, each cell with its text
// and its rectangle in pixels.
//
// Cost: one page is laid out from the event's place in the store. Without a filter the n-th event is found at
// once; with a filter the places of the passing events are gathered once per snapshot and filter and kept, so
// that a page turn costs the same whatever the sequence's length.

#include "engine/seq/Sequence.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tq::views {

struct EventListCell
{
    EventId eventId = -1; // -1 for the header and for rows without an event
    std::int32_t status = 0;
    std::int32_t row = 0;
    std::int32_t column = 0;
    std::string text;
    std::int32_t left = 0, top = 0, width = 0, height = 0;
};

struct EventListRequest
{
    SeqId seq = 0;
    std::int32_t barOffset = 0;    // bars before the listed range
    std::int32_t barLength = 0;    // bars listed; 0 or less: the whole sequence
    std::int32_t firstEventNr = 0; // from 1 among the passing events; used when firstTick is negative
    std::int32_t firstTick = -1;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t channelFilter = 0; // 0 all, 1..16
    std::int32_t typeFilter = 0;    // the event list's kind rows 0..10
};

struct EventListResult
{
    std::int32_t firstEventNr = 1;
    std::int32_t firstTick = 0;
    std::int32_t eventCount = 0;
    std::int32_t numberOfRows = 1;
};

// Whether an event passes the kind filter row (0 all, 1 notes, 2 controllers, 3 programs, 4 wheel and aftertouch,
// 5 tempo and time signature, 6 system exclusive, 7 texts, lyrics and markers, 8 chords, 9 styles and parts,
// 10 multi voices) and the channel filter (0 all, 1..16: channel messages of that channel).
bool passesEventListFilter(const Event& e, std::int32_t channelFilter, std::int32_t typeFilter);

class EventListLayout
{
  public:
    static constexpr std::int32_t kColumns = 6;
    static constexpr std::int32_t kRowHeight = 18;

    // `data` is the sequence's current snapshot (null: an unknown sequence, listed as empty).
    EventListResult create(const Sequence::Snapshot& data, bool cacheable, const EventListRequest& request);
    // Element row * 6 + column of the last layout; nullptr outside it.
    const EventListCell* element(std::int32_t index) const;
    // The element under the point, -1 outside every cell.
    std::int32_t elementAt(std::int32_t x, std::int32_t y) const;
    // The row of the event playing at `tick` in sequence `seq`: -1 before the first listed event or for another
    // sequence; the number of rows once the tick has passed the page's last event.
    std::int32_t rowPlayingAt(SeqId seq, Ticks tick) const;
    // The first tick after `tick` at which rowPlayingAt can answer otherwise; kNoLiveChange when none.
    Ticks nextRowChangeAfter(SeqId seq, Ticks tick) const;
    SeqId sequence() const { return seq_; }
    void clear();

  private:
    const std::vector<std::uint32_t>& passing(const Sequence::Snapshot& data, bool cacheable, std::size_t lo,
                                              std::size_t hi, std::int32_t channel, std::int32_t type);

    SeqId seq_ = -1;
    std::vector<EventListCell> cells_;
    std::vector<Ticks> rowTicks_; // per row, -1 for the header and rows without an event
    Ticks afterPageTick_ = -1;    // tick of the first passing event after the page, -1 none
    std::int32_t rows_ = 0;

    // Places of the passing events, kept for one snapshot and filter.
    std::weak_ptr<const SequenceData> cacheData_;
    const SequenceData* cacheKey_ = nullptr;
    std::size_t cacheLo_ = 0, cacheHi_ = 0;
    std::int32_t cacheChannel_ = -1, cacheType_ = -1;
    std::vector<std::uint32_t> cache_;
};

EventListLayout& eventListView();

} // namespace tq::views
