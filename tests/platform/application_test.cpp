/*
 * Drives an application object through opening, quitting, guarded handlers, menu handlers and the
 * end of the session, and compares the events it raises with an expected order. EventLogApp writes
 * the events to one list of strings and reported errors to another, so a test checks order and
 * errors separately. Tests that call run() set onOpen beforehand, because that is where they quit
 * at once or set timers that act when the loop turns. Where a timer exits with 99, a loop that
 * fails to end shows up as a wrong exit code instead of a hang. SignalMeaning changes signal
 * handlers for the whole process, so its objects must outlive the run they prepare.
 */
#include "EventPump.h"

#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/System.h"
#include "platform/Thread.h"

#include <QCursor>
#include <QDialog>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

// The public fields are set by a test to choose what the events answer, throw or run. A hook runs
// after its event's own entry is logged, so whatever the hook causes comes later in the log: a
// quit inside onOpen gives Open, CancelClose, Close.
class EventLogApp : public plat::Application
{
  public:
    std::vector<std::string> log;
    int refusals = 0; // CancelClose refuses this many times
    bool throwInCancelClose = false;
    // The answer of Event_UnhandledException: with true the program goes on, with false the loop
    // ends and run() returns 1.
    bool handledResult = true;
    std::function<void()> onOpen;
    // Kind and message of the reported errors, in the order they came.
    std::vector<std::pair<std::string, std::string>> errors;

    void Event_Open() override
    {
        log.push_back("Open");
        if (onOpen) onOpen();
    }
    // True refuses the quit and false lets it go on. With refusals at 1, the first call returns
    // true and lowers it to 0, and the second returns false. The throw comes first, so a throwing
    // call uses up no refusal.
    bool Event_CancelClose() override
    {
        log.push_back("CancelClose");
        if (throwInCancelClose) throw std::runtime_error("cannot ask");
        if (refusals > 0) {
            --refusals;
            return true;
        }
        return false;
    }
    void Event_Close() override { log.push_back("Close"); }
    std::function<void()> onSessionEnd;
    void Event_SessionEnd(const std::string& cause) override
    {
        log.push_back("SessionEnd: " + cause);
        if (onSessionEnd) onSessionEnd();
    }
    void Event_DialogTurnedAway(const std::string& text) override { log.push_back("TurnedAway: " + text); }
    // Logs before it throws, so a test sees both that the event was raised and that its error was
    // caught.
    void Event_EnableMenuItems() override
    {
        log.push_back("EnableMenuItems");
        throw std::out_of_range("no such item");
    }
    bool Event_UnhandledException(const std::string& kind, const std::string& message) override
    {
        errors.emplace_back(kind, message);
        return handledResult;
    }
};

// A signal's meaning set for a test and given back after it.
class SignalMeaning
{
  public:
    // std::signal installs the new handler and returns the old one, so one call does both and no
    // moment lies between reading and setting.
    SignalMeaning(int signal, sighandler_t handler) : signal_(signal), previous_(std::signal(signal, handler)) {}
    ~SignalMeaning() { std::signal(signal_, previous_); }
    // A copy would put the old handler back a second time, at the end of its own scope.
    SignalMeaning(const SignalMeaning&) = delete;
    SignalMeaning& operator=(const SignalMeaning&) = delete;

    // Reads the present handler without changing it: sigaction with a null new action only fills
    // in the old one, while std::signal can tell the old handler only by setting another. A failed
    // call gives SIG_ERR, which matches neither SIG_DFL nor SIG_IGN in a comparison.
    static sighandler_t now(int signal)
    {
        struct sigaction action
        {
        };
        return ::sigaction(signal, nullptr, &action) == 0 ? action.sa_handler : SIG_ERR;
    }

  private:
    int signal_;
    sighandler_t previous_;
};

// Has no base class, so a catch of std::exception does not match it, and only its type name can
// identify it in a report.
struct NotAStdException
{
};

} // namespace

// The quit at 10 ms meets the single refusal and the loop goes on; the quit at 30 ms finds
// refusals at 0 and goes through. That gives two CancelClose entries but one Close.
TEST(Application, RunRaisesOpenAndQuitAsksCancelCloseThenClose)
{
    EventLogApp app;
    EXPECT_EQ(plat::Application::instance(), &app);
    app.refusals = 1;
    // Both flags start as the opposite of the expected result, so a timer that did not fire fails
    // the test.
    bool firstQuit = true;
    bool secondQuit = false;
    app.onOpen = [&] {
        QTimer::singleShot(10, &app, [&] { firstQuit = app.quit(); });
        QTimer::singleShot(30, &app, [&] { secondQuit = app.quit(); });
        QTimer::singleShot(1500, &app, [] { QCoreApplication::exit(99); }); // safety net
    };
    const int code = app.run();
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(firstQuit);
    EXPECT_TRUE(secondQuit);
    EXPECT_FALSE(app.isRunning());
    EXPECT_EQ(app.log, (std::vector<std::string>{"Open", "CancelClose", "CancelClose", "Close"}));
}

