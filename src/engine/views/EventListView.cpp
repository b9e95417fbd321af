/*
 * Lays out one page of a sequence's events as text cells with pixel rectangles and answers
 * questions about that page. create() narrows the events to a bar range, sends them through
 * passing() if a filter is set, picks the first event by number or tick, and fills the cells and
 * row ticks. elementAt(), rowPlayingAt() and nextRowChangeAfter() work from what the last create()
 * stored. The list of passing events can outlive a page and serve the next create(), while clear()
 * drops it along with the page.
 */
#include "engine/views/EventListView.h"

#include "engine/seq/EventText.h"

#include <algorithm>

namespace tq::views {

namespace {

constexpr const char* kEventListHeader[EventListLayout::kColumns] = {"Time",    "Chan",    "Event",
                                                                     "Value 1", "Value 2", "Length"};
// Column widths in thousandths of the width; the last column takes what is left. At the window's usual width the
// Event column holds the kind names up to "Timesignature" in the bold list font, and every header its text.
constexpr std::int32_t kEventListWidths[EventListLayout::kColumns] = {180, 80, 235, 220, 115, 170};

// Kinds without a name from kindName() still get a text: note offs by name, others by their
// number.
std::string eventListKindText(const Event& e)
{
    std::string name = kindName(e.status);
    if (!name.empty()) return name;
    const int k = kindOf(e.status);
    if (k == status::NoteOff) return "Note Off";
    if (isMetaStatus(k)) return "Meta " + std::to_string(k);
    return "Kind " + std::to_string(k);
}

std::string eventListCellText(const Event& e, const TimeMap& map, std::int32_t column)
{
    switch (column) {
    case 0:
        return map.positionText(e.tick);
    case 1:
        // Channels are stored from 0 and shown from 1; events without a channel leave the cell
        // empty.
        return isChannelStatus(e.status) ? std::to_string(channelOf(e.status) + 1) : std::string();
    case 2:
        return eventListKindText(e);
    case 3:
        return value1Text(e);
    case 4:
        return value2Text(e);
    default:
        return isNote(e.status) ? map.lengthText(e.tick, e.length) : std::string();
    }
}

bool kindInRow(int k, std::int32_t row)
{
    switch (row) {
    case 0:
        return true;
    case 1:
        return k == status::NoteOn || k == status::NoteOff;
    case 2:
        return k == status::Controller;
    case 3:
        return k == status::Program;
    case 4:
        return k == status::PitchWheel || k == status::KeyAftertouch || k == status::ChannelAftertouch;
    case 5:
        return k == status::Tempo || k == status::TimeSignature;
    case 6:
        return k == status::SysEx;
    case 7:
        return isTextMeta(k);
    case 8:
        return k == status::Chord;
    case 9:
        return k == status::Style || k == status::StylePart;
    case 10:
        return k == status::MultiVoice || k == status::VoiceNote;
    default:
        return false;
    }
}

} // namespace

bool passesEventListFilter(const Event& e, std::int32_t channelFilter, std::int32_t typeFilter)
{
    // With a channel chosen, events that have no channel, such as tempo, are rejected too. A
    // filter outside 1..16 lets all channels through.
    if (channelFilter >= 1 && channelFilter <= 16 &&
        (!isChannelStatus(e.status) || channelOf(e.status) != channelFilter - 1))
        return false;
    return kindInRow(kindOf(e.status), typeFilter);
}

const std::vector<std::uint32_t>& EventListLayout::passing(const Sequence::Snapshot& data, bool cacheable,
                                                           std::size_t lo, std::size_t hi, std::int32_t channel,
                                                           std::int32_t type)
{
    // The address alone is not enough: a new snapshot may be allocated where a freed one was. The
    // expired weak pointer reveals that case.
    const bool hit = cacheable && cacheKey_ == data.get() && !cacheData_.expired() && cacheLo_ == lo &&
                     cacheHi_ == hi && cacheChannel_ == channel && cacheType_ == type;
    if (hit) return cache_;
    cache_.clear();
    // The key is dropped before the rebuild, so returning early for a null snapshot leaves no
    // entry that could match later.
    cacheKey_ = nullptr;
    cacheData_.reset();
    if (!data) return cache_; // no such sequence: nothing passes
    const std::vector<Event>& events = data->events();
    for (std::size_t i = lo; i < hi; ++i)
        if (passesEventListFilter(events[i], channel, type)) cache_.push_back(std::uint32_t(i));
    // A weak pointer lets the cache recognise the snapshot without keeping it alive.
    cacheData_ = cacheable ? std::weak_ptr<const SequenceData>(data) : std::weak_ptr<const SequenceData>();
    cacheKey_ = cacheable ? data.get() : nullptr;
    cacheLo_ = lo;
    cacheHi_ = hi;
    cacheChannel_ = channel;
    cacheType_ = type;
    return cache_;
}

EventListResult EventListLayout::create(const Sequence::Snapshot& data, bool cacheable, const EventListRequest& q)
{
    seq_ = q.seq;
    cells_.clear();
    rowTicks_.clear();
    afterPageTick_ = -1;
    // The header counts as a row: a height of 100 gives five rows, the header and four events.
    // Even a height of 0 leaves the header.
    rows_ = std::max<std::int32_t>(1, q.height / kRowHeight);
    const std::int32_t width = std::max<std::int32_t>(q.width, kColumns);

    // Which store places are listed: [lo, hi) by the bar range, then the filter.
    const std::vector<Event>* events = data ? &data->events() : nullptr;
    std::size_t lo = 0, hi = events ? events->size() : 0;
    if (data && q.barLength > 0) {
        const TimeMap& map = data->timeMap();
        // Bars count from 1, so offset 4 and length 2 list from the start of bar 5 up to, but not
        // including, the start of bar 7.
        const Ticks start = map.ticksOf(std::max(q.barOffset, 0) + 1, 1, 0);
        const Ticks end = map.ticksOf(std::max(q.barOffset, 0) + q.barLength + 1, 1, 0);
        auto byTick = [](const Event& e, Ticks t) { return e.tick < t; };
        lo = std::size_t(std::lower_bound(events->begin(), events->end(), start, byTick) - events->begin());
        // Searching from lo onward keeps hi from falling below lo.
        hi = std::size_t(std::lower_bound(events->begin() + std::ptrdiff_t(lo), events->end(), end, byTick) -
                         events->begin());
    }
    const bool filtered = q.typeFilter != 0 || (q.channelFilter >= 1 && q.channelFilter <= 16);
    const std::vector<std::uint32_t>* places =
        filtered ? &passing(data, cacheable, lo, hi, q.channelFilter, q.typeFilter) : nullptr;
    const std::int32_t count = std::int32_t(filtered ? places->size() : hi - lo);
    // Maps an event number, counted from 1 among the listed events, to its store index. Callers
    // must keep nr within 1..count.
    auto placeOf = [&](std::int32_t nr) {
        return filtered ? std::size_t((*places)[std::size_t(nr - 1)]) : lo + std::size_t(nr - 1);
    };

    EventListResult result;
    result.eventCount = count;
    result.numberOfRows = rows_;
    std::int32_t first = q.firstEventNr;
    if (q.firstTick >= 0 && count > 0) {
        // The first passing event at or after the tick.
        std::int32_t a = 1, b = count + 1;
        // Binary search over the listed events, which relies on their tick order. If all of them
        // lie before the tick, a ends at count + 1 and the clamp below turns that into the last
        // event.
        while (a < b) {
            const std::int32_t m = a + (b - a) / 2;
            if ((*events)[placeOf(m)].tick < q.firstTick)
                a = m + 1;
            else
                b = m;
        }
        first = a;
    }
    // The inner max keeps the clamp bounds valid for an empty list, where first becomes 1.
    first = std::clamp(first, 1, std::max(count, 1));
    result.firstEventNr = first;
    result.firstTick = count > 0 ? (*events)[placeOf(first)].tick : 0;

    std::int32_t lefts[kColumns + 1];
    lefts[0] = 0;
    // The last column takes the remainder, so rounding leaves no gap: at width 500 the first five
    // columns take 90, 40, 117, 110 and 57, leaving 86.
    for (std::int32_t c = 0; c < kColumns; ++c)
        lefts[c + 1] = c + 1 == kColumns ? width : lefts[c] + width * kEventListWidths[c] / 1000;

    cells_.reserve(std::size_t(rows_) * kColumns);
    rowTicks_.assign(std::size_t(rows_), -1);
    for (std::int32_t r = 0; r < rows_; ++r) {
        const std::int32_t nr = first + r - 1;
        const Event* e = r > 0 && nr <= count ? &(*events)[placeOf(nr)] : nullptr;
        if (e) rowTicks_[std::size_t(r)] = e->tick;
        for (std::int32_t c = 0; c < kColumns; ++c) {
            EventListCell cell;
            cell.row = r;
            cell.column = c;
            cell.left = lefts[c];
            cell.top = r * kRowHeight;
            cell.width = lefts[c + 1] - lefts[c];
            cell.height = kRowHeight;
            if (r == 0) {
                cell.text = kEventListHeader[c];
            } else if (e) {
                cell.eventId = e->id;
                cell.status = e->status;
                cell.text = eventListCellText(*e, data->timeMap(), c);
            }
            cells_.push_back(std::move(cell));
        }
    }
    // The page shows events first to first + rows_ - 2, since the header uses one row; this is the
    // number of the one that follows.
    const std::int32_t after = first + rows_ - 1;
    if (after <= count) afterPageTick_ = (*events)[placeOf(after)].tick;
    return result;
}

const EventListCell* EventListLayout::element(std::int32_t index) const
{
    if (index < 0 || std::size_t(index) >= cells_.size()) return nullptr;
    return &cells_[std::size_t(index)];
}

std::int32_t EventListLayout::elementAt(std::int32_t x, std::int32_t y) const
{
    // Integer division rounds toward zero, so without this test a y of -5 would land in the header
    // row.
    if (y < 0 || x < 0) return -1;
    const std::int32_t row = y / kRowHeight;
    if (row >= rows_) return -1;
    for (std::int32_t c = 0; c < kColumns; ++c) {
        const EventListCell& cell = cells_[std::size_t(row * kColumns + c)];
        if (x >= cell.left && x < cell.left + cell.width) return row * kColumns + c;
    }
    return -1;
}

std::int32_t EventListLayout::rowPlayingAt(SeqId seq, Ticks tick) const
{
    // With one row there is only the header, and after clear() there is none, so no event can be
    // playing.
    if (seq != seq_ || rows_ <= 1) return -1;
    if (afterPageTick_ >= 0 && tick >= afterPageTick_) return rows_;
    std::int32_t playing = -1;
    for (std::int32_t r = 1; r < rows_; ++r) {
        const Ticks t = rowTicks_[std::size_t(r)];
        // Row ticks ascend and -1 ends the filled rows, so the scan can stop early. Of several
        // events on the same tick, the lowest row is chosen.
        if (t < 0 || t > tick) break;
        playing = r;
    }
    return playing;
}

Ticks EventListLayout::nextRowChangeAfter(SeqId seq, Ticks tick) const
{
    if (seq != seq_ || rows_ <= 1) return kNoLiveChange;
    // From that tick on rowPlayingAt() keeps answering rows_, so no further change is due.
    if (afterPageTick_ >= 0 && tick >= afterPageTick_) return kNoLiveChange;
    Ticks next = afterPageTick_ >= 0 ? afterPageTick_ : kNoLiveChange;
    for (std::int32_t r = 1; r < rows_; ++r) {
        const Ticks t = rowTicks_[std::size_t(r)];
        if (t < 0) break;
        // The first row tick beyond the given one is the next change; if no row has one, the event
        // after the page supplies it.
        if (t > tick) return std::min(next, t);
    }
    return next;
}

void EventListLayout::clear()
{
    seq_ = -1;
    cells_.clear();
    rowTicks_.clear();
    afterPageTick_ = -1;
    // Zero rows make elementAt() return -1 before it would index the emptied cells.
    rows_ = 0;
    cacheData_.reset();
    cacheKey_ = nullptr;
    cache_.clear();
}

EventListLayout& eventListView()
{
    static EventListLayout layout;
    return layout;
}

} // namespace tq::views
