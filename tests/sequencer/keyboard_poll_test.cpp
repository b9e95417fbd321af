// The keyboard poller reads keys only while a window whose keys it reads is in front; otherwise it lies
// suspended and costs nothing.

#include "core/GlobalStuff.h"
#include "platform/Application.h"
#include "sequencer/CKeyboardPoll.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace {

bool runUntil(const std::function<bool()>& done, int limitMs = 5000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        plat::DoEvents(1);
    }
    return true;
}

class KeyboardPollTest : public ::testing::Test
{
protected:
    void SetUp() override { GlobalStuff::ResetToDefaults(); }
    void TearDown() override
    {
        poll.Kill();
        GlobalStuff::ResetToDefaults();
    }

    CKeyboardPoll poll;
};

} // namespace

TEST_F(KeyboardPollTest, SleepsWithNoWindowWhoseKeysItReadsInFront)
{
    // None, the song player, the phone window, the style editor.
    for (const int32_t front : {-1, 11, 10, 2}) {
        SCOPED_TRACE(front);
        SetForeGroundWindow(front);
        if (poll.State() == plat::Thread::NotRunning) poll.Run();
        poll.FrontWindowChanged();
        ASSERT_TRUE(runUntil([&] { return poll.State() == plat::Thread::Suspended; }))
            << "the poller still wakes (state " << poll.State() << ")";
        const int64_t passes = poll.Passes;
        plat::DoEvents(20);
        EXPECT_EQ(poll.State(), plat::Thread::Suspended);
        EXPECT_EQ(poll.Passes, passes) << "no pass runs while nothing is to be polled";
    }
}

TEST_F(KeyboardPollTest, PollsWhileAWindowWhoseKeysItReadsIsInFrontAndSleepsAgainAfter)
{
    GlobalStuff::foreGroundWindow = -1;
    poll.Run();
    ASSERT_TRUE(runUntil([&] { return poll.State() == plat::Thread::Suspended; }));
    // Sequencer, live window, event list, piano roll, staff view, karaoke player.
    for (const int32_t front : {1, 4, 5, 6, 7, 9}) {
        SCOPED_TRACE(front);
        GlobalStuff::foreGroundWindow = front;
        poll.FrontWindowChanged();
        const int64_t passes = poll.Passes;
        EXPECT_TRUE(runUntil([&] { return poll.Passes >= passes + 3; })) << "the poller does not poll";
        EXPECT_NE(poll.State(), plat::Thread::Suspended);
        GlobalStuff::foreGroundWindow = 11;
        poll.FrontWindowChanged();
        EXPECT_TRUE(runUntil([&] { return poll.State() == plat::Thread::Suspended; }));
    }
}

TEST_F(KeyboardPollTest, EndsAtItsNextPassWhenTheProgramCloses)
{
    GlobalStuff::foreGroundWindow = 1;
    poll.Run();
    ASSERT_TRUE(runUntil([&] { return poll.Passes >= 1; }));
    GlobalStuff::bClosing = true;
    EXPECT_TRUE(runUntil([&] { return poll.State() == plat::Thread::NotRunning; }));
}