// The quit comes before run() has a loop to end, so run() has to remember it and return without
// starting one.
TEST(Application, QuitDuringOpenEndsRunWithoutALoop)
{
    EventLogApp app;
    app.onOpen = [&] { app.quit(); };
    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(app.log, (std::vector<std::string>{"Open", "CancelClose", "Close"}));
    // A nested loop afterwards still runs: quitting outside the loop did not end later loops.
    bool fired = false;
    QTimer::singleShot(5, &app, [&] { fired = true; });
    plattest::pumpFor(20);
    EXPECT_TRUE(fired);
}

// The code 3 differs from both the normal 0 and the guard's 99. Given during Open, it must be kept
// until run() returns; given from the zero timer, it must come out of the running loop.
TEST(Application, RunReturnsTheExitCodeThatQuitGives)
{
    for (const bool inLoop : {false, true}) {
        SCOPED_TRACE(inLoop ? "quit from the loop" : "quit during Open");
        EventLogApp app;
        app.onOpen = [&] {
            if (!inLoop) {
                app.quit(3);
                return;
            }
            QTimer::singleShot(0, &app, [&] { app.quit(3); });
            QTimer::singleShot(5000, &app, [] { QCoreApplication::exit(99); }); // safety net
        };
        EXPECT_EQ(app.run(), 3);
        EXPECT_EQ(app.log, (std::vector<std::string>{"Open", "CancelClose", "Close"}));
    }
}

// A throw while asking counts as a refusal: quit() returns false, no Close follows, and the error
// reaches the application's report. No run() is needed for this.
TEST(Application, AnErrorInCancelCloseKeepsTheProgramRunning)
{
    EventLogApp app;
    app.throwInCancelClose = true;
    EXPECT_FALSE(app.quit());
    EXPECT_EQ(app.log, (std::vector<std::string>{"CancelClose"}));
    ASSERT_EQ(app.errors.size(), 1u);
    EXPECT_EQ(app.errors[0].second, "cannot ask");
}

// The exception must stay inside raiseEnableMenuItems, and the reported kind is the thrown type's
// readable name, not just its base class.
TEST(Application, EnableMenuItemsIsRaisedAndItsErrorReported)
{
    EventLogApp app;
    app.raiseEnableMenuItems();
    EXPECT_EQ(app.log, (std::vector<std::string>{"EnableMenuItems"}));
    ASSERT_EQ(app.errors.size(), 1u);
    EXPECT_EQ(app.errors[0].first, "std::out_of_range");
    EXPECT_EQ(app.errors[0].second, "no such item");
}

// A standard exception is reported with its own type and its what() text, other thrown values by
// their type name. The fourth call throws nothing and must add no entry, hence three errors.
TEST(Application, RunGuardedReportsEveryKindOfException)
{
    EventLogApp app;
    plat::Application::runGuarded([] { throw std::invalid_argument("bad value"); });
    plat::Application::runGuarded([] { throw NotAStdException{}; });
    plat::Application::runGuarded([] { throw 42; });
    bool ran = false;
    plat::Application::runGuarded([&] { ran = true; });
    EXPECT_TRUE(ran);
    ASSERT_EQ(app.errors.size(), 3u);
    EXPECT_EQ(app.errors[0], (std::pair<std::string, std::string>{"std::invalid_argument", "bad value"}));
    // The type lives in an unnamed namespace, whose spelling in a type name depends on the
    // compiler, so only the last part is looked for.
    EXPECT_NE(app.errors[1].first.find("NotAStdException"), std::string::npos);
    EXPECT_EQ(app.errors[2].first, "int");
}

// ThreadKilled has to reach the caller of runGuarded, unlike the exceptions above, and must not be
// reported as an error.
TEST(Application, RunGuardedLetsAThreadKillPass)
{
    EventLogApp app;
    EXPECT_THROW(plat::Application::runGuarded([] { throw plat::ThreadKilled{}; }), plat::ThreadKilled);
    EXPECT_TRUE(app.errors.empty());
}

TEST(Application, RunGuardedWithoutAnApplicationObjectOnlyLogs)
{
    // The premise of the test: an application object still alive here would receive the report,
    // and the case without one would go untested.
    ASSERT_EQ(plat::Application::instance(), nullptr);
    EXPECT_NO_THROW(plat::Application::runGuarded([] { throw std::runtime_error("nobody listens"); }));
}

