// Processor time of the idle program on its UI thread: after a fresh start, and after a song was opened,
// played and stopped.
//
//   app_idle_cpu_bench [--seconds=10] [--play=3] [--system-audio]
//
// The program starts as edition 4 in a temporary home (its data folder holds an empty configuration); once the
// built-in synthesizer has loaded (its load time is printed, it is no idle cost), the song player gets a sheet and
// a style from the shared test data, plays it for --play seconds and stops. Each idle stretch lets the event loop
// run for --seconds in one go; the UI thread's processor time is printed as a share of one core, with the whole
// process's and the timer events that woke the UI thread. The cooperative threads run on the UI thread, so
// whatever keeps polling shows here; the process's other threads (the engine's, the libraries') are listed by
// name with their share of one core (/proc counts in clock ticks: 0.1 % a tick over 10 s). The synthesizer
// renders into memory unless --system-audio lets it open the system's audio output as the program does.

#include "core/App.h"
#include "core/GlobalStuff.h"
#include "engine/ports/MidiPorts.h"
#include "engine/tqseq.h"
#include "engine/tqseq_testing.h"
#include "platform/Application.h"
#include "core/EnginePlayer.h"
#include "songsheet/Zel.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimerEvent>

#include <map>

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

double cpuSeconds(int who)
{
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct ThreadTime
{
    std::string name;
    double seconds = 0; // user and system time
};

// Processor time of each of the process's threads by id, from /proc (clock ticks).
std::map<long, ThreadTime> threadTimes()
{
    std::map<long, ThreadTime> times;
    DIR* dir = opendir("/proc/self/task");
    if (dir == nullptr) return times;
    const double tick = double(sysconf(_SC_CLK_TCK));
    while (dirent* e = readdir(dir)) {
        const long tid = std::atol(e->d_name);
        if (tid <= 0) continue;
        std::ifstream f(std::string("/proc/self/task/") + e->d_name + "/stat");
        std::string line;
        if (!std::getline(f, line)) continue;
        const auto open = line.find('(');
        const auto close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open) continue;
        std::istringstream rest(line.substr(close + 2));
        std::string field;
        long utime = 0, stime = 0;
        // state is field 3; utime and stime are fields 14 and 15
        for (int i = 3; i <= 15 && rest >> field; ++i) {
            if (i == 14) utime = std::atol(field.c_str());
            if (i == 15) stime = std::atol(field.c_str());
        }
        times[tid] = {line.substr(open + 1, close - open - 1), double(utime + stime) / tick};
    }
    closedir(dir);
    return times;
}

// Counts the timer events the UI thread delivers, by receiver, while it is installed.
class TimerCount : public QObject
{
  public:
    std::map<std::string, long> counts;
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (event->type() == QEvent::Timer) {
            std::string name = receiver->metaObject()->className();
            if (!receiver->objectName().isEmpty()) name += " " + receiver->objectName().toStdString();
            if (receiver->parent()) name += std::string(" in ") + receiver->parent()->metaObject()->className();
            ++counts[name];
        }
        return false;
    }
};

struct Idle
{
    double share = 0;       // percent of one core
    double process = 0;     // the whole process (the engine's threads too), percent of one core
    double wakeUps = 0;     // timer events a second
    std::string busiest;    // the receivers of most timer events
    std::string threads;    // the threads that used processor time, by name
};

// The UI thread's share of one core while the event loop runs for the given time, in percent, and what woke it.
Idle idleShare(int seconds)
{
    TimerCount timers;
    QCoreApplication::instance()->installEventFilter(&timers);
    const std::map<long, ThreadTime> threads0 = threadTimes();
    const double cpu0 = cpuSeconds(RUSAGE_THREAD);
    const double all0 = cpuSeconds(RUSAGE_SELF);
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::seconds(seconds);
    for (auto now = start; now < end; now = std::chrono::steady_clock::now())
        plat::DoEvents(int(std::chrono::ceil<std::chrono::milliseconds>(end - now).count()));
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::map<long, ThreadTime> threads1 = threadTimes();
    QCoreApplication::instance()->removeEventFilter(&timers);
    Idle idle;
    const long self = long(gettid());
    for (const auto& [tid, t] : threads1) {
        const auto before = threads0.find(tid);
        const double used = t.seconds - (before != threads0.end() ? before->second.seconds : 0.0);
        if (used <= 0) continue;
        char line[256];
        std::snprintf(line, sizeof line, "\n      %6.2f %%  thread %ld %s%s", 100.0 * used / wall, tid,
                      t.name.c_str(), tid == self ? " (UI)" : "");
        idle.threads += line;
    }
    if (idle.threads.empty()) idle.threads = "\n      no thread used a clock tick";
    idle.share = 100.0 * (cpuSeconds(RUSAGE_THREAD) - cpu0) / wall;
    idle.process = 100.0 * (cpuSeconds(RUSAGE_SELF) - all0) / wall;
    long total = 0;
    std::multimap<long, std::string, std::greater<>> byCount;
    for (const auto& [name, n] : timers.counts) {
        total += n;
        byCount.emplace(n, name);
    }
    idle.wakeUps = double(total) / wall;
    int shown = 0;
    for (const auto& [n, name] : byCount) {
        if (shown++ == 3) break;
        char line[256];
        std::snprintf(line, sizeof line, "\n      %8.1f/s  %s", double(n) / wall, name.c_str());
        idle.busiest += line;
    }
    return idle;
}

