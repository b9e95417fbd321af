#pragma once

#include <memory>

namespace zel {

// The program's one thread of class T (the sequencer's display, the style editor's play, …). The application object
// makes and ends them; the folder of T starts and wakes its thread here, so no lower folder names the application.
// Empty before the start-up and after the close. T must be complete where this is used.
template <class T> std::unique_ptr<T>& programThread()
{
    static std::unique_ptr<T> thread;
    return thread;
}

} // namespace zel
