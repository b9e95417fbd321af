// The progress dialog: its bar, and "Cancel" setting the flag that the operation reads.

#include "settings_test_support.h"

#include "platform/System.h"
#include "settings/Progress.h"

using namespace settingstest;

TEST_F(SettingsTest, TheProgressBarShowsWholePercentagesAndCancelStopsTheOperation)
{
    GlobalStuff::OperationCanceled = false;
    Progress& dialog = Progress::instance();
    EXPECT_EQ(dialog.Bar.Value(), 0);
    EXPECT_EQ(dialog.Bar.Maximum(), 100);
    EXPECT_EQ(dialog.btnCancel.Caption(), "Cancel");

    std::vector<int> values;
    for (int item = 1; item <= 3; ++item) {
        EXPECT_FALSE(dialog.Step(item, 3));
        values.push_back(dialog.Bar.Value());
    }
    EXPECT_EQ(values, (std::vector<int>{33, 66, 100}));

    // An operation of four items cancelled during the second one stops before the third.
    GlobalStuff::OperationCanceled = false;
    int done = 0;
    for (int item = 1; item <= 4; ++item) {
        ++done;
        if (item == 2) dialog.btnCancel.Push();
        if (dialog.Step(item, 4)) break;
    }
    EXPECT_EQ(done, 2);
    EXPECT_EQ(dialog.Bar.Value(), 50);
    EXPECT_TRUE(GlobalStuff::OperationCanceled);
    EXPECT_FALSE(dialog.isClosed()) << "the caller closes the dialog";
    dialog.Close();
    EXPECT_EQ(Progress::instance().Bar.Value(), 0) << "the next use starts a new dialog";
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
