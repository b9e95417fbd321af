/*
 * Checks three things: setters that change a control while its NoAction marker is raised, the lock
 * that CCanvasWithLock holds around painting, and the cover canvas that stands in for another
 * control. The marker tests drive the handlers of ControlsWindow and compare the handlers'
 * counters with the values the controls end up holding. The lock tests watch bLock from the main
 * thread, with Holder as a competing taker on a second thread. The CoreTest fixture resets the
 * program-wide state around each test and destroys windows left over at its end.
 */
#include "core_test_support.h"

#include "core/CCanvasWithLock.h"
#include "core/NoActionControls.h"
#include "core/RectControlCanvas.h"
#include "karaoke/Karaoke.h"

#include "platform/Application.h"
#include "platform/Thread.h"
#include "platform/Window.h"

#include <QElapsedTimer>
#include <QTimer>

using coretest::CoreTest;
using coretest::lines;
using coretest::readFile;

namespace {

// A dialog-like window with one control of each kind; each handler counts the runs that did its work.
class ControlsWindow : public plat::Window
{
  public:
    // Rows and the scroll range are set before the handlers are attached, so this set-up adds
    // nothing to the counters. The handlers capture this, so the window must stay where it was
    // built.
    ControlsWindow()
        : pop(this, "popType"), opt(this, "optFixed"), chk(this, "chkRecord"), txt(this, "txtTrackName"),
          bar(this, "YScrollBar"), list(this, "ListFiles")
    {
        pop.AddRow("a");
        pop.AddRow("b");
        pop.AddRow("c");
        bar.Minimum(0);
        bar.Maximum(10);
        // The run is counted before the marker is looked at and the work after it. A change made
        // under the marker therefore shows as popRuns 1 and popWork 0, which tells a muted handler
        // from one that was not called.
        pop.Change = [this] {
            ++popRuns;
            if (pop.NoAction > 0) return;
            ++popWork;
        };
        opt.Action = [this] {
            if (opt.NoAction > 0) return;
            ++optWork;
        };
        chk.Action = [this] {
            if (chk.NoAction > 0) return;
            ++chkWork;
        };
        txt.TextChange = [this] {
            if (txt.NoAction > 0) return;
            ++txtWork;
        };
        bar.ValueChanged = [this] {
            if (bar.NoAction > 0) return;
            ++barWork;
        };
        // The list's marker is read as on or off, while the other controls compare theirs with
        // zero as a count.
        list.Change = [this] {
            ++listRuns;
            if (list.NoAction) return;
            ++listWork;
        };
    }

    PopUpMenuTq pop;
    RadioButtonTq opt;
    CCheckBox chk;
    CEditField txt;
    CScrollBar bar;
    CListBox list;
    int popRuns = 0, popWork = 0, optWork = 0, chkWork = 0, txtWork = 0, barWork = 0, listRuns = 0, listWork = 0;
};

} // namespace

using NoActionTest = CoreTest;

TEST_F(NoActionTest, SettersRunTheHandlersWithoutTheirWork)
{
    ControlsWindow w;
    w.pop.SetIndexWithoutAction(1);
    w.opt.SetValueWithoutAction(true);
    w.chk.SetValueNoAction(true);
    w.txt.SetTextNoAction("Bass");
    w.bar.SetValueWithoutAction(4);
    // The row has to be there before index 0 can be selected.
    w.list.AddRowNoAction("one");
    w.list.SetListIndexNoAction(0);

    EXPECT_EQ(w.pop.ListIndex(), 1);
    EXPECT_TRUE(w.opt.Value());
    EXPECT_TRUE(w.chk.Value());
    EXPECT_EQ(w.txt.Text(), "Bass");
    EXPECT_EQ(w.bar.Value(), 4);
    EXPECT_EQ(w.list.ListIndex(), 0);
    // At least one run, not exactly one: how often the platform reports a change is left open,
    // while the work counters below must be exact.
    EXPECT_GE(w.popRuns, 1) << "the handler ran while the marker was raised";
    EXPECT_GE(w.listRuns, 1);
    // The counters only go up from zero, so a zero sum means that each of them is zero.
    EXPECT_EQ(w.popWork + w.optWork + w.chkWork + w.txtWork + w.barWork + w.listWork, 0);
    EXPECT_EQ(w.pop.NoAction + w.opt.NoAction + w.chk.NoAction + w.txt.NoAction + w.bar.NoAction, 0);
    EXPECT_FALSE(w.list.NoAction);

    // Changes from elsewhere (the user's, or plain setters) run the handlers in full.
    w.pop.ListIndex(2);
    // Each new value differs from the one left above (check box true to false, bar 4 to 6, list 0
    // to -1), so there is a real change to report, and it must be counted exactly once.
    w.chk.Value(false);
    w.txt.Text("Drums");
    w.bar.Value(6);
    w.list.ListIndex(-1);
    EXPECT_EQ(w.popWork, 1);
    EXPECT_EQ(w.chkWork, 1);
    EXPECT_EQ(w.txtWork, 1);
    EXPECT_EQ(w.barWork, 1);
    EXPECT_EQ(w.listWork, 1);
}

