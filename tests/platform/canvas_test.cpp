/*
 * Checks what a canvas shows and when its Paint handler runs: on showing, refreshing and resizing,
 * with drawing from outside Paint or from a thread, and after its window has closed. In most tests
 * Paint fills with blue and counts its runs while the test draws in red, so a pixel's colour tells
 * which drawing came last and the counter tells whether Paint ran. Pixels are read by grabbing the
 * widget, which can itself cause painting, so counts are compared exactly only where no grab or
 * show lies between them that still has painting to do.
 */
#include "platform/Canvas.h"
#include "platform/CheckBox.h"
#include "platform/ControlArray.h"
#include "platform/Graphics.h"
#include "platform/Picture.h"
#include "platform/Window.h"
#include "ui_test_support.h"

#include <QApplication>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <memory>

using uitest::RecordingApp;

namespace {

const QColor red(255, 0, 0), blue(0, 0, 255), green(0, 128, 0);

// The canvas is 100 by 80 and sits at (10, 10), so its pixel (15, 15) is pixel (25, 25) of the
// window's content.
class CanvasWindow : public plat::Window
{
  public:
    plat::Canvas Roll{this, "Roll"};
    int paints = 0;
    // When false, Paint covers only the 5 by 5 corner, so the rest of the canvas shows what lies
    // under Paint's drawing.
    bool paintAll = true;

