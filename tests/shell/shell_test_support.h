#pragma once

// Shared set-up of the application-shell tests: the core test fixture with the engine started, every menu
// item visible again, the application object with its 62 handlers bound.

#include "core/core_test_support.h"

#include "app/App.h"
#include "core/MenuBar1.h"
#include "shell/AppCommands.h"

#include "engine/tqseq.h"
#include "platform/Menu.h"
#include "platform/Window.h"

#include <QTimer>

#include <functional>
#include <memory>
#include <set>
#include <string>

namespace shelltest {

// Every item of the bar, menus and submenus included, in menu order.
inline void forEachItem(plat::MenuItem& item, const std::function<void(plat::MenuItem&)>& f)
{
    for (int i = 0; i < item.Count(); ++i) {
        plat::MenuItem* child = item.Item(i);
        f(*child);
        forEachItem(*child, f);
    }
}

// Whether the user sees the item: it and every menu above it are visible.
inline bool seen(const plat::MenuItem& item)
{
    for (const plat::MenuItem* p = &item; p && p->Parent(); p = p->Parent())
        if (!p->Visible()) return false;
    return true;
}

inline std::set<std::string> seenItems()
{
    std::set<std::string> out;
    forEachItem(MenuBar1(), [&out](plat::MenuItem& i) {
        if (seen(i)) out.insert(i.Name());
    });
    return out;
}

// Closes the window when the event loop next runs (a modal show returns then).
template <class W> void closeWhenShown()
{
    QTimer::singleShot(0, [] {
        if (W* w = W::existing()) w->Close();
    });
}

// Number of events of a sequence.
inline int eventCount(int32_t seqId)
{
    int n = 0;
    for (int32_t id = SmfGetNextEventId(seqId, 0); id != 0; id = SmfGetNextEventId(seqId, id))
        ++n;
    return n;
}

class ShellTest : public coretest::CoreTest
{
  protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        ObjectsInit(4);
        SmfInit(0);
        SmfInit(100);
        forEachItem(MenuBar1(), [](plat::MenuItem& i) { i.Visible(true); });
        app_ = std::make_unique<App>(4);
        _ApplicationAddMenuHandlers(*app_);
    }
    void TearDown() override
    {
        zel::destroyAllWindows();
        app_.reset();
        CoreTest::TearDown();
    }

    std::unique_ptr<App> app_;
};

} // namespace shelltest
