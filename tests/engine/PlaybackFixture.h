#pragma once

// A fresh engine with every channel routed to the capture port, and helpers to build short songs and read
// what the player sent.

#include "EngineFixture.h"
#include "ManualClock.h"

#include "engine/Engine.h"
#include "engine/play/Playback.h"
#include "engine/prefs/SoundFontPref.h"
#include "engine/tqseq_testing.h"

#include <chrono>
#include <thread>
#include <vector>

namespace tqtest {

struct Captured
{
    std::vector<uint8_t> bytes;
    int64_t due = -1;
    int64_t sent = 0;
};

inline std::vector<Captured> captured()
{
    std::vector<Captured> out;
    const int32_t n = TestCaptureCount();
    for (int32_t i = 0; i < n; ++i) {
        Captured c;
        uint8_t buf[512];
        int32_t len = 0;
        EXPECT_EQ(TestCaptureGet(i, buf, sizeof buf, &len, &c.due, &c.sent), 0);
        c.bytes.assign(buf, buf + std::min<int32_t>(len, sizeof buf));
        out.push_back(c);
    }
    return out;
}

// Messages whose first byte is `status` (all kinds when 0), in order.
inline std::vector<Captured> withStatus(const std::vector<Captured>& all, uint8_t status)
{
    std::vector<Captured> out;
    for (const Captured& c : all)
        if (!c.bytes.empty() && c.bytes[0] == status) out.push_back(c);
    return out;
}

class PlaybackTest : public EngineTest
{
  protected:
    // 4/4, 480 ticks per quarter, 600 beats per minute: a quarter is 100 ms, a bar 400 ms.
    static constexpr int32_t kUsPerQuarter = 100000;

    void SetUp() override
    {
        // The built-in synthesizer may start while a test plays: give it the small SoundFont.
        tq::prefs::setSoundFontPath("/usr/share/sounds/sf2/TimGM6mb.sf2");
        EngineTest::SetUp();
        TestCaptureOpen();
        edit([](tq::SequenceData& d) { d.setBaseTempoUs(kUsPerQuarter); });
    }
    void TearDown() override
    {
        StopPlaying();
        TestCaptureClose();
        EngineTest::TearDown();
    }

    template <typename F> static void edit(F&& f, int32_t seq = 0)
    {
        tq::ApiCall call("test");
        tq::Sequence& s = tq::engine().sequences.obtain(seq);
        f(s.beginEdit("test"));
        s.commit();
    }

    static tq::Event event(int32_t tick, int32_t status, int32_t d1, int32_t d2 = 0, int32_t length = 0)
    {
        tq::Event e;
        {
            tq::ApiCall call("test");
            e.id = tq::engine().sequences.newEventId();
        }
        e.tick = tick;
        e.status = status;
        e.d1 = d1;
        e.d2 = d2;
        e.length = length;
        e.offVelocity = 64;
        return e;
    }

    static void addEvents(std::vector<tq::Event> events, int32_t seq = 0)
    {
        edit(
            [&](tq::SequenceData& d) {
                for (tq::Event& e : events)
                    d.insert(std::move(e));
            },
            seq);
    }

    // Waits (bounded) until the play ends by itself; false on time-out.
    static bool waitForEnd(std::chrono::milliseconds limit = std::chrono::seconds(15))
    {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (IsPlaying() == 1) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    // Waits (bounded) until at least n messages with `status` were captured.
    static bool waitForMessages(uint8_t status, std::size_t n,
                                std::chrono::milliseconds limit = std::chrono::seconds(15))
    {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (withStatus(captured(), status).size() < n) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    // How late the player sends is a figure of the machine's load, measured by bench/playback_bench; the tests
    // check due times and that nothing goes out early.
};

// Playback on a clock the test moves (ManualClock.h): where a test asserts what happens at a moment of the play,
// the moment is exact whatever the machine's load.
class ManualClockPlaybackTest : public PlaybackTest
{
  protected:
    void SetUp() override
    {
        PlaybackTest::SetUp();
        tq::setPlayClock(&clock_);
    }
    void TearDown() override
    {
        PlaybackTest::TearDown();
        tq::setPlayClock(nullptr);
    }

    // Waits until the player has sent all that is due by now and sleeps again (or has ended).
    void settle()
    {
        ASSERT_TRUE(clock_.settle([] { return !tq::playback().player().playing(); })) << "the player hangs";
    }

    // Moves the clock to `ns` after the start of play, then settles.
    void advanceTo(tq::Nanos ns)
    {
        settle();
        clock_.advanceTo(tq::playStartNs().load() + ns);
        settle();
    }

    // The clock's time since the start of play.
    tq::Nanos sinceStart() const { return clock_.now() - tq::playStartNs().load(); }

    ManualClock clock_{tq::steadyNowNs()};
};

} // namespace tqtest
