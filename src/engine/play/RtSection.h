#pragma once

// Real-time sections: code that must not allocate or free memory (the player's loop).
//
// A Section marks the calling thread while it lives. In a build with the CMake option ZEL_RT_ALLOC_CHECK the
// engine replaces the global operator new and delete, and every allocation or release made inside a section
// is counted; with the environment variable ZEL_RT_ALLOC_ABORT=1 the first one aborts at once (for a stack
// trace). Without the option a section only sets a thread-local flag.

#include <cstdint>

namespace tq::rt {

class Section
{
public:
    Section();
    ~Section();
    Section(const Section&) = delete;
    Section& operator=(const Section&) = delete;

private:
    bool outer_;
};

// Whether this build counts allocations inside sections.
bool checking();
// Allocations and releases made inside sections since the process started (0 when not checking).
std::int64_t violations();
// Whether the calling thread is inside a section.
bool inSection();

} // namespace tq::rt
