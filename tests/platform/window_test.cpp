/*
 * Drives the platform layer's windows and controls through a live Qt event loop and checks what
 * their handlers are told. Most tests use a small window subclass that appends one line of text
 * per event, act on it by calls or by synthetic Qt events, and compare the whole log, so a
 * missing, extra or misplaced event shows. The application object is made before the first window
 * of a test and so is destroyed after it, since widgets need a living application. Effects that
 * arrive through the event loop are looked at after processEvents, and deferred deletions after
 * sendPostedEvents.
 */
#include "platform/BevelButton.h"
#include "platform/Canvas.h"
#include "platform/CheckBox.h"
#include "platform/ComboBox.h"
#include "platform/ControlArray.h"
#include "platform/EditField.h"
#include "platform/GroupBox.h"
#include "platform/ImplicitInstance.h"
#include "platform/ListBox.h"
#include "platform/Menu.h"
#include "platform/OvalShape.h"
#include "platform/PopupMenu.h"
#include "platform/ProgressBar.h"
#include "platform/PushButton.h"
#include "platform/RadioButton.h"
#include "platform/RoundRectangle.h"
#include "platform/ScrollBar.h"
#include "platform/Slider.h"
#include "platform/StaticText.h"
#include "platform/TabPanel.h"
#include "platform/Timer.h"
#include "platform/Window.h"
#include "ui_test_support.h"

#include <chrono>
#include <functional>
#include <memory>

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>
#include <QWindow>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using uitest::RecordingApp;

namespace {

// Turns its events into lines of text, so that order and arguments are compared in one vector. Its
// three controls are declared in the order in which Control(0) to Control(2) walk them; moving a
// declaration changes those indexes.
class LogWindow : public plat::Window
{
  public:
    // Declared ahead of the controls, so it is built before them and destroyed after them; the
    // handlers of btnOK write to it.
    std::vector<std::string> log;
    // The answer of Event_CancelClose: true keeps the window open.
    bool refuse = false;
    // The answer of Event_MouseDown: true asks for the drag and release that follow the press.
    bool trackWindowDrag = false;

    plat::PushButton btnOK{this, "btnOK"};
    plat::StaticText lblInfo{this, "lblInfo"};
    plat::OvalShape Knob{this, "Knob"};

