// The About window as the user meets it: inside the screen, its text whole, closed by its close box or Escape.

#include "shell_test_support.h"

#include "shell/AboutThisApp.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <functional>

using shelltest::ShellTest;

namespace {

class AboutWindowTest : public ShellTest
{
  protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        GlobalStuff::ProductCode = 4;
        GlobalStuff::ProductName = "Zelmora v3.1";
    }
    // Runs the About command; `whileShown` runs once the window is up, inside its modal loop. False when the
    // command did not return within a few seconds of that (the window did not close).
    bool aboutCommand(const std::function<void(AboutThisApp&)>& whileShown)
    {
        // The timers live as long as this call: none of them reaches a later command's window.
        bool ran = false;
        QTimer shown;
        shown.setSingleShot(true);
        QObject::connect(&shown, &QTimer::timeout, [&] {
            AboutThisApp* a = AboutThisApp::existing();
            if (!a) return;
            ran = true;
            whileShown(*a);
        });
        shown.start(0);
        // A window that does not close is closed here, so that the test ends either way.
        bool forced = false;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&] {
            if (AboutThisApp* a = AboutThisApp::existing(); a && !a->isClosed()) {
                forced = true;
                a->Close();
            }
        });
        guard.start(3000);
        AppCommands::_About_Action();
        return ran && !forced;
    }
};

} // namespace

TEST_F(AboutWindowTest, OpensWithItsWholeFrameOnTheScreen)
{
    QRect frame, screen;
    ASSERT_TRUE(aboutCommand([&](AboutThisApp& a) {
        QWidget* w = a.widget();
        frame = w->frameGeometry();
        screen = (w->screen() ? w->screen() : QGuiApplication::primaryScreen())->availableGeometry();
        // Its place is left to the window system, which keeps the title bar on the screen (the offscreen
        // platform used by the tests draws no frame, so the frame test alone cannot show a title bar above it).
        EXPECT_FALSE(w->testAttribute(Qt::WA_Moved)) << "the code placed the window at " << w->x() << "," << w->y();
        a.Close();
    }));
    EXPECT_TRUE(screen.contains(frame)) << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                        << frame.height() << " on a screen of " << screen.width() << "x"
                                        << screen.height();
}

TEST_F(AboutWindowTest, ShowsAllOfItsText)
{
    ASSERT_TRUE(aboutCommand([&](AboutThisApp& a) {
        for (plat::StaticText* label : {&a.aboutName, &a.aboutCopyright}) {
            auto* q = qobject_cast<QLabel*>(label->widget());
            ASSERT_NE(q, nullptr);
            SCOPED_TRACE(q->text().toStdString());
            EXPECT_FALSE(q->text().isEmpty());
            const QSize needed = q->sizeHint();
            EXPECT_LE(needed.width(), q->width()) << "the text is cut at the right";
            EXPECT_LE(needed.height(), q->height()) << "the text is cut below";
            EXPECT_LE(q->x() + q->width(), a.Width()) << "the label reaches past the window";
        }
        a.Close();
    }));
}

TEST_F(AboutWindowTest, ClosesWithItsCloseBoxAndWithEscape)
{
    // The close box: the window system asks the window to close.
    EXPECT_TRUE(aboutCommand([](AboutThisApp& a) {
        EXPECT_TRUE(a.widget()->windowFlags() & Qt::WindowCloseButtonHint ||
                    !(a.widget()->windowFlags() & Qt::CustomizeWindowHint))
            << "the frame has a close box";
        a.widget()->close();
    })) << "the close box closed it";
    EXPECT_EQ(AboutThisApp::existing(), nullptr);

    // Escape, typed while the window is in front.
    EXPECT_TRUE(aboutCommand([](AboutThisApp& a) {
        a.widget()->activateWindow();
        QApplication::processEvents();
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : a.widget();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
    })) << "Escape closed it";
    EXPECT_EQ(AboutThisApp::existing(), nullptr);
}

TEST_F(AboutWindowTest, EachEditionShowsItsOwnMakersNotice)
{
    struct Case
    {
        int32_t code;
        const char* product;
        const char* notice;
    };
    const Case cases[] = {{1, "Varnolo v12.2", "Copyright the makers of Varnolo. All rights reserved."},
                          {2, "Vortelan v1.0", "Copyright the makers of Vortelan. All rights reserved."},
                          {3, "Lumetta v5.3", "Copyright the makers of Lumetta. All rights reserved."},
                          {4, "Zelmora v3.1", "Copyright the makers of Zelmora. All rights reserved."}};
    for (const Case& c : cases) {
        GlobalStuff::ProductCode = c.code;
        GlobalStuff::ProductName = c.product;
        std::string shown;
        ASSERT_TRUE(aboutCommand([&](AboutThisApp& a) {
            shown = a.aboutCopyright.Text();
            a.Close();
        }));
        EXPECT_EQ(shown, c.notice);
    }
}
