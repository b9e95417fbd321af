// The play position read by other threads while the player writes it: every read is one whole anchor or still
// position, never parts of two, and a reader that sees a position also sees what the writer did before publishing
// it. Under ThreadSanitizer (the tsan preset) the second part is checked by the sanitizer itself: the payload
// below is plain memory, ordered only by the position.

#include "engine/play/PlayPosition.h"
#include "support/BoundedThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace {

using tq::Nanos;
using tq::PlayPosition;
using tq::Ticks;

// Version k is published as an anchor at steady time k on tick k*k, one tick per nanosecond. Read at kReadAt it
// shows (kReadAt + k*k - k) * 1000; a mix of two versions' fields never gives a value of that form.
constexpr Nanos kReadAt = 1'000'000'000;
constexpr Ticks kNoLimit = 2'000'000'000;

std::int64_t milliOfVersion(std::int64_t k)
{
    return (kReadAt + k * k - k) * 1000;
}

// The version whose value this is; -1 when it is no version's.
std::int64_t versionOfMilli(std::int64_t milli)
{
    if (milli % 1000 != 0) return -1;
    const std::int64_t v = milli / 1000 - kReadAt; // k*k - k
    if (v < 0) return -1;
    const auto k = static_cast<std::int64_t>(std::llround((1.0 + std::sqrt(1.0 + 4.0 * double(v))) / 2.0));
    return k * k - k == v ? k : -1;
}

TEST(PlayPositionSeqlock, ReadersSeeWholePositionsInOrderWhileThePlayerWrites)
{
    constexpr int kVersions = 20000;
    constexpr int kReaders = 3;
    PlayPosition position;
    // Each slot is written once, before its version is published, and never again.
    std::vector<std::int64_t> payload(kVersions + 1, -1);
    std::atomic<bool> done{false};
    std::atomic<int> readersStarted{0};

    struct ReaderResult
    {
        std::int64_t reads = 0;
        std::int64_t lastVersion = 0;
        std::string fault;
    };
    std::vector<ReaderResult> results(kReaders);
    std::deque<testsupport::BoundedThread> readers;
    for (int r = 0; r < kReaders; ++r)
        readers.emplace_back("reads the position", [&, r] {
            ReaderResult& out = results[std::size_t(r)];
            readersStarted.fetch_add(1);
            bool last = false;
            while (!last && out.fault.empty()) {
                last = done.load(std::memory_order_acquire);
                const std::int64_t milli = position.milliAt(kReadAt);
                ++out.reads;
                if (milli == 0) continue; // nothing published yet
                const std::int64_t k = versionOfMilli(milli);
                if (k < 1 || k > kVersions)
                    out.fault = "a position made of two versions: " + std::to_string(milli);
                else if (k < out.lastVersion)
                    out.fault = "version " + std::to_string(k) + " after " + std::to_string(out.lastVersion);
                else if (payload[std::size_t(k)] != k * 7)
                    out.fault = "version " + std::to_string(k) + " seen before the writes that came before it";
                else
                    out.lastVersion = k;
            }
        });

    EXPECT_TRUE(testsupport::waitWithin([&] { return readersStarted.load() == kReaders; }))
        << "the readers did not start within the bound";
    for (std::int64_t k = 1; k <= kVersions; ++k) {
        payload[std::size_t(k)] = k * 7;
        if (k % 3 == 0)
            position.setStill(milliOfVersion(k)); // the still form of the same position
        else
            position.setAnchor(k, Ticks(k * k), 1.0, kNoLimit);
    }
    done.store(true, std::memory_order_release);
    for (testsupport::BoundedThread& t : readers)
        t.join();

    for (const ReaderResult& r : results) {
        EXPECT_EQ(r.fault, "");
        EXPECT_GT(r.reads, 1);
        EXPECT_EQ(r.lastVersion, kVersions) << "the last read after the writer ended shows its last position";
    }
}

