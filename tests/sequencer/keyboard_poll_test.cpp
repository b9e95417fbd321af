// The keyboard poller reads keys only while a window whose keys it reads is in front; otherwise it lies
// suspended and costs nothing.

#include "core/GlobalStuff.h"
#include "platform/Application.h"
#include "sequencer/CKeyboardPoll.h"

#include <gtest/gtest.h>

#include "sequencer/computer_keys.h"

#include <QFocusEvent>
#include <QWidget>

#include <chrono>
#include <functional>

namespace {

// Runs the event loop until done holds, or gives false after limitMs. The condition is tested
// before the time, so one that already holds succeeds without running events, and the steady clock
// keeps the limit independent of changes to the system time.
bool runUntil(const std::function<bool()>& done, int limitMs = 5000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        plat::DoEvents(1);
    }
    return true;
}

// Runs the poller itself, with the front window set through the global state. That state is shared
// by the whole process, so it is reset before and after each test, with the poller stopped first.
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
        // No change handler is installed in these tests, so the poller is told of the new front
        // window by hand.
        poll.FrontWindowChanged();
        ASSERT_TRUE(runUntil([&] { return poll.State() == plat::Thread::Suspended; }))
            << "the poller still wakes (state " << poll.State() << ")";
        // The state alone could hide a short wake-up in between; an unchanged pass count shows
        // that none took place while events ran.
        const int64_t passes = poll.Passes;
        plat::DoEvents(20);
        EXPECT_EQ(poll.State(), plat::Thread::Suspended);
        EXPECT_EQ(poll.Passes, passes) << "no pass runs while nothing is to be polled";
    }
}

TEST_F(KeyboardPollTest, PollsWhileAWindowWhoseKeysItReadsIsInFrontAndSleepsAgainAfter)
{
    // Starts from no window in front, so the first window of the loop has to wake a suspended
    // poller.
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
        // The song sheet's keys are not read by the poller, so this must suspend it again, ready
        // for the next window in the list.
        GlobalStuff::foreGroundWindow = zel::codeOf(zel::WindowCode::SongSheet);
        poll.FrontWindowChanged();
        EXPECT_TRUE(runUntil([&] { return poll.State() == plat::Thread::Suspended; }));
    }
}

// Tells resting apart from being suspended: with a suitable window in front the poller ends up
// Sleeping, makes no passes while nothing changes, and goes on at once when something does.
TEST_F(KeyboardPollTest, RestsInFrontUntilAKeyTheFocusOrAWindowChanges)
{
    GlobalStuff::foreGroundWindow = zel::codeOf(zel::WindowCode::Live);
    poll.Run();
    // Each entry is one event that must end the rest; its name appears in the trace of a failure.
    const struct
    {
        const char* what;
        std::function<void()> act;
    } wakes[] = {
        {"a key", [] { computerkeys::press(plat::Keyboard::AKeyCode); }},
        {"a window shown",
         [] {
             QWidget window;
             window.show();
         }},
        {"the focus moved",
         [] {
             // Sent to the application object directly, so no real window has to gain the focus.
             QFocusEvent in(QEvent::FocusIn, Qt::OtherFocusReason);
             QCoreApplication::sendEvent(QCoreApplication::instance(), &in);
         }},
    };
    for (const auto& wake : wakes) {
        SCOPED_TRACE(wake.what);
        // Every round waits for the rest to begin again, since the previous wake-up set the poller
        // going.
        ASSERT_TRUE(runUntil([&] { return poll.State() == plat::Thread::Sleeping; }));
        const int64_t passes = poll.Passes;
        plat::DoEvents(400);
        EXPECT_EQ(poll.Passes, passes) << "the poller polls at rest";
        wake.act();
        // Checked before any further events run: the wake-up must come from the event itself and
        // not from a timer that happens to end.
        EXPECT_EQ(poll.State(), plat::Thread::Running) << "the rest goes on";
        EXPECT_TRUE(runUntil([&] { return poll.Passes > passes; }));
    }
    // The key stays down through the other rounds, so that its release is not a wake-up of its own
    // there. It is let go here because the keyboard state outlives the test.
    computerkeys::release(plat::Keyboard::AKeyCode);
}

