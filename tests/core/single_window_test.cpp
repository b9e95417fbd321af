// One shared instance per window class: a window made again after each close, and the closed ones given back.
#include "core/SingleWindow.h"

#include "platform/Window.h"

#include <gtest/gtest.h>

namespace {

class CountedWindow : public plat::Window, public zel::SingleWindow<CountedWindow>
{
  public:
    CountedWindow() { ++alive; }
    ~CountedWindow() override { --alive; }
    static inline int alive = 0;
};

TEST(SingleWindowTest, AWindowOpenedAndClosedAgainAndAgainKeepsAtMostOneClosedInstance)
{
    CountedWindow& first = CountedWindow::instance();
    EXPECT_EQ(&CountedWindow::instance(), &first);
    EXPECT_EQ(CountedWindow::existing(), &first);
    for (int round = 1; round <= 5; ++round) {
        CountedWindow::instance().Close();
        EXPECT_EQ(CountedWindow::existing(), nullptr);
        CountedWindow& next = CountedWindow::instance();
        EXPECT_FALSE(next.isClosed());
        EXPECT_EQ(CountedWindow::alive, 2) << "round " << round; // the open one and the one closed last
    }
    CountedWindow::instance().Close();
    zel::destroyAllWindows();
    EXPECT_EQ(CountedWindow::alive, 0);
}

} // namespace
