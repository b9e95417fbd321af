/*
 * Checks that a live DialogRedirect takes over dialogs, passing each one to its callback and
 * answering as if it had been closed, and that dialogs opened by events during DoEvents go the
 * normal way instead. The last test covers restarting a one-shot Timer. The dialog script is
 * shared static state, so the fixture resets it around each test.
 */
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/Timer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace plat;

namespace {

class DialogRedirectTest : public ::testing::Test
{
  protected:
    void SetUp() override { DialogScript::reset(); }
    void TearDown() override { DialogScript::reset(); }
};

} // namespace

TEST_F(DialogRedirectTest, ARedirectedDialogShowsNothingAndAnswersAsIfClosed)
{
    std::vector<std::string> told;
    {
        // The redirect lasts as long as this object, so the inner block ends it before the checks
        // below.
        const DialogRedirect redirect(
            [&](const DialogRecord& r) { told.push_back(r.text.empty() ? r.title : r.text); });
        EXPECT_TRUE(DialogRedirect::active());
        MsgBox("plain");
        // Cancel comes back although a Yes/No box has no such button; only the plain OK box below
        // answers OK.
        EXPECT_EQ(MsgBox("save?", MsgButtons::YesNo, "Q"), MsgAnswer::Cancel);
        EXPECT_EQ(MsgBox("really?", MsgButtons::YesNoCancel, "Q"), MsgAnswer::Cancel);
        EXPECT_EQ(MsgBox("note", MsgButtons::OK, "N"), MsgAnswer::OK);
        OpenFileDialog open;
        open.Title = "Pick one";
        EXPECT_FALSE(open.ShowModal().has_value());
    }
    EXPECT_FALSE(DialogRedirect::active());
    EXPECT_EQ(told, (std::vector<std::string>{"plain", "save?", "really?", "note", "Pick one"}));
    EXPECT_TRUE(DialogScript::shown().empty()) << "nothing was shown";
}

TEST_F(DialogRedirectTest, EventsRunWhileTheRedirectWaitsShowTheirOwnDialogs)
{
    int redirected = 0;
    const DialogRedirect redirect([&](const DialogRecord&) { ++redirected; });
    Timer timer;
    bool ran = false;
    timer.Action = [&] {
        DialogScript::expectMessage("OK");
        MsgBox("from a timer");
        ran = true;
    };
    timer.Start(0);
    EXPECT_TRUE(timer.IsActive());
    QElapsedTimer clock;
    clock.start();
    // DoEvents sets the redirect aside while events run, so the timer's message box uses the
    // scripted OK and redirected stays 0.
    while (!ran && clock.elapsed() < 60000) // only a guard against a hang
        DoEvents(5);
    ASSERT_TRUE(ran);
    EXPECT_EQ(redirected, 0);
    ASSERT_EQ(DialogScript::shown().size(), 1u);
    EXPECT_EQ(DialogScript::shown()[0].text, "from a timer");
    EXPECT_TRUE(DialogRedirect::active()) << "the redirect is back after the events";
    EXPECT_FALSE(timer.IsActive());
}

TEST_F(DialogRedirectTest, ATimerStoppedOrRestartedRunsOnceAtTheLastTime)
{
    Timer timer;
    int runs = 0;
    timer.Action = [&] { ++runs; };
    timer.Start(0);
    timer.Stop();
    timer.Start(20);
    timer.Start(30);
    QElapsedTimer clock;
    clock.start();
    while (runs == 0 && clock.elapsed() < 60000) // only a guard against a hang
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(runs, 1);
    // The bound lies between the replaced 20 and the last 30, with some room because the clock
    // starts after the timer.
    EXPECT_GE(clock.elapsed(), 25);
}