// The error is thrown inside a timer's handler while the loop runs. With handledResult false, the
// report ends the loop and run() gives 1; a result of 99 would mean that the loop ran on to the
// guard.
TEST(Application, AnErrorLeftUnhandledEndsTheLoop)
{
    EventLogApp app;
    app.handledResult = false;
    app.onOpen = [&] {
        QTimer::singleShot(5, &app, [] { plat::Application::runGuarded([] { throw std::runtime_error("fatal"); }); });
        QTimer::singleShot(1500, &app, [] { QCoreApplication::exit(99); });
    };
    EXPECT_EQ(app.run(), 1);
    ASSERT_EQ(app.errors.size(), 1u);
    EXPECT_EQ(app.errors[0].second, "fatal");
}

// handleMenu passes on the handler's own answer. An unknown name, a handler that throws and an
// empty handler all give false, but only the throwing one leaves an error.
TEST(Application, MenuHandlersAreFoundByName)
{
    EventLogApp app;
    int calls = 0;
    app.bindMenuHandler("FileQuit", [&] {
        ++calls;
        return true;
    });
    app.bindMenuHandler("EditUndo", [] { return false; });
    app.bindMenuHandler("EditCut", []() -> bool { throw std::runtime_error("cut failed"); });
    EXPECT_TRUE(app.handleMenu("FileQuit"));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(app.handleMenu("EditUndo"));
    EXPECT_FALSE(app.handleMenu("NoSuchItem"));
    EXPECT_FALSE(app.handleMenu("EditCut"));
    ASSERT_EQ(app.errors.size(), 1u);
    EXPECT_EQ(app.errors[0].second, "cut failed");
    // Binding the same name again replaces the handler, and an empty one counts as none.
    app.bindMenuHandler("FileQuit", nullptr);
    EXPECT_FALSE(app.handleMenu("FileQuit"));
}

// Qt keeps override cursors on a stack. The four shapes are set one after another and a single
// Arrow must leave no override, so each new shape has to replace the one before it and not pile up
// on it.
TEST(Application, MouseCursorOverridesTheWholeApplication)
{
    struct Case
    {
        plat::AppCursor cursor;
        Qt::CursorShape shape;
    };
    const Case cases[] = {
        {plat::AppCursor::Wait, Qt::WaitCursor},
        {plat::AppCursor::Invisible, Qt::BlankCursor},
        {plat::AppCursor::EastWest, Qt::SizeHorCursor},
        {plat::AppCursor::NorthSouth, Qt::SizeVerCursor},
    };
    for (const Case& c : cases) {
        plat::SetMouseCursor(c.cursor);
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), c.shape);
        EXPECT_EQ(plat::CurrentMouseCursor(), c.cursor);
    }
    plat::SetMouseCursor(plat::AppCursor::Arrow);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // A second Arrow, with no override left to remove, must change nothing.
    plat::SetMouseCursor(plat::AppCursor::Arrow);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(plat::CurrentMouseCursor(), plat::AppCursor::Arrow);
}

TEST(Application, MainScreenHasASize)
{
    EXPECT_GT(plat::MainScreenWidth(), 0);
    EXPECT_GT(plat::MainScreenHeight(), 0);
}

TEST(Application, MicrosecondsFollowAWait)
{
    const double t0 = plat::Microseconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double t1 = plat::Microseconds();
    // The sleep lasts at least 20 ms, or 20000 microseconds; the limit of 19000 leaves 1 ms for a
    // difference between the two clocks.
    EXPECT_GE(t1 - t0, 19000.0);
    EXPECT_GE(plat::Microseconds(), t1);
}

TEST(Application, ShowUrlGoesToTheHookInTests)
{
    std::vector<std::string> opened;
    plat::setShowUrlHook([&](const std::string& url) { opened.push_back(url); });
    EXPECT_TRUE(plat::ShowURL("http://example.invalid/zel/index.htm"));
    // The hook refers to the local vector, so it is taken off before that vector goes out of
    // scope.
    plat::setShowUrlHook(nullptr);
    EXPECT_EQ(opened, (std::vector<std::string>{"http://example.invalid/zel/index.htm"}));
}

// A plain QWidget is enough: closing the last visible window must take the same path as a quit,
// with one CancelClose and one Close.
TEST(Application, ClosingTheLastWindowQuitsThroughCancelCloseAndClose)
{
    EventLogApp app;
    QWidget window;
    app.onOpen = [&] {
        window.show();
        QTimer::singleShot(10, &app, [&] { window.close(); });
        QTimer::singleShot(1500, &app, [] { QCoreApplication::exit(99); });
    };
    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(app.log, (std::vector<std::string>{"Open", "CancelClose", "Close"}));
}

