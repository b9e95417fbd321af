#pragma once

// The style a song's style event names, as the accompaniment and the harmony of that song read it.

#include "engine/api/ApiSupport.h"
#include "engine/style/Accompaniment.h"
#include "engine/style/StyleRegistry.h"

namespace tq::api {

inline style::StyleSource songStyleOf(SeqId song, const Event& ref)
{
    style::StyleSource src;
    const std::int32_t id = style::registry().styleFor(song, ref.id, ref.text);
    if (id >= 0) {
        src.style = style::registry().find(id);
        src.events = store().obtain(100 + id).snapshot();
    }
    return src;
}

} // namespace tq::api
