#pragma once

// Counts the texts the shaping library is asked to shape, by standing in for its entry point and handing each call
// on. Include it in one source file of a test program.

#include <dlfcn.h>

#include <atomic>

namespace testsupport {

inline std::atomic<long> shapings{0};

} // namespace testsupport

extern "C" int hb_shape_full(void* font, void* buffer, const void* features, unsigned count, const char* const* list)
{
    using Shape = int (*)(void*, void*, const void*, unsigned, const char* const*);
    static const Shape shape = reinterpret_cast<Shape>(dlsym(RTLD_NEXT, "hb_shape_full"));
    ++testsupport::shapings;
    return shape(font, buffer, features, count, list);
}
