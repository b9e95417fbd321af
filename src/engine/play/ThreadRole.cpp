#include "engine/play/ThreadRole.h"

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

} // namespace tq
