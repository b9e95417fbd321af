#pragma once

// Event id -> position in a sequence's event list: an open-addressing hash table in one flat array (linear
// probing, deletion by shifting back), so building, copying and freeing it cost no allocation per event. Ids in
// a range given at reset (a loaded file's ids, which run without gaps) are kept in a plain array by id instead.

#include "engine/seq/Units.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace tq {

class IdIndex
{
  public:
    // The position of id, -1 when it is not there.
    std::int64_t find(EventId id) const
    {
        if (const std::uint64_t d = denseSlot(id); d < dense_.size())
            return dense_[d] == kAbsent ? -1 : std::int64_t(dense_[d]);
        if (used_ == 0) return -1;
        for (std::size_t i = home(id);; i = (i + 1) & mask_) {
            const Slot& s = slots_[i];
            if (s.id == id) return s.at;
            if (s.id == kEmpty) return -1;
        }
    }

    // Asks the processor to fetch the slot where a lookup or set of id starts (a loop over many ids stays ahead).
    void prefetch(EventId id) const
    {
        if (const std::uint64_t d = denseSlot(id); d < dense_.size())
            __builtin_prefetch(&dense_[d]);
        else if (!slots_.empty())
            __builtin_prefetch(&slots_[home(id)]);
    }

    // Sets the position of id (adds it when new).
    void set(EventId id, std::uint32_t at)
    {
        if (const std::uint64_t d = denseSlot(id); d < dense_.size()) {
            dense_[d] = at;
            return;
        }
        if ((used_ + 1) * 2 > slots_.size()) grow((used_ + 1) * 2);
        for (std::size_t i = home(id);; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (s.id == id) {
                s.at = at;
                return;
            }
            if (s.id == kEmpty) {
                s = {id, at};
                ++used_;
                return;
            }
        }
    }

    void erase(EventId id)
    {
        if (const std::uint64_t d = denseSlot(id); d < dense_.size()) {
            dense_[d] = kAbsent;
            return;
        }
        if (used_ == 0) return;
        std::size_t i = home(id);
        for (;; i = (i + 1) & mask_) {
            if (slots_[i].id == id) break;
            if (slots_[i].id == kEmpty) return;
        }
        // Shift back the entries of the run after i that may sit in its place.
        for (std::size_t j = (i + 1) & mask_;; j = (j + 1) & mask_) {
            if (slots_[j].id == kEmpty) break;
            const std::size_t h = home(slots_[j].id);
            const bool movable = i <= j ? (h <= i || h > j) : (h <= i && h > j);
            if (movable) {
                slots_[i] = slots_[j];
                i = j;
            }
        }
        slots_[i].id = kEmpty;
        --used_;
    }

    // Empties the index and makes room for n ids; the ids from denseFirst on, denseCount of them, go into the
    // plain array, made in room's memory when room is given and has enough (memory made ready beforehand).
    void reset(std::size_t n, EventId denseFirst = 0, std::size_t denseCount = 0,
               std::vector<std::uint32_t>* room = nullptr)
    {
        denseFirst_ = denseFirst;
        if (room && room->capacity() >= denseCount && denseCount > 0) dense_ = std::move(*room);
        if (denseCount == 0)
            std::vector<std::uint32_t>().swap(dense_);
        else
            dense_.assign(denseCount, kAbsent);
        n -= std::min(n, denseCount);
        std::size_t size = 16;
        while (size < n * 2)
            size *= 2;
        if (size == slots_.size()) {
            for (Slot& s : slots_)
                s.id = kEmpty;
        } else {
            slots_.assign(size, Slot{});
            mask_ = size - 1;
        }
        used_ = 0;
    }

    void clear() { reset(0); }

  private:
    static constexpr EventId kEmpty = std::numeric_limits<EventId>::min();
    static constexpr std::uint32_t kAbsent = std::numeric_limits<std::uint32_t>::max();

    // The place of id in dense_; dense_.size() or more when it is outside the range.
    std::uint64_t denseSlot(EventId id) const
    {
        return static_cast<std::uint64_t>(std::int64_t(id) - std::int64_t(denseFirst_));
    }

    struct Slot
    {
        EventId id = kEmpty;
        std::uint32_t at = 0;
    };

    std::size_t home(EventId id) const
    {
        std::uint32_t x = static_cast<std::uint32_t>(id) * 2654435769u;
        x ^= x >> 15;
        return x & mask_;
    }

    void grow(std::size_t atLeast)
    {
        std::vector<Slot> old = std::move(slots_);
        std::size_t size = old.empty() ? 16 : old.size();
        while (size < atLeast)
            size *= 2;
        slots_.assign(size, Slot{});
        mask_ = size - 1;
        used_ = 0;
        for (const Slot& s : old)
            if (s.id != kEmpty) set(s.id, s.at);
    }

    std::vector<Slot> slots_;
    std::vector<std::uint32_t> dense_;
    EventId denseFirst_ = 0;
    std::size_t mask_ = 0;
    std::size_t used_ = 0;
};

} // namespace tq
