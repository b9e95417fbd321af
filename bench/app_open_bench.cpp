// Opening a MIDI file in edition 1's sequencer window, beside the engine's own first load of the same file.
//
//   app_open_bench [--runs=3] [--kb=50,500,5000] [--windows]   (built into the build folder, beside the programs)
//
// The songs are real files of the shared test data made long: every track of Schubert_Standchen.mid (the song
// opened) and of mozart_aveverum.mid (the second song) repeated one after another, each repetition padded to the
// song's length so the tracks stay together, as often as the file's own bytes go into 50 KB, 500 KB and 5 MB (read
// and written by the engine, which writes every status byte: the files come out a fifth larger). Each measurement
// runs a fresh process (this program again) in a fresh temporary home:
// - engine: starts the engine (ObjectsInit), reads the file and hands it to SmfLoad, as the program's open does;
//   the time and processor time of the read and load, and the resident memory it adds.
// - engine-synth: the same once the engine's synthesizer is ready, as it is in the program when a song is opened;
//   the load, and the load with the samples of the song's programs it has the synthesizer load, until they are in
//   (all threads). Beside it, the program's open to the filled window and those samples in: what the program
//   costs beyond the engine, like for like.
// - program: runs edition 1 as its entry point does; once its first window is up, shows the sequencer window and
//   waits, as a user would before opening a song, until the program's start-up work has ended: the built-in
//   synthesizer has loaded its SoundFont (it begins shortly after the start and takes a few hundred ms and some
//   15 MiB) and the process has been all but idle for 250 ms. Then it opens the song through File > Open (the open
//   dialog answers at once with the file, as after Return in it). The open ends at the last paint of the
//   sequencer's channel list and bar grid (no paint of them for 300 ms after); its time, the process's processor
//   time (all threads: the samples of the song's programs the open has the synthesizer load meanwhile included)
//   and the UI thread's share, the time the UI thread waited for a processor (the machine's load), and the
//   resident memory it adds once those samples are in (and the processor time the synthesizer's loader thread took
//   for them, from the open until they are in). Also the longest the UI thread was held (the longest gap
//   between two turns of a 1 ms timer while the open ran, the engine's load included) and the time the chase of
//   the channels takes alone (the walk over the song). Then a play of 2 s and its stop twice (the memory each play
//   leaves once the notes its stop released have died away: a sounding voice keeps its sample), the second song opened
//   the same way, and File > New (resident memory after each, with the samples of the songs' programs in, against what
//   the first song added). The second song is also opened alone, in a process of its own, the same way: what it needs
//   by itself, beside what it takes after the first song; then it is played twice as the first song was (a process's
//   first play pages in the code and buffers of playing).
// - samples: starts the engine, waits for its synthesizer, then loads the real song the long one is made of (the
//   same programs; it has the synthesizer load their samples) and waits for them; the resident memory added is
//   what the synthesizer keeps of each song's samples. The program's memory is also shown less those.
// - with --windows, for the largest size: the event list, piano roll, staff and arranger each opened through the
//   Window menu on the loaded song, to the last paint of the window (as above).
// Printed: medians over the runs, each beside the engine's figures for the same file (ratios x).

#include "StartupProbe.h"
#include "app/Program.h"
#include "core/CSeqChannel.h"
#include "core/GlobalStuff.h"
#include "core/ViewRegistry.h"
#include "engine/HeapTrim.h"
#include "engine/ports/MidiPorts.h"
#include "engine/ports/SynthPort.h"
#include "engine/smf/SmfReader.h"
#include "engine/smf/SmfWriter.h"
#include "engine/tqseq.h"
#include "platform/Dialogs.h"
#include "platform/PushButton.h"
#include "platform/Window.h"
#include "playback/Playback.h"
#include "sequencer/Sequencer.h"
#include "shell/AppCommands.h"

#include "BenchConditions.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

using startupprobe::monotonicNs;
using startupprobe::residentKiB;

double clockMs(clockid_t clock)
{
    timespec t{};
    return clock_gettime(clock, &t) == 0 ? double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6 : 0;
}

// The processor time of a thread of this process, in ms, from its own scheduler clock.
double threadCpuMs(long tid)
{
    return clockMs(clockid_t((~clockid_t(tid) << 3) | 6));
}

