#include "engine/play/ThreadRole.h"

#if defined(__linux__)
#include <pthread.h>
#endif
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

} // namespace tq
