#pragma once

// Giving the heap's freed memory back to the system, in one place. The C library keeps what is freed inside its
// arenas (the loading threads' too), and the process would stay as large as at its peak; malloc_trim gives it back,
// but walks every arena under its lock for milliseconds to tens of milliseconds, and an allocation meanwhile waits.
// So it runs on a thread of its own at the normal priority, a while after the last request (a burst of requests is
// one trim), never on the thread that asks (the UI thread, the synthesizer's loader) and never on a real-time thread.

#include <chrono>

namespace tq {

// Makes the thread (at the engine's start, so that it takes the program's thread's priority, not that of a
// background thread that asks first).
void startGivingBackFreedMemory();
// How long after the last request the memory is given back: the work that freed it (a song opened, a play's end,
// a window closed) has settled by then.
inline constexpr std::chrono::milliseconds kFreedMemorySettles{300};
// Any thread. Has the memory freed so far given back kFreedMemorySettles from now (a request meanwhile moves it on).
void giveBackFreedMemory();
// Whether all that was asked has been given back (tests, benchmarks).
bool freedMemoryGivenBack();

} // namespace tq
