/*
 * Generates the bodies of the menu item accessors from the shared name list; each one passes its
 * own name to MenuItemNamed().
 */
#include "core/MenuBarItems.h"

#include "core/Errors.h"
#include "core/MenuBar1.h"

namespace zel {

// The # operator turns the accessor's name into the lookup string, so FilePrint() looks up
// "FilePrint" and the two cannot differ.
#define ZEL_MENU_BAR_ITEM_DEFINITION(name)                                                                             \
    plat::MenuItem& MenuBarItems::name()                                                                               \
    {                                                                                                                  \
        return MenuItemNamed(#name);                                                                                   \
    }
ZEL_MENU_BAR_ITEMS(ZEL_MENU_BAR_ITEM_DEFINITION)
#undef ZEL_MENU_BAR_ITEM_DEFINITION

plat::MenuItem& MenuBarItems::WindowVst(int32_t index)
{
    // The search starts at the VST / ASIO submenu and matches name and index together. Index 0
    // finds "VST 1:"; build() creates indexes 0 to 3, and another index ends in deref() with
    // nothing found.
    return deref(MenuItemNamed("WindowVSTASIO").Child("WindowVst", index), "WindowVst");
}

} // namespace zel
