// Opening a song in edition 3's karaoke player, beside the engine's own first load of the same file.
//
//   app_karaoke_open_bench [--runs=3] [--file=PATH]...
//
// The songs (unless --file names them): a generated 5 MB format-1 song (16 channel tracks of notes, a lyric track
// with a syllable every beat), the test data's karaoke file "midi/twinkle.kar", and a generated song of 8.4 million
// note events (about 25 MB, under the program's size limit). Each measurement starts this program afresh:
//   - engine: the engine started and its synthesizer with it, then the file read and handed to SmfLoad, as the
//     program's open does;
//   - program: edition 3 started as its entry point starts it (from the build's bundle when there is one), its
//     karaoke window in front, and its start-up work ended (the synthesizer started, the process all but idle for
//     250 ms); then File > Open MIDI File with the file chosen in the dialog, until the window has drawn the song.
//     Then, with the song open, a File > Open MIDI File whose dialog is cancelled, and the window activated again.
// Printed per song: the medians of the wall time and the process's processor time of each step, the program's
// open as a multiple of the engine's load, and the pages of memory the load and the open touched for the first time
// (on a virtual machine each such page can cost several microseconds). Beside them, what drawing the page costs
// once the song is open: the display drawn again, and Qt alone drawing the lyrics the display shows with the same
// font on a picture of its size, outlined as four black copies under the fill, and the fill alone.

#include "app/App.h"
#include "core/GlobalStuff.h"
#include "documents/Documents.h"
#include "documents/FileTypes.h"
#include "engine/ports/MidiPorts.h"
#include "engine/ports/SynthPort.h"
#include "engine/tqseq.h"
#include "engine/tqseq_testing.h"
#include "karaoke/CKaraokeText.h"
#include "karaoke/Karaoke.h"
#include "karaoke/SeqKaraoke.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/FontSetUp.h"
#include "shell/AppCommands.h"

#include "BenchConditions.h"
#include "BenchMidi.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace {

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The pages of memory the process has touched for the first time (its minor page faults): on a virtual machine
// each costs microseconds.
long firstTouches()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

double nowSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A format-1 song of `tracks` channel tracks of `notesPerTrack` sixteenth notes (on and off, running status) and,
// with lyrics, a track with a syllable every beat over the same length.
std::string song(int tracks, long notesPerTrack, bool lyrics)
{
    std::string file("MThd\0\0\0\6\0\1", 10);
    file += char(0);
    file += char(tracks + (lyrics ? 1 : 0));
    file += std::string("\x01\xE0", 2);
    for (int c = 0; c < tracks; ++c) {
        std::string t;
        t.reserve(std::size_t(notesPerTrack) * 7);
        for (long s = 0; s < notesPerTrack; ++s) {
            const char pitch = char(36 + (s * 5 + c * 3) % 48);
            benchmidi::appendVlq(t, s == 0 ? 0 : 20);
            if (s == 0) t += char(0x90 + c % 16);
            t += pitch;
            t += char(90);
            benchmidi::appendVlq(t, 100);
            t += pitch;
            t += char(0);
        }
        t += std::string("\x00\xFF\x2F\x00", 4);
        file += benchmidi::trackChunk(t);
    }
    if (lyrics) {
        std::string t;
        const long beats = notesPerTrack * 120 / 480;
        for (long b = 0; b < beats; ++b) {
            const std::string text = b % 8 == 7 ? "la/" : "la ";
            benchmidi::appendVlq(t, b == 0 ? 0 : 480);
            t += std::string("\xFF\x05", 2);
            benchmidi::appendVlq(t, uint32_t(text.size()));
            t += text;
        }
        t += std::string("\x00\xFF\x2F\x00", 4);
        file += benchmidi::trackChunk(t);
    }
    return file;
}

