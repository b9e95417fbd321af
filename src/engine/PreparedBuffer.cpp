/*
 * Keeps the last prepared block of bytes, guarded by a mutex, until the next one replaces it;
 * copying does not use it up.
 */
#include "engine/PreparedBuffer.h"

#include <cstring>
#include <mutex>

namespace tq {

namespace {

struct Slot
{
    std::mutex mutex;
    std::vector<std::uint8_t> bytes;
    // Tells an empty prepared block, copied as 0 bytes, from nothing prepared, which gives -1.
    bool prepared = false;
};

Slot& slot()
{
    static Slot s;
    return s;
}

} // namespace

void setPreparedBuffer(std::vector<std::uint8_t> bytes)
{
    Slot& s = slot();
    std::lock_guard lock(s.mutex);
    s.bytes = std::move(bytes);
    s.prepared = true;
}

std::int32_t copyPreparedBuffer(void* buf)
{
    Slot& s = slot();
    std::lock_guard lock(s.mutex);
    if (!s.prepared) return -1;
    if (!s.bytes.empty()) std::memcpy(buf, s.bytes.data(), s.bytes.size());
    return static_cast<std::int32_t>(s.bytes.size());
}

std::size_t preparedBufferSize()
{
    Slot& s = slot();
    std::lock_guard lock(s.mutex);
    return s.bytes.size();
}

} // namespace tq
