// Processor time and wake-ups of the program with each edition's first window open: at rest after a fresh
// start, while a song plays in the edition's main window, and at rest again after the play.
//
//   app_idle_cpu_bench [--seconds=10] [--play=10] [--edition=N] [--system-audio | --paced-output=FRAMES]
//                      [--output-rest=SECONDS]
//
// Without --edition the benchmark runs itself once per edition (1 to 4), each in a fresh process. One edition's
// run starts the program as that edition in a temporary home; when the build's bundle of the edition exists the
// data folder is installed from it as at a user's first start, else it holds an empty configuration. Once the
// built-in synthesizer has loaded (its load time is printed, it is no idle cost) the first window rests for
// --seconds, then a song plays for --play seconds in the edition's main window: edition 1 a MIDI file opened
// into the sequencer window, edition 2 the loop arrangement (a fresh one has no instrument: the first loop of three
// rows and a percussion are chosen), edition 3 a karaoke file in the karaoke player,
// edition 4 a sheet and a style from the shared test data in the song player. Then it rests again, from half a
// second after the Stop (the notes the Stop released still sound in its first seconds), and once more for as long
// once no note sounds.
// For each stretch it prints the UI thread's and the whole process's processor time as a share of one core,
// the UI thread's wake-ups (voluntary context switches) and the timer events it delivered per second, with the
// receivers of most timer events, the resident memory at its end and each thread's share (/proc counts in clock
// ticks: 0.1 % a tick over 10 s).
// The cooperative threads run on the UI thread, so whatever keeps polling shows there. The synthesizer renders
// into memory unless --system-audio lets it open the system's audio output as the program does, or
// --paced-output gives it an output in memory that asks for that many frames at a time in real time, as a sound
// card does, keeping nothing of it (it counts the frames it got and their peak, printed per stretch). The synthesizer's
// voices sounding at the end of each stretch are printed too, with the released voices it ended early so far (and how
// many of them only the SoundFont's levels showed to be unheard). --output-rest sets how long a silent output stays
// open before it is closed (30 s in the program), so that a stretch shorter than that can show the output closed.

#include "app/App.h"
#include "core/EnginePlayer.h"
#include "core/GlobalStuff.h"
#include "documents/Documents.h"
#include "engine/ports/MidiPorts.h"
#include "engine/ports/SynthPort.h"
#include "engine/tqseq.h"
#include "engine/tqseq_testing.h"
#include "fourth_edition/VortelPhone.h"
#include "karaoke/SeqKaraoke.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "playback/Playback.h"
#include "sequencer/Sequencer.h"
#include "songsheet/Zel.h"

#include "BenchConditions.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimerEvent>

#include <functional>
#include <map>

#include <dirent.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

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

// The UI thread's voluntary context switches so far: each is a wake-up after it waited.
double residentMiB()
{
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0) return double(std::atol(line.c_str() + 6)) / 1024.0;
    return 0;
}

