#pragma once

// Shared set-up of the song player tests: the engine, an application object holding the two song-play
// threads, and the song player window at its design size.

#include "core/core_test_support.h"

#include "app/App.h"
#include "core/ViewRegistry.h"
#include "engine/tqseq.h"
#include "engine/tqseq_testing.h"
#include "platform/Application.h"
#include "platform/System.h"
#include "songsheet/CZelPlay.h"
#include "songsheet/Zel.h"

#include <QApplication>
#include <QWidget>

#include <memory>
#include <string>

namespace zeltest {

class ZelTest : public coretest::CoreTest
{
  protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        openLog();
        app_ = std::make_unique<App>(4);
        ObjectsInit(4);
        SmfInit(0);
        SmfInit(95);
        app_->ZelPlay = std::make_unique<CZelPlay>();
        app_->ZelPlayUnstructured = std::make_unique<CZelPlayUnstructured>();
        GlobalStuff::CurrentWindow = zel::codeOf(zel::WindowCode::SongSheet);
    }

    void TearDown() override
    {
        StopPlaying();
        for (int i = 0; i < 50 && (GlobalStuff::bZelPlaying || running(*app_->ZelPlay)); ++i)
            plat::DoEvents(10);
        app_.reset();
        CoreTest::TearDown();
    }

    static bool running(const plat::Thread& t) { return t.State() != plat::Thread::NotRunning; }

    App& app() { return *app_; }
    Zel& window() { return Zel::instance(); }
    // The window shown and active, so that its controls can take the keyboard focus.
    Zel& activeWindow()
    {
        Zel& w = window();
        w.Show();
        w.widget()->activateWindow();
        QApplication::processEvents();
        return w;
    }

    // Lets the event loop and the threads run until done() holds; true when it held. ms only guards against a
    // hang, generous for a loaded machine.
    template <class F> static bool runUntil(F done, int ms = 60000)
    {
        const double end = plat::Microseconds() + ms * 1000.0;
        while (!done()) {
            if (plat::Microseconds() > end) return false;
            plat::DoEvents(2);
        }
        return true;
    }

    // A click on Play that is not within 500 ms of the last stop.
    static void allowClick() { GlobalStuff::StopPlayingAndWaitTime = 0; }

    std::string logText() { return coretest::readFile(homePath_ + "/Documents/Zelmora v3.1/log.txt"); }

  private:
    std::unique_ptr<App> app_;
};

} // namespace zeltest