    LogWindow()
    {
        // Set in the constructor, so the handlers are in place before a test can open the window.
        btnOK.Open = [this] { log.push_back("btnOK.Open"); };
        btnOK.Close = [this] { log.push_back("btnOK.Close"); };
        btnOK.SetBounds(10, 10, 80, 24);
        lblInfo.SetBounds(10, 40, 100, 20);
        // The wheel test counts on this position: the point 5,6 in Knob is 25,36 in the window.
        Knob.SetBounds(20, 30, 40, 40);
        // At 300 by 200 the presses at 150,100 and 200,150 land on bare window, clear of the three
        // controls.
        Width(300);
        Height(200);
    }
    void Event_Open() override { log.push_back("Open"); }
    bool Event_CancelClose(bool) override
    {
        // Logged before answering, so a refused close leaves its line too.
        log.push_back("CancelClose");
        return refuse;
    }
    void Event_Close() override { log.push_back("Close"); }
    bool Event_MouseDown(int x, int y) override
    {
        log.push_back("Down " + std::to_string(x) + "," + std::to_string(y));
        return trackWindowDrag;
    }
    void Event_MouseDrag(int x, int y) override
    {
        log.push_back("Drag " + std::to_string(x) + "," + std::to_string(y));
    }
    void Event_MouseUp(int x, int y) override { log.push_back("Up " + std::to_string(x) + "," + std::to_string(y)); }
    bool Event_MouseWheel(int x, int y, int dx, int dy) override
    {
        // The format is the pointer position, a space, then the two deltas, as in "Wheel 25,36
        // 0,-2".
        log.push_back("Wheel " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(dx) + "," +
                      std::to_string(dy));
        return true;
    }
    bool Event_KeyDown(const std::string& key) override
    {
        // Logs the code of the first byte, so "a" gives "Key 97". The cast to unsigned char keeps
        // bytes above 127 from turning negative, and an empty key is told apart as -1.
        log.push_back("Key " + std::to_string(int(key.empty() ? -1 : (unsigned char)key[0])));
        return true;
    }
};

// The control's Open runs ahead of the window's own, and a second Show after a Hide adds no line:
// the log stays at two.
TEST(Window, OpenRunsOnceOnShowControlsFirst)
{
    RecordingApp app;
    LogWindow w;
    EXPECT_TRUE(w.log.empty()); // nothing before the window is opened
    w.Show();
    EXPECT_EQ(w.log, (std::vector<std::string>{"btnOK.Open", "Open"}));
    EXPECT_TRUE(w.Visible());
    w.Hide();
    w.Show();
    EXPECT_EQ(w.log.size(), 2u);
}

TEST(Window, InvisibleWindowOpensWithoutShowing)
{
    RecordingApp app;
    LogWindow w;
    w.Visible(false);
    // Opening runs the same two Open handlers as Show, but respects the Visible(false) set before
    // it.
    w.open();
    EXPECT_EQ(w.log, (std::vector<std::string>{"btnOK.Open", "Open"}));
    EXPECT_FALSE(w.Visible());
    EXPECT_FALSE(w.widget()->isVisible());
}

TEST(Window, CloseAsksCancelCloseThenClosesWindowAndControls)
{
    RecordingApp app;
    LogWindow w;
    w.Show();
    // Drops the two opening lines, so that the comparison below covers the closing alone.
    w.log.clear();
    EXPECT_TRUE(w.Close());
    // Closing runs the other way round from opening: the window's Close comes first, then that of
    // its control.
    EXPECT_EQ(w.log, (std::vector<std::string>{"CancelClose", "Close", "btnOK.Close"}));
    EXPECT_TRUE(w.isClosed());
    EXPECT_FALSE(w.widget()->isVisible());
    w.log.clear();
    EXPECT_TRUE(w.Close()); // closing again changes nothing
    w.Show();               // nor does showing a closed window
    EXPECT_TRUE(w.log.empty());
    EXPECT_FALSE(w.widget()->isVisible());
}

TEST(Window, CancelCloseKeepsWindowOpenForCodeAndUser)
{
    RecordingApp app;
    LogWindow w;
    w.refuse = true;
    w.Show();
    w.log.clear();
    EXPECT_FALSE(w.Close());
    // QWidget::close sends a close event and returns false when that event is refused, so the
    // answer of CancelClose has to reach Qt on this path as well.
    EXPECT_FALSE(w.widget()->close()); // the user's close box
    // One question for each of the two attempts, and no Close line after either.
    EXPECT_EQ(w.log, (std::vector<std::string>{"CancelClose", "CancelClose"}));
    EXPECT_FALSE(w.isClosed());
    EXPECT_TRUE(w.widget()->isVisible());
    w.refuse = false;
    EXPECT_TRUE(w.widget()->close());
    EXPECT_TRUE(w.isClosed());
}

TEST(Window, ShowModalReturnsWhenClosedFromTimer)
{
    RecordingApp app;
    LogWindow w;
    w.Frame(plat::Window::FrameKind::MovableModal);
    // Queued before ShowModal, because that call returns only after the window has gone; the modal
    // loop is what runs the timer.
    QTimer::singleShot(20, [&] {
        EXPECT_TRUE(w.widget()->isVisible());
        w.Close();
    });
    w.ShowModal();
    EXPECT_TRUE(w.isClosed());
    EXPECT_EQ(w.log.front(), "btnOK.Open");
    EXPECT_EQ(w.log.back(), "btnOK.Close");
}

TEST(Window, ADialogOpensOverTheWindowInFrontAndHasACloseBoxUnlessTakenAway)
{
    RecordingApp app;
    LogWindow document;
    document.SetBounds(300, 200, 400, 300);
    document.Show();
    LogWindow dialog;
    dialog.Frame(plat::Window::FrameKind::MovableModal);
    dialog.Width(200);
    dialog.Height(100);
    EXPECT_FALSE(dialog.widget()->windowFlags().testFlag(Qt::CustomizeWindowHint)) << "the system's frame";
    // Runs from within the modal loop, when the dialog has been placed and shown, so its frame
    // geometry can be compared.
    QTimer::singleShot(0, [&] {
        const QRect under = document.widget()->frameGeometry();
        const QRect over = dialog.widget()->frameGeometry();
        // Only the dialog's centre has to lie over the document window, which leaves the exact
        // placement open.
        EXPECT_TRUE(under.contains(over.center()))
            << "the dialog opens over the window, not at " << over.x() << "," << over.y();
        dialog.Close();
    });
    dialog.ShowModal();

    // Without a close box: the title bar alone.
    LogWindow plain;
    plain.Frame(plat::Window::FrameKind::MovableModal);
    plain.CloseBox(false);
    // CustomizeWindowHint switches off Qt's default title bar hints, so the title has to be asked
    // for by its own flag while the close button stays absent.
    const Qt::WindowFlags flags = plain.widget()->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowCloseButtonHint));
    // A window placed by the code stays where it was put.
    plain.SetBounds(10, 20, 200, 100);
    plain.Show();
    // The document window is still open at 300,200, yet Left stays 10: a position set by the code
    // wins over placing the dialog on the window in front.
    EXPECT_EQ(plain.Left(), 10);
    plain.Close();
    document.Close();
}

