/*
 * Keeps sequences by id in a map that owns them, and gives out event ids from one counter. Lookups
 * through find() leave the map as it is, while obtain() adds an entry.
 */
#include "engine/seq/SequenceStore.h"

#include <limits>

namespace tq {

Sequence& SequenceStore::obtain(SeqId id)
{
    auto& slot = sequences_[id];
    if (!slot) slot = std::make_unique<Sequence>();
    return *slot;
}

Sequence* SequenceStore::find(SeqId id)
{
    auto it = sequences_.find(id);
    return it == sequences_.end() ? nullptr : it->second.get();
}

const SequenceData& SequenceStore::dataOf(SeqId id)
{
    Sequence* s = find(id);
    return s ? s->data() : empty_;
}

const SequenceData& SequenceStore::peekOf(SeqId id)
{
    Sequence* s = find(id);
    return s ? s->peek() : empty_;
}

void SequenceStore::clear()
{
    // nextId_ stays as it is, so ids remain unique after a clear.
    sequences_.clear();
}

EventId SequenceStore::newEventId()
{
    if (nextId_ > std::numeric_limits<EventId>::max()) return 0;
    return static_cast<EventId>(nextId_++);
}

EventId SequenceStore::newEventIds(std::size_t n)
{
    if (nextId_ > std::numeric_limits<EventId>::max()) return 0;
    const EventId first = static_cast<EventId>(nextId_);
    // The counter moves by no more than the ids left: with 3 left and n = 5 it stops at max + 1,
    // and the next call gives 0.
    const std::int64_t left = std::int64_t(std::numeric_limits<EventId>::max()) + 1 - nextId_;
    nextId_ += static_cast<std::int64_t>(std::min<std::uint64_t>(n, static_cast<std::uint64_t>(left)));
    return first;
}

} // namespace tq
