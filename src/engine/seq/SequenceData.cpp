#include "engine/seq/SequenceData.h"

#include <algorithm>
#include <limits>

namespace tq {

bool eventOrder(const Event& a, const Event& b)
{
    if (a.tick != b.tick) return a.tick < b.tick;
    const int ra = sameTickRank(a.status);
    const int rb = sameTickRank(b.status);
    if (ra != rb) return ra < rb;
    return a.serial < b.serial;
}

namespace {

// Index lists of the sorts below, kept between calls (one sort at a time per thread).
thread_local std::vector<std::uint64_t> orderScratch;

// Moves the events so that the one at from(i) goes to place i, following each cycle of the permutation once;
// from(i) reads the list and done(i) marks place i as filled.
template <typename From, typename Done> void applyOrder(Event* events, std::size_t n, From from, Done done)
{
    for (std::size_t i = 0; i < n; ++i) {
        if (from(i) == i) continue;
        Event held = std::move(events[i]);
        std::size_t place = i;
        while (from(place) != i) {
            const std::size_t next = from(place);
            events[place] = std::move(events[next]);
            done(place);
            place = next;
        }
        events[place] = std::move(held);
        done(place);
    }
}

// Sorts events[0, n) by small keys (the order's fields and the position, so that equal events keep theirs) and
// then moves each event once to its place: the order of a stable sort, without moving whole events around in a
// merge. The key buffers are kept between calls.
void sortByKeys(Event* events, std::size_t n, bool tickOnly)
{
    struct Key
    {
        std::uint64_t tickRank;
        std::uint64_t serial;
        std::uint32_t at;
    };
    thread_local std::vector<Key> keys;
    thread_local std::vector<std::uint32_t> from;
    keys.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Event& e = events[i];
        const std::uint64_t tick = static_cast<std::uint32_t>(e.tick) ^ 0x80000000u; // signed order
        keys[i] = tickOnly ? Key{tick, 0, static_cast<std::uint32_t>(i)}
                           : Key{tick << 2 | static_cast<std::uint64_t>(sameTickRank(e.status)), e.serial,
                                 static_cast<std::uint32_t>(i)};
    }
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        if (a.tickRank != b.tickRank) return a.tickRank < b.tickRank;
        if (a.serial != b.serial) return a.serial < b.serial;
        return a.at < b.at;
    });
    // keys[i].at is the event that goes to place i.
    from.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        from[i] = keys[i].at;
    applyOrder(
        events, n, [&](std::size_t i) { return std::size_t(from[i]); },
        [&](std::size_t i) { from[i] = static_cast<std::uint32_t>(i); });
}

// Sorts events[0, n) by tick, keeping the order of events at the same tick: one 64-bit key per event (the tick
// above its position), so that a plain sort of numbers is stable.
void sortByTickKeys(Event* events, std::size_t n)
{
    std::vector<std::uint64_t>& keys = orderScratch;
    keys.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        keys[i] = std::uint64_t(static_cast<std::uint32_t>(events[i].tick) ^ 0x80000000u) << 32 | i;
    std::sort(keys.begin(), keys.end());
    // The low half of keys[i] is the event that goes to place i.
    applyOrder(
        events, n, [&](std::size_t i) { return std::size_t(static_cast<std::uint32_t>(keys[i])); },
        [&](std::size_t i) { keys[i] = i; });
}

} // namespace

void stableSortEvents(std::vector<Event>& events)
{
    sortByKeys(events.data(), events.size(), false);
}

void stableSortByTick(Event* first, Event* last)
{
    const auto byTick = [](const Event& a, const Event& b) { return a.tick < b.tick; };
    if (std::is_sorted(first, last, byTick)) return;
    const std::size_t n = static_cast<std::size_t>(last - first);
    if (n <= std::numeric_limits<std::uint32_t>::max())
        sortByTickKeys(first, n);
    else
        sortByKeys(first, n, true);
}

void tickOrderOf(const std::vector<Event>& events, std::size_t base, std::vector<std::uint32_t>& places)
{
    const std::size_t n = events.size() - std::min(base, events.size());
    places.resize(n);
    bool sorted = true;
    for (std::size_t i = 0; i < n; ++i) {
        places[i] = static_cast<std::uint32_t>(base + i);
        sorted &= i == 0 || events[base + i - 1].tick <= events[base + i].tick;
    }
    if (sorted) return;
    std::vector<std::uint64_t>& keys = orderScratch;
    keys.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        keys[i] = std::uint64_t(static_cast<std::uint32_t>(events[base + i].tick) ^ 0x80000000u) << 32 | (base + i);
    std::sort(keys.begin(), keys.end());
    for (std::size_t i = 0; i < n; ++i)
        places[i] = static_cast<std::uint32_t>(keys[i]);
}