TEST(Window, ShowModalNestedInsideAnotherModal)
{
    RecordingApp app;
    LogWindow outer, inner;
    std::vector<std::string> order;
    // Runs inside the loop of outer and starts a second modal loop there. The timer that closes
    // inner is queued first, since nothing after inner.ShowModal() runs until inner has closed.
    QTimer::singleShot(10, [&] {
        QTimer::singleShot(10, [&] {
            order.push_back("close inner");
            inner.Close();
        });
        inner.ShowModal();
        order.push_back("inner returned");
        // Reached only after the inner loop has ended, so the two loops unwind from the inside
        // out.
        outer.Close();
    });
    outer.ShowModal();
    order.push_back("outer returned");
    EXPECT_EQ(order, (std::vector<std::string>{"close inner", "inner returned", "outer returned"}));
}

TEST(Window, HideEndsShowModal)
{
    RecordingApp app;
    LogWindow w;
    QTimer::singleShot(10, [&] { w.Hide(); });
    // The modal loop has to end when the window is hidden, although the window is not closed and
    // may be shown again; otherwise this call would never return.
    w.ShowModal();
    EXPECT_FALSE(w.isClosed());
    EXPECT_FALSE(w.widget()->isVisible());
}

TEST(Window, DragAndReleaseOnlyAfterTrackingMouseDown)
{
    RecordingApp app;
    LogWindow w;
    w.Show();
    QWidget* c = w.content();
    // The first gesture is refused, since trackWindowDrag is still false when the button goes
    // down.
    uitest::press(c, {150, 100});
    uitest::drag(c, {160, 110});
    uitest::release(c, {170, 120});
    EXPECT_EQ(w.log.back(), "Down 150,100"); // not tracked: no drag, no release
    // The same gesture again, now claimed by the handler: the answer to the press decides about
    // all that follows it.
    w.trackWindowDrag = true;
    w.log.clear();
    uitest::press(c, {150, 100});
    uitest::drag(c, {160, 110});
    uitest::release(c, {170, 120});
    uitest::drag(c, {180, 130}); // after the release nothing is tracked
    EXPECT_EQ(w.log, (std::vector<std::string>{"Down 150,100", "Drag 160,110", "Up 170,120"}));
}

TEST(Window, ARightClickOnTheWindowIsAContextualClick)
{
    RecordingApp app;
    std::vector<bool> contextual;
    // Reads the flag while the press is being handled. The flag is shared by all windows and the
    // next press overwrites it, so looking at it after the clicks would show just the last one.
    struct Probe : LogWindow
    {
        std::vector<bool>* seen = nullptr;
        bool Event_MouseDown(int x, int y) override
        {
            seen->push_back(plat::IsContextualClick());
            return LogWindow::Event_MouseDown(x, y);
        }
    } probe;
    // Has to be set before the first press, because the handler uses the pointer without checking
    // it.
    probe.seen = &contextual;
    probe.Show();
    QWidget* c = probe.content();
    // Each press through the widget's event path says which button it was; a control's press sets it as well.
    plat::IsContextualClick(false);
    QTest::mouseClick(c, Qt::RightButton, {}, {150, 100});
    QTest::mouseClick(c, Qt::LeftButton, {}, {150, 100});
    QTest::mouseClick(probe.Knob.widget(), Qt::RightButton, {}, {5, 5});
    QTest::mouseClick(c, Qt::RightButton, {}, {200, 150});
    // Three entries for four clicks: the press on Knob goes to the control and does not reach the
    // window's handler.
    EXPECT_EQ(contextual, (std::vector<bool>{true, false, true}));
    // The flag keeps its value after the click is over, until another press changes it.
    EXPECT_TRUE(plat::IsContextualClick());
    QTest::mouseClick(c, Qt::LeftButton, {}, {200, 150});
    EXPECT_FALSE(plat::IsContextualClick());
}