    CanvasWindow()
    {
        Width(200);
        Height(150);
        Roll.SetBounds(10, 10, 100, 80);
        Roll.Paint = [this](plat::Graphics& g) {
            ++paints;
            g.ForeColor(plat::RGB(0, 0, 255));
            if (paintAll)
                g.FillRect(0, 0, g.Width(), g.Height());
            else
                g.FillRect(0, 0, 5, 5);
        };
    }
};

// The grabbed image is measured in device pixels, so x and y are the widget's own coordinates at a
// pixel ratio of 1.
QColor pixelOf(QWidget* w, int x, int y)
{
    return w->grab().toImage().pixelColor(x, y);
}

TEST(Canvas, PaintRunsWhenShownWithASurfaceOfTheControlsSize)
{
    RecordingApp app;
    CanvasWindow w;
    w.Show();
    EXPECT_EQ(pixelOf(w.Roll.widget(), 50, 40), blue);
    // Showing and grabbing may each paint, so only a lower limit is certain.
    EXPECT_GE(w.paints, 1);
    EXPECT_EQ(w.Roll.Graphics().Width(), 100);
    EXPECT_EQ(w.Roll.Graphics().Height(), 80);
    w.Roll.Width(150);
    // The surface has the new width directly after the call, before any event is processed.
    EXPECT_EQ(w.Roll.Graphics().Width(), 150);
}

TEST(Canvas, DrawingOutsidePaintShowsOnScreen)
{
    RecordingApp app;
    CanvasWindow w;
    w.Show();
    // Lets the painting that belongs to showing finish, so that the count taken next is stable.
    QApplication::processEvents();
    const int paintsBefore = w.paints;
    plat::Graphics& g = w.Roll.Graphics();
    g.ForeColor(plat::RGB(255, 0, 0));
    g.FillRect(10, 10, 20, 20);
    QApplication::processEvents(); // the scheduled update
    EXPECT_EQ(pixelOf(w.Roll.widget(), 15, 15), red);
    EXPECT_EQ(pixelOf(w.Roll.widget(), 50, 50), blue); // the rest as painted
    EXPECT_EQ(w.paints, paintsBefore);                 // showing the drawing runs no Paint
    EXPECT_EQ(pixelOf(w.content(), 25, 25), red);      // also in the window's image
}

// The count is read right after Refresh, with no event processing between, so Paint must have run
// inside the call, and exactly once.
TEST(Canvas, RefreshRepaintsAtOnceAndReplacesOutsideDrawing)
{
    RecordingApp app;
    CanvasWindow w;
    w.Show();
    w.Roll.Graphics().ForeColor(plat::RGB(255, 0, 0));
    w.Roll.Graphics().FillRect(10, 10, 20, 20);
    const int paintsBefore = w.paints;
    w.Roll.Refresh();
    EXPECT_EQ(w.paints, paintsBefore + 1); // inside the call
    EXPECT_EQ(pixelOf(w.Roll.widget(), 15, 15), blue);
}

// State returns a string for what Paint would draw, and the canvas compares it with the one it
// last painted for. In the checks, ++paints expects one more repaint and plain paints expects
// none.
TEST(Canvas, RefreshIfChangedRepaintsOnlyWhatTheSurfaceDoesNotShowYet)
{
    RecordingApp app;
    CanvasWindow w;
    std::string state = "a";
    w.Roll.State = [&state] { return state; };
    w.Show();
    QApplication::processEvents();
    int paints = w.paints;
    w.Roll.RefreshIfChanged(false); // painted for "a" as it showed
    EXPECT_EQ(w.paints, paints);
    state = "b";
    w.Roll.RefreshIfChanged(false);
    EXPECT_EQ(w.paints, ++paints);
    w.Roll.RefreshIfChanged(false);
    EXPECT_EQ(w.paints, paints);
    // Drawing outside Paint, a new size or a plain Refresh's erase: the next one repaints.
    w.Roll.Graphics().ForeColor(plat::RGB(255, 0, 0));
    w.Roll.Graphics().FillRect(10, 10, 20, 20);
    w.Roll.RefreshIfChanged(false);
    EXPECT_EQ(w.paints, ++paints);
    EXPECT_EQ(pixelOf(w.Roll.widget(), 15, 15), blue);
    // The state is still "b", so the new size alone must cause the repaint. The pixel at x = 115
    // lies beyond the old width of 100 and shows that the added strip is painted.
    w.Roll.Width(120);
    w.Roll.RefreshIfChanged(false);
    EXPECT_EQ(w.paints, ++paints);
    EXPECT_EQ(pixelOf(w.Roll.widget(), 115, 15), blue);
    w.Roll.RefreshIfChanged(false);
    EXPECT_EQ(w.paints, paints);
    // Without a State it is a plain Refresh.
    w.Roll.State = nullptr;
    w.Roll.RefreshIfChanged(false);
    EXPECT_EQ(w.paints, ++paints);
}

// Paint is limited to its corner here, because a full fill would hide whether the erase took
// place.
TEST(Canvas, RefreshWithEraseClearsToWindowBackground)
{
    RecordingApp app;
    CanvasWindow w;
    w.paintAll = false;
    w.BackColor(plat::RGB(0, 128, 0));
    w.Show();
    w.Roll.Graphics().ForeColor(plat::RGB(255, 0, 0));
    w.Roll.Graphics().FillRect(10, 10, 20, 20);
    w.Roll.Refresh(false); // no erase: the outside drawing stays under Paint's corner
    EXPECT_EQ(pixelOf(w.Roll.widget(), 15, 15), red);
    EXPECT_EQ(pixelOf(w.Roll.widget(), 2, 2), blue);
    // The erase comes before Paint: the red square turns into the window's green, while the corner
    // is blue again.
    w.Roll.Refresh(true);
    EXPECT_EQ(pixelOf(w.Roll.widget(), 15, 15), green);
    EXPECT_EQ(pixelOf(w.Roll.widget(), 2, 2), blue);
}

// The backdrop has the canvas's size and is all red. Paint draws over it, so only the 5 by 5
// corner is blue.
TEST(Canvas, BackdropLiesUnderPaint)
{
    RecordingApp app;
    CanvasWindow w;
    w.paintAll = false;
    auto backdrop = std::make_shared<plat::Picture>(100, 80);
    backdrop->Graphics().ForeColor(plat::RGB(255, 0, 0));
    backdrop->Graphics().FillRect(0, 0, 100, 80);
    w.Roll.Backdrop(backdrop);
    w.Show();
    EXPECT_EQ(pixelOf(w.Roll.widget(), 50, 50), red);
    EXPECT_EQ(pixelOf(w.Roll.widget(), 2, 2), blue);
}

// Refresh on a hidden canvas runs no Paint; the painting is made up for when the canvas becomes
// visible.
TEST(Canvas, HiddenCanvasPaintsWhenShown)
{
    RecordingApp app;
    CanvasWindow w;
    w.Roll.Visible(false);
    w.Show();
    const int before = w.paints;
    w.Roll.Refresh();
    EXPECT_EQ(w.paints, before); // nothing to show yet
    w.Roll.Visible(true);
    EXPECT_EQ(pixelOf(w.Roll.widget(), 50, 40), blue);
    EXPECT_GT(w.paints, before);
}

// The canvas is covered in red completely, so blue in its middle shows that the window's Refresh
// ran the canvas's own Paint.
TEST(Canvas, WindowRefreshRepaintsCanvases)
{
    RecordingApp app;
    CanvasWindow w;
    w.Show();
    w.Roll.Graphics().ForeColor(plat::RGB(255, 0, 0));
    w.Roll.Graphics().FillRect(0, 0, 100, 80);
    w.Refresh(true);
    EXPECT_EQ(pixelOf(w.Roll.widget(), 50, 40), blue);
}

// Draws on the window itself, with no canvas: a red 30 by 30 corner over the background colour.
class PaintedWindow : public plat::Window
{
  public:
    void Event_Paint(plat::Graphics& g) override
    {
        g.ForeColor(plat::RGB(255, 0, 0));
        g.FillRect(0, 0, 30, 30);
    }
};

TEST(Canvas, WindowPaintEventDrawsItsBackground)
{
    RecordingApp app;
    PaintedWindow w;
    w.BackColor(plat::RGB(0, 0, 255));
    w.Show();
    const QImage img = w.content()->grab().toImage();
    EXPECT_EQ(img.pixelColor(10, 10), red);
    EXPECT_EQ(img.pixelColor(100, 100), blue);
}

// The check box is drawn at (10, 10) of the picture, so its pixel (x, y) is compared with the
// picture's (x + 10, y + 10), over all 60 by 20 pixels.
TEST(Canvas, ControlDrawsItsImageIntoAGraphics)
{
    RecordingApp app;
    plat::Window w;
    plat::CheckBox chk(&w, "chkLoop");
    chk.SetBounds(0, 0, 60, 20);
    chk.Caption("Loop");
    w.Show();
    plat::Picture pic(100, 40);
    chk.DrawInto(pic.Graphics(), 10, 10);
    const QImage expected = chk.widget()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // Counting the differences gives one failure with their number instead of up to 1200 separate
    // ones.
    int differing = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 60; ++x)
            if (pic.Pixel(x + 10, y + 10).rgb() != (expected.pixel(x, y) & 0xFFFFFF)) ++differing;
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(pic.Pixel(5, 5), plat::RGB(255, 255, 255)); // outside the control's place
}

} // namespace

