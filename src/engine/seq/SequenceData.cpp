#include "engine/seq/SequenceData.h"

#include <algorithm>
#include <limits>

namespace tq {

bool eventOrder(const Event& a, const Event& b)
{
    if (a.tick != b.tick)
        return a.tick < b.tick;
    const int ra = sameTickRank(a.status);
    const int rb = sameTickRank(b.status);
    if (ra != rb)
        return ra < rb;
    return a.serial < b.serial;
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
    if (division <= 0 || division == division_)
        return;
    const std::int64_t from = division_;
    auto scale = [&](Ticks t) {
        const std::int64_t v = (std::int64_t(t) * division + from / 2) / from;
        return static_cast<Ticks>(std::clamp<std::int64_t>(v, 0, std::numeric_limits<Ticks>::max()));
    };
    for (Event& e : events_) {
        e.tick = scale(e.tick);
        if (e.length > 0)
            e.length = scale(e.length);
    }
    division_ = division;
    sortAndIndex();
}

std::ptrdiff_t SequenceData::indexOf(EventId id) const
{
    auto it = index_.find(id);
    return it == index_.end() ? -1 : static_cast<std::ptrdiff_t>(it->second);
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
    if (e.serial == 0)
        e.serial = nextSerial();
    else
        serial_ = std::max(serial_, e.serial);
    const bool meter = e.status == status::TimeSignature;
    const std::size_t at = placeFor(e);
    events_.insert(events_.begin() + static_cast<std::ptrdiff_t>(at), std::move(e));
    reindexFrom(at);
    if (meter)
        rebuildTimeMap();
}

void SequenceData::assign(std::vector<Event> events)
{
    events_ = std::move(events);
    for (Event& e : events_) {
        if (e.serial == 0)
            e.serial = nextSerial();
        else
            serial_ = std::max(serial_, e.serial);
    }
    sortAndIndex();
}

bool SequenceData::erase(EventId id)
{
    const std::ptrdiff_t i = indexOf(id);
    if (i < 0)
        return false;
    const bool meter = events_[static_cast<std::size_t>(i)].status == status::TimeSignature;
    events_.erase(events_.begin() + i);
    index_.erase(id);
    reindexFrom(static_cast<std::size_t>(i));
    if (meter)
        rebuildTimeMap();
    return true;
}

bool SequenceData::modify(EventId id, const std::function<void(Event&)>& change)
{
    const std::ptrdiff_t i = indexOf(id);
    if (i < 0)
        return false;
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
    if (meter)
        rebuildTimeMap();
    return true;
}

void SequenceData::clear()
{
    events_.clear();
    index_.clear();
    otherChunks.clear();
    rebuildTimeMap();
}

void SequenceData::reindexFrom(std::size_t first)
{
    for (std::size_t i = first; i < events_.size(); ++i)
        index_[events_[i].id] = static_cast<std::uint32_t>(i);
}

void SequenceData::sortAndIndex()
{
    std::stable_sort(events_.begin(), events_.end(), eventOrder);
    index_.clear();
    index_.reserve(events_.size());
    reindexFrom(0);
    rebuildTimeMap();
}

void SequenceData::rebuildTimeMap()
{
    std::vector<TimeMap::Change> changes;
    for (const Event& e : events_)
        if (e.status == status::TimeSignature)
            changes.push_back({e.tick, e.d1, e.d2});
    timeMap_ = std::make_shared<const TimeMap>(division_, baseNumerator_, baseDenominator_, changes);
}

std::int32_t SequenceData::initialTempoUs() const
{
    for (const Event& e : events_) {
        if (e.tick > 0)
            break;
        if (e.status == status::Tempo && e.d1 > 0)
            return e.d1;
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
    Ticks last = 0;
    for (const Event& e : events_) {
        const std::int64_t end = std::int64_t(e.tick) + (isNote(e.status) ? e.length : 0);
        last = static_cast<Ticks>(std::max<std::int64_t>(last, std::min<std::int64_t>(end, std::numeric_limits<Ticks>::max())));
    }
    return last;
}

} // namespace tq
