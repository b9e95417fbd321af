#pragma once

// Real-time sections: code that must not allocate or free memory (the player's loop).
//
// A Section marks the calling thread while it lives. In a build with the CMake option ZEL_RT_ALLOC_CHECK the
// engine replaces the C allocation functions (malloc, calloc, realloc, free and the aligned ones) for the whole
// process, so that operator new and the libraries' own allocations are seen too, and every allocation or
// release made inside a section is counted (such a build cannot use AddressSanitizer, which replaces them too); with
// the environment variable ZEL_RT_ALLOC_ABORT=1 the first one aborts at once (for a stack trace). Without the option a
// section only sets a thread-local flag.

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
// Counts one allocation or release when the calling thread is inside a section (checking builds).
void note();

} // namespace tq::rt