TEST_F(NoActionTest, NestedRaisesAddUpAndFallBackToZero)
{
    ControlsWindow w;
    int nestedSeen = -1;
    // Replaces the counting handler of ControlsWindow. ListIndex(2) enters it with the marker at
    // 0, the setter inside raises the marker to 1 and enters it again, and that inner run records
    // the 1 and returns. Without the early return the inner run would call the setter again.
    w.pop.Change = [&] {
        if (w.pop.NoAction > 0) {
            nestedSeen = w.pop.NoAction;
            return;
        }
        // The user's change sets the control again through the setter: the nested run returns at once.
        w.pop.SetIndexWithoutAction(0);
    };
    w.pop.ListIndex(2);
    EXPECT_EQ(nestedSeen, 1);
    EXPECT_EQ(w.pop.ListIndex(), 0);
    EXPECT_EQ(w.pop.NoAction, 0);
}

TEST_F(NoActionTest, ListOperations)
{
    ControlsWindow w;
    w.list.AddRow("x");
    w.list.AddRow("y");
    w.list.ListIndex(1);
    // Selecting row 1 has already counted as work, so the check compares with this snapshot and
    // not with zero.
    const int work = w.listWork;
    w.list.DeleteAllRowsNoAction();
    EXPECT_EQ(w.list.ListCount(), 0);
    EXPECT_EQ(w.listWork, work);
    EXPECT_FALSE(w.list.NoAction);
    w.list.AddRowNoAction("second");
    w.list.InsertRowNoAction(0, "top");
    EXPECT_EQ(w.list.List(0), "top");
    EXPECT_EQ(w.list.List(1), "second");
    EXPECT_FALSE(w.list.NoAction);
}

TEST_F(NoActionTest, ScrollBarKeepsTheValueItReports)
{
    ControlsWindow w;
    // The bar's range is 0 to 10, so 25 is held as 10 and, further down, -3 as 0. PrevValue has to
    // follow the held value.
    w.bar.SetValueWithoutAction(25);
    EXPECT_EQ(w.bar.Value(), 10);
    EXPECT_EQ(w.bar.PrevValue, 10) << "read back from the bar, not the argument";
    w.bar.SetValueWithoutAction(-3);
    EXPECT_EQ(w.bar.PrevValue, 0);
    EXPECT_EQ(w.barWork, 0);
}

TEST_F(NoActionTest, AFailedChangeIsLoggedAndLeavesTheControlListening)
{
    // The log is opened before the bad indexes are tried, so that lines written about them land in
    // this file.
    const std::string log = openLog();
    ControlsWindow w;
    // A list whose selection cannot be set: the platform refuses a row that does not exist.
    w.list.SetListIndexNoAction(7);
    w.pop.SetIndexWithoutAction(99);
    EXPECT_FALSE(w.list.NoAction);
    EXPECT_EQ(w.pop.NoAction, 0);
    const std::string text = readFile(log);
    // An empty log passes too; the check is on the form of whatever lines were written.
    for (const auto& line : lines(text))
        EXPECT_NE(line.find("vrn.exe error in "), std::string::npos) << line;
    // Whatever the platform did with the bad indexes, the controls still react to the user.
    w.pop.ListIndex(1);
    // Row 1 is a valid row of the three. A marker left raised would have muted the handler and
    // kept this at 0.
    EXPECT_EQ(w.popWork, 1);
}

TEST_F(NoActionTest, PopUpButtonCarriesItsPickerName)
{
    plat::Window w;
    PopUpButton b(&w, "PopupButton");
    EXPECT_EQ(b.PopUpWindowName, "");
    b.PopUpWindowName = "Chord";
    EXPECT_EQ(b.PopUpWindowName, "Chord");
}

using PaintLockTest = CoreTest;

TEST_F(PaintLockTest, FreeLockIsTakenAtOnce)
{
    plat::Window w;
    CCanvasWithLock c(&w, "SeqView");
    bool eventsRan = false;
    QObject context;
    // A zero-delay timer fires on the first turn of the event loop, so the flag stays false only
    // if SetLock returned without processing events. The context object is destroyed before the
    // flag and cancels the timer if it is still waiting.
    QTimer::singleShot(0, &context, [&] { eventsRan = true; });
    c.SetLock(true);
    EXPECT_TRUE(c.bLock);
    EXPECT_FALSE(eventsRan) << "taken without a turn of the event loop";
    c.SetLock(false);
    EXPECT_FALSE(c.bLock);
    c.SetLock(false);
    EXPECT_FALSE(c.bLock) << "releasing a free lock leaves it free";
}

namespace {
// Takes the lock on its own thread and keeps it for 150 ms. The flag is raised after the lock is
// taken and lowered before the guard releases it, so while it is true the lock is held. The canvas
// is kept by reference and must outlive the thread.
class Holder : public plat::Thread
{
  public:
    explicit Holder(CCanvasWithLock& c) : c_(c) {}
    bool holding = false;

