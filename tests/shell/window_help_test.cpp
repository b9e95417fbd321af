/*
 * Runs the help, about, preferences and window commands of the menu and checks what they open,
 * show or make current. The fixture's hook collects the addresses a command would open, so the
 * tests read its effect from opened_ and no browser starts. Folder, edition and product names come
 * from the statics of GlobalStuff, which a test sets before it calls the command. Commands that
 * open a modal window return only once it is closed, so timers set up beforehand look into the
 * window and close it.
 */
#include "shell_test_support.h"

#include "karaoke/SeqKaraoke.h"
#include "settings/Preferences.h"
#include "shell/AboutThisApp.h"
#include "songsheet/Zel.h"

#include "platform/Application.h"
#include "platform/Color.h"
#include "platform/Dialogs.h"
#include "platform/Picture.h"
#include "platform/System.h"

#include "bundle/BundleFolder.h"

#include <QDir>
#include <QFile>
#include <QTimer>

#include <chrono>

using shelltest::ShellTest;

class WindowHelpTest : public ShellTest
{
  protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // The hook holds this fixture's pointer, so TearDown has to remove it before the fixture
        // is gone.
        plat::setShowUrlHook([this](const std::string& address) { opened_.push_back(address); });
    }
    void TearDown() override
    {
        plat::setShowUrlHook(nullptr);
        ShellTest::TearDown();
    }
    std::vector<std::string> opened_;
};

// Blanks become %20 and the hash %23, since a bare hash in an address would begin a fragment and
// cut the path short. Slashes and the dots of "v3.1.app" stay as they are.
TEST(HelpAddress, EscapesBlanksAndHashInTheBundlePath)
{
    EXPECT_EQ(zel::shell::helpAddress("/Volumes/My Disk/Zel #1/Zelmora v3.1.app/Contents", "index"),
              "file:///Volumes/My%20Disk/Zel%20%231/Zelmora%20v3.1.app/Contents/help/index.htm");
    EXPECT_EQ(zel::shell::helpAddress("/opt/zel/Contents/", "songsheet"),
              "file:///opt/zel/Contents/help/songsheet.htm");
}

TEST_F(WindowHelpTest, ManualOpensTheBundlesIndexPage)
{
    GlobalStuff::fStartFolder = plat::FolderItem::FromPath(homePath_ + "/A b#c/Zelmora v3.1.app/Contents");
    EXPECT_TRUE(AppCommands::_HelpManual_Action());
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_[0], zel::shell::helpAddress(homePath_ + "/A b#c/Zelmora v3.1.app/Contents", "index"));
    // The line above compares helpAddress with itself, so the escaped folder name is looked for
    // literally as well.
    EXPECT_NE(opened_[0].find("A%20b%23c"), std::string::npos);
}

TEST_F(WindowHelpTest, ManualWithoutABundleOpensNothing)
{
    GlobalStuff::fStartFolder.reset();
    EXPECT_TRUE(AppCommands::_HelpManual_Action());
    EXPECT_TRUE(opened_.empty());
}

