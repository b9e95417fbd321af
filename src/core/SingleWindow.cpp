#include "core/SingleWindow.h"

namespace zel {

namespace {
std::vector<std::function<void()>>& destroyers()
{
    static std::vector<std::function<void()>> list;
    return list;
}
} // namespace

void registerWindowDestroyer(std::function<void()> destroyer)
{
    destroyers().push_back(std::move(destroyer));
}

void destroyAllWindows()
{
    // Latest first: windows go before the menu bar that they show.
    auto& list = destroyers();
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        (*it)();
}

} // namespace zel
