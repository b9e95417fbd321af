#pragma once

// The child's side of the start-up benchmark: at the first window exposed, prints the time since the parent's
// exec (ZEL_BENCH_EXEC_NS) and the resident memory, and ends the process.

#include <QCoreApplication>
#include <QEvent>
#include <QWindow>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace startupprobe {

inline long long monotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

inline long residentKiB()
{
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// Ends the process at the first window that is exposed, printing the time since the exec and the memory.
class FirstExpose : public QObject
{
  public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && watched->isWindowType() && static_cast<QWindow*>(watched)->isExposed()) {
            const char* start = std::getenv("ZEL_BENCH_EXEC_NS");
            const long long ns = monotonicNs() - (start ? std::atoll(start) : 0);
            std::printf("%lld %ld\n", ns, residentKiB());
            std::fflush(stdout);
            std::_Exit(0);
        }
        return false;
    }
};

inline void installProbe()
{
    static FirstExpose probe;
    QCoreApplication::instance()->installEventFilter(&probe);
}

} // namespace startupprobe
