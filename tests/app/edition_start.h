#pragma once

// The editions started in the test's process from the bundles built for them, as their programs start them: a
// fresh data folder installed from the bundle, the configuration read and the first window opened.

#include "bundle/BundleFolder.h"
#include "core/core_test_support.h"

#include "app/App.h"
#include "core/ViewRegistry.h"
#include "platform/Picture.h"
#include "platform/Window.h"
#include "shell/AppCommands.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QString>

#include <memory>
#include <string>

namespace editiontest {

struct EditionCase
{
    int code;
    const char* program;
    const char* product;
    const char* cfg;
    const char* ins;
    zel::WindowCode firstWindow; // the window that the bundle's configuration opens
};

inline const EditionCase kEditions[] = {
    {1, "varnolo", "Varnolo v12.2", "vrn.cfg", "vrn.ins", zel::WindowCode::Live},
    {2, "vortelan", "Vortelan v1.0", "vor.cfg", "vor.ins", zel::WindowCode::VortelPhone},
    {3, "lumetta", "Lumetta v5.3", "lumetta.cfg", "", zel::WindowCode::Karaoke},
    {4, "zelmora", "Zelmora v3.1", "zel.cfg", "", zel::WindowCode::SongSheet},
};

inline const EditionCase& editionOf(int code)
{
    return kEditions[code - 1];
}

// The open window of a view, or nullptr.
inline plat::Window* openedWindowOfCode(zel::WindowCode code)
{
    zel::View* v = zel::existingView(code);
    return v ? &v->ViewWindow() : nullptr;
}

// Starts the editions in this process from the bundles built for them, as their programs do.
class EditionStart : public coretest::CoreTest
{
  protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        resourcesBefore_ = plat::Picture::resourceFolder();
    }

    void TearDown() override
    {
        app_.reset();
        plat::Picture::setResourceFolder(resourcesBefore_);
        CoreTest::TearDown();
    }

    // A fresh start of the edition (program-wide state at its defaults, no window, a new menu bar), from the
    // bundles in the folder (those built beside the tests unless another is named).
    App& start(int code, const QString& programFolder = bundletest::programFolder())
    {
        app_.reset();
        zel::destroyAllWindows();
        GlobalStuff::ResetToDefaults();
        app_ = std::make_unique<App>(code, programFolder.toStdString());
        _ApplicationAddMenuHandlers(*app_);
        app_->Event_Open();
        return *app_;
    }

    // Quits as the user does with nothing changed: no question, the configuration is written.
    void quit()
    {
        ASSERT_NE(app_, nullptr);
        EXPECT_FALSE(app_->Event_CancelClose());
        app_->Event_Close();
        app_.reset();
    }

    // Quits as the menu's Quit does: its questions (none when nothing is unsaved), then the windows close (each
    // noting its place), then the configuration.
    void quitFromMenu()
    {
        ASSERT_NE(app_, nullptr);
        EXPECT_TRUE(app_->quit());
        app_.reset();
    }

    // Lets the program run as it does at rest until the windows the start-up opened are on screen and their
    // places noted: what the user does from then on is the user's.
    void untilOnScreen()
    {
        ASSERT_NE(app_, nullptr);
        QElapsedTimer waited;
        waited.start();
        while (!app_->WindowPlacesSettled() && waited.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        ASSERT_TRUE(app_->WindowPlacesSettled());
    }

    QString dataFolder(const EditionCase& e) const
    {
        return QString::fromStdString(homePath_) + "/Documents/" + e.product + "/";
    }

    // The edition's first window is current, open and visible.
    void expectFirstWindow(zel::WindowCode code)
    {
        EXPECT_TRUE(zel::isCurrentWindow(code)) << GlobalStuff::CurrentWindow;
        plat::Window* w = openedWindowOfCode(code);
        ASSERT_NE(w, nullptr) << "window " << zel::codeOf(code) << " is not open";
        EXPECT_TRUE(w->Visible());
    }

    std::unique_ptr<App> app_;

  private:
    std::string resourcesBefore_;
};

} // namespace editiontest
