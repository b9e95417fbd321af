// The live function list: the multivoices follow the functions, sorted by name as a list box sorts them.

#include "core/core_test_support.h"

#include "live_view/FunctionList.h"

#include "engine/tqseq.h"
#include "platform/ListBox.h"
#include "platform/Window.h"

#include <any>
#include <string>
#include <utility>
#include <vector>

namespace {

using FunctionListTest = coretest::CoreTest;

using NamedRows = std::vector<std::pair<std::string, int32_t>>;

const char* const multivoicesHeader = "---------------Multivoices---------------";

// The rows after the multivoice header: name and tag.
NamedRows rowsAfterHeader(const plat::ListBox& list)
{
    NamedRows rows;
    bool after = false;
    for (int row = 0; row < list.ListCount(); ++row) {
        if (after) rows.emplace_back(list.List(row), std::any_cast<int32_t>(list.RowTag(row)));
        if (list.List(row) == multivoicesHeader) after = true;
    }
    return rows;
}

TEST_F(FunctionListTest, TheMultivoicesComeSortedAsAListBoxSortsThem)
{
    ObjectsInit(1);
    // Voice, name: case is ignored, equal names keep the order of their numbers, "ZZZ…" is unused, no locale.
    const NamedRows voices = {{"banjo", 3},   {"Accordion", 7},   {"accordion", 1}, {"Ähre", 9},
                              {"Zither", 12}, {"zzz low", 20},    {"ZZZ", 25},      {"Cello", 30},
                              {"_pad", 31},   {"10 Strings", 40}, {"9 Strings", 41}};
    for (const auto& [name, voice] : voices)
        ASSERT_EQ(SetVoiceName(voice, name.c_str()), 0) << name;

    plat::Window window;
    plat::ListBox list{&window, "listFunctions"};
    GlobalStuff::PopulateFunctionList(list, true);
    const NamedRows rows = rowsAfterHeader(list);
    EXPECT_EQ(rows, (NamedRows{{"10 Strings", 140},
                               {"9 Strings", 141},
                               {"_pad", 131},
                               {"accordion", 101},
                               {"Accordion", 107},
                               {"banjo", 103},
                               {"Cello", 130},
                               {"Zither", 112},
                               {"zzz low", 120},
                               {"Ähre", 109}}));

    // The same names in a list box, in voice order, sorted by it.
    plat::ListBox sorter{&window, "SortList"};
    for (int32_t voice = 0; voice < 500; ++voice) {
        char name[80] = {};
        GetVoiceName(voice, name);
        if (std::string(name).rfind("ZZZ", 0) == 0) continue;
        sorter.AddRow(name);
        sorter.RowTag(sorter.LastIndex(), voice + 100);
    }
    sorter.SortedColumn(0);
    sorter.Sort();
    NamedRows sorted;
    for (int row = 0; row < sorter.ListCount(); ++row)
        sorted.emplace_back(sorter.List(row), std::any_cast<int32_t>(sorter.RowTag(row)));
    EXPECT_EQ(rows, sorted);

    plat::ListBox withoutVoices{&window, "listActions"};
    GlobalStuff::PopulateFunctionList(withoutVoices, false);
    ASSERT_GT(withoutVoices.ListCount(), 0);
    for (int row = 0; row < withoutVoices.ListCount(); ++row)
        EXPECT_NE(withoutVoices.List(row), multivoicesHeader);
}

} // namespace