// Without a web browser (no opener at all, or one that finds no browser) the manual's page is named in a notice.
TEST_F(WindowHelpTest, ManualWithoutAWebBrowserSaysWhyAndWhereItsPageIs)
{
    plat::setShowUrlHook(nullptr);
    // Restores the variables in its destructor, so they come back even when an ASSERT leaves the
    // test early. An empty BROWSER is not put back: qgetenv gives the same empty array for an
    // unset variable, which then stays unset.
    struct Environment
    {
        QByteArray path = qgetenv("PATH");
        QByteArray browser = qgetenv("BROWSER");
        ~Environment()
        {
            qputenv("PATH", path);
            if (!browser.isEmpty()) qputenv("BROWSER", browser);
        }
    } const environment;
    qunsetenv("BROWSER");
    const QString bin = QString::fromStdString(homePath_ + "/bin");
    QDir().mkpath(bin);
    // With this one folder as the whole PATH, an opener can be found only if the test has put it
    // there.
    qputenv("PATH", bin.toUtf8());
    GlobalStuff::fStartFolder = plat::FolderItem::FromPath(homePath_ + "/Zelmora v3.1.app/Contents");
    const std::string page = homePath_ + "/Zelmora v3.1.app/Contents/help/index.htm";
    // The order matters: the script written in the second round stays in the folder, so the round
    // without an opener has to come first.
    for (const bool withOpener : {false, true}) {
        SCOPED_TRACE(withOpener ? "an opener that finds no browser" : "no opener");
        if (withOpener) {
            // As the desktop's opener ends when it finds no program for the page.
            QFile script(bin + "/xdg-open");
            ASSERT_TRUE(script.open(QIODevice::WriteOnly));
            script.write("#!/bin/sh\nexit 3\n");
            script.close();
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        plat::DialogScript::reset();
        EXPECT_TRUE(app_->handleMenu("HelpManual"));
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        // The notice may appear after the command has returned, so events are run until it does;
        // the two minutes only bound a failure.
        while (plat::DialogScript::shown().empty() && std::chrono::steady_clock::now() < end)
            plat::DoEvents(10);
        const auto shown = plat::DialogScript::shown();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown[0].text.find("no web browser was found"), std::string::npos) << shown[0].text;
        EXPECT_NE(shown[0].text.find("Open " + page + " in a web browser."), std::string::npos) << shown[0].text;
    }
}

TEST_F(WindowHelpTest, WebsiteIsTheEditionsPageOrTheLocalManual)
{
    GlobalStuff::ProductNameShort = "zel";
    GlobalStuff::fStartFolder = plat::FolderItem::FromPath(homePath_ + "/Contents");
    // The maker's address, with or without its final slash, is followed by the short product name
    // and index.htm; an empty one falls back to the manual in the bundle.
    EXPECT_EQ(zel::shell::websiteAddress("http://www.example.org/"), "http://www.example.org/zel/index.htm");
    EXPECT_EQ(zel::shell::websiteAddress("http://www.example.org"), "http://www.example.org/zel/index.htm");
    EXPECT_EQ(zel::shell::websiteAddress(""), zel::shell::helpAddress(homePath_ + "/Contents", "index"));
    EXPECT_TRUE(AppCommands::_HelpWebsite_Action());
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_[0], zel::shell::websiteAddress(zel::shell::makerWebsite()));
}

TEST_F(WindowHelpTest, AboutShowsTheEditionAndReportsNotHandled)
{
    GlobalStuff::ProductCode = 4;
    GlobalStuff::ProductName = "Zelmora v3.1";
    std::string title, name;
    // Fires inside the about window's own event loop while the command is still running. The texts
    // are copied before Close because the window may not be there afterwards.
    QTimer::singleShot(0, [&title, &name] {
        if (AboutThisApp* a = AboutThisApp::existing()) {
            title = a->Title();
            name = a->aboutName.Text();
            a->Close();
        }
    });
    EXPECT_FALSE(AppCommands::_About_Action());
    EXPECT_EQ(title, "About Zelmora v3.1");
    EXPECT_EQ(name, "Zelmora v3.1");
}

TEST(AboutLogo, OnePicturePerEditionButTheSecond)
{
    EXPECT_EQ(AboutThisApp::LogoFile(1), "vrn.bmp");
    EXPECT_EQ(AboutThisApp::LogoFile(2), "");
    EXPECT_EQ(AboutThisApp::LogoFile(3), "lumetta.bmp");
    EXPECT_EQ(AboutThisApp::LogoFile(4), "zel.bmp");
}