void mergeTail(std::vector<Event>& events, std::size_t base, std::vector<std::uint32_t>& tail)
{
    const std::size_t n = events.size();
    thread_local std::vector<std::uint32_t> held;
    // By rank within each tick, in tail order within a rank.
    for (std::size_t group = 0; group < tail.size();) {
        const Ticks tick = events[tail[group]].tick;
        std::size_t end = group + 1;
        bool ranked = true;
        for (; end < tail.size() && events[tail[end]].tick == tick; ++end)
            ranked &= sameTickRank(events[tail[end - 1]].status) <= sameTickRank(events[tail[end]].status);
        if (!ranked) {
            held.assign(tail.begin() + static_cast<std::ptrdiff_t>(group),
                        tail.begin() + static_cast<std::ptrdiff_t>(end));
            std::size_t out = group;
            for (int rank = 0; rank < 3; ++rank)
                for (const std::uint32_t i : held)
                    if (sameTickRank(events[i].status) == rank) tail[out++] = i;
        }
        group = end;
    }
    // Merged with the first part: at the same tick and rank its events come first (their serials are lower).
    std::vector<std::uint64_t>& order = orderScratch;
    order.resize(n);
    std::size_t h = 0, t = 0;
    for (std::size_t i = 0; i < n; ++i)
        order[i] = t == tail.size() || (h < base && !eventOrder(events[tail[t]], events[h])) ? h++ : tail[t++];
    applyOrder(
        events.data(), n, [&](std::size_t i) { return std::size_t(order[i]); }, [&](std::size_t i) { order[i] = i; });
}

SequenceData::SequenceData()
    : division_(kDefaultDivision), baseNumerator_(kDefaultNumerator), baseDenominator_(kDefaultDenominator),
      baseTempoUs_(kDefaultTempoUs)
{
    rebuildTimeMap();
}

void SequenceData::setBaseTimeSignature(std::int32_t numerator, std::int32_t denominator)
{
    baseNumerator_ = numerator;
    baseDenominator_ = denominator;
    rebuildTimeMap();
}

void SequenceData::rescaleDivision(std::int32_t division)
{
    lastTick_.value = -1;
    if (division <= 0 || division == division_) return;
    const std::int64_t from = division_;
    auto scale = [&](Ticks t) {
        const std::int64_t v = (std::int64_t(t) * division + from / 2) / from;
        return static_cast<Ticks>(std::clamp<std::int64_t>(v, 0, std::numeric_limits<Ticks>::max()));
    };
    for (Event& e : events_) {
        e.tick = scale(e.tick);
        if (e.length > 0) e.length = scale(e.length);
    }
    for (Ticks& end : trackEnds)
        end = scale(end);
    division_ = division;
    sortAndIndex();
}

std::ptrdiff_t SequenceData::indexOf(EventId id) const
{
    return static_cast<std::ptrdiff_t>(index_.find(id));
}

const Event* SequenceData::find(EventId id) const
{
    const std::ptrdiff_t i = indexOf(id);
    return i < 0 ? nullptr : &events_[static_cast<std::size_t>(i)];
}

std::size_t SequenceData::placeFor(const Event& e) const
{
    return static_cast<std::size_t>(std::upper_bound(events_.begin(), events_.end(), e, eventOrder) - events_.begin());
}

void SequenceData::insert(Event e)
{
    lastTick_.value = -1;
    if (e.serial == 0)
        e.serial = nextSerial();
    else
        serial_ = std::max<std::uint64_t>(serial_, e.serial);
    const bool meter = e.status == status::TimeSignature;
    const std::size_t at = placeFor(e);
    events_.insert(events_.begin() + static_cast<std::ptrdiff_t>(at), std::move(e));
    reindexFrom(at);
    if (meter) rebuildTimeMap();
    renumberSerialsIfHigh();
}

void SequenceData::assign(std::vector<Event> events)
{
    lastTick_.value = -1;
    events_ = std::move(events);
    for (Event& e : events_) {
        if (e.serial == 0)
            e.serial = nextSerial();
        else
            serial_ = std::max<std::uint64_t>(serial_, e.serial);
    }
    sortAndIndex();
    renumberSerialsIfHigh();
}

void SequenceData::assignInOrder(std::vector<Event> events, std::uint32_t lastSerial)
{
    lastTick_.value = -1;
    events_ = std::move(events);
    serial_ = std::max<std::uint64_t>(serial_, lastSerial);
    rebuildIndexAndTimeMap();
    renumberSerialsIfHigh();
}

void SequenceData::assignInOrder(std::vector<Event> events, std::uint32_t lastSerial, IdIndex index,
                                 const std::vector<TimeMap::Change>& meter)
{
    lastTick_.value = -1;
    events_ = std::move(events);
    serial_ = std::max<std::uint64_t>(serial_, lastSerial);
    index_ = std::move(index);
    timeMap_ = std::make_shared<const TimeMap>(division_, baseNumerator_, baseDenominator_, meter);
    renumberSerialsIfHigh();
}

void SequenceData::renumberSerialsIfHigh()
{
    if (serial_ <= (std::uint64_t(1) << 31)) return;
    // Events in store order are in serial order among equal ticks and ranks, so numbering them along it keeps
    // every order the serials give.
    std::uint32_t n = 0;
    for (Event& e : events_)
        e.serial = ++n;
    serial_ = n;
}

