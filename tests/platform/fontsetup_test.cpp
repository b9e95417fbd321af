#include "platform/FontSetUp.h"
#include "platform/StaticText.h"
#include "platform/Window.h"
#include "ui_test_support.h"

#include <QFontInfo>
#include <QLabel>
#include <QPushButton>

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

using uitest::RecordingApp;

// This suite runs in a process of its own, where no font was asked for before its first test: there the thread
// really builds the configuration while the test goes on.

TEST(FontSetUp, AWindowMadeWhileTheConfigurationIsReadWaitsForItAndUsesIt)
{
    RecordingApp app;
    plat::FontSetUp::start();
    plat::Window w;
    EXPECT_FALSE(plat::FontSetUp::running());
    ASSERT_NE(plat::FontSetUp::configuration(), nullptr);
    // The configuration the window's text is set with is the one the thread made current.
    plat::StaticText label(&w, "lblName");
    label.Text("Chord");
    const QFontInfo info(label.widget()->font());
    EXPECT_FALSE(info.family().isEmpty());
    EXPECT_GT(label.widget()->sizeHint().width(), 0);
    EXPECT_EQ(plat::FontSetUp::configuration(), static_cast<void*>(FcConfigGetCurrent()));
}

TEST(FontSetUp, TheFirstWidgetPolishedWaitsForTheThread)
{
    plat::FontSetUp::start();
    plat::FontSetUp::waitAtFirstPolish();
    QPushButton button("Play");
    button.show(); // polishes it
    EXPECT_FALSE(plat::FontSetUp::running());
    EXPECT_GT(button.sizeHint().width(), 0);
    EXPECT_EQ(plat::FontSetUp::configuration(), static_cast<void*>(FcConfigGetCurrent()));
}

TEST(FontSetUp, WaitingWithoutAThreadReturnsAtOnce)
{
    plat::FontSetUp::wait();
    plat::FontSetUp::waitAtFirstPolish(); // no thread: nothing to watch
    EXPECT_FALSE(plat::FontSetUp::running());
    plat::Window w;
    EXPECT_FALSE(plat::FontSetUp::running());
}