long uiSwitches()
{
    std::ifstream f("/proc/thread-self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::atol(line.c_str() + 24);
    return 0;
}

struct Idle
{
    double share = 0;                        // percent of one core
    double process = 0;                      // the whole process (the engine's threads too), percent of one core
    double timerEvents = 0;                  // timer events a second
    double wakeUps = 0;                      // the UI thread's voluntary context switches a second
    double residentMiB = 0;                  // the process's resident memory at the end
    int voices = 0;                          // the built-in synthesizer's voices sounding at the end
    std::int64_t ended = 0, endedByLoop = 0; // released voices the synthesizer ended early so far
    bool resting = false;                    // whether its audio output rested at the end
    bool paused = false;                     // whether its audio output was closed at the end, having rested a while
    std::int64_t outputFrames = 0;           // frames a paced output asked for
    float outputPeak = 0;                    // and their peak
    std::string busiest;                     // the receivers of most timer events
    std::string threads;                     // the threads that used processor time, by name
};

// The UI thread's share of one core while the event loop runs for the given time, in percent, and what woke it.
Idle measure(int seconds)
{
    TestSynthTakeRendered(nullptr, 0); // what a paced output counted so far
    TimerCount timers;
    QCoreApplication::instance()->installEventFilter(&timers);
    const std::map<long, ThreadTime> threads0 = threadTimes();
    const double cpu0 = cpuSeconds(RUSAGE_THREAD);
    const double all0 = cpuSeconds(RUSAGE_SELF);
    const long switches0 = uiSwitches();
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::seconds(seconds);
    for (auto now = start; now < end; now = std::chrono::steady_clock::now())
        plat::DoEvents(int(std::chrono::ceil<std::chrono::milliseconds>(end - now).count()));
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long switches = uiSwitches() - switches0;
    const std::map<long, ThreadTime> threads1 = threadTimes();
    QCoreApplication::instance()->removeEventFilter(&timers);
    Idle idle;
    const long self = long(gettid());
    for (const auto& [tid, t] : threads1) {
        const auto before = threads0.find(tid);
        const double used = t.seconds - (before != threads0.end() ? before->second.seconds : 0.0);
        if (used <= 0) continue;
        char line[256];
        std::snprintf(line, sizeof line, "\n      %6.2f %%  thread %ld %s%s", 100.0 * used / wall, tid, t.name.c_str(),
                      tid == self ? " (UI)" : "");
        idle.threads += line;
    }
    if (idle.threads.empty()) idle.threads = "\n      no thread used a clock tick";
    idle.share = 100.0 * (cpuSeconds(RUSAGE_THREAD) - cpu0) / wall;
    idle.process = 100.0 * (cpuSeconds(RUSAGE_SELF) - all0) / wall;
    idle.wakeUps = double(switches) / wall;
    idle.voices = tq::ports().synth().activeVoices();
    idle.ended = tq::ports().synth().quietVoicesEnded();
    idle.endedByLoop = tq::ports().synth().quietVoicesEndedByLoopLevel();
    idle.resting = tq::ports().synth().outputResting();
    idle.paused = tq::ports().synth().outputPaused();
    idle.outputPeak = TestSynthRenderedPeak();
    idle.outputFrames = TestSynthTakeRendered(nullptr, 0);
    {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("VmRSS:", 0) == 0) idle.residentMiB = double(std::atol(line.c_str() + 6)) / 1024.0;
    }
    long total = 0;
    std::multimap<long, std::string, std::greater<>> byCount;
    for (const auto& [name, n] : timers.counts) {
        total += n;
        byCount.emplace(n, name);
    }
    idle.timerEvents = double(total) / wall;
    int shown = 0;
    for (const auto& [n, name] : byCount) {
        if (shown++ == 3) break;
        char line[256];
        std::snprintf(line, sizeof line, "\n      %8.1f/s  %s", double(n) / wall, name.c_str());
        idle.busiest += line;
    }
    return idle;
}

void print(const char* what, const Idle& r)
{
    std::printf("  %-34s UI %.2f %%, process %.2f %% of one core; UI wake-ups %.1f/s, timer events %.1f/s; "
                "%.1f MiB resident; %d synthesizer voices at the end, %lld ended early so far (%lld by their "
                "looped level)%s%s\n    threads:%s\n",
                what, r.share, r.process, r.wakeUps, r.timerEvents, r.residentMiB, r.voices, (long long)r.ended,
                (long long)r.endedByLoop,
                r.paused    ? " (its output closed)"
                : r.resting ? " (its output resting)"
                            : "",
                r.busiest.c_str(), r.threads.c_str());
    if (r.outputFrames > 0 && r.outputPeak > 0)
        std::printf("    paced output: %lld frames asked for, peak %.1f dBFS\n", (long long)r.outputFrames,
                    20.0 * std::log10(r.outputPeak));
    else if (r.outputFrames > 0)
        std::printf("    paced output: %lld frames asked for, all silent\n", (long long)r.outputFrames);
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

const char* productName(int edition)
{
    switch (edition) {
    case 1:
        return "Varnolo v12.2";
    case 2:
        return "Vortelan v1.0";
    case 3:
        return "Lumetta v5.3";
    default:
        return "Zelmora v3.1";
    }
}

void waitWhile(const std::function<bool()>& busy, int ms)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (busy() && std::chrono::steady_clock::now() < until)
        plat::DoEvents(20);
}

