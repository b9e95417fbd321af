/*
 * Holds the keyboard poller's targets by window code, and the one listener told about changes of
 * the front window. SetForeGroundWindow stores the code before it calls the listener, so the
 * listener already sees the new value.
 */
#include "core/KeyPollTarget.h"

#include "core/GlobalStuff.h"
#include "core/ViewRegistry.h"

#include <map>

namespace zel {

namespace {

std::map<int32_t, CKeyboardPollTarget*>& keyPollTargets()
{
    // The pointers aren't owned: a target must be removed before it is destroyed.
    static std::map<int32_t, CKeyboardPollTarget*> targets;
    return targets;
}

std::function<void()>& foreGroundListener()
{
    static std::function<void()> listener;
    return listener;
}

} // namespace

void setKeyPollTarget(int32_t windowCode, CKeyboardPollTarget* target)
{
    // A second target for the same code replaces the first.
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

void onForeGroundWindowChange(std::function<void()> listener)
{
    foreGroundListener() = std::move(listener);
}

} // namespace zel

void SetForeGroundWindow(int32_t windowCode)
{
    GlobalStuff::foreGroundWindow = windowCode;
    if (const auto& listener = zel::foreGroundListener()) listener();
}

void SetForeGroundWindow(zel::WindowCode code)
{
    SetForeGroundWindow(zel::codeOf(code));
}

namespace zel {

bool isForeGroundWindow(WindowCode code)
{
    return GlobalStuff::foreGroundWindow == codeOf(code);
}

void leaveForeGround(WindowCode code)
{
    // The test protects a newer front window: if 7 is already recorded, 6 leaving changes nothing.
    if (isForeGroundWindow(code)) SetForeGroundWindow(kNoForeGroundWindow);
}

} // namespace zel
