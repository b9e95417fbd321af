// The flat id index and the event sort behind SequenceData, against the standard containers they replace.

#include "engine/seq/IdIndex.h"
#include "engine/seq/SequenceData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <unordered_map>

namespace {

// Hash table only, ids partly in the plain array (the rest hashed), every id in the plain array.
TEST(IdIndex, AgreesWithAMapThroughSetsAndErases)
{
    struct Case
    {
        tq::EventId denseFirst;
        std::size_t denseCount;
    };
    for (const Case c : {Case{0, 0}, Case{100, 1500}, Case{1000, 5000}, Case{0, 10000}}) {
        std::mt19937 rng(7);
        tq::IdIndex index;
        index.reset(100, c.denseFirst, c.denseCount);
        std::unordered_map<tq::EventId, std::uint32_t> map;
        EXPECT_EQ(index.find(100), -1);
        index.erase(100); // nothing there
        for (int step = 0; step < 20000; ++step) {
            const tq::EventId id = 100 + static_cast<tq::EventId>(rng() % 3000);
            if (rng() % 3 == 0) {
                index.erase(id);
                map.erase(id);
            } else {
                const std::uint32_t at = rng() % 100000;
                index.set(id, at);
                map[id] = at;
            }
            if (step % 97 == 0) {
                for (tq::EventId probe = 90; probe < 3110; ++probe) {
                    auto it = map.find(probe);
                    ASSERT_EQ(index.find(probe), it == map.end() ? -1 : std::int64_t(it->second))
                        << "id " << probe << ", plain array from " << c.denseFirst;
                }
            }
        }
        index.reset(10);
        EXPECT_EQ(index.find(map.begin()->first), -1);
    }
}

TEST(EventSort, SameOrderAsAStableSort)
{
    std::mt19937 rng(11);
    for (const int n : {0, 1, 2, 50, 5000}) {
        std::vector<tq::Event> events(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            tq::Event& e = events[static_cast<std::size_t>(i)];
            e.id = 100 + i;
            e.tick = static_cast<tq::Ticks>(rng() % 40) - 5; // equal ticks, and a few below 0
            const int kind = static_cast<int>(rng() % 3);
            e.status = kind == 0 ? tq::status::Tempo : kind == 1 ? tq::status::Controller : tq::status::NoteOn;
            e.serial = rng() % 8; // equal serials too: the position decides
        }
        std::vector<tq::Event> expected = events;
        std::stable_sort(expected.begin(), expected.end(), tq::eventOrder);
        tq::stableSortEvents(events);
        std::vector<tq::EventId> got, want;
        for (std::size_t i = 0; i < events.size(); ++i) {
            got.push_back(events[i].id);
            want.push_back(expected[i].id);
        }
        EXPECT_EQ(got, want) << n << " events";

        // By tick only.
        std::shuffle(events.begin(), events.end(), rng);
        expected = events;
        std::stable_sort(expected.begin(), expected.end(), [](const tq::Event& a, const tq::Event& b) { return a.tick < b.tick; });
        tq::stableSortByTick(events.data(), events.data() + events.size());
        got.clear();
        want.clear();
        for (std::size_t i = 0; i < events.size(); ++i) {
            got.push_back(events[i].id);
            want.push_back(expected[i].id);
        }
        EXPECT_EQ(got, want) << n << " events by tick";
    }
}

// Events in store order followed by new ones in any order, whose serials are given in tick order: put in place
// the way a stable sort of the whole list by tick and then by store order does.
TEST(EventSort, NewEventsMergedAsAStableSortWould)
{
    std::mt19937 rng(23);
    for (const auto& [head, tail] : std::vector<std::pair<int, int>>{{0, 0}, {0, 40}, {30, 0}, {1, 1}, {200, 3000}}) {
        std::vector<tq::Event> events(static_cast<std::size_t>(head + tail));
        for (std::size_t i = 0; i < events.size(); ++i) {
            tq::Event& e = events[i];
            e.id = 100 + static_cast<tq::EventId>(i);
            e.tick = static_cast<tq::Ticks>(rng() % 60) - 5;
            const int kind = static_cast<int>(rng() % 3);
            e.status = kind == 0 ? tq::status::Tempo : kind == 1 ? tq::status::Controller : tq::status::NoteOn;
            e.serial = i < static_cast<std::size_t>(head) ? i + 1 : 0;
        }
        std::stable_sort(events.begin(), events.begin() + head, tq::eventOrder);

        std::vector<std::uint32_t> order;
        tq::tickOrderOf(events, static_cast<std::size_t>(head), order);
        ASSERT_EQ(order.size(), static_cast<std::size_t>(tail));
        std::uint64_t serial = static_cast<std::uint64_t>(head);
        for (const std::uint32_t i : order)
            events[i].serial = ++serial;
        std::vector<tq::Event> expected = events;
        std::stable_sort(expected.begin() + head, expected.end(),
                         [](const tq::Event& a, const tq::Event& b) { return a.tick < b.tick; });
        for (std::size_t i = 1; i < order.size(); ++i) {
            const tq::Event& x = events[order[i - 1]];
            const tq::Event& y = events[order[i]];
            EXPECT_TRUE(x.tick < y.tick || (x.tick == y.tick && order[i - 1] < order[i])) << "in tick order, stable";
        }
        std::stable_sort(expected.begin(), expected.end(), tq::eventOrder);

        tq::mergeTail(events, static_cast<std::size_t>(head), order);
        std::vector<tq::EventId> got, want;
        for (std::size_t i = 0; i < events.size(); ++i) {
            got.push_back(events[i].id);
            want.push_back(expected[i].id);
        }
        EXPECT_EQ(got, want) << head << " + " << tail << " events";
    }
}

} // namespace
