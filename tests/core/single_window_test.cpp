// One shared instance per window class: a window made again after each close, and the closed ones given back once
// no handler of theirs can still run.
#include "core/SingleWindow.h"

#include "platform/Window.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

class CountedWindow : public plat::Window, public zel::SingleWindow<CountedWindow>
{
  public:
    CountedWindow() { ++alive; }
    ~CountedWindow() override { --alive; }
    static inline int alive = 0;
};

// Runs `handler` from a running event loop, as the program runs a handler.
void runAsHandler(const std::function<void()>& handler)
{
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
        handler();
        loop.quit();
    });
    loop.exec();
}

void deleteWhatTheLoopWasHanded()
{
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(SingleWindowTest, AWindowOpenedAndClosedAgainAndAgainKeepsNoClosedInstanceOnceTheLoopRan)
{
    CountedWindow& first = CountedWindow::instance();
    EXPECT_EQ(&CountedWindow::instance(), &first);
    EXPECT_EQ(CountedWindow::existing(), &first);
    for (int round = 1; round <= 5; ++round) {
        runAsHandler([&] {
            CountedWindow::instance().Close();
            EXPECT_EQ(CountedWindow::existing(), nullptr);
            CountedWindow& next = CountedWindow::instance();
            EXPECT_FALSE(next.isClosed());
            EXPECT_EQ(CountedWindow::alive, 2) << "round " << round; // the open one and the one just closed
        });
        deleteWhatTheLoopWasHanded();
        EXPECT_EQ(CountedWindow::alive, 1) << "round " << round;
    }
    // Closed windows the loop has not deleted yet go with all windows.
    CountedWindow::instance().Close();
    CountedWindow::instance();
    EXPECT_EQ(CountedWindow::alive, 2);
    zel::destroyAllWindows();
    EXPECT_EQ(CountedWindow::alive, 0);
    deleteWhatTheLoopWasHanded();
    EXPECT_EQ(CountedWindow::alive, 0);
}

class ChainWindow : public plat::Window, public zel::SingleWindow<ChainWindow>
{
  public:
    ChainWindow() { ++alive; }
    ~ChainWindow() override
    {
        --alive;
        if (handling) destroyedUnderItsHandler = true;
    }
    bool handling = false;
    static inline int alive = 0;
    static inline bool destroyedUnderItsHandler = false;
};

TEST(SingleWindowTest, AWindowClosedInItsHandlerLivesUntilTheHandlerReturnsThoughTwoMoreAreMadeMeanwhile)
{
    ChainWindow& first = ChainWindow::instance();
    runAsHandler([&] {
        // A handler of the first window closes it and shows the next one modally; that one closes, and the window
        // is made a third time, while the first one's handler still waits.
        first.handling = true;
        first.Close();
        ChainWindow& second = ChainWindow::instance();
        second.Frame(plat::Window::FrameKind::MovableModal);
        QTimer::singleShot(0, [&second] {
            second.Close();
            ChainWindow::instance();
        });
        second.ShowModal();
        ASSERT_FALSE(ChainWindow::destroyedUnderItsHandler) << "the first window went under its own handler";
        first.handling = false;
    });
    deleteWhatTheLoopWasHanded();
    EXPECT_EQ(ChainWindow::alive, 1); // the third
    ASSERT_NE(ChainWindow::existing(), nullptr);
    ChainWindow::existing()->Close();
    zel::destroyAllWindows();
    EXPECT_EQ(ChainWindow::alive, 0);
}

} // namespace