bool writeEmptyConfiguration(const std::string& path)
{
    ConfigSaveInit();
    const int32_t size = ConfigSavePrepare(0, "", 0, nullptr, "", 0, nullptr, "", 0, nullptr, 0);
    if (size <= 0) return false;
    std::string image(std::size_t(size), '\0');
    GetBuffer(image.data());
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::WriteOnly)) return false;
    return f.write(image.data(), qint64(image.size())) == qint64(image.size());
}

} // namespace

int main(int argc, char** argv)
{
    int seconds = 10;
    int play = 3;
    bool systemAudio = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--system-audio") == 0) systemAudio = true;
        if (std::strncmp(argv[i], "--seconds=", 10) == 0) seconds = std::max(1, std::atoi(argv[i] + 10));
        if (std::strncmp(argv[i], "--play=", 7) == 0) play = std::max(1, std::atoi(argv[i] + 7));
    }
    const std::string style = std::string(ZEL_TESTDATA_DIR) + "/styles/LingusFunk.S066.sty";
    if (!QFile::exists(QString::fromStdString(style))) {
        std::printf("skipped: the shared test data (%s) is missing\n", style.c_str());
        return 0;
    }
    QTemporaryDir home;
    setenv("HOME", home.path().toUtf8().constData(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!systemAudio) TestSynthWithoutAudio(); // the synthesizer renders into memory: no sound card is opened
    QApplication qapp(argc, argv);
    const std::string data = home.path().toStdString() + "/Documents/Zelmora v3.1/";
    QDir().mkpath(QString::fromStdString(data));
    if (!writeEmptyConfiguration(data + "zel.cfg")) {
        std::printf("the configuration cannot be written\n");
        return 1;
    }
    {
        App app(4);
        app.Event_Open();
        const auto loadStart = std::chrono::steady_clock::now();
        while (!tq::ports().synth().ready() &&
               std::chrono::steady_clock::now() - loadStart < std::chrono::seconds(30))
            plat::DoEvents(20);
        std::printf("built-in synthesizer %s (load %lld ms)\n", tq::ports().synth().ready() ? "ready" : "NOT READY",
                    static_cast<long long>(tq::ports().synth().loadMillis()));
        plat::DoEvents(500);
        const Idle fresh = idleShare(seconds);

        Zel& zel = Zel::instance();
        zel.songStyleName = style;
        zel.txtTempo.Text("120");
        zel.txtSong.Text(".C   |G   |Am  |F   |C   |G   |Am  |F   |\r la   la   la   la   la   la   la   la");
        GlobalStuff::StopPlayingAndWaitTime = 0;
        zel.btnPlay_Action();
        const bool played = zel::player::isPlaying() == 1;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(play);
        while (std::chrono::steady_clock::now() < until)
            plat::DoEvents(50);
        GlobalStuff::StopPlayingAndWaitTime = 0;
        zel.btnPlay_Action();
        plat::DoEvents(500);
        const Idle afterPlay = idleShare(seconds);

        std::printf("UI thread, idle, %d s each (share of one core):\n", seconds);
        std::printf("  after a fresh start:            %.2f %%  (whole process %.2f %%; %.1f timer events/s)%s"
                    "\n    threads:%s\n",
                    fresh.share, fresh.process, fresh.wakeUps, fresh.busiest.c_str(), fresh.threads.c_str());
        std::printf("  after open, play (%s%d s), stop: %.2f %%  (whole process %.2f %%; %.1f timer events/s)%s"
                    "\n    threads:%s\n",
                    played ? "" : "NOT PLAYED, ", play, afterPlay.share, afterPlay.process, afterPlay.wakeUps,
                    afterPlay.busiest.c_str(), afterPlay.threads.c_str());
        GlobalStuff::bClosing = true;
        app.Event_Close();
    }
    return 0;
}
