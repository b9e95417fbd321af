#include "core/KeyPollTarget.h"

#include <map>

namespace zel {

namespace {

std::map<int32_t, CKeyboardPollTarget*>& keyPollTargets()
{
    static std::map<int32_t, CKeyboardPollTarget*> targets;
    return targets;
}

} // namespace

void setKeyPollTarget(int32_t windowCode, CKeyboardPollTarget* target)
{
    if (target)
        keyPollTargets()[windowCode] = target;
    else
        keyPollTargets().erase(windowCode);
}

CKeyboardPollTarget* keyPollTarget(int32_t windowCode)
{
    const auto it = keyPollTargets().find(windowCode);
    return it == keyPollTargets().end() ? nullptr : it->second;
}

} // namespace zel