// The end of the desktop session: a SIGTERM or SIGHUP to the process, also while a modal dialog is open, or an end
// of the loop that no quit asked for, ends the program as a quit does but asks nothing: SessionEnd in place of
// CancelClose, a question then turned away, Close; run() returns 0.
TEST(Application, TheSessionsEndIsAQuitThatAsksNothing)
{
    // The signals' default meaning, whatever the test was started with (nohup ignores SIGHUP).
    const SignalMeaning sigterm(SIGTERM, SIG_DFL);
    const SignalMeaning sighup(SIGHUP, SIG_DFL);
    enum class Way { Sigterm, Sighup, SigtermInADialog, LoopEnded };
    struct Case
    {
        Way way;
        const char* cause;
    };
    const Case cases[] = {
        {Way::Sigterm, "SIGTERM"},
        {Way::Sighup, "SIGHUP"},
        {Way::SigtermInADialog, "SIGTERM"},
        {Way::LoopEnded, "the event loop ended"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cause);
        EventLogApp app;
        app.refusals = 100; // a quit would be refused: the session's end does not ask
        // A question asked while the session ends must not wait for the user: MsgBox returns
        // Cancel at once and its text arrives in Event_DialogTurnedAway.
        app.onSessionEnd = [] {
            EXPECT_EQ(plat::MsgBox("Save the song?", plat::MsgButtons::YesNo, "Song changed"), plat::MsgAnswer::Cancel);
        };
        // Neither Rejected (0) nor Accepted (1), so a dialog that did not return can be told
        // apart.
        int dialogResult = -1;
        app.onOpen = [&] {
            QTimer::singleShot(10, &app, [&] {
                switch (c.way) {
                case Way::Sigterm:
                    ::kill(::getpid(), SIGTERM);
                    break;
                case Way::Sighup:
                    ::kill(::getpid(), SIGHUP);
                    break;
                // exec() runs a loop of its own inside this handler. The signal must end that
                // inner loop first, so that exec() returns Rejected and the handler finishes, and
                // only then does the outer loop end and SessionEnd follow.
                case Way::SigtermInADialog: {
                    QDialog dialog;
                    dialog.setModal(true);
                    QTimer::singleShot(10, &dialog, [] { ::kill(::getpid(), SIGTERM); });
                    dialogResult = dialog.exec();
                    app.log.push_back("after the dialog");
                    break;
                }
                // Ends the loop directly, with no signal and no quit(), so run() itself has to
                // notice that the session's steps are still due.
                case Way::LoopEnded:
                    QCoreApplication::exit(0);
                    break;
                }
            });
            QTimer::singleShot(60000, &app, [] { QCoreApplication::exit(99); }); // a hang guard
        };
        EXPECT_EQ(app.run(), 0);
        std::vector<std::string> expected{"Open"};
        if (c.way == Way::SigtermInADialog) expected.push_back("after the dialog");
        // For SIGHUP the whole log is Open, SessionEnd: SIGHUP, TurnedAway: Save the song?, Close.
        // The dialog case has its extra entry before SessionEnd.
        expected.insert(expected.end(), {std::string("SessionEnd: ") + c.cause, "TurnedAway: Save the song?", "Close"});
        EXPECT_EQ(app.log, expected);
        if (c.way == Way::SigtermInADialog) {
            EXPECT_EQ(dialogResult, QDialog::Rejected);
        }
        EXPECT_FALSE(app.isRunning());
    }
    // Outside run() the signals have their former meaning again.
    EXPECT_EQ(SignalMeaning::now(SIGTERM), SIG_DFL);
    EXPECT_EQ(SignalMeaning::now(SIGHUP), SIG_DFL);
}

// A program started to ignore the hangup (nohup) keeps ignoring it while it runs, and still ends at a SIGTERM.
TEST(Application, ASignalTheProgramWasStartedToIgnoreStaysIgnored)
{
    const SignalMeaning sigterm(SIGTERM, SIG_DFL);
    const SignalMeaning sighup(SIGHUP, SIG_IGN);
    EventLogApp app;
    sighandler_t whileRunning = SIG_ERR;
    app.onOpen = [&] {
        // Read inside Open, when run() has already set up its own signal handling.
        whileRunning = SignalMeaning::now(SIGHUP);
        // The hangup is sent first, so if it were acted on, the log could name SIGHUP as the
        // cause; only SIGTERM may appear.
        QTimer::singleShot(10, &app, [] {
            ::kill(::getpid(), SIGHUP);
            ::kill(::getpid(), SIGTERM);
        });
        QTimer::singleShot(60000, &app, [] { QCoreApplication::exit(99); }); // a hang guard
    };
    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(whileRunning, SIG_IGN);
    EXPECT_EQ(app.log, (std::vector<std::string>{"Open", "SessionEnd: SIGTERM", "Close"}));
    EXPECT_EQ(SignalMeaning::now(SIGHUP), SIG_IGN);
}