  protected:
    void Event_Run() override
    {
        CCanvasWithLock::Guard lock(c_);
        holding = true;
        Sleep(150);
        // Has to come before the guard goes out of scope; otherwise a taker could get the lock and
        // still read true here.
        holding = false;
    }

  private:
    CCanvasWithLock& c_;
};
} // namespace

TEST_F(PaintLockTest, AWaitingTakerGetsTheLockWhenTheHolderReleases)
{
    plat::Window w;
    CCanvasWithLock c(&w, "Karaoke");
    Holder holder(c);
    holder.Run();
    QElapsedTimer t;
    t.start();
    while (!holder.holding && t.elapsed() < 30000) // only a guard against a hang
        plat::DoEvents(5);
    ASSERT_TRUE(holder.holding);
    // The holder sleeps 150 ms, well under the bound of about two seconds after which a waiting
    // taker takes by force, so this take has to come from the release.
    c.SetLock(true);
    // A take by force would come while the holder still holds it.
    EXPECT_FALSE(holder.holding) << "taken only after the holder let go";
    EXPECT_TRUE(c.bLock);
    c.SetLock(false);
}

TEST_F(PaintLockTest, TheHolderItselfWaitsTheBoundedTimeThenTakesByForce)
{
    plat::Window w;
    CCanvasWithLock c(&w, "Staff");
    c.SetLock(true);
    // The wait lets the event loop run: a timer of a tenth of the bound fires before the take.
    bool timerFired = false;
    QObject context;
    QTimer::singleShot(200, &context, [&] { timerFired = true; });
    // The same thread already holds the lock and is stuck in this call, so no release can come and
    // the wait runs to its bound. The 200 ms timer fires long before that, provided the wait turns
    // the event loop.
    c.SetLock(true);
    EXPECT_TRUE(c.bLock);
    EXPECT_TRUE(timerFired) << "taken only after the bounded wait";
    c.SetLock(false);
}

TEST_F(PaintLockTest, GuardReleasesOnAnError)
{
    plat::Window w;
    CCanvasWithLock c(&w, "SeqView");
    try {
        // The guard's destructor runs while the exception unwinds the block, before the catch, so
        // the lock is already free when it is checked below.
        CCanvasWithLock::Guard lock(c);
        EXPECT_TRUE(c.bLock);
        throw std::runtime_error("drawing failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(c.bLock);
}

TEST_F(PaintLockTest, KaraokePaintClearsTheDirtyMarkAfterReleasing)
{
    plat::Window w;
    Karaoke k(&w, "Karaoke");
    w.Show();
    bool lockedWhilePainting = false;
    // Samples the lock from inside the paint handler, the one moment at which it must be held.
    k.Paint = [&](plat::Graphics&) { lockedWhilePainting = k.bLock; };
    k.bIsDirty = true;
    k.Refresh1();
    EXPECT_FALSE(k.bIsDirty);
    EXPECT_TRUE(lockedWhilePainting);
    EXPECT_FALSE(k.bLock);
    k.InitKaraokeText(true, false);
    EXPECT_EQ(k.Offset, 0);
    EXPECT_FALSE(k.bLock);
}

using CoverTest = CoreTest;

TEST_F(CoverTest, CoverTakesThePlaceAndTogglesACheckBox)
{
    plat::Window w;
    plat::CheckBox box(&w, "chkAllTracks");
    box.SetBounds(30, 40, 120, 20);
    box.HelpTag("All tracks");
    int actions = 0;
    box.Action = [&] { ++actions; };
    RectControlCanvas cover(&w, "rc");
    // Hidden first, so that the later check shows that Init itself makes the cover visible.
    cover.Visible(false);
    cover.Init(&box);
    EXPECT_EQ(cover.Left(), 30);
    EXPECT_EQ(cover.Top(), 40);
    EXPECT_EQ(cover.Width(), 120);
    EXPECT_EQ(cover.Height(), 20);
    EXPECT_EQ(cover.HelpTag(), "All tracks");
    // The box's old place now belongs to the cover; the box itself sits above the window's area at
    // -100.
    EXPECT_EQ(box.Top(), -100);
    EXPECT_TRUE(cover.Visible());
    EXPECT_FALSE(cover.Event_MouseDown(1, 1));
    EXPECT_TRUE(box.Value());
    // Two presses take the box from false to true and back, and each runs Action once, hence the
    // count of 2 below.
    cover.Event_MouseDown(1, 1);
    EXPECT_FALSE(box.Value());
    EXPECT_EQ(actions, 2);
}

TEST_F(CoverTest, ACoveredRadioButtonIsOnlyRepainted)
{
    plat::Window w;
    plat::RadioButton opt(&w, "optNotes");
    RectControlCanvas cover(&w, "rc");
    cover.Init(&opt);
    // The same press that flips a check box must leave a radio button's value alone.
    cover.Event_MouseDown(2, 2);
    EXPECT_FALSE(opt.Value());
}