TEST_F(KeyboardPollTest, EndsAtItsNextPassWhenTheProgramCloses)
{
    GlobalStuff::foreGroundWindow = zel::codeOf(zel::WindowCode::Sequencer);
    poll.Run();
    // Waits for a first pass, so that the end seen below is that of a poller that was really
    // polling.
    ASSERT_TRUE(runUntil([&] { return poll.Passes >= 1; }));
    GlobalStuff::bClosing = true;
    EXPECT_TRUE(runUntil([&] { return poll.State() == plat::Thread::NotRunning; }));
}

// Routing of the computer keys to the window in front, through stand-in windows.

#include "core/ViewRegistry.h"
#include "sequencer/computer_keys.h"

#include <stdexcept>
#include <vector>

namespace {

// One recorded call: a key code with down or up, or for wheel keys held or let go. The comparison
// lets whole sequences be checked with EXPECT_EQ.
struct KeyCall
{
    int32_t code;
    bool down;
    bool operator==(const KeyCall& o) const { return code == o.code && down == o.down; }
};

// Takes the place of an editor or player window: its public fields are the answers the poller
// gets, and the vectors keep the calls it makes, in order.
class StandInWindow : public CKeyboardPollTarget
{
  public:
    bool frontmost = true;
    bool textActive = false;
    bool playList = true;
    bool failing = false;
    int32_t mode = 0;
    std::vector<KeyCall> keys;
    std::vector<KeyCall> wheels;
    std::vector<int32_t> pushes;

    bool IsFrontmost() override { return frontmost; }
    void ProcessKey(int32_t code, bool down) override
    {
        // Thrown before anything is recorded, so a failed press leaves neither an entry nor a held
        // flag behind.
        if (failing) throw std::runtime_error("stand-in failure");
        keys.push_back({code, down});
        GlobalStuff::LiveControlKeyDown.at(size_t(code)) = down;
    }
    bool TextControlActive() override { return textActive; }
    int32_t EditMode() override { return mode; }
    void SetEditMode(int32_t index) override { mode = index; }
    void SetWheelKey(int32_t code, bool held) override { wheels.push_back({code, held}); }
    bool PlayListShown() override { return playList; }
    void PushKeyButton(int32_t code) override { pushes.push_back(code); }
};

class KeyRoutingTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        GlobalStuff::ResetToDefaults();
        for (const int32_t code : {4, 6, 7, 9, 5})
            CKeyboardPoll::SetTarget(code, &window(code));
    }
    void TearDown() override
    {
        // Keys still held would count as pressed in the next test, as the keyboard state is not
        // part of the fixture.
        for (int c = 0; c < 128; ++c)
            if (plat::Keyboard::AsyncKeyDown(c)) computerkeys::release(c);
        // The registered pointers lead into windows_, which goes away with the fixture, so they
        // are taken back first.
        for (const int32_t code : {4, 6, 7, 9, 5})
            CKeyboardPoll::SetTarget(code, nullptr);
        GlobalStuff::ResetToDefaults();
    }
    // Creates the window at its first use. References into a std::map stay valid when entries are
    // added, so the addresses given to SetTarget hold for the whole test.
    StandInWindow& window(int32_t code) { return windows_[code]; }
    // Brings a window to the front and runs one pass after the key change.
    void front(int32_t code) { GlobalStuff::foreGroundWindow = code; }
    // Changes one key and makes one pass. The check in between tells a key event that got lost
    // from a routing error.
    void key(int32_t code, bool down)
    {
        computerkeys::send(code, down);
        ASSERT_EQ(plat::Keyboard::AsyncKeyDown(code), down) << "the key event did not reach the keyboard";
        poll.Pass();
    }

    std::map<int32_t, StandInWindow> windows_;
    CKeyboardPoll poll;
};

} // namespace