// The engine's first load of the file in this process: prints "wall cpu touches".
int engineChild(const char* path)
{
    setenv("ZEL_SOUNDFONT", "/nonexistent/none.sf2", 1);
    TestSynthWithoutAudio();
    ObjectsInit(4);
    // As in the program when a user opens a song: the synthesizer has started (it loads its library and looks
    // for its SoundFont shortly after the start; a load before would have it start beside the load).
    tq::ports().synth().waitReady(std::chrono::seconds(20));
    const double wall0 = nowSeconds(), cpu0 = cpuSeconds();
    const long touched0 = firstTouches();
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::vector<char> bytes(std::size_t(std::max<std::streamoff>(in.tellg(), 0)));
    in.seekg(0);
    in.read(bytes.data(), std::streamsize(bytes.size()));
    const int32_t result = SmfLoad(0, bytes.data(), int32_t(bytes.size()));
    std::printf("%.6f %.6f %ld\n", nowSeconds() - wall0, cpuSeconds() - cpu0, firstTouches() - touched0);
    ObjectsClose();
    return result == 0 ? 0 : 1;
}

// Runs the event loop until done() or the limit.
void waitUntil(const std::function<bool()>& done, double limitSeconds)
{
    const double end = nowSeconds() + limitSeconds;
    while (!done() && nowSeconds() < end)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Runs the event loop until the program's start-up work has ended, as it has when a user opens a song: the
// synthesizer has started, and the process (all threads) used under a twentieth of a processor over the last
// 250 ms; at most 20 s.
void untilStartedUp()
{
    const double end = nowSeconds() + 20;
    double cpu = cpuSeconds();
    while (nowSeconds() < end) {
        QEventLoop loop; // waits for events, so that the other threads have the processors
        QTimer::singleShot(250, &loop, &QEventLoop::quit);
        loop.exec();
        const double now = cpuSeconds();
        const bool quiet = now - cpu < 0.0125;
        cpu = now;
        if (quiet && tq::ports().synth().ready()) return;
    }
}

double median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The median of the times run() takes over 11 runs, each after before() (not timed).
double medianOf(const std::function<void()>& before, const std::function<void()>& run)
{
    std::vector<double> times;
    for (int k = 0; k < 11; ++k) {
        before();
        const double t0 = nowSeconds();
        run();
        times.push_back(nowSeconds() - t0);
    }
    return median(times);
}

// Qt alone drawing the lyrics the display shows, with its font, on a picture of its size: outlined as four black
// copies under the fill, or the fill alone. Seconds.
double qtDrawsThePage(Karaoke& display, bool outlined)
{
    QFont font = QGuiApplication::font();
    font.setFamilies({QString::fromStdString(plat::FontSetUp::face(GlobalStuff::KaraokeFontName))});
    font.setPixelSize(std::max(1, int(GlobalStuff::KaraokeFontSize)));
    const qreal d = GlobalStuff::KaraokeOutlineThickness;
    QImage page(std::max(1, display.Width()), std::max(1, display.Height()), QImage::Format_RGB32);
    return medianOf([&page] { page.fill(Qt::gray); },
                    [&] {
                        QPainter p(&page);
                        p.setFont(font);
                        for (int32_t i = 0; i < display.TextCount; ++i) {
                            const CKaraokeText& t = *display.KaraokeText[std::size_t(i)];
                            if (!t.OnScreen || t.Text.empty()) continue;
                            const QString text = QString::fromStdString(t.Text);
                            const QPointF at(t.Left, t.Top + t.Height - display.Offset + display.SubtitleVoid);
                            if (outlined) {
                                p.setPen(Qt::black);
                                for (const QPointF o : {QPointF(d, 0), QPointF(0, d), QPointF(-d, 0), QPointF(0, -d)})
                                    p.drawText(at + o, text);
                            }
                            p.setPen(QColor(90, 200, 250));
                            p.drawText(at, text);
                        }
                    });
}

// Edition 3 opens the file, cancels an open, is activated again, and its page is drawn again: prints "open-wall
// open-cpu cancel-wall cancel-cpu activate-wall activate-cpu items open-touches page-again qt-outlined qt-fill".
int programChild(int argc, char** argv, const char* path)
{
    QTemporaryDir home;
    setenv("HOME", home.path().toUtf8().constData(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("ZEL_SOUNDFONT", "/nonexistent/none.sf2", 1);
    TestSynthWithoutAudio();
    // Started as the program's entry point starts it (the toolkit set up with the edition's fonts, its file types
    // and menu handlers), with the bundle of the build.
    const std::string buildDir = std::string(ZEL_BUNDLE_BUILD_DIR) + "/..";
    const bool bundled = QDir(QString::fromStdString(buildDir + "/Lumetta v5.3.app")).exists();
    plat::Toolkit toolkit(argc, argv, "Lumetta", bundled ? buildDir + "/" + App::fontFolder(3) : std::string());
    FileTypes::_Initialize();
    int status = 0;
    {
        App app(3, bundled ? buildDir : std::string());
        _ApplicationAddMenuHandlers(app);
        app.Event_Open();
        GlobalStuff::SetWindow(zel::WindowCode::Karaoke);
        SeqKaraoke& karaoke = SeqKaraoke::instance();
        waitUntil([&karaoke] { return plat::Window::front() == &karaoke; }, 30);
        untilStartedUp();
        // File > Open MIDI File, the file chosen in the dialog, until the display has drawn the song.
        double wall0 = nowSeconds(), cpu0 = cpuSeconds();
        const long touched0 = firstTouches();
        plat::DialogScript::expectOpenFile(path);
        GlobalStuff::OpenMidiFile();
        waitUntil([&karaoke] { return !karaoke.Karaoke.bIsDirty; }, 600);
        QApplication::processEvents();
        const double openWall = nowSeconds() - wall0, openCpu = cpuSeconds() - cpu0;
        const long openTouches = firstTouches() - touched0;
        // File > Open MIDI File, cancelled: the window comes to the front again over the same song.
        wall0 = nowSeconds();
        cpu0 = cpuSeconds();
        plat::DialogScript::expectCancel();
        GlobalStuff::OpenMidiFile();
        QApplication::processEvents();
        const double cancelWall = nowSeconds() - wall0, cancelCpu = cpuSeconds() - cpu0;
        wall0 = nowSeconds();
        cpu0 = cpuSeconds();
        karaoke.Event_Deactivate();
        karaoke.Event_Activate();
        QApplication::processEvents();
        const double activateWall = nowSeconds() - wall0, activateCpu = cpuSeconds() - cpu0;
        // What drawing the page costs once the song is open.
        const double pageAgain = medianOf([] {}, [&karaoke] { karaoke.Karaoke.Refresh(true); });
        const double qtOutlined = qtDrawsThePage(karaoke.Karaoke, true);
        const double qtFill = qtDrawsThePage(karaoke.Karaoke, false);
        std::printf("%.6f %.6f %.6f %.6f %.6f %.6f %d %ld %.6f %.6f %.6f\n", openWall, openCpu, cancelWall, cancelCpu,
                    activateWall, activateCpu, int(karaoke.Karaoke.TextCount), openTouches, pageAgain, qtOutlined,
                    qtFill);
        const QString opened =
            GlobalStuff::OpenedMidiFile ? QString::fromStdString(GlobalStuff::OpenedMidiFile->AbsolutePath()) : "";
        status = QFileInfo(opened).canonicalFilePath() == QFileInfo(QString(path)).canonicalFilePath() ? 0 : 1;
        GlobalStuff::bClosing = true;
        app.Event_Close();
    }
    FileTypes::_Release();
    std::fflush(stdout);
    return status;
}

// Runs this program with the arguments; what it printed, or "" when it failed.
std::string runChild(char* self, const std::vector<std::string>& arguments)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return "";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<std::string> args = arguments;
    std::vector<char*> argv{self};
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ) != 0) return "";
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    std::string out;
    char buf[512];
    for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) > 0;)
        out.append(buf, std::size_t(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? out : std::string();
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 3;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--engine=", 9) == 0) return engineChild(argv[i] + 9);
        if (std::strncmp(argv[i], "--program=", 10) == 0) return programChild(1, argv, argv[i] + 10);
        if (std::strncmp(argv[i], "--runs=", 7) == 0) runs = std::max(1, std::atoi(argv[i] + 7));
        if (std::strncmp(argv[i], "--file=", 7) == 0) files.push_back(argv[i] + 7);
    }
    // The engine and the program run without a SoundFont and without audio output (each child sets it again).
    setenv("ZEL_SOUNDFONT", "/nonexistent/none.sf2", 1);
    TestSynthWithoutAudio();
    benchconditions::print({"windows: offscreen; the figures leave out loading and playing samples"});
    QTemporaryDir made;
    if (files.empty()) {
        const std::string five = made.path().toStdString() + "/five-megabytes.mid";
        const std::string bytes5 = song(16, 5000000 / 16 / 6, true);
        std::ofstream(five, std::ios::binary).write(bytes5.data(), std::streamsize(bytes5.size()));
        files.push_back(five);
        files.push_back(std::string(ZEL_TESTDATA_DIR) + "/midi/twinkle.kar");
        const std::string huge = made.path().toStdString() + "/eight-million-events.mid";
        const std::string bytesH = song(16, 8400000 / 16 / 2, true);
        std::ofstream(huge, std::ios::binary).write(bytesH.data(), std::streamsize(bytesH.size()));
        files.push_back(huge);
    }
    std::printf("edition 3 opening a song in its karaoke player, beside the engine's first load; a fresh process "
                "each, medians of %d runs\n",
                runs);
    for (const std::string& file : files) {
        std::ifstream probe(file, std::ios::binary | std::ios::ate);
        const double size = double(probe.tellg());
        std::vector<double> engineWall, engineCpu, openWall, openCpu, cancelWall, cancelCpu, activateWall, activateCpu;
        std::vector<double> engineTouches, openTouches, pageAgain, qtOutlined, qtFill;
        int items = 0;
        for (int r = 0; r < runs; ++r) {
            double w = 0, c = 0, t = 0;
            const std::string e = runChild(argv[0], {"--engine=" + file});
            if (std::sscanf(e.c_str(), "%lf %lf %lf", &w, &c, &t) != 3) {
                std::printf("%s: the engine's load failed\n", file.c_str());
                return 1;
            }
            engineWall.push_back(w);
            engineCpu.push_back(c);
            engineTouches.push_back(t);
            const std::string p = runChild(argv[0], {"--program=" + file});
            double ow = 0, oc = 0, cw = 0, cc = 0, aw = 0, ac = 0, ot = 0, pa = 0, qo = 0, qf = 0;
            if (std::sscanf(p.c_str(), "%lf %lf %lf %lf %lf %lf %d %lf %lf %lf %lf", &ow, &oc, &cw, &cc, &aw, &ac,
                            &items, &ot, &pa, &qo, &qf) != 11) {
                std::printf("%s: the program's open failed: %s\n", file.c_str(), p.c_str());
                return 1;
            }
            openWall.push_back(ow);
            openCpu.push_back(oc);
            openTouches.push_back(ot);
            pageAgain.push_back(pa);
            qtOutlined.push_back(qo);
            qtFill.push_back(qf);
            cancelWall.push_back(cw);
            cancelCpu.push_back(cc);
            activateWall.push_back(aw);
            activateCpu.push_back(ac);
        }
        const double ew = median(engineWall), ec = median(engineCpu);
        std::printf("%s (%.2f MB, %d karaoke items)\n", file.c_str(), size / 1e6, items);
        std::printf("  engine's first load      %9.1f ms wall %9.1f ms processor, %.0f pages of memory first touched\n",
                    ew * 1e3, ec * 1e3, median(engineTouches));
        std::printf("  program: open to drawn   %9.1f ms wall %9.1f ms processor  (%.2fx / %.2fx the engine's), %.0f "
                    "pages first touched\n",
                    median(openWall) * 1e3, median(openCpu) * 1e3, ew > 0 ? median(openWall) / ew : 0,
                    ec > 0 ? median(openCpu) / ec : 0, median(openTouches));
        std::printf("  program: a cancelled open %8.1f ms wall %9.1f ms processor\n", median(cancelWall) * 1e3,
                    median(cancelCpu) * 1e3);
        std::printf("  program: an activation   %9.1f ms wall %9.1f ms processor\n", median(activateWall) * 1e3,
                    median(activateCpu) * 1e3);
        std::printf(
            "  the song's page drawn again %6.1f ms; Qt alone drawing its lyrics %.1f ms outlined as four copies "
            "and a fill, %.1f ms the fill alone\n",
            median(pageAgain) * 1e3, median(qtOutlined) * 1e3, median(qtFill) * 1e3);
    }
    return 0;
}
