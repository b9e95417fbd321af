// The live function list: the multivoices follow the functions, sorted by name as a list box sorts them.

#include "core/core_test_support.h"

#include "live_view/FunctionList.h"

#include "engine/tqseq.h"
#include "platform/Application.h"
#include "platform/ListBox.h"
#include "platform/Thread.h"
#include "platform/Window.h"

#include <any>
#include <functional>
#include <set>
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

// A cooperative thread that runs a body; with none, counts its turns until it is told to end.
class TestThread : public plat::Thread
{
  public:
    explicit TestThread(std::function<void()> body = nullptr) : body_(std::move(body)) {}
    ~TestThread() override { Kill(); }
    int turns = 0;
    bool stop = false;

  protected:
    void Event_Run() override
    {
        if (body_) {
            body_();
            return;
        }
        while (!stop) {
            ++turns;
            plat::Thread::YieldToNext();
        }
    }

  private:
    std::function<void()> body_;
};

bool runUntil(const std::function<bool()>& done)
{
    for (int i = 0; i < 20000 && !done(); ++i)
        plat::DoEvents(1);
    return done();
}

TEST_F(FunctionListTest, OneFunctionRowAndTheTurnsTheFillingGives)
{
    ObjectsInit(1);
    plat::Window window;
    plat::ListBox one{&window, "one"};
    GlobalStuff::PopulateFunctionListAdditem(one, 37);
    ASSERT_EQ(one.ListCount(), 1);
    std::string name, description;
    GlobalStuff::FunctionTexts(37, name, description);
    EXPECT_EQ(one.List(0), name);
    EXPECT_EQ(std::any_cast<int32_t>(one.RowTag(0)), 37);
    EXPECT_EQ(std::any_cast<int32_t>(one.CellTag(0, 0)), 37);

    // Filled in a thread beside one that counts its turns: each yield of the filling gives it one.
    TestThread counter;
    counter.Run();
    ASSERT_TRUE(runUntil([&] { return counter.turns > 0; }));
    plat::ListBox list{&window, "list"}, voices{&window, "voices"};
    int withoutVoices = -1, withVoices = -1;
    TestThread filler([&] {
        int before = counter.turns;
        GlobalStuff::PopulateFunctionList(list, false);
        withoutVoices = counter.turns - before;
        before = counter.turns;
        GlobalStuff::PopulateFunctionList(voices, true);
        withVoices = counter.turns - before;
    });
    filler.Run();
    ASSERT_TRUE(runUntil([&] { return filler.State() == plat::Thread::NotRunning; }));
    counter.stop = true;
    ASSERT_TRUE(runUntil([&] { return counter.State() == plat::Thread::NotRunning; }));
    // The rows of the runs 0-18, 69-72, 19-28, 33-36, 39-44, 73-78 and 51-54 yield: 53 turns.
    EXPECT_GE(withoutVoices, 52);
    EXPECT_LE(withoutVoices, 54);
    // And each of the 500 voices read, and each multivoice row added.
    EXPECT_GE(withVoices - withoutVoices, 500);

    // The list without multivoices: 81 rows, the functions in the order of their groups.
    ASSERT_EQ(list.ListCount(), 81);
    EXPECT_EQ(std::any_cast<int32_t>(list.RowTag(0)), -1);
    EXPECT_EQ(std::any_cast<int32_t>(list.RowTag(1)), 0);
    EXPECT_EQ(std::any_cast<int32_t>(list.RowTag(80)), 68);
    bool tempoSeen = false;
    for (int row = 0; row + 4 < list.ListCount(); ++row) {
        if (list.List(row) != "---------------Tempo---------------") continue;
        tempoSeen = true;
        std::vector<int32_t> tempo;
        for (int k = 1; k <= 4; ++k)
            tempo.push_back(std::any_cast<int32_t>(list.RowTag(row + k)));
        EXPECT_EQ(tempo, (std::vector<int32_t>{29, 30, 37, 55}));
    }
    EXPECT_TRUE(tempoSeen);
}

std::vector<std::string>& engineLines()
{
    static std::vector<std::string> lines;
    return lines;
}

void keepEngineLine(int32_t, const char* text)
{
    engineLines().push_back(text);
}

// The functions the list offers are read from the list itself; each is named, described, and not refused by the
// live arranger (what each one does is tested with the live arranger).
TEST_F(FunctionListTest, EveryFunctionTheListOffersIsNamedDescribedAndNotRefused)
{
    ObjectsInit(1);
    engineLines().clear();
    StartLog(&keepEngineLine);
    plat::Window window;
    plat::ListBox list{&window, "listFunctions"};
    GlobalStuff::PopulateFunctionList(list, false);
    std::set<int32_t> offered;
    for (int row = 0; row < list.ListCount(); ++row) {
        const auto id = std::any_cast<int32_t>(list.RowTag(row));
        if (id < 0) continue; // a group's header
        EXPECT_TRUE(offered.insert(id).second) << "function " << id << " offered twice";
        EXPECT_NE(list.List(row), "") << "function " << id << " has no name";
        std::string name, description;
        GlobalStuff::FunctionTexts(id, name, description);
        EXPECT_NE(description, "") << list.List(row);
        LiveDoFunction(id);
    }
    EXPECT_FALSE(offered.empty());
    IsPlaying(); // hands on the engine's log lines
    for (const std::string& line : engineLines())
        EXPECT_EQ(line.find("does not concern"), std::string::npos) << line;
}

} // namespace
