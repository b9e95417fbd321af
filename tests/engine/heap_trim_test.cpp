// The heap's freed memory goes back to the system on the engine's own thread for it, never on the thread that made
// the engine call (the program's UI thread).

#include "EngineFixture.h"
#include "smf_test_bytes.h"

#include "engine/HeapTrim.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <thread>

#include <dlfcn.h>

namespace {

std::atomic<std::thread::id> callerThread{};
std::atomic<int> trimsOnCaller{0};
std::atomic<int> trimsElsewhere{0};

} // namespace

// Every malloc_trim of this test program comes here first: which thread calls it is counted.
extern "C" int malloc_trim(std::size_t pad)
{
    if (std::this_thread::get_id() == callerThread.load())
        ++trimsOnCaller;
    else
        ++trimsElsewhere;
    using Trim = int (*)(std::size_t);
    static const auto next = reinterpret_cast<Trim>(dlsym(RTLD_NEXT, "malloc_trim"));
    return next != nullptr ? next(pad) : 0;
}

namespace {

using namespace tqtest;

// A song of `notes` notes on one track.
smftest::Bytes manyNotesSong(int notes)
{
    smftest::Bytes events;
    for (int i = 0; i < notes; ++i) {
        const auto key = static_cast<std::uint8_t>(36 + i % 48);
        smftest::append(events, {0x00, 0x90, key, 100, 0x0A, 0x80, key, 0});
    }
    smftest::append(events, smftest::kEndOfTrack);
    return smftest::smf({events}, 0);
}

bool untilHeapSettles(const std::function<bool()>& done)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

using HeapTrimTest = EngineTest;

TEST_F(HeapTrimTest, ALargeSongLoadedOrReplacedIsGivenBackOnTheEnginesThreadNotTheCallers)
{
    callerThread = std::this_thread::get_id();
    const smftest::Bytes large = manyNotesSong(70000);
    struct Case
    {
        const char* name;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"a large song loaded", [&] { ASSERT_EQ(SmfLoad(0, large.data(), static_cast<int32_t>(large.size())), 0); }},
        {"the large song replaced by an empty one", [] { SmfInit(0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(untilHeapSettles([] { return tq::freedMemoryGivenBack(); }));
        const int before = trimsElsewhere.load();
        c.call();
        EXPECT_TRUE(untilHeapSettles([&] { return tq::freedMemoryGivenBack() && trimsElsewhere.load() > before; }));
        EXPECT_EQ(trimsOnCaller.load(), 0);
    }
    callerThread = std::thread::id{};
}

} // namespace
