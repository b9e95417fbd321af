// The menu-bar item accessors that the windows share: each finds the item of its own name.

#include "core/MenuBarItems.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Adds nothing, so the accessors are reached purely by inheritance.
struct Items : zel::MenuBarItems
{
};

} // namespace

TEST(MenuBarItemsTest, EachAccessorFindsTheItemOfItsName)
{
    Items items;
    int count = 0;
// #name turns the accessor's name into the expected text. Comparing two addresses shows that
// repeated calls give the same item.
#define ZEL_CHECK_ITEM(name)                                                                                           \
    EXPECT_EQ(items.name().Name(), #name);                                                                             \
    EXPECT_EQ(&items.name(), &items.name());                                                                           \
    ++count;
    // Expands the check once for each name in the list, so a changed list needs a changed total
    // below.
    ZEL_MENU_BAR_ITEMS(ZEL_CHECK_ITEM)
#undef ZEL_CHECK_ITEM
    EXPECT_EQ(count, 89);

    // Holds addresses, so four entries mean four separate items.
    std::set<const plat::MenuItem*> vst;
    for (int32_t i = 0; i < 4; ++i) {
        plat::MenuItem& item = items.WindowVst(i);
        EXPECT_EQ(item.Name(), "WindowVst");
        EXPECT_EQ(item.Index(), i);
        vst.insert(&item);
    }
    EXPECT_EQ(vst.size(), 4u);
}
