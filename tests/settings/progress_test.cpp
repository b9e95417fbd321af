// The progress dialog: its bar, and "Cancel" setting the flag that the operation reads.

#include "settings_test_support.h"

#include "platform/System.h"
#include "settings/Progress.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

#include <vector>

using namespace settingstest;

namespace {

// A click on the button as the user makes it: press and release wait in the event queue until events run.
void clickLater(plat::PushButton& button)
{
    QWidget* w = button.widget();
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    const QPointF global = w->mapToGlobal(at);
    QCoreApplication::postEvent(
        w, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(
        w, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

// A long operation driven as the tweaker's folder run drives the dialog: a step after each item, stopping
// when the step says the user cancelled. The items done and the bar's value after each step.
struct OperationRun
{
    std::vector<int> done;
    std::vector<int> bar;
};

OperationRun runOperation(int items, int clickDuringItem)
{
    OperationRun run;
    GlobalStuff::OperationCanceled = false;
    Progress& dialog = Progress::instance();
    for (int item = 1; item <= items; ++item) {
        run.done.push_back(item);
        if (item == clickDuringItem) clickLater(dialog.btnCancel);
        const bool cancelled = dialog.Step(item, items);
        run.bar.push_back(dialog.Bar.Value());
        if (cancelled) break;
    }
    return run;
}

} // namespace

TEST_F(SettingsTest, TheProgressBarShowsWholePercentagesAndCancelStopsTheOperation)
{
    GlobalStuff::OperationCanceled = false;
    Progress& dialog = Progress::instance();
    EXPECT_TRUE(dialog.Visible()) << "a new dialog shows at once";
    EXPECT_EQ(dialog.Bar.Value(), 0);
    EXPECT_EQ(dialog.Bar.Maximum(), 100);
    EXPECT_EQ(dialog.btnCancel.Caption(), "Cancel");

    // Whole percentages, the fraction dropped.
    const OperationRun three = runOperation(3, 0);
    EXPECT_EQ(three.done, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(three.bar, (std::vector<int>{33, 66, 100}));
    EXPECT_FALSE(GlobalStuff::OperationCanceled);

    // A click on Cancel while the second of four items is worked on: the step after that item handles the
    // click, and the operation stops before the third.
    const OperationRun four = runOperation(4, 2);
    EXPECT_EQ(four.done, (std::vector<int>{1, 2}));
    EXPECT_EQ(four.bar, (std::vector<int>{25, 50}));
    EXPECT_TRUE(GlobalStuff::OperationCanceled);
    EXPECT_FALSE(dialog.isClosed()) << "the caller closes the dialog";

    // A run after a cancelled one starts normally: it clears the flag first.
    const OperationRun again = runOperation(4, 0);
    EXPECT_EQ(again.done, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(again.bar, (std::vector<int>{25, 50, 75, 100}));
    dialog.Close();
    EXPECT_EQ(Progress::instance().Bar.Value(), 0) << "the next use starts a new dialog";
    Progress::instance().Close();
}

TEST_F(SettingsTest, TheCursorIsTheArrowOverCancelAndTheWaitCursorOffIt)
{
    Progress& dialog = Progress::instance();
    dialog.btnCancel.Event_MouseEnter();
    EXPECT_EQ(plat::CurrentMouseCursor(), plat::AppCursor::Arrow);
    dialog.btnCancel.Event_MouseExit();
    EXPECT_EQ(plat::CurrentMouseCursor(), plat::AppCursor::Wait);
    plat::SetMouseCursor(plat::AppCursor::Arrow);
}
