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

// Read by the allocation functions below, which must not allocate to reach it.
thread_local __attribute__((tls_model("initial-exec"))) bool tlsInSection = false;
std::atomic<std::int64_t> violationCount{0};

} // namespace

Section::Section() : outer_(!tlsInSection)
{
    tlsInSection = true;
}

Section::~Section()
{
    if (outer_) tlsInSection = false;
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

} // namespace

void note()
{
    if (!tlsInSection) return;
    violationCount.fetch_add(1, std::memory_order_relaxed);
    if (abortRequested()) {
        tlsInSection = false;
        static const char text[] = "memory allocated or freed inside a real-time section\n";
        (void)!::write(2, text, sizeof text - 1);
        std::abort();
    }
}

#else

bool checking()
{
    return false;
}

std::int64_t violations()
{
    return 0;
}

void note() {}

#endif

} // namespace tq::rt

#if defined(ZEL_RT_ALLOC_CHECK)

// The C allocation functions, replaced for the whole process (the engine's own code, the C++ library's operator
// new and delete, FluidSynth, RtMidi, ...): each counts a call made inside a section, then does glibc's work.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t n) noexcept
{
    tq::rt::note();
    return __libc_malloc(n);
}
void* calloc(std::size_t count, std::size_t n) noexcept
{
    tq::rt::note();
    return __libc_calloc(count, n);
}
void* realloc(void* p, std::size_t n) noexcept
{
    tq::rt::note();
    return __libc_realloc(p, n);
}
void free(void* p) noexcept
{
    if (p != nullptr) tq::rt::note();
    __libc_free(p);
}
int posix_memalign(void** out, std::size_t align, std::size_t n) noexcept
{
    tq::rt::note();
    if (align < sizeof(void*) || (align & (align - 1)) != 0) return 22; // EINVAL
    void* p = __libc_memalign(align, n);
    if (p == nullptr) return 12; // ENOMEM
    *out = p;
    return 0;
}
void* aligned_alloc(std::size_t align, std::size_t n) noexcept
{
    tq::rt::note();
    return __libc_memalign(align, n);
}
void* memalign(std::size_t align, std::size_t n) noexcept
{
    tq::rt::note();
    return __libc_memalign(align, n);
}
}

#endif
