/*
 * Presses and releases the spin wheels through their mouse handlers while the event loop runs the
 * repeat, and also steps fields directly by setting SpinWheelDelta and calling SpinWheelSetValue.
 * The step goes to a field of the front window; where a window has several such fields, the focus
 * or the edit cursor decides which one. Status and delta are globals shared by the wheels of all
 * windows, so a test that steps a value first brings its window to the front. SpinWheelStatus must
 * be back at 0 before a test ends, because a repeat goes on for a while after the release.
 */
#include "core_test_support.h"

#include "arranger/SeqArranger.h"
#include "core/SpinWheel.h"
#include "event_list/SeqEventList.h"
#include "karaoke/SeqKaraoke.h"
#include "piano_roll/SeqRoll.h"
#include "sequencer/Sequencer.h"
#include "songsheet/Zel.h"
#include "staff/SeqStaff.h"

#include "platform/Application.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <functional>

using coretest::CoreTest;
using coretest::readFile;

namespace {

// Brings the window to the front (the offscreen platform activates on request).
void toFront(plat::Window& w)
{
    // Handling the pending events at the end lets the activation take effect before the caller
    // moves the focus or steps a value. Without it a step could still go by the window that was in
    // front before.
    w.Show();
    w.widget()->activateWindow();
    QApplication::setActiveWindow(w.widget());
    QCoreApplication::processEvents();
}

} // namespace

// Shared by both test suites here: SpinValueTest is only another name for this fixture, so its
// cases get the same set-up and the same check for a repeat left running.
class SpinWheelTest : public CoreTest
{
  protected:
    void SetUp() override
    {
        // The base fixture comes first, then the objects and the song engine. The tempo and event
        // list cases work on song 0 and need the engine ready.
        CoreTest::SetUp();
        ObjectsInit(4);
        SmfInit(0);
    }
    void TearDown() override
    {
        // No repeat may outlive a test.
        EXPECT_EQ(GlobalStuff::SpinWheelStatus, 0);
        // The check above is an EXPECT, not an ASSERT, so this clean-up also runs when a repeat
        // was left over.
        CoreTest::TearDown();
    }

    // Steps of the roll's insert velocity, each with the repeat's passes before it.
    struct Recorder
    {
        // Both vectors grow together: passes[i] and values[i] belong to the same step.
        std::vector<int64_t> passes;
        std::vector<std::string> values;
    };
    void record(SeqRoll& roll, Recorder& r)
    {
        // The handler keeps references, so the recorder must live as long as the field can still
        // change. Install it after the start text is set, so that only steps are recorded.
        roll.RollInsertVelocity.TextChange = [&roll, &r] {
            r.passes.push_back(roll.SpinWheel1.SpinWheelThread->Passes);
            r.values.push_back(roll.RollInsertVelocity.Text());
        };
    }

    // Runs the event loop until the condition holds; the bound only guards against a hang.
    static bool waitFor(const std::function<bool()>& done)
    {
        // The condition is tested before the time, so one that already holds returns true without
        // handling any event. Callers wrap the call in ASSERT_TRUE, which turns a timeout into a
        // failure.
        QElapsedTimer waited;
        waited.start();
        while (!done()) {
            if (waited.elapsed() > 60000) return false;
            plat::DoEvents(10);
        }
        return true;
    }
};

TEST_F(SpinWheelTest, HeldButtonRepeatsAfterTwentyTwoPassesThenEveryTwo)
{
    // The field starts at 10 and the wheel is held, so step i must leave 11 + i: the sixth step, i
    // = 5, leaves 16. The recorder also notes how many passes the repeat had made at each step,
    // which checks the rhythm without measuring time.
    SeqRoll& roll = SeqRoll::instance();
    toFront(roll);
    roll.RollInsertVelocity.Text("10");
    Recorder r;
    record(roll, r);
    ASSERT_TRUE(roll.SpinWheel1.Event_MouseDown(2, 1)); // upper half
    EXPECT_EQ(GlobalStuff::SpinWheelDelta, 1);
    // Held until six steps came (about 320 ms on a quiet machine).
    ASSERT_TRUE(waitFor([&] { return r.values.size() >= 6; }));
    roll.SpinWheel1.Event_MouseUp(2, 1);
    // The release clears the delta at once, but the status reaches 0 only when the repeat has
    // noticed it. The two are therefore checked separately, the second one by waiting.
    EXPECT_EQ(GlobalStuff::SpinWheelDelta, 0);
    // Counted before the wait below, which handles events and may let one more step in. The check
    // after it allows that single step and no further ones.
    const std::size_t stepsAtRelease = r.values.size();
    ASSERT_TRUE(waitFor([] { return GlobalStuff::SpinWheelStatus == 0; })) << "the repeat ended at the release";
    EXPECT_LE(r.values.size(), stepsAtRelease + 1);

    // The first step at once, the second after the long wait, then one every short wait; each added 1.
    // (bench/app_spinwheel_bench times the waits.)
    for (std::size_t i = 0; i < r.values.size(); ++i) {
        SCOPED_TRACE(i);
        // Step 0 has no passes before it and stands outside the formula. Step 1 is due at
        // FirstRepeatPasses + RepeatPasses, step 2 one RepeatPasses later, and so on.
        const int64_t expected =
            i == 0 ? 0 : CSpinWheelThread::FirstRepeatPasses + int64_t(i) * CSpinWheelThread::RepeatPasses;
        EXPECT_EQ(r.passes[i], expected);
        EXPECT_EQ(r.values[i], std::to_string(11 + int(i)));
    }
}