// The time a thread's schedstat counts, in ms (what the kernel's totals for the process count of it); -1 when the
// thread has ended.
double countedMs(long tid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%ld/schedstat", tid);
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    char text[96] = {};
    const ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    return n > 0 ? std::atof(text) / 1e6 : -1;
}

// The processor time of the process, ended threads included, in ms. The kernel's total for the process (its
// processor clock) brings the calling thread up to date, but counts each other thread only up to its last scheduler
// tick (4 ms at 250 Hz), much of a short open. So each other live thread's own clock replaces what the total counts
// of it; read again when a tick falls between the reads.
double cpuMs()
{
    const long self = gettid();
    std::vector<long> others;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (const dirent* e = readdir(tasks))
            if (const long tid = std::atol(e->d_name); tid > 0 && tid != self) others.push_back(tid);
        closedir(tasks);
    }
    const auto counted = [&others] {
        std::vector<double> ms;
        for (const long tid : others)
            ms.push_back(countedMs(tid));
        return ms;
    };
    for (int attempt = 0;; ++attempt) {
        const std::vector<double> before = counted();
        double ms = clockMs(CLOCK_PROCESS_CPUTIME_ID);
        const std::vector<double> after = counted();
        if (before != after && attempt < 10) continue;
        for (std::size_t i = 0; i < others.size(); ++i)
            if (after[i] >= 0) ms += std::max(0.0, threadCpuMs(others[i]) - after[i]);
        return ms;
    }
}

// --- The songs -------------------------------------------------------------------------------------------------

// The real file's tracks each repeated until the file has about `kb` kilobytes, as a format 1 file; read and
// written by the engine's own reader and writer (empty when the file cannot be read).
std::string longSong(const std::string& realFile, double kb)
{
    std::ifstream in(realFile, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    tq::smf::File song;
    std::string error;
    if (!tq::smf::read(reinterpret_cast<const uint8_t*>(file.data()), file.size(), song, error)) {
        std::fprintf(stderr, "%s cannot be read: %s\n", realFile.c_str(), error.c_str());
        return {};
    }
    // Each repetition lasts the song's length (its tracks' end-of-track events included) rounded up to a 4/4 bar.
    uint32_t length = 1;
    for (const tq::smf::Track& t : song.tracks)
        for (const tq::smf::RawEvent& e : t.events)
            length = std::max(length, e.tick);
    const uint32_t bar = 4 * std::max<uint32_t>(song.division, 1);
    length = (length + bar - 1) / bar * bar;
    // The events of `repeats` repetitions, each followed by an empty text event at the next one's start.
    const auto repeated = [&](int repeats) {
        tq::smf::File out;
        out.division = song.division;
        out.payload = song.payload;
        for (const tq::smf::Track& t : song.tracks) {
            tq::smf::Track& r = out.tracks.emplace_back();
            for (int k = 0; k < repeats; ++k) {
                const uint32_t at = uint32_t(k) * length;
                for (const tq::smf::RawEvent& e : t.events) {
                    if (e.status == 0xFF && e.meta == 0x2F) continue;
                    tq::smf::RawEvent moved = e;
                    moved.tick += at;
                    r.events.push_back(moved);
                }
                tq::smf::RawEvent text;
                text.tick = at + length;
                text.status = 0xFF;
                text.meta = 0x01;
                r.events.push_back(text);
            }
        }
        const std::vector<uint8_t> bytes = tq::smf::write(out, 1);
        return std::string(bytes.begin(), bytes.end());
    };
    // As many repetitions as the real file's tracks go into the size (written without running status, the file
    // comes out somewhat larger).
    const double once = double(std::max<std::size_t>(file.size(), 15) - 14);
    return repeated(std::max(1, int(kb * 1000 / once + 0.5)));
}

// --- The children ------------------------------------------------------------------------------------------------

std::string argValue(int argc, char** argv, const char* name)
{
    const std::size_t n = std::strlen(name);
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], name, n) == 0) return argv[i] + n;
    return {};
}

void report(const std::map<std::string, double>& values)
{
    for (const auto& [k, v] : values)
        std::printf("%s=%.3f\n", k.c_str(), v);
    std::fflush(stdout);
}

