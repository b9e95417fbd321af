/*
 * Owns the loaded styles and looks them up by id, by the sequence and event they are bound to, or
 * by path.
 */
#include "engine/style/StyleRegistry.h"

namespace tq::style {

Style* StyleRegistry::find(std::int32_t id)
{
    auto it = styles_.find(id);
    return it == styles_.end() ? nullptr : it->second.get();
}

Style& StyleRegistry::put(std::int32_t id, Style style)
{
    auto& slot = styles_[id];
    // Storing over a taken id destroys the old Style, so pointers to it from find or put dangle;
    // those to other ids stay valid.
    slot = std::make_unique<Style>(std::move(style));
    return *slot;
}

void StyleRegistry::erase(std::int32_t id)
{
    styles_.erase(id);
}

void StyleRegistry::clear()
{
    *this = StyleRegistry();
}

std::int32_t StyleRegistry::freeSongSlot() const
{
    for (std::int32_t id = kFirstSongSlot; id <= kLastSongSlot; ++id)
        if (!styles_.count(id)) return id;
    return -1;
}

std::int32_t StyleRegistry::styleFor(SeqId seq, EventId event, const std::string& path) const
{
    // Both passes run in id order, so the lowest matching id wins.
    for (const auto& [id, s] : styles_)
        if (s->boundSeq == seq && s->boundEvent == event && event >= kFirstEventId) return id;
    if (path.empty()) return -1;
    for (const auto& [id, s] : styles_)
        if (s->path == path) return id;
    return -1;
}

StyleRegistry& registry()
{
    static StyleRegistry r;
    return r;
}

} // namespace tq::style