TEST_F(SpinWheelTest, AClickStepsExactlyOnce)
{
    SeqRoll& roll = SeqRoll::instance();
    toFront(roll);
    roll.RollInsertVelocity.Text("50");
    // A y equal to the height is the bottom edge, so the press steps down, from 50 to 49. The
    // release comes at y = 2, in the other half, and must not change the direction.
    roll.SpinWheel1.Event_MouseDown(2, roll.SpinWheel1.Height()); // lower half
    // Must stay shorter than the long wait before the second step, or the click would count as a
    // held button.
    plat::DoEvents(60);
    roll.SpinWheel1.Event_MouseUp(2, 2);
    ASSERT_TRUE(waitFor([] { return GlobalStuff::SpinWheelStatus == 0; }));
    EXPECT_EQ(roll.RollInsertVelocity.Text(), "49");
    EXPECT_EQ(GlobalStuff::SpinWheelStatus, 0);
}

TEST_F(SpinWheelTest, AReleaseBeforeTheThreadStartsStillEndsTheRepeat)
{
    SeqRoll& roll = SeqRoll::instance();
    toFront(roll);
    roll.RollInsertVelocity.Text("50");
    Recorder r;
    record(roll, r);
    roll.SpinWheel1.Event_MouseDown(2, 0);
    roll.SpinWheel1.Event_MouseUp(2, 0); // before any turn of the event loop
    ASSERT_TRUE(waitFor([] { return GlobalStuff::SpinWheelStatus == 0; }));
    // Comparing the whole list also rules out a step up followed by further steps that happen to
    // end at 51, which the final text alone would not show.
    EXPECT_EQ(r.values, std::vector<std::string>{"51"}) << "one step, in the pressed direction";
}

TEST_F(SpinWheelTest, ThePressWaitsForARepeatThatIsWindingDown)
{
    SeqRoll& roll = SeqRoll::instance();
    // Made before the roll is brought to the front, so that the roll is the active window during
    // both presses.
    SeqStaff& staff = SeqStaff::instance(); // a second window with its own wheel
    toFront(roll);
    roll.RollInsertVelocity.Text("20");
    roll.SpinWheel1.Event_MouseDown(2, 0);
    // Long enough for the first step, 20 to 21, but short of the repeat's second one.
    plat::DoEvents(50);
    roll.SpinWheel1.Event_MouseUp(2, 0);
    // The other wheel's press comes while the first repeat still has to see the release.
    ASSERT_EQ(GlobalStuff::SpinWheelStatus, 2);
    // The second press comes from the staff's wheel, yet it steps the roll's field from 21 to 22,
    // because the front window decides and not the wheel that was pressed. A press dropped while
    // the status was 2 would leave 21.
    staff.SpinWheel1.Event_MouseDown(2, 0);
    staff.SpinWheel1.Event_MouseUp(2, 0);
    ASSERT_TRUE(waitFor([] { return GlobalStuff::SpinWheelStatus == 0; }));
    EXPECT_EQ(roll.RollInsertVelocity.Text(), "22") << "one step of each press, on the front window";
}

