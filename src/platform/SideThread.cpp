/*
 * Runs a plain function on one pthread at a time, preferably away from the caller's processor. The
 * destructor joins, so it blocks until the work returns.
 */
#include "platform/SideThread.h"

#include <sched.h>

#include <cerrno>
#include <system_error>

namespace plat {

namespace {

void* run(void* work)
{
    reinterpret_cast<void (*)()>(work)();
    return nullptr;
}

} // namespace

SideThread::~SideThread()
{
    join();
}

void SideThread::start(void (*work)())
{
    // Starting again would overwrite thread_, the only handle for joining the first thread.
    if (joinable_) throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
    void* arg = reinterpret_cast<void*>(work);
    // Stays nonzero when the affinity route is skipped or fails, so the plain pthread_create below
    // is tried.
    int result = -1;
#if defined(__linux__)
    cpu_set_t allowed;
    const int here = sched_getcpu();
    if (here >= 0 && here < CPU_SETSIZE && sched_getaffinity(0, sizeof allowed, &allowed) == 0 &&
        CPU_ISSET(here, &allowed) && CPU_COUNT(&allowed) > 1) {
        // With processors 0 and 2 allowed and the caller on 2, this leaves 0; the count test above
        // prevents an empty set.
        CPU_CLR(here, &allowed);
        pthread_attr_t attributes;
        if (pthread_attr_init(&attributes) == 0) {
            if (pthread_attr_setaffinity_np(&attributes, sizeof allowed, &allowed) == 0)
                result = pthread_create(&thread_, &attributes, run, arg);
            pthread_attr_destroy(&attributes);
        }
    }
#endif
    // Anywhere, when the processors cannot be chosen.
    if (result != 0) result = pthread_create(&thread_, nullptr, run, arg);
    if (result != 0) throw std::system_error(result, std::generic_category(), "a thread cannot be made");
    joinable_ = true;
}

void SideThread::join()
{
    if (!joinable_) return;
    pthread_join(thread_, nullptr);
    joinable_ = false;
}

} // namespace plat