// Reads the file and hands it to SmfLoad, as the program's open does; timed from the start of the read.
struct TimedLoad
{
    bool loaded = false;
    long long t0 = 0;
    double c0 = 0;
    double ms = 0;
    double cpu = 0;
};

TimedLoad timedLoad(const std::string& path)
{
    TimedLoad l;
    l.t0 = monotonicNs();
    l.c0 = cpuMs();
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    l.loaded = SmfLoad(0, bytes.data(), int32_t(bytes.size())) >= 0;
    l.ms = double(monotonicNs() - l.t0) / 1e6;
    l.cpu = cpuMs() - l.c0;
    return l;
}

int engineChild(const std::string& path)
{
    ObjectsInit(1);
    SmfInit(0);
    const long before = residentKiB();
    const TimedLoad l = timedLoad(path);
    // A large song's load has the engine's thread trim the heap a moment later: the memory is read after it.
    const long long limit = monotonicNs() + 20'000'000'000LL;
    while (!tq::freedMemoryGivenBack() && monotonicNs() < limit)
        usleep(200);
    report(
        {{"loaded", l.loaded ? 1 : 0}, {"ms", l.ms}, {"cpu", l.cpu}, {"mib", double(residentKiB() - before) / 1024}});
    std::_Exit(0);
}

// Waits, 20 s at most, until the synthesizer has loaded the samples asked of it and given back what it let go.
bool untilSamplesIn(tq::SynthPort& synth)
{
    const long long limit = monotonicNs() + 20'000'000'000LL;
    while (!synth.preloaded() && monotonicNs() < limit)
        usleep(200);
    return synth.preloaded();
}

// The engine's load of the file with its synthesizer ready, as in the program when a song is opened: the load, then
// the samples of the song's programs the load has the synthesizer load, until they are in.
int engineWithSynthChild(const std::string& path)
{
    ObjectsInit(1);
    SmfInit(0);
    tq::SynthPort& synth = tq::ports().synth();
    synth.waitReady(std::chrono::seconds(20));
    bool settled = untilSamplesIn(synth);
    usleep(300'000);
    const TimedLoad l = timedLoad(path);
    settled = untilSamplesIn(synth) && settled;
    report({{"loaded", l.loaded && settled ? 1 : 0},
            {"ms", l.ms},
            {"cpu", l.cpu},
            {"whole_ms", double(monotonicNs() - l.t0) / 1e6},
            {"whole_cpu", cpuMs() - l.c0}});
    std::_Exit(0);
}

// The resident memory the built-in synthesizer's samples of a song's programs take: the engine started and its
// synthesizer loaded, the real song the long one is made of loaded (a few kilobytes with the same programs, which
// has the synthesizer load their samples), until the samples are in.
int samplesChild(const std::string& path)
{
    ObjectsInit(1);
    SmfInit(0);
    tq::SynthPort& synth = tq::ports().synth();
    synth.waitReady(std::chrono::seconds(20));
    const long before = residentKiB();
    const bool loaded = timedLoad(path).loaded;
    const bool in = untilSamplesIn(synth);
    report({{"loaded", loaded && in ? 1 : 0}, {"mib", double(residentKiB() - before) / 1024}});
    std::_Exit(0);
}

// Watches the paints of a set of widgets and the turns of the event loop.
class PaintWatch : public QObject
{
  public:
    std::function<bool(QObject*)> watched;
    long paints = 0;

    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && watched && watched(o)) ++paints;
        return false;
    }
};

PaintWatch& paintWatch()
{
    static PaintWatch w;
    return w;
}

// The longest gap between two turns of a 1 ms timer from its start to its stop.
class Heartbeat
{
  public:
    void start()
    {
        longest_ = 0;
        last_ = monotonicNs();
        timer_.setInterval(1);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] { beat(); });
        timer_.start();
    }
    double stop()
    {
        beat();
        timer_.stop();
        QObject::disconnect(&timer_, nullptr, nullptr, nullptr);
        return double(longest_) / 1e6;
    }

  private:
    void beat()
    {
        const long long now = monotonicNs();
        longest_ = std::max(longest_, now - last_);
        last_ = now;
    }
    QTimer timer_;
    long long last_ = 0;
    long long longest_ = 0;
};

// The calling thread's time on a processor (its own clock) and its time waiting for one (ready to run), in ms.
struct ThreadTimes
{
    double running = 0;
    double queued = 0;
};