TEST_F(KeyRoutingTest, KeysGoOnlyToTheWindowInFrontWhenItIsFrontmostAndReadsThem)
{
    using KB = plat::Keyboard;
    struct Case
    {
        int32_t front;
        bool frontmost;
        int32_t liveLayout;
        bool liveGetsKeys;
    };
    for (const Case& c :
         {Case{4, true, 0, true}, Case{4, true, 1, false}, Case{4, true, 2, false}, Case{4, false, 0, false},
          Case{2, true, 0, false}, Case{11, true, 0, false}, Case{-1, true, 0, false}}) {
        SCOPED_TRACE(std::to_string(c.front) + " layout " + std::to_string(c.liveLayout));
        // Assigns a fresh state to the same object, so the registered address still fits.
        window(4) = StandInWindow();
        window(4).frontmost = c.frontmost;
        GlobalStuff::LiveUItype = c.liveLayout;
        GlobalStuff::LiveControlKeyDown.assign(129, false);
        front(c.front);
        // Layouts 1 and 2 still name window 4 as the target; there just its keys are held back. A
        // window that is not frontmost is no target at all.
        EXPECT_EQ(CKeyboardPoll::TargetWindow(), c.front == 4 && c.frontmost ? 4 : -1);
        // Two keys that change in one pass arrive in ascending code order.
        computerkeys::press(KB::PKeyCode);
        // P is already down but no pass has run, so this pass finds both keys changed and must
        // report A before P, though P was pressed first.
        key(KB::AKeyCode, true);
        key(KB::AKeyCode, false);
        key(KB::PKeyCode, false);
        const std::vector<KeyCall> expected = {
            {KB::AKeyCode, true}, {KB::PKeyCode, true}, {KB::AKeyCode, false}, {KB::PKeyCode, false}};
        EXPECT_EQ(window(4).keys, c.liveGetsKeys ? expected : std::vector<KeyCall>{});
        for (const int32_t other : {6, 7, 9}) {
            EXPECT_EQ(window(other).mode, 0);
            EXPECT_TRUE(window(other).pushes.empty());
        }
    }
}

TEST_F(KeyRoutingTest, ModeKeysRestoreTheWindowsOwnModeWhateverTheOrderOfRelease)
{
    using KB = plat::Keyboard;
    // A key change and the edit mode the window must have right after it.
    struct Step
    {
        int32_t code;
        bool down;
        int32_t mode;
    };
    const std::vector<std::vector<Step>> orders = {
        {{KB::IKeyCode, true, 1}, {KB::DKeyCode, true, 2}, {KB::IKeyCode, false, 2}, {KB::DKeyCode, false, 0}},
        {{KB::IKeyCode, true, 1}, {KB::DKeyCode, true, 2}, {KB::DKeyCode, false, 1}, {KB::IKeyCode, false, 0}},
        {{KB::HelpKeyCode, true, 1},
         {KB::HelpKeyCode, false, 0},
         {KB::ForwardDeleteKeyCode, true, 2},
         {KB::MKeyCode, true, 0},
         {KB::ForwardDeleteKeyCode, false, 0},
         {KB::MKeyCode, false, 0}},
    };
    for (const int32_t editor : {6, 7}) {
        for (size_t o = 0; o < orders.size(); ++o) {
            SCOPED_TRACE("window " + std::to_string(editor) + " order " + std::to_string(o));
            window(editor).mode = 0;
            front(editor);
            for (const Step& st : orders[o]) {
                key(st.code, st.down);
                EXPECT_EQ(window(editor).mode, st.mode) << st.code << (st.down ? " down" : " up");
            }
        }
    }

    // A mode key pressed in the piano roll and let go in the staff view: each window gets its own mode back.
    window(6).mode = 0;
    // Differs from the piano roll's 0, so restoring the wrong window's mode would show.
    window(7).mode = 2;
    front(6);
    key(KB::IKeyCode, true);
    EXPECT_EQ(window(6).mode, 1);
    front(7);
    // No key changes here; the pass alone must notice the new front window and apply the held key
    // to it.
    poll.Pass();
    EXPECT_EQ(window(7).mode, 1) << "a key held when the window comes to the front counts as pressed";
    key(KB::IKeyCode, false);
    EXPECT_EQ(window(7).mode, 2);
    // The piano roll was not in front at the release, so it keeps the temporary mode until the
    // first pass that finds it in front again.
    EXPECT_EQ(window(6).mode, 1);
    front(6);
    poll.Pass();
    EXPECT_EQ(window(6).mode, 0);

    // With the window's text field in use a press does nothing, nor does its release.
    window(6).textActive = true;
    key(KB::DKeyCode, true);
    // The text field is left before the release, so that release is looked at normally and must
    // find no mode to restore.
    window(6).textActive = false;
    key(KB::DKeyCode, false);
    EXPECT_EQ(window(6).mode, 0);
}