TEST(Window, ControlMouseEventsAreRoutedToTheControl)
{
    RecordingApp app;
    LogWindow w;
    std::vector<std::string> log;
    // Captured by reference, so one handler can refuse the first gesture and claim the second.
    bool track = false;
    w.Knob.MouseDown = [&](int x, int y) {
        log.push_back("Down " + std::to_string(x) + "," + std::to_string(y));
        return track;
    };
    w.Knob.MouseDrag = [&](int x, int y) { log.push_back("Drag " + std::to_string(x) + "," + std::to_string(y)); };
    w.Knob.MouseUp = [&](int x, int y) { log.push_back("Up " + std::to_string(x) + "," + std::to_string(y)); };
    w.Knob.MouseMove = [&](int x, int y) { log.push_back("Move " + std::to_string(x) + "," + std::to_string(y)); };
    w.Show();
    w.log.clear();
    QWidget* k = w.Knob.widget();
    uitest::press(k, {5, 6});
    uitest::drag(k, {7, 8});
    uitest::release(k, {9, 9});
    // MouseDown answered false, so neither the drag nor the release is passed on to the control.
    EXPECT_EQ(log, (std::vector<std::string>{"Down 5,6"}));
    track = true;
    log.clear();
    uitest::press(k, {5, 6});
    uitest::drag(k, {50, 60}); // outside the control: still its drag
    uitest::release(k, {51, 61});
    uitest::hover(k, {3, 4});
    // The coordinates stay relative to the control even outside its 40 by 40 area, and the hover
    // after the release arrives as a move, not a drag.
    EXPECT_EQ(log, (std::vector<std::string>{"Down 5,6", "Drag 50,60", "Up 51,61", "Move 3,4"}));
    EXPECT_TRUE(w.log.empty()); // the window saw none of the control's presses
}

TEST(Window, WheelReportsPointerInReceiverCoordinates)
{
    RecordingApp app;
    LogWindow w;
    std::vector<std::string> log;
    // What the control's handler returns: true ends the event there, false lets it go on to the
    // window.
    bool claim = true;
    w.Knob.MouseWheel = [&](int x, int y, int dx, int dy) {
        log.push_back(std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(dx) + "," +
                      std::to_string(dy));
        return claim;
    };
    w.Show();
    w.log.clear();
    EXPECT_TRUE(uitest::wheel(w.Knob.widget(), {5, 6}, -1)); // towards the user: deltaY +1
    EXPECT_EQ(log, (std::vector<std::string>{"5,6 0,1"}));
    EXPECT_TRUE(w.log.empty());
    claim = false; // not claimed: the window gets it in its own coordinates
    uitest::wheel(w.Knob.widget(), {5, 6}, 2);
    // Knob lies at 20,30, so 5,6 becomes 25,36. The sign is turned round on the way: 2 steps away
    // from the user arrive as a deltaY of -2.
    EXPECT_EQ(w.log, (std::vector<std::string>{"Wheel 25,36 0,-2"}));
}

TEST(Window, KeyDownGetsKeyText)
{
    RecordingApp app;
    LogWindow w;
    w.Show();
    w.log.clear();
    uitest::key(w.content(), Qt::Key_A, "a");
    uitest::key(w.content(), Qt::Key_Left);
    uitest::key(w.content(), Qt::Key_Return, "\r");
    uitest::key(w.content(), Qt::Key_Delete);
    // Keys sent here without text still reach the handler as a character: the left arrow as 28 and
    // Delete as 127, beside 97 for "a" and 13 for Return.
    EXPECT_EQ(w.log, (std::vector<std::string>{"Key 97", "Key 28", "Key 13", "Key 127"}));
}

TEST(Window, ControlsWalkedByIndexAndKind)
{
    RecordingApp app;
    LogWindow w;
    ASSERT_EQ(w.ControlCount(), 3);
    EXPECT_EQ(w.Control(0)->Name(), "btnOK");
    EXPECT_STREQ(w.Control(1)->Kind(), "StaticText");
    EXPECT_NE(dynamic_cast<plat::OvalShape*>(w.Control(2)), nullptr);
    // An index past the end or below zero gives null, so a walk may test the pointer instead of
    // the count.
    EXPECT_EQ(w.Control(3), nullptr);
    EXPECT_EQ(w.Control(-1), nullptr);
    EXPECT_EQ(w.Control(2)->Left(), 20);
    EXPECT_EQ(w.Control(2)->Height(), 40);
    {
        // Lives for this block only; its destructor has to take it off the window's list, or the
        // list would keep a pointer to a dead control.
        plat::PushButton extra(&w, "extra");
        EXPECT_EQ(w.ControlCount(), 4);
    }
    EXPECT_EQ(w.ControlCount(), 3); // a destroyed control leaves the list
}

TEST(Window, GeometryAndLimits)
{
    RecordingApp app;
    LogWindow w;
    w.MinWidth(200);
    w.MinHeight(150);
    // Asks for 100 by 100, below both limits, and gets 200 by 150: each side is raised to its own
    // minimum.
    w.SetBounds(40, 50, 100, 100);
    EXPECT_EQ(w.Width(), 200);
    EXPECT_EQ(w.Height(), 150);
    // Set before the window is shown, and it has to survive the showing.
    w.Width(400);
    w.Title("Song");
    w.Show();
    EXPECT_EQ(w.Width(), 400);
    EXPECT_EQ(w.Title(), "Song");
    EXPECT_EQ(w.widget()->windowTitle(), "Song");
}