ThreadTimes threadTimes()
{
    std::ifstream f("/proc/thread-self/schedstat");
    long long running = 0, queued = 0;
    f >> running >> queued;
    return {clockMs(CLOCK_THREAD_CPUTIME_ID), double(queued) / 1e6};
}

// The processor time of the process's threads named `name`, in ms.
double threadsCpu(const std::string& name)
{
    double ms = 0;
    const QDir tasks("/proc/self/task");
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        std::ifstream comm(tasks.filePath(tid + "/comm").toStdString());
        std::string n;
        std::getline(comm, n);
        if (n == name) ms += threadCpuMs(tid.toLong());
    }
    return ms;
}

struct Done
{
    double ms = 0;
    double cpu = 0;
    double uiCpu = 0;    // the UI thread's share of cpu
    double uiQueued = 0; // the time the UI thread waited for a processor (the machine's load)
    double heldMs = 0;
    bool painted = false;
    // From the start to the end of the turn that found `alsoDone` held (the later of it and the last paint).
    double wholeMs = -1;
    double wholeCpu = -1;
};

// Runs `action`, then the event loop until the watched widgets have had no paint for 300 ms (at most 20 s);
// the time and processor time from the start to the end of the turn that held the last paint.
Done untilPainted(const std::function<bool(QObject*)>& watched, const std::function<void()>& action,
                  const std::function<bool()>& alsoDone = {})
{
    PaintWatch& watch = paintWatch();
    watch.watched = watched;
    watch.paints = 0;
    Heartbeat heart;
    heart.start();
    const ThreadTimes ui0 = threadTimes();
    const long long t0 = monotonicNs();
    const double c0 = cpuMs();
    Done d;
    const auto measure = [&] {
        d.ms = double(monotonicNs() - t0) / 1e6;
        d.cpu = cpuMs() - c0;
        const ThreadTimes ui = threadTimes();
        d.uiCpu = ui.running - ui0.running;
        d.uiQueued = ui.queued - ui0.queued;
    };
    double doneMs = -1, doneCpu = -1;
    const auto checkDone = [&] {
        if (alsoDone && doneMs < 0 && alsoDone()) {
            doneMs = double(monotonicNs() - t0) / 1e6;
            doneCpu = cpuMs() - c0;
        }
    };
    action();
    measure();
    checkDone();
    long seen = watch.paints;
    d.painted = seen > 0;
    long long quietSince = monotonicNs();
    while (monotonicNs() - quietSince < 300'000'000LL && monotonicNs() - t0 < 20'000'000'000LL) {
        // The heartbeat's timer wakes the wait every millisecond.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        if (watch.paints != seen) {
            seen = watch.paints;
            d.painted = true;
            quietSince = monotonicNs();
            measure();
        }
        checkDone();
    }
    if (doneMs >= 0) {
        d.wholeMs = std::max(doneMs, d.ms);
        d.wholeCpu = doneMs > d.ms ? doneCpu : d.cpu;
    }
    d.heldMs = heart.stop();
    watch.watched = nullptr;
    return d;
}

bool insideWindow(QObject* o, const plat::Window& w)
{
    auto* widget = qobject_cast<QWidget*>(o);
    return widget && widget->window() == w.widget()->window();
}

// Runs the event loop for `ms` (waiting for events, so that the program's other threads have the processors).
void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until `done` holds and the process (all threads) used under a twentieth of a processor
// over the last 250 ms; at most 20 s. Whether it did.
bool settleUntil(const std::function<bool()>& done)
{
    const long long limit = monotonicNs() + 20'000'000'000LL;
    double cpu = cpuMs();
    while (monotonicNs() < limit) {
        settle(250);
        const double now = cpuMs();
        const bool quiet = now - cpu < 12.5;
        cpu = now;
        if (quiet && done()) return true;
    }
    return false;
}

// The program's start-up work has ended: the built-in synthesizer loaded its SoundFont (it begins shortly after
// the start) and the samples of the programs it was asked to load are in.
// The name of the synthesizer's thread that loads the samples.
const std::string kSynthLoader = "zel synth load";

bool synthSettled()
{
    const tq::SynthPort& synth = tq::ports().synth();
    return synth.ready() && synth.preloaded();
}

