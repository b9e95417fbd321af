// Processor time of the playback-display thread while a song plays with no view open.
//
//   app_playback_cpu_bench [--seconds=60]
//
// The song (120 bpm, eighth notes on four channels, long enough for the run) plays to the capture port. For
// the given number of seconds the UI thread runs its event loop, once with the playback-display thread
// following the play and once without it (the engine alone), and the UI thread's processor time is printed
// for both: the cooperative threads run on the UI thread, so the difference is the thread's cost.

#include "app/App.h"
#include "core/CSeqChannel.h"
#include "core/GlobalStuff.h"
#include "engine/tqseq.h"
#include "engine/tqseq_testing.h"
#include "platform/Application.h"
#include "playback/CSequencerPlay.h"
#include "playback/Playback.h"

#include "BenchConditions.h"

#include <QApplication>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

double threadCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double processCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void makeSong(int seconds)
{
    SmfInit(0);
    SmfSetTempo(0, 120);
    const int eighths = (seconds + 10) * 4;
    for (int i = 0; i < eighths; ++i)
        for (int ch = 0; ch < 4; ++ch)
            SmfAddEventNoPointer(0, i * 240, 0x90 + ch, 48 + (i + ch * 5) % 24, 90, 0, "");
}

struct Result
{
    double uiCpu;
    double processCpu;
    int64_t pollSteps;
};

Result run(App& app, int seconds, bool follow)
{
    makeSong(seconds);
    const int64_t stepsBefore = app.SequencerPlay->PollSteps;
    SmfPlay(0, 1, 0, 0, 0, 0, 0);
    if (follow) zel::playback::wakeSequencerPlay();
    const double ui0 = threadCpuSeconds(), p0 = processCpuSeconds();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end)
        plat::DoEvents(100);
    const Result r{threadCpuSeconds() - ui0, processCpuSeconds() - p0, app.SequencerPlay->PollSteps - stepsBefore};
    GlobalStuff::StopPlayingAndWait();
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    int seconds = 60;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--seconds=", 10) == 0) seconds = std::max(1, std::atoi(argv[i] + 10));
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication qapp(argc, argv);
    ObjectsInit(4);
    TestCaptureOpen();
    for (int i = 0; i < 16; ++i)
        GlobalStuff::SeqChannel.at(size_t(i)) = std::make_shared<CSeqChannel>();
    benchconditions::print({"MIDI output: every channel to the engine's capture port (no sound)"});
    {
        App app(4);
        app.SequencerPlay = std::make_unique<CSequencerPlay>();
        app.SequencerPlay->Run();
        plat::DoEvents(50);

        const Result alone = run(app, seconds, false);
        const Result followed = run(app, seconds, true);
        std::printf("%d s of playing, no view open\n", seconds);
        std::printf("  engine alone:              UI thread %.3f s CPU, process %.3f s CPU\n", alone.uiCpu,
                    alone.processCpu);
        std::printf("  with the display thread:   UI thread %.3f s CPU (%.2f %% of one core), process %.3f s CPU, "
                    "%lld poll steps (%.0f per second)\n",
                    followed.uiCpu, 100.0 * followed.uiCpu / seconds, followed.processCpu,
                    (long long)followed.pollSteps, double(followed.pollSteps) / seconds);
        app.SequencerPlay.reset();
    }
    TestCaptureClose();
    ObjectsClose();
    return 0;
}