TEST(Window, MaximizeBoxOffKeepsTheOtherTitleBarButtons)
{
    RecordingApp app;
    LogWindow w;
    EXPECT_TRUE(w.MaximizeBox());
    w.MaximizeBox(false);
    w.Show();
    const Qt::WindowFlags flags = w.widget()->windowFlags();
    EXPECT_FALSE(w.MaximizeBox());
    // Only the maximize button goes. Once the default hints are customized, the buttons that stay
    // have to be named one by one, so the other two are checked as well.
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(w.widget()->isVisible()) << "a shown window stays shown when its buttons change";
    // Back on: the document window's ordinary title bar.
    w.MaximizeBox(true);
    EXPECT_FALSE(w.widget()->windowFlags().testFlag(Qt::CustomizeWindowHint));
    // QWidget::setWindowFlags hides a visible widget, so a change of buttons on a shown window
    // must leave it visible again.
    EXPECT_TRUE(w.widget()->isVisible());
}

TEST(Window, SetFocusToWindowRunsFieldLostFocus)
{
    RecordingApp app;
    LogWindow w;
    plat::EditField field(&w, "txtTempo");
    std::vector<std::string> log;
    field.GotFocus = [&] { log.push_back("Got"); };
    field.LostFocus = [&] { log.push_back("Lost"); };
    w.Show();
    // Qt gives the keyboard focus to a widget of the active window, so the window is activated and
    // the events are run before the field asks for it.
    w.widget()->activateWindow();
    QApplication::processEvents();
    field.SetFocus();
    EXPECT_TRUE(field.HasFocus());
    // Focusing the window itself takes the focus from the field and gives it to no other control,
    // which is why Focus() is null at the end.
    w.SetFocus();
    EXPECT_FALSE(field.HasFocus());
    EXPECT_EQ(log, (std::vector<std::string>{"Got", "Lost"}));
    EXPECT_EQ(w.Focus(), nullptr);
}

// A control array of one kind on the window, its element 0 designed, and a copy of it beside it.
struct CopiedControl
{
    // Keeps the array alive for as long as the two pointers are used. As a shared_ptr to void it
    // holds an array of any control kind and still destroys it by its real type.
    std::shared_ptr<void> array;
    plat::Control* original = nullptr;
    plat::Control* copy = nullptr;
};

// Makes element 0, lets design change it, and only then adds the copy, so a setting made by design
// is there to be taken over. Without design the control keeps its default settings.
template <class T> CopiedControl copiedControl(plat::Window& w, const std::function<void(T&)>& design = {})
{
    // On the heap, because the array has to outlive this function; the returned handle shares its
    // ownership.
    auto array = std::make_shared<plat::ControlArray<T>>(&w, "ctl");
    (*array)->SetBounds(10, 60, 120, 60);
    if (design) design(**array);
    T& copy = array->Add(1);
    // Moves the copy from 10 to 200. The original is 120 wide and ends at 130, so a click on one
    // cannot hit the other.
    copy.Left(200);
    return {array, &**array, &copy};
}

// The form with a single parameter that Case::make can hold by name: a default argument is not
// part of a function's type, so copiedControl itself would not fit.
template <class T> CopiedControl copied(plat::Window& w)
{
    return copiedControl<T>(w);
}