double residentMiB()
{
    return double(residentKiB()) / 1024;
}

// The notes a stop released have died away: the synthesizer plays no voice. A sounding voice keeps its sample,
// whose memory is given back only once the voice has ended (the release of a plucked string lasts a second or two).
bool synthSilent()
{
    return tq::ports().synth().activeVoices() == 0;
}

// Two plays of 2 s from the sequencer's Play button; the memory each leaves once its last notes have died away.
void playTwice(Sequencer& seq, std::map<std::string, double>& out)
{
    out["silent"] = 1;
    for (int play = 1; play <= 2; ++play) {
        const double atRest = residentMiB();
        GlobalStuff::StopPlayingAndWaitTime = 0;
        seq.btnPlay.Push();
        settle(2000);
        seq.btnPlay.Push();
        if (!settleUntil(synthSilent)) out["silent"] = 0;
        out["play" + std::to_string(play) + "_left_mib"] = residentMiB() - atRest;
    }
}

void programRun(const std::string& song, const std::string& second, bool windows)
{
    std::map<std::string, double> out;
    GlobalStuff::SetWindow(zel::WindowCode::Sequencer);
    Sequencer& seq = Sequencer::instance();
    seq.Show();
    settle(500);
    // As a user would, opens the song once the program's start-up has ended (else the SoundFont's load, a
    // start-up cost, runs beside the open and is counted in its processor time and memory).
    out["started_up"] = settleUntil(synthSettled);
    QWidget* grid = seq.SeqView.widget();
    QWidget* bars = seq.BarView.widget();
    auto sequencerGrids = [grid, bars](QObject* o) { return o == grid || o == bars; };
    const auto open = [](const std::string& path) {
        return [path] {
            plat::DialogScript::expectOpenFile(path);
            AppCommands::_FileOpenMidiFile_Action();
        };
    };
    const double before = residentMiB();
    const double loaderBefore = threadsCpu(kSynthLoader);
    const Done first = untilPainted(sequencerGrids, open(song), synthSettled);
    // The open has the synthesizer load the samples of the song's programs in the background: the memory is
    // read once they are in (here and below).
    out["samples_in"] = settleUntil(synthSettled);
    out["samples_cpu"] = threadsCpu(kSynthLoader) - loaderBefore;
    const double oneSong = residentMiB();
    int32_t events = 0;
    for (const auto& c : GlobalStuff::SeqChannel)
        events += c ? c->Events : 0;
    out["open_ms"] = first.ms;
    out["open_cpu"] = first.cpu;
    out["open_ui_cpu"] = first.uiCpu;
    out["open_ui_queued"] = first.uiQueued;
    out["open_held_ms"] = first.heldMs;
    out["open_painted"] = first.painted;
    out["whole_ms"] = first.wholeMs;
    out["whole_cpu"] = first.wholeCpu;
    out["channel_events"] = events;
    out["song_mib"] = oneSong - before;
    // The chase the open makes, alone: what it holds the UI thread for.
    const long long w0 = monotonicNs();
    GlobalStuff::SequencerSetBar(1);
    out["walk_ms"] = double(monotonicNs() - w0) / 1e6;
    if (second.empty()) { // a song alone; then played as the first song is
        playTwice(seq, out);
        out["played_mib"] = residentMiB() - before;
        report(out);
        std::_Exit(0);
    }

    if (windows) {
        const std::pair<const char*, zel::WindowCode> views[] = {{"eventlist", zel::WindowCode::EventList},
                                                                 {"roll", zel::WindowCode::PianoRoll},
                                                                 {"staff", zel::WindowCode::Staff},
                                                                 {"arranger", zel::WindowCode::Arranger}};
        for (const auto& [name, code] : views) {
            const zel::ViewKind* kind = zel::viewKind(code);
            if (!kind || kind->windowItems.empty()) continue;
            zel::View* made = nullptr;
            const Done d = untilPainted([&made](QObject* o) { return made && insideWindow(o, made->ViewWindow()); },
                                        [&] {
                                            zel::showFromWindowItem(*kind, kind->windowItems.front());
                                            made = kind->existing();
                                        });
            out[std::string(name) + "_ms"] = d.ms;
            out[std::string(name) + "_cpu"] = d.cpu;
            out[std::string(name) + "_held_ms"] = d.heldMs;
            if (made) made->ViewWindow().Close();
            // What the event loop does once the close's handler has returned.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            settle(100);
        }
        GlobalStuff::SetWindow(zel::WindowCode::Sequencer);
        seq.Show();
        settle(200);
    }

    playTwice(seq, out);

    const double beforeSecond = residentMiB();
    const Done next = untilPainted(sequencerGrids, open(second));
    out["second_ms"] = next.ms;
    out["samples_in"] = out["samples_in"] && settleUntil(synthSettled);
    out["second_mib"] = residentMiB() - before;
    out["second_growth_mib"] = residentMiB() - beforeSecond;
    untilPainted(sequencerGrids, [] { AppCommands::_FileNewMidiFile_Action(); });
    out["samples_in"] = out["samples_in"] && settleUntil(synthSettled);
    out["empty_mib"] = residentMiB() - before;
    report(out);
    std::_Exit(0);
}

