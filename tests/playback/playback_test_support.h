#pragma once

// Shared set-up of the playback tests: the engine with an empty song 0 at a fast tempo, its output on the
// capture port, the sixteen channel records, and an application object whose playback-display thread runs.

#include "core/core_test_support.h"

#include "app/App.h"
#include "core/CSeqChannel.h"
#include "engine/tqseq_testing.h"
#include "platform/Application.h"
#include "platform/Canvas.h"
#include "platform/CanvasWidget.h"
#include "playback/CSequencerPlay.h"
#include "playback/Playback.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace playbacktest {

using Bytes = std::vector<uint8_t>;

inline std::vector<Bytes> captured(int32_t from = 0)
{
    std::vector<Bytes> out;
    const int32_t n = TestCaptureCount();
    for (int32_t i = from; i < n; ++i) {
        uint8_t buf[64];
        int32_t len = 0;
        int64_t due = 0, sent = 0;
        EXPECT_EQ(TestCaptureGet(i, buf, sizeof buf, &len, &due, &sent), 0);
        out.emplace_back(buf, buf + std::min<int32_t>(len, sizeof buf));
    }
    return out;
}

// A left click (twice: a double click) on a widget, as the window system delivers it.
inline void sendMouse(QWidget* w, QEvent::Type type, QPoint p)
{
    QMouseEvent e(type, QPointF(p), QPointF(w->mapToGlobal(p)), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

inline void sendClick(QWidget* w, QPoint p, bool twice = false)
{
    sendMouse(w, QEvent::MouseButtonPress, p);
    sendMouse(w, QEvent::MouseButtonRelease, p);
    if (!twice) return;
    sendMouse(w, QEvent::MouseButtonDblClick, p);
    sendMouse(w, QEvent::MouseButtonRelease, p);
}

// A size the user drags: the window system resizes the frame, not the program.
inline void userResize(QWidget* frame, int dw, int dh)
{
    frame->resize(frame->width() + dw, frame->height() + dh);
    QApplication::processEvents();
}

class PlaybackTest : public coretest::CoreTest
{
  protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        ObjectsInit(4);
        SmfInit(0);
        GlobalStuff::CurrentSeqId = 0;
        SmfSetTempo(0, 600);
        for (int i = 0; i < 16; ++i)
            GlobalStuff::SeqChannel.at(size_t(i)) = std::make_shared<CSeqChannel>();
        TestCaptureOpen();
        app_ = std::make_unique<App>(4);
    }

    void TearDown() override
    {
        StopPlaying();
        GlobalStuff::bPaused = false;
        GlobalStuff::bPlaylistPlaying = false;
        EXPECT_TRUE(waitFor([] { return !GlobalStuff::bSequencerPlaying; }, 3000)) << "the play display did not end";
        app_.reset();
        TestCaptureClose();
        CoreTest::TearDown();
    }

    // Starts the playback-display thread as the start-up does; it suspends itself at once.
    CSequencerPlay& startThread()
    {
        app_->SequencerPlay = std::make_unique<CSequencerPlay>();
        app_->SequencerPlay->Run();
        EXPECT_TRUE(waitFor([this] { return app_->SequencerPlay->State() == plat::Thread::Suspended; }, 2000))
            << "the playback-display thread did not suspend itself";
        return *app_->SequencerPlay;
    }

    // Runs the event loop (and so the cooperative threads) until pred holds. The time only guards against a hang:
    // what a quiet machine does in timeoutMs may take ten times as long on a loaded one.
    static bool waitFor(const std::function<bool()>& pred, int timeoutMs)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs) * 10;
        while (!pred()) {
            if (std::chrono::steady_clock::now() > end) return false;
            plat::DoEvents(5);
        }
        return true;
    }

    // As waitFor, but false as soon as never() tells that pred can no longer hold.
    static bool waitFor(const std::function<bool()>& pred, const std::function<bool()>& never, int timeoutMs)
    {
        return waitFor([&] { return pred() || never(); }, timeoutMs) && pred();
    }

    static int32_t add(int32_t tick, int32_t status, int32_t v1, int32_t v2 = 0)
    {
        const int32_t id = SmfAddEventNoPointer(0, tick, status, v1, v2, 0, "");
        EXPECT_GE(id, 100);
        return id;
    }
    static int32_t barTick(int32_t bar) { return SmfBarBeatTickToTicks(0, bar, 1, 0); }

    static QImage& surface(plat::Canvas& c) { return static_cast<plat::CanvasWidget*>(c.widget())->surface; }

    std::unique_ptr<App> app_;
};

} // namespace playbacktest