// Runs one check over a table of control kinds: a left click takes the focus from an edit field
// exactly when the row says so, for the designed control and for its copy alike.
TEST(Window, AClickOnACopiedControlTakesTheFocusAsOnItsOriginal)
{
    struct Case
    {
        // Names the row in the failure messages.
        const char* kind;
        std::function<CopiedControl(plat::Window&)> make;
        // Expected both of AcceptFocus() and of a real click, so the setting and the behaviour
        // cannot drift apart.
        bool takesFocus;
    };
    const Case cases[] = {
        {"StaticText", copied<plat::StaticText>, false},
        {"Canvas", copied<plat::Canvas>, false},
        {"Canvas that accepts the focus",
         [](plat::Window& w) { return copiedControl<plat::Canvas>(w, [](plat::Canvas& c) { c.AcceptFocus(true); }); },
         true},
        {"ComboBox", copied<plat::ComboBox>, true},
        {"PopupMenu", copied<plat::PopupMenu>, true},
        {"EditField", copied<plat::EditField>, true},
        {"ListBox", copied<plat::ListBox>, true},
        {"PushButton", copied<plat::PushButton>, true},
        {"PushButton that refuses the focus",
         [](plat::Window& w) {
             // The design step runs before the copying, so this also checks that a refusal of the
             // focus is carried over to the copy.
             return copiedControl<plat::PushButton>(w, [](plat::PushButton& b) { b.AcceptFocus(false); });
         },
         false},
        {"BevelButton", copied<plat::BevelButton>, false},
        {"CheckBox", copied<plat::CheckBox>, true},
        {"RadioButton", copied<plat::RadioButton>, true},
        {"Slider", copied<plat::Slider>, true},
        {"ScrollBar", copied<plat::ScrollBar>, false},
        {"ProgressBar", copied<plat::ProgressBar>, false},
        {"GroupBox", copied<plat::GroupBox>, false},
        {"OvalShape", copied<plat::OvalShape>, false},
        {"RoundRectangle", copied<plat::RoundRectangle>, false},
        {"TabPanel", copied<plat::TabPanel>, false},
    };
    RecordingApp app;
    for (const Case& c : cases) {
        plat::Window w;
        w.Width(400);
        w.Height(200);
        // Holds the focus before each click, so that a control which takes it can be told from one
        // that leaves it alone.
        plat::EditField field(&w, "txtTempo");
        field.SetBounds(10, 10, 100, 22);
        // Declared after w, so the array and its controls are destroyed before their window.
        const CopiedControl made = c.make(w);
        EXPECT_EQ(made.copy->widget()->focusPolicy(), made.original->widget()->focusPolicy()) << c.kind;
        EXPECT_EQ(made.copy->AcceptFocus(), c.takesFocus) << c.kind;
        w.Show();
        w.widget()->activateWindow();
        QApplication::processEvents();
        for (plat::Control* control : {made.original, made.copy}) {
            // Puts the focus back, so the click on the copy starts from the same state as the
            // click on the original.
            field.SetFocus();
            ASSERT_TRUE(field.HasFocus()) << c.kind;
            // The point 30,30 lies inside the 120 by 60 that the controls were given.
            QTest::mouseClick(control->widget(), Qt::LeftButton, {}, {30, 30});
            if (QWidget* popup = QApplication::activePopupWidget()) popup->close(); // a popup menu's list
            EXPECT_EQ(control->HasFocus(), c.takesFocus) << c.kind << " " << control->Index();
            // The counterpart of the check above: the focus either moved to the clicked control or
            // stayed in the field; it must not get lost.
            EXPECT_EQ(field.HasFocus(), !c.takesFocus) << c.kind << " " << control->Index();
        }
    }
}

TEST(Window, HandlerExceptionReachesApplication)
{
    RecordingApp app;
    LogWindow w;
    w.btnOK.Action = [] { throw std::runtime_error("boom"); };
    // The exception does not come out of Push; it ends up with the application, which logs its
    // text.
    w.btnOK.Push();
    EXPECT_EQ(app.log, (std::vector<std::string>{"Unhandled:boom"}));
}

} // namespace

namespace {

// Counts in statics, because ImplicitInstance makes the objects and the test must still read the
// counts after one is deleted. The counts are not reset, so another test using this class would
// have to compare against their values at its start.
class Registry : public plat::Window
{
  public:
    static inline int made = 0;
    static inline int opened = 0;
    static inline int deleted = 0;
    Registry() { ++made; }
    ~Registry() override { ++deleted; }
    void Event_Open() override { ++opened; }
};

TEST(Window, ImplicitInstanceMakesTheWindowAgainAfterAClose)
{
    RecordingApp app;
    Registry& first = plat::ImplicitInstance<Registry>();
    EXPECT_EQ(Registry::made, 1);
    EXPECT_EQ(Registry::opened, 1);
    EXPECT_TRUE(first.Visible());
    // While the window is open, asking again gives the same object and makes no new one.
    EXPECT_EQ(&plat::ImplicitInstance<Registry>(), &first);
    first.Close();
    // The closed window is no longer handed out: a second object is made and opened while the
    // first still waits for its deletion.
    Registry& second = plat::ImplicitInstance<Registry>();
    EXPECT_EQ(Registry::made, 2);
    EXPECT_EQ(Registry::opened, 2);
    EXPECT_FALSE(second.isClosed());
    EXPECT_EQ(Registry::deleted, 0); // the closed one goes from the event loop
    // Delivers the pending deletion. From here on the reference first is dangling and must not be
    // used.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Registry::deleted, 1);
    second.Close();
}

TEST(Window, ControlMadeAfterOpenRunsItsOpen)
{
    RecordingApp app;
    plat::Window w;
    plat::ControlArray<plat::PushButton> keys(&w, "keys");
    int opens = 0;
    // Set on element 0 alone. The element added later counts as well, so the handler is carried
    // over to it.
    keys->Open = [&] { ++opens; };
    w.Show();
    EXPECT_EQ(opens, 1);
    // The window is already open, so no later Show would run this control's Open; it has to run as
    // the control is added, which takes the count from 1 to 2.
    keys.Add(1);
    EXPECT_EQ(opens, 2);
}

} // namespace