TEST(PlayPositionSeqlock, ShowsTheAnchorAndTheStillPosition)
{
    struct Case
    {
        Nanos anchorNs;
        Ticks anchorTick;
        double nsPerTick;
        Ticks limit;
        Nanos now;
        std::int64_t milli;
    };
    const Case cases[] = {
        {1000, 10, 100.0, 1000, 500, 10'000},  // before the anchor: its tick
        {1000, 10, 100.0, 1000, 1250, 12'500}, // 2.5 ticks on
        {1000, 10, 100.0, 11, 5000, 11'000},   // held at the limit
        {0, 0, 0.0, 1000, 7, 7'000},           // a tempo of zero counts as one nanosecond a tick
    };
    for (const Case& c : cases) {
        PlayPosition p;
        p.setAnchor(c.anchorNs, c.anchorTick, c.nsPerTick, c.limit);
        EXPECT_EQ(p.milliAt(c.now), c.milli) << "anchor " << c.anchorNs << " tick " << c.anchorTick << " at " << c.now;
        p.setStill(4321);
        EXPECT_EQ(p.milliAt(c.now), 4321);
    }
}

} // namespace

TEST(PlayPositionWait, TheTimeUntilATickFollowsTheAnchorsTempo)
{
    PlayPosition position;
    EXPECT_EQ(position.nanosUntil(10, 0), -1); // standing still
    // Tick 100 plays at 1,000,000 ns, 2,000 ns a tick.
    position.setAnchor(1'000'000, 100, 2000.0, kNoLimit);
    struct Case
    {
        Ticks tick;
        Nanos now;
        Nanos expected;
    };
    const Case cases[] = {
        {150, 1'000'000, 100'000}, // 50 ticks ahead
        {150, 1'050'000, 50'000},  // half of the way gone
        {150, 1'100'000, 0},       // reached
        {100, 1'200'000, 0},       // passed
        {101, 900'000, 102'000},   // read before the anchor's time
    };
    for (const Case& c : cases) {
        EXPECT_EQ(position.nanosUntil(c.tick, c.now), c.expected) << c.tick << " at " << c.now;
        // Waiting that long reaches the tick.
        if (c.expected > 0) {
            EXPECT_GE(position.milliAt(c.now + c.expected), std::int64_t(c.tick) * 1000);
        }
    }
    position.freeze();
    EXPECT_EQ(position.nanosUntil(150, 1'000'000), -1);
}

TEST(PlayPositionWait, TheTimeUntilATickFollowsTheTempoChangesUpToTheLimit)
{
    PlayPosition position;
    // Tick 100 plays at 1,000,000 ns, 2,000 ns a tick; the range ends at tick 300.
    position.setAnchor(1'000'000, 100, 2000.0, 300);
    const PlayPosition::TempoChange changes[] = {
        {50, 999.0},   // before the anchor: passed over
        {100, 777.0},  // at the anchor: in its tempo already
        {150, 1000.0}, // 1,000 ns a tick from tick 150
        {200, 4000.0}, // 4,000 from tick 200
    };
    struct Case
    {
        Ticks tick;
        Nanos now;
        Nanos expected;
    };
    const Case cases[] = {
        {150, 1'000'000, 100'000}, // a change at the tick itself does not count
        {175, 1'000'000, 125'000}, // across one change
        {250, 1'000'000, 350'000}, // across two
        {400, 1'000'000, 550'000}, // past the limit: reached at the limit
        {250, 1'300'000, 50'000},  // on the way
        {120, 1'050'000, 0},       // passed
    };
    for (const Case& c : cases)
        EXPECT_EQ(position.nanosUntil(c.tick, c.now, changes), c.expected) << c.tick << " at " << c.now;
    // Without changes, the anchor's tempo holds up to the limit.
    EXPECT_EQ(position.nanosUntil(400, 1'000'000), 400'000);
}

TEST(PlayPositionWait, ChangesFromContentsTheAnchorDoesNotFollowYetGiveAShortWait)
{
    const int followed = 0, edited = 0; // two contents, told apart by their addresses
    PlayPosition position;
    position.setAnchor(0, 0, 1'000'000.0, 1000, &followed); // a millisecond a tick
    EXPECT_EQ(position.nanosUntil(10, 0, {}, &followed), 10'000'000);
    EXPECT_EQ(position.nanosUntil(10, 0), 10'000'000); // no contents named
    // The player has still to take an edit: it anchors again at once, so the answer is looked at again soon.
    EXPECT_EQ(position.nanosUntil(10, 0, {}, &edited), PlayPosition::kCatchUpNs);
    EXPECT_EQ(position.nanosUntil(10, 10'000'000, {}, &edited), 0); // reached is reached
}