TEST_F(WindowHelpTest, WindowCommandsMakeTheViewCurrent)
{
    GlobalStuff::ProductCode = 4;
    EXPECT_TRUE(app_->handleMenu("WindowZel"));
    EXPECT_TRUE(zel::isCurrentWindow(zel::WindowCode::SongSheet));
    ASSERT_NE(Zel::existing(), nullptr);
    EXPECT_TRUE(Zel::existing()->Visible());

    EXPECT_TRUE(app_->handleMenu("WindowEditor"));
    EXPECT_TRUE(zel::isCurrentWindow(zel::WindowCode::Karaoke));
    // The editor and the playlist share the karaoke window, and bPlayList tells which of the two
    // it shows.
    EXPECT_FALSE(SeqKaraoke::instance().bPlayList);
    EXPECT_TRUE(app_->handleMenu("WindowPlaylist"));
    EXPECT_TRUE(SeqKaraoke::instance().bPlayList);

    EXPECT_TRUE(app_->handleMenu("WindowSequencer"));
    EXPECT_TRUE(zel::isCurrentWindow(zel::WindowCode::Sequencer));
}

TEST_F(WindowHelpTest, PreferencesOpensTheSettingsWindowModally)
{
    // Exit is pushed once the window shows; the command returns only after that.
    bool shown = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&shown] {
        Preferences* p = Preferences::existing();
        if (!p || !p->Visible() || shown) return;
        shown = true;
        p->btnExit.Push();
    });
    poll.start(10);
    // Way out when the window exists but never becomes visible: the command then returns, and the
    // check of shown fails instead of the test hanging.
    QTimer::singleShot(10000, [] {
        if (Preferences* p = Preferences::existing()) p->btnExit.Push();
    });
    EXPECT_TRUE(AppCommands::_FilePreference_Action());
    EXPECT_TRUE(shown);
    EXPECT_FALSE(Preferences::existing()) << "Exit closed it";
}

TEST_F(WindowHelpTest, AboutPaintsTheEditionLogoFromTheBundle)
{
    const std::string before = plat::Picture::resourceFolder();
    plat::Picture::setResourceFolder(bundletest::contentsPath("Resources/").toStdString());
    auto logo = plat::Picture::Resource("zel.bmp");
    ASSERT_NE(logo, nullptr) << "the bundle holds the edition 4 logo";
    // A pixel of the logo that is not white (white is drawn transparent).
    int lx = -1, ly = -1;
    // Both loops also test lx, so they stop at the first pixel found; it stays -1 for an all-white
    // logo.
    for (int y = 0; y < logo->Height() && lx < 0; ++y)
        for (int x = 0; x < logo->Width() && lx < 0; ++x)
            if (logo->Pixel(x, y) != plat::Color(0xFF, 0xFF, 0xFF)) {
                lx = x;
                ly = y;
            }
    ASSERT_GE(lx, 0);

    // Edition 4 has to paint the found pixel at an offset of 20 across and 15 down; edition 2
    // leaves the same spot white, because the surface was filled with white beforehand.
    for (int edition : {4, 2}) {
        GlobalStuff::ProductCode = edition;
        plat::Picture surface(515, 221);
        for (int y = 0; y < 221; ++y)
            for (int x = 0; x < 515; ++x)
                surface.Pixel(x, y, plat::Color(0xFF, 0xFF, 0xFF));
        AboutThisApp about;
        about.Event_Paint(surface.Graphics());
        if (edition == 4)
            EXPECT_EQ(surface.Pixel(20 + lx, 15 + ly), logo->Pixel(lx, ly));
        else
            EXPECT_EQ(surface.Pixel(20 + lx, 15 + ly), plat::Color(0xFF, 0xFF, 0xFF)) << "edition 2 has no logo";
    }
    EXPECT_EQ(plat::Picture::Resource("zel.bmp"), logo) << "loaded once";
    plat::Picture::setResourceFolder(before);
}

TEST_F(WindowHelpTest, ChoosingAnItemRunsItsHandler)
{
    GlobalStuff::ProductCode = 4;
    MenuItemNamed("WindowZel").choose();
    EXPECT_TRUE(zel::isCurrentWindow(zel::WindowCode::SongSheet));
    // An item without a handler does nothing.
    MenuItemNamed("EditImportPart").choose();
    EXPECT_TRUE(zel::isCurrentWindow(zel::WindowCode::SongSheet));
}
