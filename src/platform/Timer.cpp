/*
 * Runs a callback once after a delay on a single-shot QTimer, and can hold that delay back until a
 * window is exposed. Start arms the QTimer directly; StartOnScreen does so at once when a window
 * is exposed already, or else installs Impl as an event filter on the application, which arms the
 * QTimer at the first expose. onScreenMs tells the two states apart: -1 means no filter is
 * waiting.
 */
#include "platform/Timer.h"

#include "platform/Application.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

namespace plat {

struct Timer::Impl : public QObject
{
    QTimer timer;
    int onScreenMs = -1; // StartOnScreen waits for a window on screen

    // Watches the application's events until a window is exposed; its paint is done when the timer runs.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (onScreenMs >= 0 && event->type() == QEvent::Expose && watched->isWindowType() &&
            static_cast<QWindow*>(watched)->isExposed()) {
            // cancelOnScreen sets onScreenMs back to -1, so the delay is read first.
            const int ms = onScreenMs;
            cancelOnScreen();
            timer.start(ms);
        }
        return false;
    }
    void cancelOnScreen()
    {
        if (onScreenMs >= 0 && QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
        onScreenMs = -1;
    }
    ~Impl() override { cancelOnScreen(); }
};

Timer::Timer() : d_(std::make_unique<Impl>())
{
    d_->timer.setSingleShot(true);
    QObject::connect(&d_->timer, &QTimer::timeout, [this] {
        if (Action) {
            // The handler runs from a copy, so it may replace Action while it runs.
            auto handler = Action;
            Application::runGuarded(handler);
        }
    });
}

Timer::~Timer() = default;

void Timer::Start(int ms)
{
    d_->cancelOnScreen();
    d_->timer.start(ms < 0 ? 0 : ms);
}

void Timer::StartOnScreen(int ms)
{
    d_->cancelOnScreen();
    for (QWindow* w : QGuiApplication::topLevelWindows()) {
        if (w->isExposed()) {
            Start(ms);
            return;
        }
    }
    d_->timer.stop();
    d_->onScreenMs = ms < 0 ? 0 : ms;
    QCoreApplication::instance()->installEventFilter(d_.get());
}

void Timer::Stop()
{
    d_->cancelOnScreen();
    d_->timer.stop();
}

bool Timer::IsActive() const
{
    return d_->timer.isActive() || d_->onScreenMs >= 0;
}

} // namespace plat
