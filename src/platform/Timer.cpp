#include "platform/Timer.h"

#include "platform/Application.h"

#include <QTimer>

namespace plat {

struct Timer::Impl
{
    QTimer timer;
};

Timer::Timer() : d_(std::make_unique<Impl>())
{
    d_->timer.setSingleShot(true);
    QObject::connect(&d_->timer, &QTimer::timeout, [this] {
        if (Action) {
            auto handler = Action;
            Application::runGuarded(handler);
        }
    });
}

Timer::~Timer() = default;

void Timer::Start(int ms)
{
    d_->timer.start(ms < 0 ? 0 : ms);
}

void Timer::Stop()
{
    d_->timer.stop();
}

bool Timer::IsActive() const
{
    return d_->timer.isActive();
}

} // namespace plat
