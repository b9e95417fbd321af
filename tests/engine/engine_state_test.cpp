/*
 * Checks how messages and log lines leave the engine. Messages queue until they are taken. A log
 * line goes straight to the callback inside an ApiCall, but one logged by another thread waits
 * until the next ApiCall hands it on. The fixture installs collect as the callback, which fills
 * unguarded globals, so the tests join their helper threads before they read them.
 */
#include "engine/EngineState.h"
#include "support/BoundedThread.h"

#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

std::vector<std::pair<int, std::string>> g_lines;
std::thread::id g_callbackThread;

// Copies the text into a string, so a collected line does not depend on how long the callback's
// pointer stays valid.
void collect(int32_t level, const char* text)
{
    g_lines.emplace_back(level, text);
    g_callbackThread = std::this_thread::get_id();
}

class EngineStateTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        g_lines.clear();
        tq::clearMessages();
        tq::setLogCallback(collect);
    }
    // Takes the callback out again, so that lines logged after a test no longer reach collect.
    void TearDown() override { tq::setLogCallback(nullptr); }
};

TEST_F(EngineStateTest, MessagesComeOutFirstInFirstOut)
{
    tq::setMessage("one");
    tq::setMessage("two");
    EXPECT_EQ(tq::takeMessage(), "one");
    EXPECT_EQ(tq::takeMessage(), "two");
    EXPECT_EQ(tq::takeMessage(), "");
}

TEST_F(EngineStateTest, LogLineInsideACallGoesOutAtOnce)
{
    tq::ApiCall call("Test");
    tq::logLine(2, "hello");
    ASSERT_EQ(g_lines.size(), 1u);
    EXPECT_EQ(g_lines[0].first, 2);
    EXPECT_EQ(g_lines[0].second, "hello");
}

TEST_F(EngineStateTest, LinesFromAnotherThreadWaitForTheNextCall)
{
    testsupport::BoundedThread t("logs two lines", [] {
        tq::logLine(0, "from the player");
        tq::logLine(2, "second");
    });
    t.join();
    EXPECT_TRUE(g_lines.empty());
    EXPECT_EQ(tq::queuedLogCount(), 2u);
    {
        // The call does nothing itself: its lifetime alone is enough to deliver both waiting
        // lines, in order and on this thread.
        tq::ApiCall call("Test");
    }
    ASSERT_EQ(g_lines.size(), 2u);
    EXPECT_EQ(g_lines[0].first, 1) << "level 0 from an engine thread is demoted";
    EXPECT_EQ(g_lines[0].second, "from the player");
    EXPECT_EQ(g_lines[1].second, "second");
    EXPECT_EQ(g_callbackThread, std::this_thread::get_id());
}

TEST_F(EngineStateTest, TheLogDoorbellRingsOnceForTheLinesThatWaitTogether)
{
    // Static, so the lambda below needs no capture. It is set to 0 separately because a static
    // keeps its value when the test is repeated in one process.
    static std::atomic<int> rings{0};
    rings = 0;
    tq::setLogNotify([] { rings.fetch_add(1); });
    // A destructor does the unsetting because a failed ASSERT returns from the test early.
    struct Unset
    {
        ~Unset() { tq::setLogNotify(nullptr); }
    } unset;
    const auto fromAnEngineThread = [](std::vector<std::string> lines) {
        testsupport::BoundedThread t("logs the lines", [&lines] {
            for (std::string& line : lines)
                tq::logLine(1, std::move(line));
        });
        t.join();
    };
    fromAnEngineThread({"one", "two"});
    EXPECT_EQ(rings.load(), 1);
    EXPECT_TRUE(g_lines.empty()) << "handed on by the program's next call, not by the doorbell";
    {
        tq::ApiCall call("Test");
    }
    ASSERT_EQ(g_lines.size(), 2u);
    // Nothing waits any more: the next line rings again.
    fromAnEngineThread({"three"});
    EXPECT_EQ(rings.load(), 2);
    // A line the program's own call logs goes out at once and rings nothing.
    {
        tq::ApiCall call("Test");
        tq::logLine(1, "four");
    }
    EXPECT_EQ(rings.load(), 2);
    ASSERT_EQ(g_lines.size(), 4u);
    // The waiting "three" has to come out before "four", though "four" was logged inside the call.
    EXPECT_EQ(g_lines[2].second, "three");
    EXPECT_EQ(g_lines[3].second, "four");
}

TEST_F(EngineStateTest, RequireLogsTheFunctionName)
{
    tq::ApiCall call("SmfGetTimeA");
    EXPECT_FALSE(call.require(nullptr, "buffer"));
    ASSERT_EQ(g_lines.size(), 1u);
    EXPECT_EQ(g_lines[0].second, "SmfGetTimeA: buffer is null");
    int x = 0;
    EXPECT_TRUE(call.require(&x, "x"));
}

} // namespace
