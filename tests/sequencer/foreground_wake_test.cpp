// The editors whose hold keys the keyboard poller reads wake it when they come to the front.

#include "playback/playback_test_support.h"

#include "core/KeyPollTarget.h"
#include "core/ViewRegistry.h"
#include "event_list/SeqEventList.h"
#include "piano_roll/SeqRoll.h"
#include "sequencer/CKeyboardPoll.h"
#include "staff/SeqStaff.h"

#include <functional>

using namespace playbacktest;

namespace {

// Wires a real poller to the changes of the front window and opens the real editors, to show that
// bringing one to the front is enough to wake it.
class ForegroundWakeTest : public PlaybackTest
{
  protected:
    void TearDown() override
    {
        // The handler goes first because it captures this fixture, and closing the editors below
        // may change the front window again.
        zel::onForeGroundWindowChange({});
        poll.Kill();
        // Asks for an existing editor, so that cleaning up does not create one.
        if (SeqRoll* w = SeqRoll::existing()) w->Close();
        if (SeqStaff* w = SeqStaff::existing()) w->Close();
        if (SeqEventList* w = SeqEventList::existing()) w->Close();
        PlaybackTest::TearDown();
    }

    CKeyboardPoll poll;
};

struct Editor
{
    zel::WindowCode code;
    std::function<plat::Window&()> open;
};

} // namespace

TEST_F(ForegroundWakeTest, AnEditorComingToTheFrontWakesTheSuspendedPoller)
{
    // As the program wires it at start.
    zel::onForeGroundWindowChange([this] { poll.FrontWindowChanged(); });
    const Editor editors[] = {
        {zel::WindowCode::PianoRoll, []() -> plat::Window& { return SeqRoll::instance(); }},
        {zel::WindowCode::Staff, []() -> plat::Window& { return SeqStaff::instance(); }},
        {zel::WindowCode::EventList, []() -> plat::Window& { return SeqEventList::instance(); }},
    };
    for (const Editor& e : editors) {
        SCOPED_TRACE(zel::codeOf(e.code));
        // Each round starts with no window in front and waits for the suspension, so that polling
        // left from the previous editor cannot pass for a wake-up.
        SetForeGroundWindow(zel::kNoForeGroundWindow);
        if (poll.State() == plat::Thread::NotRunning) poll.Run();
        ASSERT_TRUE(waitFor([&] { return poll.State() == plat::Thread::Suspended; }, 60000));

        plat::Window& w = e.open();
        w.Show();
        ASSERT_TRUE(waitFor([&] { return zel::isForeGroundWindow(e.code); }, 60000))
            << "the activation records the window in front";
        const int64_t passes = poll.Passes;
        // Three further passes show that the poller keeps polling and did not just finish a single
        // pass.
        EXPECT_TRUE(waitFor([&] { return poll.Passes >= passes + 3; }, 60000)) << "the poller stays suspended";
        w.Close();
    }
}
