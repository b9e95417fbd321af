#include "engine/play/RtSection.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

#if defined(ZEL_RT_ALLOC_CHECK)
#include <unistd.h>
#endif

namespace tq::rt {

namespace {

thread_local bool tlsInSection = false;
std::atomic<std::int64_t> violationCount{0};

} // namespace

Section::Section() : outer_(!tlsInSection)
{
    tlsInSection = true;
}

Section::~Section()
{
    if (outer_)
        tlsInSection = false;
}

bool inSection()
{
    return tlsInSection;
}

#if defined(ZEL_RT_ALLOC_CHECK)

bool checking()
{
    return true;
}

std::int64_t violations()
{
    return violationCount.load();
}

namespace {

bool abortRequested()
{
    const char* v = std::getenv("ZEL_RT_ALLOC_ABORT");
    return v != nullptr && v[0] == '1';
}

void note()
{
    if (!tlsInSection)
        return;
    violationCount.fetch_add(1, std::memory_order_relaxed);
    if (abortRequested()) {
        tlsInSection = false;
        static const char text[] = "memory allocated or freed inside a real-time section\n";
        (void)!::write(2, text, sizeof text - 1);
        std::abort();
    }
}

void* allocate(std::size_t n)
{
    note();
    return std::malloc(n != 0 ? n : 1);
}

void* allocateAligned(std::size_t n, std::align_val_t a)
{
    note();
    void* p = nullptr;
    const std::size_t align = std::max(static_cast<std::size_t>(a), sizeof(void*));
    return posix_memalign(&p, align, n != 0 ? n : 1) == 0 ? p : nullptr;
}

void release(void* p)
{
    if (p != nullptr)
        note();
    std::free(p);
}

} // namespace

#else

bool checking()
{
    return false;
}

std::int64_t violations()
{
    return 0;
}

#endif

} // namespace tq::rt

#if defined(ZEL_RT_ALLOC_CHECK)

// The replaceable global allocation functions, all of them, so that every new meets its own delete.
void* operator new(std::size_t n)
{
    if (void* p = tq::rt::allocate(n))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n)
{
    if (void* p = tq::rt::allocate(n))
        return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return tq::rt::allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return tq::rt::allocate(n); }
void* operator new(std::size_t n, std::align_val_t a)
{
    if (void* p = tq::rt::allocateAligned(n, a))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a)
{
    if (void* p = tq::rt::allocateAligned(n, a))
        return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return tq::rt::allocateAligned(n, a);
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return tq::rt::allocateAligned(n, a);
}
void operator delete(void* p) noexcept { tq::rt::release(p); }
void operator delete[](void* p) noexcept { tq::rt::release(p); }
void operator delete(void* p, std::size_t) noexcept { tq::rt::release(p); }
void operator delete[](void* p, std::size_t) noexcept { tq::rt::release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { tq::rt::release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { tq::rt::release(p); }
void operator delete(void* p, std::align_val_t) noexcept { tq::rt::release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { tq::rt::release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { tq::rt::release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { tq::rt::release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { tq::rt::release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { tq::rt::release(p); }

#endif
