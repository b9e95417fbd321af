/*
 * Keeps one role value per thread in thread-local storage, and makes the Linux calls that name the
 * calling thread or raise its priority; on other systems the name is ignored and the raise reports
 * false.
 */
#include "engine/play/ThreadRole.h"

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>
#endif
#include <algorithm>
#include <cstring>

namespace tq {

namespace {
thread_local ThreadRole role = ThreadRole::Other;
}

ThreadRole currentThreadRole()
{
    return role;
}

void setCurrentThreadRole(ThreadRole r)
{
    role = r;
}

void nameCurrentThread(const char* name)
{
#if defined(__linux__)
    char shortName[16] = {};
    std::strncpy(shortName, name, sizeof shortName - 1);
    pthread_setname_np(pthread_self(), shortName);
#else
    (void)name;
#endif
}

bool raiseCurrentThreadPriority(int fifoPriority)
{
#if defined(__linux__)
    sched_param sp{};
    sp.sched_priority = std::min(fifoPriority, sched_get_priority_max(SCHED_FIFO));
    if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &sp) == 0) return true;
    // Reached only when SCHED_FIFO is refused. Linux keeps a nice value for each thread, so the id
    // from gettid() leaves the process's other threads as they were.
    return setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), -10) == 0;
#else
    (void)fifoPriority;
    return false;
#endif
}

} // namespace tq