#include "EventPump.h"
#include "platform/Thread.h"

namespace {

// Runs a given function as the thread's body, so a test can write the body as a lambda over its
// own locals.
class BodyThread : public plat::Thread
{
  public:
    explicit BodyThread(std::function<void()> body) : body_(std::move(body)) {}
    // The thread has to end here: body_ is destroyed right after this destructor's body, before
    // the base class is, and a thread still running would then use a destroyed function.
    ~BodyThread() override { Kill(); }

  protected:
    void Event_Run() override { body_(); }

  private:
    std::function<void()> body_;
};

// The thread draws ten red squares side by side, from x = 0 to x = 90, and yields after each. The
// last one covers (95, 5), the area below stays as Paint left it, and Paint itself does not run
// again.
TEST(Canvas, ThreadDrawsStraightOntoTheCanvas)
{
    RecordingApp app;
    CanvasWindow w;
    w.Show();
    const int paintsBefore = w.paints;
    BodyThread t([&] {
        plat::Graphics& g = w.Roll.Graphics();
        g.ForeColor(plat::RGB(255, 0, 0));
        for (int x = 0; x < 100; x += 10) {
            g.FillRect(x, 0, 10, 10);
            plat::Thread::YieldToNext();
        }
    });
    t.Run();
    // The body refers to the test's locals, so the thread must be finished before they are looked
    // at. Pumping keeps the event loop turning meanwhile.
    ASSERT_TRUE(plattest::pumpUntil([&] { return t.State() == plat::Thread::NotRunning; }));
    // Gives the update scheduled by the last drawing its turn.
    plattest::pumpFor(5);
    EXPECT_EQ(pixelOf(w.Roll.widget(), 95, 5), red);
    EXPECT_EQ(pixelOf(w.Roll.widget(), 5, 50), blue);
    EXPECT_EQ(w.paints, paintsBefore);
}

TEST(Canvas, ModalWindowShownFromAThread)
{
    RecordingApp app;
    CanvasWindow dialog;
    bool returned = false;
    BodyThread t([&] {
        // Set before ShowModal, which does not return until the window is closed.
        QTimer::singleShot(20, [&] { dialog.Close(); });
        dialog.ShowModal();
        returned = true;
    });
    t.Run();
    ASSERT_TRUE(plattest::pumpUntil([&] { return t.State() == plat::Thread::NotRunning; }));
    EXPECT_TRUE(returned);
    EXPECT_TRUE(dialog.isClosed());
}

} // namespace

