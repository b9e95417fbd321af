#include "platform/ImageReaders.h"

#include "platform/SideThread.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>

#include <mutex>

namespace plat::ImageReaders {

namespace {

struct State
{
    std::mutex mutex;
    SideThread thread;

    ~State()
    {
        if (thread.joinable()) thread.join();
    }
};

State& state()
{
    static State s;
    return s;
}

void load()
{
    // Telling the format of data that has none asks every plugin, so each one is loaded.
    QBuffer nothing;
    nothing.open(QIODevice::ReadOnly);
    QImageReader::imageFormat(&nothing);
}

} // namespace

void loadInBackground()
{
    if (!QCoreApplication::instance()) return;
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.thread.joinable()) return;
    s.thread.start(load);
}

void wait()
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.thread.joinable()) s.thread.join();
}

} // namespace plat::ImageReaders