namespace {

// Several windows write to one log, each line led by the window's name, so the order of events
// between windows can be compared.
class StateWindow : public plat::Window
{
  public:
    std::string name;
    // Not owned: the vector has to outlive the window, so tests declare it first.
    std::vector<std::string>* log;
    StateWindow(std::string n, std::vector<std::string>* l) : name(std::move(n)), log(l) {}
    void Event_Activate() override { log->push_back(name + " Activate"); }
    void Event_Deactivate() override { log->push_back(name + " Deactivate"); }
    void Event_Resizing() override { log->push_back(name + " Resizing"); }
    // Takes the width at the time of the event, which shows that the new size is already in place
    // when Resized runs.
    void Event_Resized() override { log->push_back(name + " Resized " + std::to_string(Width())); }
};

TEST(Window, ActivateDeactivateAndFront)
{
    RecordingApp app;
    std::vector<std::string> log;
    StateWindow a("A", &log), b("B", &log);
    a.Show();
    QApplication::processEvents();
    b.Show();
    QApplication::processEvents();
    EXPECT_EQ(plat::Window::front(), &b);
    log.clear();
    a.widget()->activateWindow();
    QApplication::processEvents();
    // The window that loses activation is told before the one that gains it.
    EXPECT_EQ(log, (std::vector<std::string>{"B Deactivate", "A Activate"}));
    EXPECT_EQ(plat::Window::front(), &a);
    EXPECT_TRUE(a.IsActive());
    a.Close();
    QApplication::processEvents();
    // Closing the front window makes the remaining one the front again.
    EXPECT_EQ(plat::Window::front(), &b);
}

// Resizing tells of the user's resizing only: a size the program sets itself raises Resized alone.
TEST(Window, UserResizeRaisesResizingThenResized)
{
    RecordingApp app;
    std::vector<std::string> log;
    StateWindow a("A", &log);
    a.Width(300);
    a.Show();
    QApplication::processEvents();
    log.clear();
    // Four changes made by the program: a width, full bounds, and full screen on and off. None of
    // them may be reported as the user's resizing.
    a.Width(420);
    a.SetBounds(a.Left(), a.Top(), 430, 200);
    a.FullScreen(true);
    a.FullScreen(false);
    QApplication::processEvents();
    for (const std::string& line : log)
        EXPECT_EQ(line.find("Resizing"), std::string::npos) << line;
    // Keeps the loop above from passing on an empty log.
    ASSERT_FALSE(log.empty());

    // A size that the program did not ask for comes from the window system: the user dragged it.
    log.clear();
    // Resizing the Qt widget directly goes round plat::Window, so the change looks as if it came
    // from the window system.
    QWidget* frame = a.widget()->window();
    frame->resize(frame->width() + 20, frame->height());
    QApplication::processEvents();
    // Just the last two lines are compared, which leaves room for earlier ones of the same kind.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "A Resizing");
    EXPECT_EQ(log.back(), "A Resized " + std::to_string(a.Width()));
    // With live resizing off, the same kind of change gives the final Resized and no Resizing
    // before it.
    a.LiveResize(false);
    log.clear();
    frame->resize(frame->width() - 40, frame->height());
    QApplication::processEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"A Resized " + std::to_string(a.Width())}));
}

TEST(Window, MenuBarKeepsTheContentSize)
{
    RecordingApp app;
    // Outlives the windows made in the loop, which are given its address.
    plat::MenuBar bar;
    bar.Append(std::make_unique<plat::MenuItem>("FileMenu", "File"))
        .Append(std::make_unique<plat::MenuItem>("FileQuit", "Quit"));
    for (const bool resizable : {true, false}) {
        SCOPED_TRACE(resizable ? "resizable" : "of fixed size");
        plat::Window w;
        w.SetBounds(50, 60, 320, 240);
        w.Resizable(resizable);
        // Added after the bounds were set: the frame has to grow by the height of the bar, or the
        // content would fall short of 240.
        w.MenuBar(&bar);
        w.Show();
        QApplication::processEvents();
        EXPECT_EQ(w.Width(), 320);
        EXPECT_EQ(w.Height(), 240);
        EXPECT_EQ(w.content()->height(), 240);
    }
}

} // namespace

