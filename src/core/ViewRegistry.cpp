/*
 * Keeps one shared list of view kinds, sorted by code, through which views are looked up, looped
 * over and matched to windows. A view is reached by calling its kind's callbacks, and a null
 * answer from existing makes the lookups and loops pass over it. Kinds must be registered before
 * they can be found, and a later registration can invalidate pointers into the list.
 */
#include "core/ViewRegistry.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "platform/Window.h"

#include <algorithm>

namespace zel {

namespace {

std::vector<ViewKind>& kinds()
{
    static std::vector<ViewKind> all;
    return all;
}

} // namespace

std::vector<Edition> allEditions()
{
    return {Edition::Arranger, Edition::Loops, Edition::KaraokePlayer, Edition::SongPlayer};
}

bool isCurrentWindow(WindowCode w)
{
    return GlobalStuff::CurrentWindow == codeOf(w);
}

bool isEdition(Edition e)
{
    return GlobalStuff::ProductCode == static_cast<int32_t>(e);
}

void registerViewKind(ViewKind kind)
{
    auto& all = kinds();
    // A kind with a known code is replaced in place; a new one goes in by order: with codes 1 and
    // 5 present, 3 lands before 5.
    auto same = std::find_if(all.begin(), all.end(), [&](const ViewKind& k) { return k.code == kind.code; });
    if (same != all.end())
        *same = std::move(kind);
    else
        all.insert(std::upper_bound(all.begin(), all.end(), kind.code,
                                    [](WindowCode c, const ViewKind& k) { return c < k.code; }),
                   std::move(kind));
}

bool offeredIn(const ViewKind& kind, int32_t productCode)
{
    // A kind without window items is offered in no edition.
    return std::any_of(kind.windowItems.begin(), kind.windowItems.end(), [productCode](const WindowItem& item) {
        return std::any_of(item.editions.begin(), item.editions.end(),
                           [productCode](Edition e) { return codeOf(e) == productCode; });
    });
}

void showFromWindowItem(const ViewKind& kind, const WindowItem& item)
{
    if (item.before) item.before();
    GlobalStuff::SetWindow(kind.code);
    if (item.shows && kind.show) kind.show();
}

void reopenView(WindowCode code)
{
    const ViewKind* kind = viewKind(code);
    if (!kind) return;
    if (kind->reopen)
        kind->reopen();
    else if (kind->show)
        kind->show();
}

const std::vector<ViewKind>& viewKinds()
{
    return kinds();
}

const ViewKind* viewKind(WindowCode code)
{
    for (const ViewKind& k : kinds())
        if (k.code == code) return &k;
    return nullptr;
}

View* existingView(WindowCode code)
{
    const ViewKind* k = viewKind(code);
    return k && k->existing ? k->existing() : nullptr;
}

bool isOpen(const ViewKind& kind)
{
    // A cleared flag counts as closed even if the view still exists.
    if (kind.openFlag && !*kind.openFlag) return false;
    return kind.existing && kind.existing();
}

void forEachOpenView(const std::function<void(View&)>& fn)
{
    // isOpen has just seen a view, so the second call is used without a check. fn must not
    // register kinds, as that could invalidate this loop.
    for (const ViewKind& k : kinds())
        if (isOpen(k)) fn(*k.existing());
}

void forEachExistingView(const std::function<void(View&)>& fn)
{
    // The open flag is ignored here, so a view whose flag is cleared is still reached.
    for (const ViewKind& k : kinds())
        if (View* v = k.existing ? k.existing() : nullptr) fn(*v);
}

View* frontView()
{
    View* v = viewOf(plat::Window::front());
    if (!v) return nullptr;
    // viewOf matches on existence alone, so the open flag is tested here.
    const ViewKind* k = viewKind(v->Code());
    return k && isOpen(*k) ? v : nullptr;
}

View* viewOf(const plat::Window* window)
{
    if (!window) return nullptr;
    for (const ViewKind& k : kinds())
        if (View* v = k.existing ? k.existing() : nullptr; v && &v->ViewWindow() == window) return v;
    return nullptr;
}

namespace {

std::function<void()>& lastWindowAction()
{
    static std::function<void()> action;
    return action;
}

} // namespace

void onLastWindowClosed(std::function<void()> action)
{
    lastWindowAction() = std::move(action);
}

void lastWindowClosed()
{
    if (lastWindowAction()) lastWindowAction()();
}

} // namespace zel
