#include "platform/FontSetUp.h"

#include "platform/SideThread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QObject>

#include <fontconfig/fontconfig.h>

#include <condition_variable>
#include <mutex>

namespace plat::FontSetUp {

namespace {

struct State
{
    std::mutex mutex;
    std::condition_variable done;
    SideThread thread;
    bool running = false;
    // Whether the toolkit's own font list is made on the thread too: pending until the application object exists
    // (toolkitReady) or someone waits first.
    enum class List { pending, yes, no } list = List::pending;
    void* configuration = nullptr;

    ~State()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (list == List::pending) list = List::no;
        }
        done.notify_all();
        if (thread.joinable()) thread.join();
    }
};

State& state()
{
    static State s;
    return s;
}

void build()
{
    FcInit();
    void* config = FcConfigGetCurrent();
    State& s = state();
    bool list = false;
    {
        std::unique_lock<std::mutex> lock(s.mutex);
        s.done.wait(lock, [&] { return s.list != State::List::pending; });
        list = s.list == State::List::yes;
    }
    // The toolkit's font list (its font database is safe to use from any thread): what it makes at its first font.
    if (list) QFontDatabase::families();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.configuration = config;
        s.running = false;
    }
    s.done.notify_all();
}

// Waits at the first widget polished, then takes itself away.
class FirstPolish : public QObject
{
  public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Polish) {
            wait();
            QCoreApplication::instance()->removeEventFilter(this);
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void start()
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.running) return;
    // A thread that ended has said so and is ending without the lock.
    if (s.thread.joinable()) s.thread.join();
    s.list = State::List::pending;
    s.thread.start(build); // the thread waits for the lock before it looks at the state
    s.running = true;
}

void toolkitReady()
{
    State& s = state();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.running || s.list != State::List::pending) return;
        s.list = State::List::yes;
    }
    s.done.notify_all();
}

void wait()
{
    State& s = state();
    std::unique_lock<std::mutex> lock(s.mutex);
    if (s.running && s.list == State::List::pending) {
        s.list = State::List::no;
        s.done.notify_all();
    }
    s.done.wait(lock, [&] { return !s.running; });
    if (s.thread.joinable()) s.thread.join();
}

void waitAtFirstPolish()
{
    static FirstPolish firstPolish;
    if (running() && QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(&firstPolish);
}

bool running()
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.running;
}

void* configuration()
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.configuration;
}

} // namespace plat::FontSetUp