namespace {

// Only the array's first element is given a Paint handler, yet the element added later draws red:
// Add hands the handler on, and an element made after the window was shown still gets painted.
TEST(Canvas, ArrayElementMadeOnAShownWindowPaints)
{
    RecordingApp app;
    CanvasWindow w;
    w.Show();
    plat::ControlArray<plat::Canvas> cells(&w, "cells");
    cells->SetBounds(120, 10, 20, 20);
    int paints = 0;
    cells->Paint = [&](plat::Graphics& g) {
        ++paints;
        g.ForeColor(plat::RGB(255, 0, 0));
        g.FillRect(0, 0, g.Width(), g.Height());
    };
    plat::Canvas& c1 = cells.Add(1);
    c1.SetBounds(150, 10, 20, 20);
    EXPECT_EQ(pixelOf(c1.widget(), 10, 10), red);
    EXPECT_GE(paints, 1);
}

} // namespace

namespace {

// A closed window is not shown again: what it was painted into goes back to the system, but only once the handler
// that closed it has returned (it runs inside the window's own events).
TEST(Canvas, AClosedWindowGivesBackItsSurfacesOnceTheHandlerThatClosedItReturns)
{
    RecordingApp app;
    CanvasWindow w;
    w.Show();
    ASSERT_EQ(pixelOf(w.Roll.widget(), 50, 40), blue);
    QWindow* frame = w.widget()->windowHandle();
    ASSERT_NE(frame, nullptr);
    int widthAfterClose = 0;
    // Closes the window from inside its own mouse event. The surface must still be whole after
    // Close, so the width read here is 100 and not the 1 that is left later.
    w.Roll.MouseDown = [&](int, int) {
        w.Close();
        w.Roll.Graphics().FillRect(0, 0, 10, 10); // still drawable here
        widthAfterClose = w.Roll.Graphics().Width();
        return false;
    };
    // Through the window system's window, as a user's click comes.
    const QPoint at = w.Roll.widget()->mapTo(w.widget(), QPoint(20, 20));
    QTest::mouseClick(frame, Qt::LeftButton, {}, at);
    EXPECT_TRUE(w.isClosed());
    EXPECT_EQ(widthAfterClose, 100);
    // Deferred deletes wait for a return to an event loop, and processEvents does not carry them
    // out on its own, so they are asked for by type.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    EXPECT_EQ(w.widget()->windowHandle(), nullptr) << "the window system's window and its surface are given back";
    EXPECT_EQ(w.Roll.Graphics().Width(), 1) << "the canvas's surface is given back";
    w.Roll.Graphics().FillRect(0, 0, 10, 10); // drawing on it still does no harm
    EXPECT_EQ(w.Roll.Width(), 100) << "the control keeps its size";
}

// The images before and after must be equal, Paint must not run, and the surface's Bold setting
// must come through the call unchanged.
TEST(Canvas, PreparingTextDrawsNothingAndIsDroppedWithTheCanvas)
{
    RecordingApp app;
    {
        CanvasWindow w;
        w.Show();
        QApplication::processEvents();
        w.Roll.Graphics().Bold(true);
        const int paints = w.paints;
        const QImage before = w.Roll.widget()->grab().toImage();
        w.Roll.PrepareText("Acoustic Grand Piano 0123", {false, true});
        QApplication::processEvents();
        EXPECT_EQ(w.paints, paints);
        EXPECT_EQ(w.Roll.widget()->grab().toImage(), before);
        EXPECT_TRUE(w.Roll.Graphics().Bold());
    }
    {
        auto w = std::make_unique<CanvasWindow>();
        w->Roll.PrepareText("Strings", {true});
        w.reset(); // before the prepared text's turn
        // Work still waiting for the destroyed canvas would run in this turn, so getting through
        // it is the whole check.
        QApplication::processEvents();
    }
}

} // namespace
