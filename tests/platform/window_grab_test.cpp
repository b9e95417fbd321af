// Pictures of whole windows: waiting until a shown window has painted, and grabbing it with its controls.

#include "platform/Picture.h"
#include "platform/PushButton.h"
#include "platform/Window.h"
#include "platform/WindowGrab.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class GrabbedWindow : public plat::Window
{
  public:
    plat::PushButton btnOK{this, "btnOK"};

    explicit GrabbedWindow(bool withButton)
    {
        BackColor(plat::RGB(40, 90, 160));
        Width(240);
        Height(120);
        btnOK.SetBounds(20, 20, 80, 24);
        btnOK.Caption("OK");
        btnOK.Visible(withButton);
    }
};

} // namespace

TEST(WindowGrab, AShownWindowIsGrabbedWithItsControlsAfterItHasPainted)
{
    for (const bool withButton : {true, false}) {
        SCOPED_TRACE(withButton ? "with a button" : "background only");
        GrabbedWindow w(withButton);
        w.Show();
        ASSERT_TRUE(plat::WaitUntilPainted(w, 10000));
        const std::shared_ptr<plat::Picture> picture = plat::GrabWindow(w);
        ASSERT_TRUE(picture);
        EXPECT_GE(picture->Width(), 240);
        EXPECT_GE(picture->Height(), 120);
        EXPECT_EQ(picture->IsUniform(), !withButton);
        EXPECT_EQ(picture->Pixel(picture->Width() - 5, picture->Height() - 5), plat::RGB(40, 90, 160));
        QTemporaryDir dir;
        const std::string path = dir.filePath("w.png").toStdString();
        ASSERT_TRUE(picture->Save(path));
        const std::shared_ptr<plat::Picture> back = plat::Picture::Open(path);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->Width(), picture->Width());
        EXPECT_EQ(back->IsUniform(), !withButton);
        w.Close();
    }
}

TEST(WindowGrab, AWindowThatIsNotShownGivesNoPaintAndAnEmptyPicture)
{
    GrabbedWindow w(true);
    w.Visible(false);
    w.open();
    EXPECT_FALSE(plat::WaitUntilPainted(w, 10000)) << "returns at once: there is nothing to wait for";
    EXPECT_EQ(plat::GrabWindow(w)->Width(), 0);
}

TEST(WindowGrab, APictureIsUniformWhenEveryPixelHasOneColour)
{
    plat::Picture p(3, 2);
    EXPECT_TRUE(p.IsUniform());
    p.Pixel(2, 1, plat::RGB(255, 255, 254));
    EXPECT_FALSE(p.IsUniform());
    EXPECT_TRUE(plat::Picture(0, 0).IsUniform());
}