namespace {

// Logs whether the question came from quitting or from an ordinary close, and writes to a log
// shared between windows.
class QuitWindow : public plat::Window
{
  public:
    std::string name;
    std::vector<std::string>* log;
    bool refuse = false;
    QuitWindow(std::string n, std::vector<std::string>* l) : name(std::move(n)), log(l) {}
    bool Event_CancelClose(bool appQuitting) override
    {
        log->push_back(name + " CancelClose " + (appQuitting ? "quitting" : "closing"));
        return refuse;
    }
    void Event_Close() override { log->push_back(name + " Close"); }
};

TEST(Window, CloseAllForQuitAsksEveryWindowFirst)
{
    RecordingApp app;
    std::vector<std::string> log;
    // The third window is never shown, so it is neither asked nor closed.
    QuitWindow a("A", &log), b("B", &log), never("N", &log);
    a.Show();
    b.Show();
    b.refuse = true;
    // B was shown last and is asked first. Its refusal stops the round before A is asked, and
    // nothing has been closed by then.
    EXPECT_FALSE(plat::Window::closeAllForQuit());
    EXPECT_FALSE(a.isClosed());
    EXPECT_EQ(log, (std::vector<std::string>{"B CancelClose quitting"})); // a refusal ends the asking
    b.refuse = false;
    log.clear();
    EXPECT_TRUE(plat::Window::closeAllForQuit());
    EXPECT_TRUE(a.isClosed());
    EXPECT_TRUE(b.isClosed());
    EXPECT_FALSE(never.isClosed()); // never opened
    // Both questions come before the first Close, so a late refusal cannot leave the program half
    // closed.
    EXPECT_EQ(log,
              (std::vector<std::string>{"B CancelClose quitting", "A CancelClose quitting", "B Close", "A Close"}));
}

} // namespace

namespace {

// Covers both halves of a contextual menu: the first handler fills it and returns true to have it
// shown, the second gets the item that was chosen.
class ContextWindow : public plat::Window
{
  public:
    std::vector<std::string> log;
    bool Event_ConstructContextualMenu(plat::MenuItem& base, int x, int y) override
    {
        log.push_back("construct " + std::to_string(x) + "," + std::to_string(y));
        base.Append("Event List");
        base.Append("Piano Roll");
        return true;
    }
    bool Event_ContextualMenuAction(plat::MenuItem& chosen) override
    {
        log.push_back("action " + chosen.Text());
        return true;
    }
};

TEST(Window, ContextualMenuOfTheWindow)
{
    RecordingApp app;
    ContextWindow w;
    w.Show();
    // Queued in advance, because the menu opens while the context event is being sent and that
    // call waits for the choice.
    QTimer::singleShot(20, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        // Index 1 is "Piano Roll", the second item appended; Return then chooses it as a user
        // would.
        menu->setActiveAction(menu->actions().at(1));
        uitest::key(menu, Qt::Key_Return);
    });
    // Carries the point both in content and in screen coordinates; the log shows that the handler
    // gets the content ones.
    QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(40, 50), w.content()->mapToGlobal(QPoint(40, 50)));
    QApplication::sendEvent(w.content(), &e);
    EXPECT_EQ(w.log, (std::vector<std::string>{"construct 40,50", "action Piano Roll"}));
}

TEST(Window, FullScreenFrameAndSwitch)
{
    RecordingApp app;
    plat::Window w;
    // Chosen before Show, so the window opens in full screen at once; FullScreen(false) then has
    // to bring it back out.
    w.Frame(plat::Window::FrameKind::FullScreen);
    w.Show();
    QApplication::processEvents();
    EXPECT_TRUE(w.FullScreen());
    w.FullScreen(false);
    QApplication::processEvents();
    EXPECT_FALSE(w.FullScreen());
}

} // namespace

namespace {

TEST(Window, SetFocusInAnInactiveWindowStillRunsLostFocus)
{
    RecordingApp app;
    plat::Window a, other;
    plat::EditField field(&a, "txtFrom");
    int lost = 0;
    field.LostFocus = [&] { ++lost; };
    a.Show();
    QApplication::processEvents();
    field.SetFocus();
    other.Show();
    other.widget()->activateWindow();
    QApplication::processEvents();
    // The rest means something only while the window is inactive, so the test stops here if
    // activation did not move.
    ASSERT_FALSE(a.IsActive());
    EXPECT_EQ(lost, 0); // switching windows keeps the field's focus
    a.SetFocus();
    // Qt's focus is in the other window now, so the handler cannot depend on a focus change from
    // Qt; it has to run all the same, and once.
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(a.Focus(), nullptr);
}

} // namespace

namespace {

TEST(Window, ApplicationQuitClosesTheWindowsUnlessOneRefuses)
{
    RecordingApp app;
    std::vector<std::string> log;
    QuitWindow a("A", &log);
    a.Show();
    a.refuse = true;
    // Quitting asks the windows first and reports false when one refuses, which leaves that window
    // open.
    EXPECT_FALSE(app.quit());
    EXPECT_FALSE(a.isClosed());
    EXPECT_TRUE(app.log.empty()); // the application's Close did not run
    a.refuse = false;
    log.clear();
    EXPECT_TRUE(app.quit());
    EXPECT_EQ(log, (std::vector<std::string>{"A CancelClose quitting", "A Close"}));
    EXPECT_EQ(app.log, (std::vector<std::string>{"AppClose"}));
}

} // namespace