std::string g_song, g_second;
bool g_windows = false;

class FirstWindow : public QObject
{
  public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!started_ && event->type() == QEvent::Expose && watched->isWindowType() &&
            static_cast<QWindow*>(watched)->isExposed()) {
            started_ = true;
            QTimer::singleShot(200, [] { programRun(g_song, g_second, g_windows); });
        }
        return false;
    }

  private:
    bool started_ = false;
};

bool g_programChild = false;

void installFirstWindowWatch()
{
    if (!g_programChild) return;
    static FirstWindow watch;
    QCoreApplication::instance()->installEventFilter(&watch);
    QCoreApplication::instance()->installEventFilter(&paintWatch());
}

// --- The parent --------------------------------------------------------------------------------------------------

bool runChild(const char* self, const std::vector<std::string>& childArgs, const std::string& home,
              std::map<std::string, double>& out)
{
    int fds[2];
    if (pipe(fds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "HOME=", 5) != 0 && std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0) env.emplace_back(*e);
    env.push_back("HOME=" + home);
    env.push_back("QT_QPA_PLATFORM=offscreen");
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args{self};
    args.insert(args.end(), childArgs.begin(), childArgs.end());
    std::vector<char*> argp;
    for (std::string& a : args)
        argp.push_back(a.data());
    argp.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return false;
    }
    std::string text;
    char buf[256];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
        text.append(buf, std::size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const auto eq = line.find('=');
        if (eq != std::string::npos) out[line.substr(0, eq)] = std::atof(line.c_str() + eq + 1);
    }
    return !out.empty();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

struct Runs
{
    std::map<std::string, std::vector<double>> values;
    void add(const std::map<std::string, double>& run)
    {
        for (const auto& [k, v] : run)
            values[k].push_back(v);
    }
    double operator[](const std::string& k) const
    {
        const auto it = values.find(k);
        return it == values.end() ? 0 : median(it->second);
    }
};

} // namespace

static void installOpenBenchWatch()
{
    installFirstWindowWatch();
}
Q_COREAPP_STARTUP_FUNCTION(installOpenBenchWatch)