TEST_F(KeyRoutingTest, WheelKeysAndKaraokeButtons)
{
    using KB = plat::Keyboard;
    front(6);
    key(KB::VKeyCode, true);
    key(KB::LKeyCode, true);
    key(KB::LKeyCode, false);
    key(KB::VKeyCode, false);
    // V works the wheel in window 6, and L does nothing there; in window 7 below L is the wheel
    // key.
    EXPECT_EQ(window(6).wheels, (std::vector<KeyCall>{{KB::VKeyCode, true}, {KB::VKeyCode, false}}));
    front(7);
    key(KB::LKeyCode, true);
    // The field becomes active while L is held. If it blocked the release as it blocks a press,
    // the wheel would stay held.
    window(7).textActive = true;
    key(KB::LKeyCode, false);
    EXPECT_EQ(window(7).wheels, (std::vector<KeyCall>{{KB::LKeyCode, true}, {KB::LKeyCode, false}}))
        << "a release always ends its wheel";

    front(9);
    key(KB::PKeyCode, true);
    poll.Pass(); // held: no second push
    key(KB::PKeyCode, false);
    key(KB::AKeyCode, true);
    key(KB::AKeyCode, false);
    key(KB::AKeyCode, true);
    key(KB::FKeyCode, true);
    key(KB::IKeyCode, true);
    EXPECT_EQ(window(9).pushes, (std::vector<int32_t>{KB::PKeyCode, KB::AKeyCode, KB::AKeyCode, KB::FKeyCode}));
    // With the play list hidden, a new press of F must not push, so the count stays at 4.
    window(9).playList = false;
    key(KB::FKeyCode, false);
    key(KB::FKeyCode, true);
    EXPECT_EQ(window(9).pushes.size(), 4u);

    // The event list records the keys and does nothing with them.
    front(5);
    key(KB::IKeyCode, false);
    key(KB::VKeyCode, true);
    EXPECT_EQ(window(5).mode, 0);
    EXPECT_TRUE(window(5).wheels.empty());
}

TEST_F(KeyRoutingTest, ThePollerReportsAFailedPassAndGoesOn)
{
    using KB = plat::Keyboard;
    front(4);
    window(4).failing = true;
    poll.Run();
    computerkeys::press(KB::AKeyCode);
    // Passes are counted from after the press. They must go on rising while the window throws,
    // which shows that a failed pass does not end the poller.
    const int64_t passes = poll.Passes;
    ASSERT_TRUE(runUntil([&] { return poll.Passes >= passes + 3; }));
    EXPECT_NE(poll.State(), plat::Thread::NotRunning) << "the poller ended after an error";
    window(4).failing = false;
    // The failed press was never recorded, so a later pass delivers it again, and just once when
    // it succeeds.
    EXPECT_TRUE(runUntil([&] { return window(4).keys == std::vector<KeyCall>{{KB::AKeyCode, true}}; }));
    computerkeys::release(KB::AKeyCode);
    EXPECT_TRUE(runUntil([&] { return window(4).keys.size() == 2; })) << "a key change wakes the resting poller";
    // Stops the poller while its target is still registered, before TearDown takes the windows
    // away.
    poll.Kill();
}