// Starts the song in the edition's main window; what plays.
std::string startPlay(int edition)
{
    const std::string testData = ZEL_TESTDATA_DIR;
    waitWhile([] { return GlobalStuff::PlayClickTooSoon(); }, 2000);
    GlobalStuff::StopPlayingAndWaitTime = 0;
    switch (edition) {
    case 1: {
        const std::string song = testData + "/midi/Schubert_Standchen.mid";
        GlobalStuff::SetWindow(zel::WindowCode::Sequencer);
        plat::DialogScript::expectOpenFile(song);
        GlobalStuff::OpenMidiFile();
        // The window's activation (which makes it the current view) comes before the click.
        Sequencer& seq = Sequencer::instance();
        seq.Show();
        plat::DoEvents(500);
        seq.btnPlay.Push();
        return "sequencer window, " + song;
    }
    case 2: {
        // A fresh arrangement has no instrument: the first loop of the piano, drums and bass rows and the first
        // percussion definition, chosen as a user chooses them.
        VortelPhone& phone = VortelPhone::instance();
        for (const int32_t row : {0, 9, 10})
            if (PopUpMenuTq* pop = phone.popChannelInstrument(row); pop && pop->ListCount() > 1) pop->ListIndex(1);
        if (PopUpMenuTq* pop = phone.popPercussion(0); pop && pop->ListCount() > 1) pop->ListIndex(1);
        phone.btnPlay.Push();
        return "loops window, the arrangement with the first loop on channels 1, 10 and 11 and a percussion";
    }
    case 3: {
        const std::string song = testData + "/midi/twinkle.kar";
        plat::DialogScript::expectOpenFile(song);
        GlobalStuff::OpenMidiFile();
        GlobalStuff::SetWindow(zel::WindowCode::Karaoke);
        plat::DoEvents(200);
        SeqKaraoke::instance().btnPlay.Push();
        return "karaoke player, " + song;
    }
    default: {
        Zel& zel = Zel::instance();
        zel.songStyleName = testData + "/styles/LingusFunk.S066.sty";
        zel.txtTempo.Text("120");
        zel.txtSong.Text(".C   |G   |Am  |F   |C   |G   |Am  |F   |\r la   la   la   la   la   la   la   la");
        zel.btnPlay.Push();
        return "song player, sheet and LingusFunk style";
    }
    }
}

void stopPlay(int edition)
{
    GlobalStuff::StopPlayingAndWaitTime = 0;
    if (edition == 2) {
        VortelPhone::instance().btnPlay.Push();
    } else {
        zel::player::stopPlaying();
    }
    waitWhile([] { return zel::player::isPlaying() == 1; }, 5000);
}