int main(int argc, char** argv)
{
    const std::string child = argValue(argc, argv, "--child=");
    if (child == "engine") return engineChild(argValue(argc, argv, "--file="));
    if (child == "engine-synth") return engineWithSynthChild(argValue(argc, argv, "--file="));
    if (child == "samples") return samplesChild(argValue(argc, argv, "--file="));
    if (child == "program") {
        g_programChild = true;
        g_song = argValue(argc, argv, "--file=");
        g_second = argValue(argc, argv, "--second=");
        g_windows = argValue(argc, argv, "--windows=") == "1";
        return zel::runProgram(1, "Varnolo", argc, argv);
    }

    int runs = std::max(1, std::atoi(argValue(argc, argv, "--runs=").c_str()));
    if (argValue(argc, argv, "--runs=").empty()) runs = 3;
    std::vector<double> sizes{50, 500, 5000};
    if (const std::string kb = argValue(argc, argv, "--kb="); !kb.empty()) {
        sizes.clear();
        std::istringstream list(kb);
        for (std::string item; std::getline(list, item, ',');)
            sizes.push_back(std::atof(item.c_str()));
    }
    bool windows = false;
    for (int i = 1; i < argc; ++i)
        windows = windows || std::strcmp(argv[i], "--windows") == 0;

    benchconditions::print({"windows: offscreen; the engine's synthesizer and the program's load the SoundFont above"});
    const std::string data = ZEL_TESTDATA_DIR;
    QTemporaryDir songs;
    std::printf("open of a song in edition 1's sequencer window beside the engine's first load of the file "
                "(offscreen, median of %d runs, a fresh process each)\n",
                runs);
    for (const double kb : sizes) {
        const std::string song = songs.filePath(QString("song_%1.mid").arg(kb)).toStdString();
        const std::string second = songs.filePath(QString("second_%1.mid").arg(kb)).toStdString();
        const std::string firstReal = data + "/midi/Schubert_Standchen.mid";
        const std::string secondReal = data + "/midi/mozart_aveverum.mid";
        const std::string songBytes = longSong(firstReal, kb);
        const std::string secondBytes = longSong(secondReal, kb);
        if (songBytes.empty() || secondBytes.empty()) {
            std::printf("  the test data's songs could not be read\n");
            return 1;
        }
        std::ofstream(song, std::ios::binary) << songBytes;
        std::ofstream(second, std::ios::binary) << secondBytes;
        const bool withWindows = windows && kb == sizes.back();
        Runs engine, engineSynth, program, secondAlone;
        double firstSamples = 0, secondSamples = 0;
        for (int r = 0; r < runs; ++r) {
            QTemporaryDir home;
            std::map<std::string, double> e, p;
            if (!runChild(argv[0], {"--child=engine", "--file=" + song}, home.path().toStdString(), e) ||
                !runChild(argv[0],
                          {"--child=program", "--file=" + song, "--second=" + second,
                           std::string("--windows=") + (withWindows ? "1" : "0")},
                          home.path().toStdString(), p)) {
                std::printf("  %.0f KB: run %d failed\n", kb, r + 1);
                return 1;
            }
            engine.add(e);
            program.add(p);
            // The engine's load again, its synthesizer ready: with the samples it has it load.
            std::map<std::string, double> es;
            if (!runChild(argv[0], {"--child=engine-synth", "--file=" + song}, home.path().toStdString(), es) ||
                es["loaded"] < 1) {
                std::printf("  %.0f KB: run %d of the engine with its synthesizer failed\n", kb, r + 1);
                return 1;
            }
            engineSynth.add(es);
            // The second song opened alone, the same way: the memory it needs by itself.
            std::map<std::string, double> alone;
            if (!runChild(argv[0], {"--child=program", "--file=" + second, "--second=", "--windows=0"},
                          home.path().toStdString(), alone)) {
                std::printf("  %.0f KB: run %d of the second song alone failed\n", kb, r + 1);
                return 1;
            }
            secondAlone.add(alone);
            if (r == 0) {
                // The samples of each song's programs, once (as much for every run).
                std::map<std::string, double> one, two;
                if (!runChild(argv[0], {"--child=samples", "--file=" + firstReal}, home.path().toStdString(), one) ||
                    !runChild(argv[0], {"--child=samples", "--file=" + secondReal}, home.path().toStdString(), two)) {
                    std::printf("  %.0f KB: the samples' run failed\n", kb);
                    return 1;
                }
                firstSamples = one["mib"];
                secondSamples = two["mib"];
            }
        }
        const double ems = engine["ms"], ecpu = engine["cpu"], emib = engine["mib"];
        double load[1] = {0};
        getloadavg(load, 1);
        std::printf("%.0f KB (%.1f KB written, %.0f channel events; load average %.1f): engine load %.1f ms, %.1f ms "
                    "processor, %.1f MiB\n",
                    kb, double(songBytes.size()) / 1000, program["channel_events"], load[0], ems, ecpu, emib);
        std::printf("  open to the filled window: %.1f ms (%.2f x), %.1f ms processor (%.2f x; the UI thread %.1f ms, "
                    "%.2f x), UI held at most %.1f ms, waiting for a processor %.1f ms%s\n",
                    program["open_ms"], program["open_ms"] / ems, program["open_cpu"], program["open_cpu"] / ecpu,
                    program["open_ui_cpu"], program["open_ui_cpu"] / ecpu, program["open_held_ms"],
                    program["open_ui_queued"], program["open_painted"] > 0 ? "" : " (no paint seen)");
        std::printf("  the samples of the song's programs, loaded by the synthesizer in the background from the open "
                    "on: %.1f ms processor (%.2f x; part of it in the open's)\n",
                    program["samples_cpu"], program["samples_cpu"] / ecpu);
        const double wholeCpu = engineSynth["whole_cpu"];
        std::printf(
            "  the engine's load with its synthesizer ready, to the samples of the song's programs in: %.1f ms, "
            "%.1f ms processor (the load %.1f ms); the program's open to the filled window and those samples "
            "in: %.1f ms (%.2f x), %.1f ms processor (%.2f x)%s\n",
            engineSynth["whole_ms"], wholeCpu, engineSynth["cpu"], program["whole_ms"],
            program["whole_ms"] / engineSynth["whole_ms"], program["whole_cpu"],
            wholeCpu > 0 ? program["whole_cpu"] / wholeCpu : 0,
            program["whole_cpu"] > 0 ? "" : " (the samples were not seen in)");
        std::printf("  each run's open beside its engine load: ");
        const std::vector<double>& opens = program.values["open_ms"];
        const std::vector<double>& loads = engine.values["ms"];
        for (std::size_t i = 0; i < opens.size() && i < loads.size(); ++i)
            std::printf("%s%.1f / %.1f ms", i ? ", " : "", opens[i], loads[i]);
        std::printf("\n");
        std::printf("  the chase of the channels alone (the walk over the song): %.2f ms on the UI thread\n",
                    program["walk_ms"]);
        const double one = program["song_mib"];
        const double alone = secondAlone["song_mib"], alonePlayed = secondAlone["played_mib"];
        std::printf("  memory: one song %.1f MiB; after a second song of that size %.1f MiB (%+.0f %% of one; the "
                    "second song opened alone takes %.1f MiB: %+.0f %% of it; alone and played as the first was, "
                    "%.1f MiB: %+.0f %% of it), after File > New %.1f MiB (%+.0f %% of "
                    "one); left by a play %.1f MiB, by a second play %.1f MiB\n",
                    one, program["second_mib"], one > 0 ? (program["second_mib"] - one) / one * 100 : 0, alone,
                    alone > 0 ? (program["second_mib"] - alone) / alone * 100 : 0, alonePlayed,
                    alonePlayed > 0 ? (program["second_mib"] - alonePlayed) / alonePlayed * 100 : 0,
                    program["empty_mib"], one > 0 ? (program["empty_mib"] - one) / one * 100 : 0,
                    program["play1_left_mib"], program["play2_left_mib"]);
        // The synthesizer keeps the samples of the programs the open song uses; those of a song replaced go once
        // the channels select others (the open sends every channel's program), and after File > New the channels
        // still select the second song's.
        const double s1 = firstSamples, s2 = secondSamples;
        const double oneOwn = one - s1, secondOwn = program["second_mib"] - s2, emptyOwn = program["empty_mib"] - s2,
                     aloneOwn = alone - s2;
        std::printf("  the synthesizer's samples of the songs' programs: the first song's %.1f MiB, the second's %.1f "
                    "MiB; beside them: one song %.1f MiB, the second song alone %.1f MiB, after the first %.1f MiB, "
                    "File > New %.1f MiB\n",
                    s1, s2, oneOwn, aloneOwn, secondOwn, emptyOwn);
        if (program["started_up"] < 1 || program["samples_in"] < 1)
            std::printf("  (the program's start-up or the samples' load did not end within 20 s)\n");
        if (program["silent"] < 1 || secondAlone["silent"] < 1)
            std::printf("  (the synthesizer's voices did not end within 20 s of a stop)\n");
        if (withWindows)
            for (const char* name : {"eventlist", "roll", "staff", "arranger"})
                std::printf("  %s window opened on the song: %.1f ms (%.2f x), %.1f ms processor (%.2f x), "
                            "UI held at most %.1f ms\n",
                            name, program[std::string(name) + "_ms"], program[std::string(name) + "_ms"] / ems,
                            program[std::string(name) + "_cpu"], program[std::string(name) + "_cpu"] / ecpu,
                            program[std::string(name) + "_held_ms"]);
        std::fflush(stdout);
    }
    return 0;
}