TEST_F(SpinWheelTest, ClosingWaitsUntilTheRepeatHasEnded)
{
    SeqRoll& roll = SeqRoll::instance();
    toFront(roll);
    roll.RollInsertVelocity.Text("1");
    roll.SpinWheel1.Event_MouseDown(2, 0);
    plat::DoEvents(100);
    // The release has to be scheduled before Close, which returns only after the repeat has ended.
    // A timer fires only from a running event loop, so Close must handle events while it waits or
    // the release would never arrive.
    QTimer::singleShot(100, [&roll] { roll.SpinWheel1.Event_MouseUp(0, 0); });
    roll.Close();
    EXPECT_TRUE(roll.isClosed());
    EXPECT_EQ(GlobalStuff::SpinWheelStatus, 0);
    EXPECT_EQ(roll.SpinWheel1.SpinWheelThread->State(), plat::Thread::NotRunning);
}

TEST_F(SpinWheelTest, HalvesAndLooks)
{
    SeqRoll& roll = SeqRoll::instance();
    SpinWheel& w = roll.SpinWheel1;
    // With a height of 20 the middle is exactly 10 and still counts as upper. With 21 it lies at
    // 10.5, so no whole y falls on it: 10 is upper and 11 is lower.
    w.Height(20);
    EXPECT_FALSE(w.InLowerHalf(10)) << "the exact middle is the upper half";
    EXPECT_TRUE(w.InLowerHalf(11));
    EXPECT_FALSE(w.InLowerHalf(0));
    w.Height(21);
    EXPECT_FALSE(w.InLowerHalf(10));
    EXPECT_TRUE(w.InLowerHalf(11));
    ASSERT_NE(w.SpinWheelThread, nullptr) << "made when the control opened";
    EXPECT_NO_THROW(w.Event_MouseMove(1, 1));
    EXPECT_NO_THROW(w.Event_MouseExit());
}

using SpinValueTest = SpinWheelTest;

TEST_F(SpinValueTest, InsertVelocitiesStopAtTheirLimitsWhateverHasTheFocus)
{
    SeqRoll& roll = SeqRoll::instance();
    toFront(roll);
    struct Case
    {
        std::string before;
        int delta;
        std::string after;
    };
    // The result is held between 1 and 127. Empty text and "abc" both end at 1, which is 0 + 1 as
    // well as the lower limit. A delta of 0 still rewrites the text: "007" becomes "7" and "500"
    // is cut to "127". Fractions survive, so 12.5 + 1 gives 13.5.
    const Case cases[] = {{"127", 1, "127"}, {"1", -1, "1"},  {"64", 1, "65"},   {"", 1, "1"},
                          {"abc", 1, "1"},   {"007", 0, "7"}, {"500", 0, "127"}, {"12.5", 1, "13.5"}};
    for (const Case& c : cases) {
        roll.RollInsertVelocity.Text(c.before);
        GlobalStuff::SpinWheelDelta = c.delta;
        GlobalStuff::SpinWheelSetValue();
        EXPECT_EQ(roll.RollInsertVelocity.Text(), c.after) << c.before << " " << c.delta;
    }
    SeqStaff& staff = SeqStaff::instance();
    toFront(staff);
    staff.StaffInsertVelocity.Text("127");
    GlobalStuff::SpinWheelDelta = 1;
    GlobalStuff::SpinWheelSetValue();
    EXPECT_EQ(staff.StaffInsertVelocity.Text(), "127");
}

