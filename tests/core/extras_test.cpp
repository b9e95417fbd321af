/*
 * Checks the spin wheel's size with and without its picture, the minimum sizes that LinuxSizes
 * gives to controls, and the mouse cursor when an engine message appears over the karaoke window.
 * The wheel tests point the process-wide picture folder elsewhere and put it back afterwards. The
 * message test makes the engine fail on purpose, then scripts the answer to the box before asking
 * for the message to be shown.
 */
#include "core_test_support.h"

#include "core/SpinWheel.h"
#include "karaoke/SeqKaraoke.h"

#include "platform/Picture.h"
#include "platform/PopupMenu.h"
#include "platform/PushButton.h"
#include "platform/System.h"
#include "platform/Window.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

using coretest::CoreTest;

using ExtrasTest = CoreTest;

TEST_F(ExtrasTest, TheWheelTakesTheSizeOfItsPicture)
{
    QTemporaryDir resources;
    ASSERT_TRUE(resources.isValid());
    // 13 by 27 differs from the 50 by 50 set below, so the wheel can only get this size from the
    // picture.
    QImage image(13, 27, QImage::Format_RGB32);
    image.fill(Qt::white);
    ASSERT_TRUE(image.save(resources.path() + "/updownarrow.bmp", "BMP"));
    const std::string before = plat::Picture::resourceFolder();
    plat::Picture::setResourceFolder(resources.path().toStdString() + "/");
    {
        // The inner block destroys the wheel and its window before the picture folder is put back.
        plat::Window w;
        SpinWheel wheel(&w, "SpinWheel1");
        wheel.SetBounds(0, 0, 50, 50);
        w.open();
        EXPECT_EQ(wheel.Width(), 13);
        EXPECT_EQ(wheel.Height(), 27);
        ASSERT_NE(wheel.SpinWheelThread, nullptr);
    }
    plat::Picture::setResourceFolder(before);
}

TEST_F(ExtrasTest, WithoutItsPictureTheWheelKeepsItsSizeAndWorks)
{
    const std::string before = plat::Picture::resourceFolder();
    // This folder is never created, so no picture can be found in it.
    plat::Picture::setResourceFolder(homePath_ + "/no-resources/");
    {
        plat::Window w;
        SpinWheel wheel(&w, "SpinWheel1");
        wheel.SetBounds(0, 0, 16, 22);
        w.open();
        EXPECT_EQ(wheel.Width(), 16);
        EXPECT_EQ(wheel.Height(), 22);
        EXPECT_NE(wheel.SpinWheelThread, nullptr);
    }
    plat::Picture::setResourceFolder(before);
}

TEST_F(ExtrasTest, LinuxSizesEnlargesSmallMenusAndButtons)
{
    plat::Window w;
    plat::PopupMenu pop(&w, "popType");
    plat::PushButton ok(&w, "btnOK");
    plat::EditField field(&w, "txtFrom");
    pop.SetBounds(0, 0, 80, 20);
    ok.SetBounds(0, 40, 80, 30);
    field.TextSize(20);
    GlobalStuff::LinuxSizes(&w);
    EXPECT_EQ(pop.Height(), 29);
    EXPECT_EQ(ok.Height(), 30) << "a higher button keeps its height";
    EXPECT_EQ(field.TextSize(), 12);
    // Heights are only raised: 10 becomes 26 here, while the 30 above stayed.
    ok.Height(10);
    GlobalStuff::LinuxSizes(&w);
    EXPECT_EQ(ok.Height(), 26);
}

TEST_F(ExtrasTest, EngineMessageOverFullScreenKaraokeBringsTheArrowBack)
{
    ObjectsInit(4);
    SmfInit(0);
    SeqKaraoke& k = SeqKaraoke::instance();
    k.Show();
    k.widget()->activateWindow();
    QApplication::setActiveWindow(k.widget());
    QCoreApplication::processEvents();
    ASSERT_EQ(plat::Window::front(), &k);

    // Not in full screen: the cursor is left alone.
    ASSERT_EQ(SmfSetTimesig(0, 99, 4, 480), -1);
    plat::SetMouseCursor(plat::AppCursor::Invisible);
    // The answer must be scripted before the box opens, and the fixture's teardown fails if one is
    // left unused.
    plat::DialogScript::expectMessage("OK");
    GlobalStuff::DisplayMessageIfAny();
    EXPECT_EQ(plat::CurrentMouseCursor(), plat::AppCursor::Invisible);

    // In full screen: the arrow comes back before the box.
    k.bFullscreen = true;
    // The first message has been shown already, so a second refused call is needed to leave a new
    // one.
    ASSERT_EQ(SmfSetTimesig(0, 99, 4, 480), -1);
    plat::DialogScript::expectMessage("OK");
    GlobalStuff::DisplayMessageIfAny();
    EXPECT_EQ(plat::CurrentMouseCursor(), plat::AppCursor::Arrow);
    EXPECT_EQ(plat::DialogScript::shown().size(), 2u);
    // Lowered again because the window is reached through instance() and is not local to this
    // test.
    k.bFullscreen = false;
}
