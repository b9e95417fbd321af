// The ports' rings: values in order across the wrap, and storage that is made resident only when used.

#include "engine/ports/PortQueue.h"
#include "engine/ports/SpscRing.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace {

// How many of the pages under [p, p + bytes) are resident.
std::size_t residentPages(const void* p, std::size_t bytes)
{
    const auto page = std::size_t(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(p) / page * page;
    const std::size_t pages = (reinterpret_cast<std::uintptr_t>(p) + bytes - start + page - 1) / page;
    std::vector<unsigned char> in(pages);
    if (mincore(reinterpret_cast<void*>(start), pages * page, in.data()) != 0) return pages;
    std::size_t n = 0;
    for (unsigned char c : in)
        n += c & 1;
    return n;
}

// Allocates `bytes` from the heap, writes every page of it and frees it.
void writeAndFree(std::size_t bytes)
{
    std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[bytes]);
    volatile std::uint8_t* p = block.get();
    for (std::size_t i = 0; i < bytes; i += 1024)
        p[i] = 1;
}

struct Record
{
    std::int64_t at = -1;
    std::uint8_t bytes[56] = {};
};

} // namespace

TEST(SpscRing, ValuesComeOutInOrderAcrossTheWrapAndAFullRingDrops)
{
    tq::SpscRing<Record> ring(5); // rounded up to 8
    EXPECT_EQ(ring.capacity(), 8u);
    Record r;
    EXPECT_FALSE(ring.pop(r));
    EXPECT_EQ(ring.front(), nullptr);
    std::int64_t next = 0;
    std::int64_t expected = 0;
    for (int round = 0; round < 5; ++round) {
        for (int i = 0; i < 6; ++i) {
            Record v;
            v.at = next;
            v.bytes[55] = std::uint8_t(next);
            ASSERT_TRUE(ring.push(v));
            ++next;
        }
        for (int i = 0; i < 6; ++i) {
            ASSERT_NE(ring.front(), nullptr);
            EXPECT_EQ(ring.front()->at, expected);
            ASSERT_TRUE(ring.pop(r));
            EXPECT_EQ(r.at, expected);
            EXPECT_EQ(r.bytes[55], std::uint8_t(expected));
            ++expected;
        }
        EXPECT_TRUE(ring.empty());
    }
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(ring.push(Record{}));
    EXPECT_EQ(ring.freeSlots(), 0u);
    EXPECT_FALSE(ring.push(Record{}));
}

TEST(SpscRing, ALargeRingTakesItsPagesOnlyWhenUsedOrPopulated)
{
    constexpr std::size_t kSlots = 1 << 16; // 4 MiB
    const std::size_t bytes = kSlots * sizeof(Record);
    const std::size_t pages = bytes / std::size_t(sysconf(_SC_PAGESIZE));

    // GIVEN memory the process wrote and freed, as earlier tests or the program's own work leave it: the heap keeps
    // such pages (a large block freed raises the size the heap maps blocks of its own from)
    writeAndFree(4 * bytes);
    writeAndFree(bytes + (1 << 20));
    // THEN a new ring has none of its pages until used or populated
    tq::SpscRing<Record> unused(kSlots);
    EXPECT_LT(residentPages(unused.storage(), bytes), pages / 4) << "a new ring is not written";

    tq::SpscRing<Record> used(kSlots);
    for (std::size_t i = 0; i < kSlots / 2; ++i) {
        Record v;
        v.at = std::int64_t(i);
        ASSERT_TRUE(used.push(v));
    }
    EXPECT_GE(residentPages(used.storage(), bytes), pages / 2);

    tq::SpscRing<Record> populated(kSlots);
    Record v;
    v.at = 7;
    ASSERT_TRUE(populated.push(v));
    populated.populate();
#if defined(MADV_POPULATE_WRITE)
    // An older kernel refuses the advice; then the pages come with the pushes as before.
    if (madvise(nullptr, 0, MADV_POPULATE_WRITE) == 0)
        EXPECT_EQ(residentPages(populated.storage(), bytes), pages) << "populate makes every page resident";
#endif
    Record out;
    ASSERT_TRUE(populated.pop(out)); // what was pushed before populate is kept
    EXPECT_EQ(out.at, 7);
    EXPECT_FALSE(populated.pop(out));
}

