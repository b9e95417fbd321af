#pragma once

// Counts the work handed to the toolkit's thread pools (its painter hands the rows of a tall fill to one and waits
// for it), by standing in for the pools' entry point for a function and handing each call on. Include it in one
// source file of a test program.

#include <QThreadPool>

#include <dlfcn.h>

#include <atomic>
#include <functional>

namespace testsupport {

inline std::atomic<long> poolStarts{0};

} // namespace testsupport

void QThreadPool::start(std::function<void()> functionToRun, int priority)
{
    // The function object is passed by its address, and handed on so.
    using Start = void (*)(QThreadPool*, std::function<void()>*, int);
    static const Start start = reinterpret_cast<Start>(dlsym(RTLD_NEXT, "_ZN11QThreadPool5startESt8functionIFvvEEi"));
    ++testsupport::poolStarts;
    start(this, &functionToRun, priority);
}
