#pragma once

// Helpers shared by the bar-range edits (BarEdits.h).

#include "engine/edit/BarEdits.h"
#include "engine/seq/SequenceData.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace tq::edit::detail {

// The ticks of a bar range: [from, to).
struct TickRange
{
    Ticks from = 0;
    Ticks to = 0;
    bool empty() const { return to <= from; }
    bool holds(Ticks t) const { return t >= from && t < to; }
};

inline TickRange barRange(const SequenceData& d, BarNumber first, BarNumber last)
{
    first = std::max(first, 1);
    if (last < first) return {};
    const BarNumber after = last >= std::numeric_limits<BarNumber>::max() - 1 ? last : last + 1;
    return {d.timeMap().ticksOf(first, 1, 0), d.timeMap().ticksOf(after, 1, 0)};
}

inline bool channelChosen(const ChannelSet& channels, int status)
{
    return isChannelStatus(status) && channels[static_cast<std::size_t>(channelOf(status))];
}

inline Ticks clampTick(std::int64_t t)
{
    return static_cast<Ticks>(std::clamp<std::int64_t>(t, 0, std::numeric_limits<Ticks>::max()));
}

// Commits `events` as the sequence's contents in one undo step. `inOrder`: they are in store order already.
inline void commitEvents(Sequence& s, const std::string& description, std::vector<Event> events, bool inOrder)
{
    SequenceData& d = s.beginEdit(description, false);
    if (inOrder) {
        std::uint32_t last = d.lastSerial();
        for (const Event& e : events)
            last = std::max(last, e.serial);
        d.assignInOrder(std::move(events), last);
    } else {
        d.assign(std::move(events));
    }
    s.commit();
}

// Merges two lists in store order into one.
inline std::vector<Event> mergeInOrder(std::vector<Event>&& a, std::vector<Event>&& b)
{
    std::vector<Event> out;
    out.reserve(a.size() + b.size());
    std::merge(std::make_move_iterator(a.begin()), std::make_move_iterator(a.end()), std::make_move_iterator(b.begin()),
               std::make_move_iterator(b.end()), std::back_inserter(out), eventOrder);
    return out;
}

// Puts events that are in tick order into store order: only events of one tick change places.
inline void orderWithinTicks(std::vector<Event>& events)
{
    for (std::size_t i = 0; i < events.size();) {
        std::size_t end = i + 1;
        while (end < events.size() && events[end].tick == events[i].tick)
            ++end;
        if (end - i > 1 &&
            !std::is_sorted(events.begin() + std::ptrdiff_t(i), events.begin() + std::ptrdiff_t(end), eventOrder))
            std::stable_sort(events.begin() + std::ptrdiff_t(i), events.begin() + std::ptrdiff_t(end), eventOrder);
        i = end;
    }
}

} // namespace tq::edit::detail