TEST_F(SpinValueTest, SequencerFieldsByFocus)
{
    Sequencer& s = Sequencer::instance();
    toFront(s);
    struct Case
    {
        plat::EditField* field;
        std::string before;
        int delta;
        std::string after;
    };
    // Tempo is held to 10 to 1000, channels to 1 to 16, velocities to 1 to 127. Tempo "abc" with
    // +1 ends at the lower limit, 10. In the From field 0 is shown as empty text: "1" - 1 gives
    // "", "" + 1 gives "1", and "" - 1 stays "".
    const Case cases[] = {
        {&s.txtTempo, "1000", 1, "1000"},   {&s.txtTempo, "10", -1, "10"},   {&s.txtTempo, "abc", 1, "10"},
        {&s.txtTempo, "120", 1, "121"},     {&s.txtFrom, "", 1, "1"},        {&s.txtFrom, "1", -1, ""},
        {&s.txtFrom, "", -1, ""},           {&s.txtThru, "9998", 1, "9999"}, {&s.txtMChannel, "16", 1, "16"},
        {&s.txtMChannel, "1", -1, "1"},     {&s.txtCChannel, "16", 1, "16"}, {&s.txtCChannel, "1", -1, "1"},
        {&s.txtMVelocity, "127", 1, "127"}, {&s.txtMVelocity, "1", -1, "1"}, {&s.txtCVelocity, "127", 1, "127"},
        {&s.txtCVelocity, "1", -1, "1"},
    };
    for (const Case& c : cases) {
        c.field->SetFocus();
        QCoreApplication::processEvents();
        // The focus picks the field to step, so a focus that did not arrive must stop the test
        // here; the step would otherwise go to another field and the failure would mislead.
        ASSERT_EQ(s.Focus(), c.field) << c.field->Name();
        c.field->Text(c.before);
        GlobalStuff::SpinWheelDelta = c.delta;
        GlobalStuff::SpinWheelSetValue();
        EXPECT_EQ(c.field->Text(), c.after) << c.field->Name() << " " << c.before << " " << c.delta;
    }
    // The tempo goes to the song at every step, also when the clamp changed nothing.
    s.txtTempo.SetFocus();
    // The text is set before the song's tempo is put to 90, so the 1000 read back can only come
    // from the step: 1000 + 1 is cut to 1000, the text stays the same, and the song still gets it.
    s.txtTempo.Text("1000");
    SmfSetTempo(0, 90);
    GlobalStuff::SpinWheelDelta = 1;
    GlobalStuff::SpinWheelSetValue();
    EXPECT_EQ(SmfGetTempo(0), 1000);
    // Another control: nothing is stepped.
    s.txtTempo.Text("100");
    // The delta is still 1 from the step above, so a wrongly stepped tempo would show as 101.
    s.BarViewScrollBar.SetFocus();
    QCoreApplication::processEvents();
    GlobalStuff::SpinWheelSetValue();
    EXPECT_EQ(s.txtTempo.Text(), "100");
}

TEST_F(SpinValueTest, ArrangerAndKaraokeBarFields)
{
    SeqArranger& a = SeqArranger::instance();
    toFront(a);
    // An empty bar field counts as 0 in both windows: 1 - 1 leaves it empty here, and the
    // karaoke's empty field goes to 1.
    a.txtThru.SetFocus();
    QCoreApplication::processEvents();
    a.txtThru.Text("1");
    GlobalStuff::SpinWheelDelta = -1;
    GlobalStuff::SpinWheelSetValue();
    EXPECT_EQ(a.txtThru.Text(), "");

    SeqKaraoke& k = SeqKaraoke::instance();
    toFront(k);
    k.txtFrom.SetFocus();
    QCoreApplication::processEvents();
    k.txtFrom.Text("");
    GlobalStuff::SpinWheelDelta = 1;
    GlobalStuff::SpinWheelSetValue();
    EXPECT_EQ(k.txtFrom.Text(), "1");
}

TEST_F(SpinValueTest, EventListStepsTheCellBeingEdited)
{
    const int32_t note = SmfAddEventNoPointer(0, 0, 144, 60, 100, 0, nullptr);
    ASSERT_GE(note, 100);
    SeqEventList& e = SeqEventList::instance();
    toFront(e);
    // No edit is opened through the user interface, so the cursor is set by hand to tell the step
    // which event and which value the edit field stands for.
    e.EventList.CursorEventId = note;
    e.EventList.CursorColumn = 4; // second value: the velocity
    e.txtEdit.Text("100");
    GlobalStuff::SpinWheelDelta = 1;
    GlobalStuff::SpinWheelSetValue();
    EXPECT_EQ(e.txtEdit.Text(), "101");
}

TEST_F(SpinValueTest, OtherWindowsAreNotStepped)
{
    // The log is opened before the step so that an error would be caught in it. An empty log shows
    // that a window without a served field is passed over quietly, not reported.
    const std::string log = openLog();
    Zel& zel = Zel::instance();
    toFront(zel);
    zel.txtTempo.Text("120");
    GlobalStuff::SpinWheelDelta = 1;
    GlobalStuff::SpinWheelSetValue();
    EXPECT_EQ(zel.txtTempo.Text(), "120");
    EXPECT_EQ(readFile(log), "");
}

TEST_F(SpinValueTest, AFocusLessSequencerEndsTheStepWithAnError)
{
    const std::string log = openLog();
    Sequencer& s = Sequencer::instance();
    toFront(s);
    s.SetFocus();
    QCoreApplication::processEvents();
    // The error arises only when no control has the focus, so a platform that keeps one cannot
    // show it.
    if (s.Focus() != nullptr) GTEST_SKIP() << "the platform keeps a focused control";
    GlobalStuff::SpinWheelSetValue();
    // The call itself returns normally; the error is seen only as a line in the log.
    EXPECT_NE(readFile(log).find("vrn.exe error in Global.SpinWheelSetValue: NilObject"), std::string::npos);
}

