// The flat id index and the event sort behind SequenceData, against the standard containers they replace.

#include "engine/seq/IdIndex.h"
#include "engine/seq/SequenceData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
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
        std::stable_sort(expected.begin(), expected.end(),
                         [](const tq::Event& a, const tq::Event& b) { return a.tick < b.tick; });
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

// An event's serial is 32-bit: once a sequence's counter passes 2^31 (by an insert or an assign), its events are
// numbered anew along the store order, which keeps every order; later events still go after them.
TEST(EventSort, SerialsPastTwoToThe31AreNumberedAnewInStoreOrder)
{
    const auto event = [](tq::EventId id, tq::Ticks tick, int status, std::uint32_t serial) {
        tq::Event e;
        e.id = id;
        e.tick = tick;
        e.status = status;
        e.serial = serial;
        return e;
    };
    const auto ids = [](const tq::SequenceData& d) {
        std::vector<tq::EventId> out;
        for (const tq::Event& e : d.events())
            out.push_back(e.id);
        return out;
    };
    struct Case
    {
        const char* how;
        std::function<void(tq::SequenceData&, tq::Event)> add; // adds the event of the high serial
    };
    for (const Case& c : {Case{"insert", [](tq::SequenceData&d, tq::Event e) { d.insert(std::move(e)); }},
                          Case{"assign", [](tq::SequenceData&d, tq::Event e) {
                                   std::vector<tq::Event> all = d.events();
                                   all.push_back(std::move(e));
                                   d.assign(std::move(all));
                               }}}) {
        SCOPED_TRACE(c.how);
        tq::SequenceData d;
        d.insert(event(100, 0, tq::status::NoteOn, 0));
        d.insert(event(101, 0, tq::status::Tempo, 0));
        d.insert(event(102, 0, tq::status::NoteOn, 0));
        d.insert(event(103, 10, tq::status::Controller, 0));
        c.add(d, event(104, 0, tq::status::NoteOn, (std::uint32_t(1) << 31) + 7)); // after 100 and 102
        const std::vector<tq::EventId> order{101, 100, 102, 104, 103};
        EXPECT_EQ(ids(d), order);
        for (std::size_t i = 0; i < d.size(); ++i)
            EXPECT_EQ(d.events()[i].serial, i + 1) << i;
        EXPECT_EQ(d.lastSerial(), 5u);
        d.insert(event(105, 0, tq::status::NoteOn, 0));
        EXPECT_EQ(ids(d), (std::vector<tq::EventId>{101, 100, 102, 104, 105, 103})) << "a new event goes last";
        EXPECT_EQ(d.find(105)->serial, 6u);
    }

    // Up to the limit serials stay as they are; the next one passes it.
    tq::SequenceData d;
    d.insert(event(100, 0, tq::status::NoteOn, std::uint32_t(1) << 31));
    EXPECT_EQ(d.find(100)->serial, std::uint32_t(1) << 31);
    d.insert(event(101, 0, tq::status::NoteOn, 0));
    EXPECT_EQ(ids(d), (std::vector<tq::EventId>{100, 101}));
    EXPECT_EQ(d.find(100)->serial, 1u);
    EXPECT_EQ(d.find(101)->serial, 2u);
}

// A status code takes one byte: every code of the store reads back as it was set, and one outside them reads
// back as no status of the store.
TEST(EventSort, EveryStatusOfTheStoreFitsTheEventsByte)
{
    tq::Event e;
    EXPECT_EQ(e.status, 0);
    for (int s = tq::status::LowestEngineKind; s <= 239; ++s) {
        e.status = s;
        EXPECT_EQ(int(e.status), s);
        EXPECT_TRUE(tq::isValidStatus(e.status)) << s;
    }
    for (const int s : {240, 255, 1000, -12, -17, -1000}) {
        e.status = s;
        EXPECT_FALSE(tq::isValidStatus(e.status)) << s;
    }
    EXPECT_EQ(sizeof(tq::Event), 40u);
}

} // namespace