int runEdition(int argc, char** argv, int edition, int seconds, int play, bool systemAudio, int pacedFrames)
{
    QTemporaryDir home;
    setenv("HOME", home.path().toUtf8().constData(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (pacedFrames > 0) {
        if (TestSynthPacedOutputCounting(pacedFrames) != 0) {
            std::printf("the paced output's period must be 16 to 16384 frames\n");
            return 1;
        }
    } else if (!systemAudio) {
        TestSynthWithoutAudio(); // the synthesizer renders into memory: no sound card is opened
    }
    QApplication qapp(argc, argv);
    // The build folder holds the programs and their bundles.
    const std::string buildDir = std::string(ZEL_BUNDLE_BUILD_DIR) + "/..";
    const bool bundled = QDir(QString::fromStdString(buildDir + "/" + productName(edition) + ".app")).exists();
    if (!bundled) {
        const std::string data = home.path().toStdString() + "/Documents/" + productName(edition) + "/";
        QDir().mkpath(QString::fromStdString(data));
        const char* cfg[] = {"", "vrn.cfg", "vor.cfg", "lumetta.cfg", "zel.cfg"};
        if (!writeEmptyConfiguration(data + cfg[edition])) {
            std::printf("the configuration cannot be written\n");
            return 1;
        }
    }
    std::printf("edition %d (%s, %s)\n", edition, productName(edition),
                bundled ? "installed from the build's bundle" : "no bundle: empty configuration");
    {
        App app(edition, bundled ? buildDir : std::string());
        app.Event_Open();
        waitWhile([] { return !tq::ports().synth().ready(); }, 30000);
        std::printf("  built-in synthesizer %s (load %lld ms)\n", tq::ports().synth().ready() ? "ready" : "NOT READY",
                    static_cast<long long>(tq::ports().synth().loadMillis()));
        plat::DoEvents(500);
        const Idle fresh = measure(seconds);
        const std::string what = startPlay(edition);
        plat::DoEvents(500);
        const bool played = zel::player::isPlaying() == 1;
        const Idle playing = measure(play);
        const bool stillPlaying = zel::player::isPlaying() == 1;
        stopPlay(edition);
        plat::DoEvents(500);
        const Idle after = measure(seconds);
        // The same again once the notes the Stop released have ended: the program alone, at rest.
        waitWhile([] { return tq::ports().synth().activeVoices() > 0; }, 20000);
        const Idle settled = measure(seconds);
        print("at rest after a fresh start:", fresh);
        std::printf("  playing: %s%s\n", what.c_str(),
                    !played         ? " (NOT PLAYING)"
                    : !stillPlaying ? " (ended before the measurement did)"
                                    : "");
        print("while playing:", playing);
        print("at rest after the play:", after);
        print("the next stretch, no note sounding:", settled);
        // How much of that is freed heap the allocator still holds.
        const double beforeTrim = residentMiB();
        malloc_trim(0);
        std::printf("  resident %.1f MiB, after giving the allocator's free memory back (malloc_trim) %.1f MiB\n",
                    beforeTrim, residentMiB());
        if (std::getenv("ZEL_BENCH_SHOW_LOG")) {
            QFile log(home.path() + "/Documents/" + productName(edition) + "/log.txt");
            if (log.open(QIODevice::ReadOnly)) std::printf("log:\n%s\n", log.readAll().constData());
        }
        GlobalStuff::bClosing = true;
        app.Event_Close();
    }
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    int seconds = 10;
    int play = 10;
    int edition = 0;
    bool systemAudio = false;
    int pacedFrames = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--paced-output=", 15) == 0) pacedFrames = std::atoi(argv[i] + 15);
        if (std::strcmp(argv[i], "--system-audio") == 0) systemAudio = true;
        if (std::strncmp(argv[i], "--seconds=", 10) == 0) seconds = std::max(1, std::atoi(argv[i] + 10));
        if (std::strncmp(argv[i], "--play=", 7) == 0) play = std::max(1, std::atoi(argv[i] + 7));
        if (std::strncmp(argv[i], "--edition=", 10) == 0) edition = std::atoi(argv[i] + 10);
        if (std::strncmp(argv[i], "--output-rest=", 14) == 0)
            tq::SynthPort::pauseAfterNs = std::int64_t(std::max(0, std::atoi(argv[i] + 14))) * 1'000'000'000;
    }
    const std::string style = std::string(ZEL_TESTDATA_DIR) + "/styles/LingusFunk.S066.sty";
    if (!QFile::exists(QString::fromStdString(style))) {
        std::printf("skipped: the shared test data (%s) is missing\n", style.c_str());
        return 0;
    }
    benchconditions::print({std::string("the program's audio output: ") +
                            (systemAudio       ? "the system's"
                             : pacedFrames > 0 ? "an output in memory asking for " + std::to_string(pacedFrames) +
                                                     " frames a period in real time, keeping nothing"
                                               : "none: the built-in synthesizer renders into memory")});
    if (edition >= 1 && edition <= 4) return runEdition(argc, argv, edition, seconds, play, systemAudio, pacedFrames);
    std::printf("UI thread and process, %d s at rest, %d s playing (share of one core)\n", seconds, play);
    std::fflush(stdout);
    int failed = 0;
    for (int e = 1; e <= 4; ++e) {
        // Each edition in a fresh process: the program's state is per process.
        std::vector<std::string> args{argv[0], "--edition=" + std::to_string(e)};
        for (int i = 1; i < argc; ++i)
            if (std::strncmp(argv[i], "--edition=", 10) != 0) args.emplace_back(argv[i]);
        std::vector<char*> cargs;
        for (std::string& a : args)
            cargs.push_back(a.data());
        cargs.push_back(nullptr);
        pid_t pid = 0;
        if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, cargs.data(), environ) != 0) return 1;
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
    }
    return failed == 0 ? 0 : 1;
}
