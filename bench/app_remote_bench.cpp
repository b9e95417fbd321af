// The remote link's answer to a command: the wall-clock time until the first line of the answer arrives at an app
// on this computer, and the processor time the UI thread spent meanwhile (the app stand-in runs on it too), after a
// mebibyte of empty lines and while a dialog's own loop runs. Both were 100 ms of processor time at most on the
// machine the link was built on.
//
//   app_remote_bench [benchmark options]

#include "app/Views.h"
#include "core/GlobalStuff.h"
#include "core/SingleWindow.h"
#include "engine/tqseq.h"
#include "remote/Ghost.h"
#include "songsheet/Zel.h"

#include "BenchConditions.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QMessageBox>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace {

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

bool waitUntil(const std::function<bool()>& cond, int ms = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!cond()) {
        if (timer.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// The app: its connection to the program and its server for the connection back.
struct App
{
    QTcpSocket control;
    QTcpServer back;
    QPointer<QTcpSocket> backSocket;
    std::string received;

    App()
    {
        back.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&back, &QTcpServer::newConnection, &back, [this] {
            while (QTcpSocket* s = back.nextPendingConnection()) {
                backSocket = s;
                QObject::connect(s, &QTcpSocket::readyRead, &back,
                                 [this, s] { received += s->readAll().toStdString(); });
            }
        });
    }
    void send(const std::string& bytes)
    {
        control.write(bytes.data(), qint64(bytes.size()));
        control.flush();
        waitUntil([this] { return control.bytesToWrite() == 0; });
    }
    bool lineArrived() const { return received.find('\n') != std::string::npos; }
};

App* app = nullptr;

// Sends "up07" and waits for its answer; the wall-clock and processor milliseconds, or false without an answer.
bool answer(double& wallMs, double& cpuMs)
{
    app->received.clear();
    QElapsedTimer timer;
    timer.start();
    const double cpu0 = threadCpuMs();
    app->control.write("up07\n", 5);
    const bool answered = waitUntil([] { return app->lineArrived(); });
    cpuMs = threadCpuMs() - cpu0;
    wallMs = double(timer.nsecsElapsed()) / 1e6;
    return answered;
}

void report(benchmark::State& state, double wall, double cpu, int64_t runs)
{
    state.counters["answer_ms"] = runs > 0 ? wall / double(runs) : -1;
    state.counters["answer_cpu_ms"] = runs > 0 ? cpu / double(runs) : -1;
}

void BM_AnswerAfterAMebibyteOfLineFeeds(benchmark::State& state)
{
    const std::string flood(std::size_t(1) << 20, '\n');
    double wall = 0, cpu = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        app->send(flood);
        state.ResumeTiming();
        double w = 0, c = 0;
        if (!answer(w, c)) {
            state.SkipWithError("no answer");
            return;
        }
        wall += w;
        cpu += c;
        ++runs;
    }
    report(state, wall, cpu, runs);
}
BENCHMARK(BM_AnswerAfterAMebibyteOfLineFeeds)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_AnswerWhileADialogIsOpen(benchmark::State& state)
{
    double wall = 0, cpu = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        bool answered = false;
        double w = 0, c = 0;
        QMessageBox box(QMessageBox::NoIcon, "Open", "A dialog on the desktop", QMessageBox::Ok);
        QTimer::singleShot(0, &box, [&] {
            answered = answer(w, c);
            box.done(0);
        });
        box.exec();
        if (!answered) {
            state.SkipWithError("no answer");
            return;
        }
        wall += w;
        cpu += c;
        ++runs;
    }
    report(state, wall, cpu, runs);
}
BENCHMARK(BM_AnswerWhileADialogIsOpen)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    setenv("HOME", home.path().toUtf8().constData(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication qapp(argc, argv);
    QDir(home.path()).mkpath("Documents");
    GlobalStuff::ResetToDefaults();
    GlobalStuff::ProductCode = 4;
    zel::registerViews(); // the link's pages come with their windows
    Zel::instance();      // the song player serves the link's pages in this edition
    int status = 0;
    {
        App theApp;
        app = &theApp;
        Ghost& g = Ghost::instance();
        g.TCPReceive.Port = 0;
        g.TCPSend.Port = theApp.back.serverPort();
        g.RemoteConnectionOpen();
        theApp.control.connectToHost(QStringLiteral("127.0.0.1"), quint16(g.TCPReceive.LocalPort()));
        const bool connected = waitUntil([&] { return theApp.control.state() == QAbstractSocket::ConnectedState; }) &&
                               (theApp.send("ip127.0.0.1\n"), waitUntil([&] { return !theApp.received.empty(); }));
        if (!connected) {
            std::printf("the link did not connect\n");
            status = 1;
        } else {
            waitUntil([] { return false; }, 200); // the form arrives whole
            benchconditions::print({"MIDI output: none (nothing is played)"});
            benchmark::Initialize(&argc, argv);
            benchmark::RunSpecifiedBenchmarks();
            benchmark::Shutdown();
        }
        theApp.control.abort();
        app = nullptr;
        zel::destroyAllWindows();
    }
    ObjectsClose();
    return status;
}