bool SequenceData::erase(EventId id)
{
    lastTick_.value = -1;
    const std::ptrdiff_t i = indexOf(id);
    if (i < 0) return false;
    const bool meter = events_[static_cast<std::size_t>(i)].status == status::TimeSignature;
    events_.erase(events_.begin() + i);
    index_.erase(id);
    reindexFrom(static_cast<std::size_t>(i));
    if (meter) rebuildTimeMap();
    return true;
}

bool SequenceData::modify(EventId id, const std::function<void(Event&)>& change)
{
    lastTick_.value = -1;
    const std::ptrdiff_t i = indexOf(id);
    if (i < 0) return false;
    Event& e = events_[static_cast<std::size_t>(i)];
    const Ticks oldTick = e.tick;
    const int oldStatus = e.status;
    change(e);
    e.id = id;
    const bool meter = oldStatus == status::TimeSignature || e.status == status::TimeSignature;
    if (e.tick != oldTick || sameTickRank(e.status) != sameTickRank(oldStatus)) {
        Event moved = std::move(e);
        events_.erase(events_.begin() + i);
        const std::size_t at = placeFor(moved);
        events_.insert(events_.begin() + static_cast<std::ptrdiff_t>(at), std::move(moved));
        reindexFrom(std::min(static_cast<std::size_t>(i), at));
    }
    if (meter) rebuildTimeMap();
    return true;
}

void SequenceData::clear()
{
    lastTick_.value = -1;
    events_.clear();
    index_.clear();
    otherChunks.clear();
    trackEnds.clear();
    rebuildTimeMap();
}

std::shared_ptr<SequenceData> SequenceData::copyWithoutEvents() const
{
    auto copy = std::make_shared<SequenceData>();
    copy->division_ = division_;
    copy->baseNumerator_ = baseNumerator_;
    copy->baseDenominator_ = baseDenominator_;
    copy->baseTempoUs_ = baseTempoUs_;
    copy->otherChunks = otherChunks;
    copy->trackEnds = trackEnds;
    copy->serial_ = serial_;
    copy->rebuildTimeMap();
    return copy;
}

void SequenceData::rebuildIndexAndTimeMap()
{
    // One pass for the id range and the meter changes. Ids that run with few gaps (a loaded file's, and what
    // edits leave of them) go into the index's plain array.
    const std::size_t n = events_.size();
    EventId lowest = std::numeric_limits<EventId>::max(), highest = std::numeric_limits<EventId>::min();
    std::vector<TimeMap::Change> changes;
    for (const Event& e : events_) {
        lowest = std::min(lowest, e.id);
        highest = std::max(highest, e.id);
        if (e.status == status::TimeSignature) changes.push_back({e.tick, e.d1, e.d2});
    }
    const std::int64_t range = n > 0 ? std::int64_t(highest) - lowest + 1 : 0;
    if (range > 0 && range <= 2 * std::int64_t(n))
        index_.reset(n, lowest, static_cast<std::size_t>(range));
    else
        index_.reset(n);
    reindexFrom(0);
    timeMap_ = std::make_shared<const TimeMap>(division_, baseNumerator_, baseDenominator_, changes);
}

void SequenceData::reindexFrom(std::size_t first)
{
    // The slots of a long run lie anywhere in the table: each is fetched some ids ahead of its set.
    constexpr std::size_t kAhead = 16;
    const std::size_t n = events_.size();
    for (std::size_t i = first; i < n; ++i) {
        if (i + kAhead < n) index_.prefetch(events_[i + kAhead].id);
        index_.set(events_[i].id, static_cast<std::uint32_t>(i));
    }
}

void SequenceData::sortAndIndex()
{
    if (!std::is_sorted(events_.begin(), events_.end(), eventOrder)) stableSortEvents(events_);
    rebuildIndexAndTimeMap();
}

void SequenceData::rebuildTimeMap()
{
    std::vector<TimeMap::Change> changes;
    for (const Event& e : events_)
        if (e.status == status::TimeSignature) changes.push_back({e.tick, e.d1, e.d2});
    timeMap_ = std::make_shared<const TimeMap>(division_, baseNumerator_, baseDenominator_, changes);
}

std::int32_t SequenceData::initialTempoUs() const
{
    for (const Event& e : events_) {
        if (e.tick > 0) break;
        if (e.status == status::Tempo && e.d1 > 0) return e.d1;
    }
    return baseTempoUs_;
}

std::pair<std::int32_t, std::int32_t> SequenceData::initialTimeSignature() const
{
    const Meter& m = timeMap_->meterAt(0);
    return {m.numerator, m.denominator};
}

Ticks SequenceData::lastTick() const
{
    const std::int64_t known = lastTick_.value.load(std::memory_order_relaxed);
    if (known >= 0) return static_cast<Ticks>(known);
    Ticks last = 0;
    for (const Event& e : events_) {
        const std::int64_t end = std::int64_t(e.tick) + (isNote(e.status) ? e.length : 0);
        last = static_cast<Ticks>(
            std::max<std::int64_t>(last, std::min<std::int64_t>(end, std::numeric_limits<Ticks>::max())));
    }
    lastTick_.value.store(last, std::memory_order_relaxed);
    return last;
}

} // namespace tq