TEST(PortQueue, ALongMessageIsPutTogetherAgainAfterThePopulate)
{
    tq::PortQueue queue;
    std::vector<std::uint8_t> sysex(3000);
    for (std::size_t i = 0; i < sysex.size(); ++i)
        sysex[i] = std::uint8_t(i * 7);
    sysex.front() = 0xF0;
    sysex.back() = 0xF7;
    const std::uint8_t note[] = {0x90, 60, 100};
    ASSERT_TRUE(queue.push(note, sizeof note, 5));
    queue.populate();
    ASSERT_TRUE(queue.push(sysex.data(), sysex.size(), 9));
    std::vector<std::vector<std::uint8_t>> got;
    std::vector<std::int64_t> due;
    queue.drain([&](const std::uint8_t* b, std::size_t n, std::int64_t at) {
        got.emplace_back(b, b + n);
        due.push_back(at);
    });
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], std::vector<std::uint8_t>(note, note + 3));
    EXPECT_EQ(got[1], sysex);
    EXPECT_EQ(due, (std::vector<std::int64_t>{5, 9}));
    const std::vector<std::uint8_t> tooLong(tq::PortQueue::kMaxMessage + 1, 0xF0);
    EXPECT_FALSE(queue.push(tooLong.data(), tooLong.size(), 0));
    EXPECT_EQ(queue.dropped(), 1);
}

TEST(PortQueue, BurstsOfPushesWakeTheSleepingWriterAndNoneIsLeftWaiting)
{
    constexpr int kMessages = 20000;
    // Shared with the writer, which a lost ring leaves asleep for good: then the test fails and leaves it behind.
    struct Shared
    {
        tq::PortQueue queue;
        std::atomic<int> seen{0};
        std::atomic<bool> stop{false};
        std::atomic<bool> stopped{false};
    };
    auto shared = std::make_shared<Shared>();
    // The writer as the synthesizer's: sleeps until rung, then drains what is queued.
    std::thread writer([shared] {
        while (!shared->stop.load()) {
            shared->queue.wait(-1);
            shared->queue.drain([&](const std::uint8_t*, std::size_t, std::int64_t) { shared->seen.fetch_add(1); });
        }
        shared->stopped = true;
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const auto waitFor = [&](const auto& done) {
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::yield();
        }
        return true;
    };
    bool writerKeptUp = true;
    for (int i = 0; i < kMessages && writerKeptUp; ++i) {
        const std::uint8_t m[3] = {0xB0, 7, std::uint8_t(i & 0x7F)};
        writerKeptUp =
            waitFor([&] { return shared->queue.push(m, sizeof m, -1); }); // a full ring: the writer catches up
        EXPECT_TRUE(writerKeptUp) << "the writer never emptied a full ring: it sleeps after " << shared->seen.load()
                                  << " of " << kMessages << " messages";
        if (i % 8 == 7) std::this_thread::yield(); // bursts, with the writer asleep or awake in between
    }
    // A ring lost while the writer fell asleep leaves the last messages queued for good.
    EXPECT_TRUE(waitFor([&] { return shared->seen.load() == kMessages; }))
        << "the writer sleeps with messages queued: " << shared->seen.load() << " of " << kMessages << " arrived";
    shared->stop = true;
    shared->queue.wake();
    if (waitFor([&] { return shared->stopped.load(); })) {
        writer.join();
    } else {
        ADD_FAILURE() << "the writer did not wake to stop";
        writer.detach();
    }
}
