/*
 * Fills a list box with the live functions in titled groups and, on request, with the voices
 * sorted by name below them. A row's tag tells what it stands for: -1 for a header, the id for a
 * function, the voice number plus 100 for a voice. The function ids listed end at 78, so they do
 * not meet the voice tags, which start at 100.
 */
#include "live_view/FunctionList.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "engine/tqseq.h"
#include "platform/TextEncoding.h"
#include "platform/Thread.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

namespace GlobalStuff {

void FunctionTexts(int32_t id, std::string& name, std::string& description)
{
    name.clear();
    description.clear();
    char a[80] = {}, n[80] = {}, d[1024] = {};
    GetFunctionDescription(id, a, n, d);
    // The last byte is forced to zero so that building the strings stops inside the buffers even
    // when a text fills them.
    n[sizeof n - 1] = 0;
    d[sizeof d - 1] = 0;
    name = n;
    description = d;
}

namespace {

// The tag goes on both the first cell and the row, so it can be read from either. LastIndex refers
// to the row just added, so nothing may be added in between.
void addRow(plat::ListBox& list, const std::string& text, int32_t tag)
{
    list.AddRow(text);
    list.CellTag(list.LastIndex(), 0, tag);
    list.RowTag(list.LastIndex(), tag);
}

// A group's functions as runs of ids; the rows of a run of four or more ids give the threads a turn each.
void addGroup(plat::ListBox& list, const char* header, std::initializer_list<std::pair<int32_t, int32_t>> ranges)
{
    addRow(list, header, -1);
    for (const auto& [first, last] : ranges) {
        for (int32_t id = first; id <= last; ++id) {
            PopulateFunctionListAdditem(list, id);
            // The run 33 to 36 differs by 3 and yields after each row; 59 to 61 differs by 2 and
            // does not.
            if (last - first >= 3) plat::Thread::YieldToNext();
        }
    }
}

} // namespace

void PopulateFunctionListAdditem(plat::ListBox& list, int32_t functionId)
{
    std::string name, description;
    FunctionTexts(functionId, name, description);
    addRow(list, name, functionId);
}

void PopulateFunctionList(plat::ListBox& list, bool withVoices)
{
    zel::guard("Global.PopulateFunctionList", [&] {
        addGroup(list, "---------------Variations---------------", {{0, 18}, {69, 72}});
        addGroup(list, "---------------Volumes---------------", {{19, 28}});
        addGroup(list, "---------------Tempo---------------", {{29, 30}, {37, 37}, {55, 55}});
        addGroup(list, "---------------Transposition---------------", {{31, 32}});
        addGroup(list, "---------------Switch on/off---------------", {{33, 36}});
        addGroup(list, "---------------Chordfingering---------------", {{39, 44}, {50, 50}, {65, 65}});
        addGroup(list, "---------------Humanization---------------", {{73, 78}});
        addGroup(list, "---------------Preset voices---------------", {{51, 54}});
        addGroup(list, "---------------Lyrics---------------", {{59, 61}});
        addGroup(list, "---------------Other functions---------------", {{47, 48}, {56, 57}, {66, 68}});
        // Leaves only the guarded lambda; the function rows added so far stay.
        if (!withVoices) return;
        addRow(list, "---------------Multivoices---------------", -1);
        struct NamedVoice
        {
            std::string name;
            int32_t voice;
        };
        std::vector<NamedVoice> voices;
        for (int32_t voice = 0; voice < 500; ++voice) {
            char name[80] = {};
            GetVoiceName(voice, name);
            name[sizeof name - 1] = 0;
            std::string text(name);
            // rfind with position 0 tests only the beginning, so a "ZZZ" further on in a name does
            // not exclude the voice.
            if (text.rfind("ZZZ", 0) != 0) voices.push_back({std::move(text), voice});
            plat::Thread::YieldToNext();
        }
        // The stable sort keeps voices whose names compare equal in the order of their numbers.
        std::stable_sort(voices.begin(), voices.end(), [](const NamedVoice& a, const NamedVoice& b) {
            return plat::compareIgnoringCase(a.name, b.name) < 0;
        });
        for (const NamedVoice& v : voices) {
            // Voice 0 gets tag 100 and voice 499 gets 599; a reader of the tag takes 100 off
            // again.
            addRow(list, v.name, v.voice + 100);
            plat::Thread::YieldToNext();
        }
    });
}

} // namespace GlobalStuff