// Each window shows its wheel against the right edge of a served field at the field's top while that field has
// the keyboard focus, with the field's text selected, and hides it when the field loses the focus.
TEST_F(SpinWheelTest, TheWheelStandsBesideTheFocusedFieldAndHidesWhenItLeaves)
{
    Sequencer& s = Sequencer::instance();
    SeqArranger& a = SeqArranger::instance();
    SeqKaraoke& k = SeqKaraoke::instance();
    SeqRoll& r = SeqRoll::instance();
    SeqStaff& st = SeqStaff::instance();
    SeqEventList& e = SeqEventList::instance();
    struct Case
    {
        plat::Window* window;
        SpinWheel* wheel;
        plat::EditField* field;
        plat::Control* elsewhere;
    };
    const Case cases[] = {
        {&s, &s.SpinWheel1, &s.txtFrom, &s.BarViewScrollBar},
        {&s, &s.SpinWheel1, &s.txtTempo, &s.BarViewScrollBar},
        {&s, &s.SpinWheel1, &s.txtThru, &s.BarViewScrollBar},
        {&s, &s.SpinWheel1, &s.txtMChannel, &s.BarViewScrollBar},
        {&s, &s.SpinWheel1, &s.txtCChannel, &s.BarViewScrollBar},
        {&s, &s.SpinWheel1, &s.txtMVelocity, &s.BarViewScrollBar},
        {&s, &s.SpinWheel1, &s.txtCVelocity, &s.BarViewScrollBar},
        {&a, &a.SpinWheel1, &a.txtFrom, &a.btnPlay},
        {&a, &a.SpinWheel1, &a.txtThru, &a.btnPlay},
        {&k, &k.SpinWheel1, &k.txtFrom, &k.btnPlay},
        {&r, &r.SpinWheel1, &r.RollInsertVelocity, &r.btnPlay},
        {&st, &st.SpinWheel1, &st.StaffInsertVelocity, &st.btnPlay},
    };
    // The event list's field is hidden between edits; its cell editor places the wheel (tests/event_list).
    (void)e;
    // The first window brought up in a process takes its first focus changes with its activation.
    toFront(s);
    // Two focus changes whose results are not checked, so that the first window's special start is
    // over before the cases begin.
    s.txtThru.SetFocus();
    s.BarViewScrollBar.SetFocus();
    QCoreApplication::processEvents();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(n) + " " + c.field->Name());
        toFront(*c.window);
        // The activation's own focus (no focus event for the program) comes first.
        QElapsedTimer waited;
        waited.start();
        while ((c.window->Focus() == nullptr || QApplication::activeWindow() != c.window->widget()->window()) &&
               waited.elapsed() < 30000) // only a guard against a hang
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Each case puts its field somewhere else, so a wheel left at an earlier place is noticed:
        // case 0 expects the wheel at left 100 (40 + 60) and top 30, case 1 at left 110 and top
        // 35.
        c.field->SetBounds(40 + 10 * n, 30 + 5 * n, 60, 22);
        ++n;
        c.field->Text("64");
        c.elsewhere->SetFocus(); // the window's first focus comes with its activation, not from the user
        QCoreApplication::processEvents();
        ASSERT_EQ(c.window->Focus(), c.elsewhere);
        EXPECT_FALSE(c.wheel->Visible()) << "hidden until a field it serves has the focus";
        c.field->SetFocus();
        QCoreApplication::processEvents();
        ASSERT_EQ(c.window->Focus(), c.field);
        EXPECT_TRUE(c.wheel->Visible());
        EXPECT_EQ(c.wheel->Left(), c.field->Left() + c.field->Width());
        EXPECT_EQ(c.wheel->Top(), c.field->Top());
        EXPECT_EQ(c.field->SelStart(), 0);
        EXPECT_EQ(c.field->SelLength(), 2) << "the whole text is selected";
        EXPECT_FALSE(c.wheel->AcceptFocus()) << "a click on the wheel leaves the focus in the field";
        c.elsewhere->SetFocus();
        QCoreApplication::processEvents();
        ASSERT_NE(c.window->Focus(), c.field);
        EXPECT_FALSE(c.wheel->Visible());
    }
}
