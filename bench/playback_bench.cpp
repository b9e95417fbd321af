// Playback timing and engine start-up, printed as plain figures.
//
//   playback_bench [--seconds=20] [--margin-us=N] [--normal-priority] [--skip-startup] [--skip-synth]
//
// --margin-us fixes the player's spin margin (default: the player adapts it to its wake-up lateness).
//
// Start-up: the time ObjectsInit and the port set-up take on the calling thread, the built-in synthesizer's
// background load, and the resident memory once it is ready.
// Playback: a dense song (16 channels of 32nd notes at 200 bpm, with tempo changes) played to the capture
// port; lateness (sent - due) median, 99th percentile and maximum, and the player thread's CPU time per second
// of music.
// Playback with the synthesizer: the same song with channels 1-8 on the built-in synthesizer (the default
// SoundFont, rendering into memory as an audio output would) and a program change on each of them in every bar;
// channels 9-16 captured for the lateness figures. Also the time SmfPlay takes to load the song's programs.

#include "engine/Engine.h"
#include "engine/EngineState.h"
#include "engine/play/Playback.h"
#include "engine/ports/MidiPorts.h"
#include "engine/tqseq.h"
#include "engine/tqseq_testing.h"

#include "BenchConditions.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

long residentKiB()
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// A configuration image like the program's: a few hundred values and the engine's state.
std::vector<std::uint8_t> configurationImage()
{
    ObjectsInit(4);
    ConfigSaveInit();
    for (int32_t i = 0; i < 300; ++i)
        SetCfgValue(i);
    const int32_t size = ConfigSavePrepare(1, "", 0, nullptr, "", 0, nullptr, "", 0, nullptr, 0);
    std::vector<std::uint8_t> image(static_cast<std::size_t>(std::max(size, 0)));
    GetBuffer(image.data());
    ObjectsClose();
    return image;
}

void startup()
{
    std::printf("== start-up (calling thread)\n");
    const std::vector<std::uint8_t> image = configurationImage();
    const long rssBefore = residentKiB();
    // The engine calls of the program's start, in its order.
    auto t0 = Clock::now();
    ObjectsInit(4);
    const double init = msSince(t0);
    auto t1 = Clock::now();
    SmfInit(0);
    SmfInit(99);
    char p1[512], p2[512], p3[512];
    int32_t window = 0, off = 0, len = 0, first = 0;
    ConfigLoad(image.data(), static_cast<int32_t>(image.size()), &window, p1, &off, &len, p2, &off, &len, p3, &off,
               &len, "/D/", &first);
    int32_t v = 0, status = 0;
    for (int32_t i = 0; i < 300; ++i)
        GetCfgValue(&status, &v);
    int32_t a[13] = {};
    GetPrefAdvanced(&a[0], &a[1], &a[2], &a[3], &a[4], &a[5], &a[6], &a[7], &a[8], &a[9], &a[10], &a[11]);
    GetPrefLiveControl(&a[0], &a[1], &a[2], &a[3], &a[4], &a[5], &a[6], &a[7], &a[8], &a[9], &a[10], &a[11], &a[12]);
    const double rest = msSince(t1);
    const double total = msSince(t0);
    t0 = Clock::now();
    int32_t count = 0;
    for (;; ++count) {
        int32_t index = count;
        char name[512];
        MidiPortGetNameDest(&index, name);
        if (index < 0) break;
    }
    int32_t device = 0;
    MidiPortGetChannelDevice(0, &device);
    const double ports = msSince(t0);
    std::printf("ObjectsInit                      %8.3f ms\n", init);
    std::printf("SmfInit x2, ConfigLoad, values   %8.3f ms\n", rest);
    std::printf("engine share of the start        %8.3f ms\n", total);
    std::printf("port list (%d destinations)       %8.3f ms (when the settings window lists them)\n", count, ports);

    // Ask for the synthesizer now instead of after its start-up delay, and wait for it in the background.
    t0 = Clock::now();
    MidiPortSendShort(0xC0, 0, 0);
    const double send = msSince(t0);
    std::printf("first message to the synthesizer %8.3f ms\n", send);
    const bool ready = tq::ports().synth().waitReady(std::chrono::seconds(30));
    std::printf("synthesizer ready (background)   %8.1f ms%s, load %lld ms\n", msSince(t0), ready ? "" : " (timed out)",
                static_cast<long long>(tq::ports().synth().loadMillis()));
    std::printf("resident memory                  %8ld KiB before, %ld KiB with the synthesizer ready\n", rssBefore,
                residentKiB());
    ObjectsClose();
}

// 16 channels of 32nd notes; tempo 200 bpm, changing every two bars between 200, 180 and 220.
void buildDenseSong(double seconds)
{
    tq::ApiCall call("bench");
    tq::Sequence& s = tq::engine().sequences.obtain(0);
    tq::SequenceData& d = s.beginEdit("bench");
    d.setBaseTempoUs(300000);
    std::vector<tq::Event> events;
    const int division = d.division();
    const int step = division / 8;
    const int32_t tempos[] = {300000, 333333, 272727};
    double elapsedUs = 0;
    int tick = 0;
    std::uint64_t serial = 0;
    for (int bar = 0; elapsedUs < seconds * 1e6; ++bar) {
        const int32_t us = tempos[(bar / 2) % 3];
        if (bar % 2 == 0) {
            tq::Event t;
            t.id = tq::engine().sequences.newEventId();
            t.tick = tick;
            t.status = tq::status::Tempo;
            t.d1 = us;
            t.serial = ++serial;
            events.push_back(t);
        }
        for (int k = 0; k < 32; ++k, tick += step) {
            for (int ch = 0; ch < 16; ++ch) {
                tq::Event e;
                e.id = tq::engine().sequences.newEventId();
                e.tick = tick;
                e.status = tq::status::NoteOn + ch;
                e.d1 = 40 + ch * 2 + (k % 5);
                e.d2 = 80;
                e.length = step / 2;
                e.offVelocity = 64;
                e.serial = ++serial;
                events.push_back(e);
            }
        }
        elapsedUs += 4.0 * us;
    }
    d.assign(std::move(events));
    s.commit();
}

struct Figures
{
    double median = 0, p99 = 0, max = 0;
    std::size_t count = 0;
};

Figures lateness()
{
    std::vector<double> late;
    const int32_t n = TestCaptureCount();
    for (int32_t i = 0; i < n; ++i) {
        uint8_t b[8];
        int32_t len = 0;
        int64_t due = 0, sent = 0;
        TestCaptureGet(i, b, sizeof b, &len, &due, &sent);
        if (due >= 0) late.push_back(double(sent - due) / 1000.0);
    }
    Figures f;
    f.count = late.size();
    if (late.empty()) return f;
    std::sort(late.begin(), late.end());
    f.median = late[late.size() / 2];
    f.p99 = late[std::min(late.size() - 1, late.size() * 99 / 100)];
    f.max = late.back();
    return f;
}

void playback(double seconds)
{
    std::printf("== playback to the capture port (%.0f s of music)\n", seconds);
    ObjectsInit(4);
    // As in the program, the synthesizer has finished loading before anything plays.
    MidiPortSendShort(0xC0, 0, 0);
    tq::ports().synth().waitReady(std::chrono::seconds(30));
    SmfInit(0);
    buildDenseSong(seconds);
    TestCaptureOpen();
    const auto t0 = Clock::now();
    SmfPlay(0, 0, 0, 0, 0, 0, 0);
    while (IsPlaying() == 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double music = msSince(t0) / 1000.0;
    const Figures f = lateness();
    const double cpuMs = double(tq::playback().player().lastCpuNs()) / 1e6;
    std::printf("messages                         %zu (dropped %lld)\n", f.count,
                static_cast<long long>(tq::ports().capture().dropped()));
    std::printf("lateness median                  %8.4f ms\n", f.median);
    std::printf("lateness 99th percentile         %8.4f ms\n", f.p99);
    std::printf("lateness maximum                 %8.4f ms\n", f.max);
    const char* prio[] = {"normal", "raised (nice -10)", "real-time (SCHED_FIFO)"};
    std::printf("player scheduling                %s\n", prio[static_cast<int>(tq::playback().player().priority())]);
    std::printf("player CPU                       %8.2f ms per second of music (%.1f s played)\n", cpuMs / music,
                music);
    TestCaptureClose();
    ObjectsClose();
}

// StopPlaying in the middle of held notes until the play has ended (note-offs and all-notes-off sent); was under
// 200 ms. The median and maximum of ten stops.
void stopInHeldNotes()
{
    std::printf("== stop in the middle of held notes\n");
    std::vector<double> took;
    for (int run = 0; run < 10; ++run) {
        ObjectsInit(4);
        SmfInit(0);
        for (int ch = 0; ch < 2; ++ch)
            SmfAddEventNoPointer(0, 0, 0x90 + ch, 60 + 4 * ch, 100, 19200, "");
        TestCaptureOpen();
        SmfPlay(0, 0, 0, 0, 0, 0, 0);
        while (TestCaptureCount() < 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const auto t0 = Clock::now();
        StopPlaying();
        while (IsPlaying() == 1)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        took.push_back(msSince(t0));
        TestCaptureClose();
        ObjectsClose();
    }
    std::sort(took.begin(), took.end());
    std::printf("stop until the play has ended    %8.3f ms median, %8.3f ms maximum\n", took[took.size() / 2],
                took.back());
}

// A program change on channels 1-8 at every bar, each bar other programs (drums on bank 0 and 128 alike).
void addProgramChanges()
{
    tq::ApiCall call("bench");
    tq::Sequence& s = tq::engine().sequences.obtain(0);
    tq::SequenceData& d = s.beginEdit("bench");
    const int barTicks = 4 * d.division();
    const tq::Ticks last = d.lastTick();
    for (int bar = 0; bar * barTicks <= last; ++bar) {
        for (int ch = 0; ch < 8; ++ch) {
            tq::Event e;
            e.id = tq::engine().sequences.newEventId();
            e.tick = bar * barTicks;
            e.status = tq::status::Program + ch;
            e.d1 = (bar * 11 + ch * 16) % 128;
            d.insert(std::move(e));
        }
    }
    s.commit();
}

void playbackWithSynth(double seconds)
{
    std::printf("== playback with 8 channels on the built-in synthesizer, a program change on each every bar\n");
    TestSynthWithoutAudio();
    ObjectsInit(4);
    MidiPortSendShort(0xC0, 0, 0);
    tq::ports().synth().waitReady(std::chrono::seconds(30));
    SmfInit(0);
    buildDenseSong(seconds);
    addProgramChanges();
    TestCaptureOpen();
    for (int ch = 0; ch < 8; ++ch)
        MidiPortSetChannelDevice(ch, tq::MidiPorts::kSynthDevice);
    const auto t0 = Clock::now();
    SmfPlay(0, 0, 0, 0, 0, 0, 0);
    const double start = msSince(t0);
    const auto t1 = Clock::now();
    while (IsPlaying() == 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double music = msSince(t1) / 1000.0;
    const Figures f = lateness();
    const double cpuMs = double(tq::playback().player().lastCpuNs()) / 1e6;
    std::printf("SmfPlay (loads the song's programs) %8.1f ms\n", start);
    std::printf("captured messages                %zu (dropped %lld), synthesizer dropped %lld\n", f.count,
                static_cast<long long>(tq::ports().capture().dropped()),
                static_cast<long long>(tq::ports().synth().dropped()));
    std::printf("lateness median                  %8.4f ms\n", f.median);
    std::printf("lateness 99th percentile         %8.4f ms\n", f.p99);
    std::printf("lateness maximum                 %8.4f ms\n", f.max);
    std::printf("player CPU                       %8.2f ms per second of music (%.1f s played)\n", cpuMs / music,
                music);
    TestCaptureClose();
    ObjectsClose();
}

} // namespace

int main(int argc, char** argv)
{
    double seconds = 20;
    bool doStartup = true;
    bool doSynth = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--seconds=", 10) == 0)
            seconds = std::max(1.0, std::atof(argv[i] + 10));
        else if (std::strncmp(argv[i], "--margin-us=", 12) == 0)
            tq::Player::spinMarginNs = static_cast<tq::Nanos>(std::atof(argv[i] + 12) * 1000);
        else if (std::strcmp(argv[i], "--normal-priority") == 0)
            tq::Player::raisePriority = false;
        else if (std::strcmp(argv[i], "--skip-startup") == 0)
            doStartup = false;
        else if (std::strcmp(argv[i], "--skip-synth") == 0)
            doSynth = false;
        else {
            std::fprintf(stderr,
                         "usage: %s [--seconds=20] [--margin-us=N] [--normal-priority] [--skip-startup] "
                         "[--skip-synth]\n",
                         argv[0]);
            return 2;
        }
    }
    benchconditions::print(
        {"MIDI output: the engine's capture port; with the synthesizer, channels 1-8 on the built-in "
         "synthesizer without audio output (it renders into memory)"});
    if (doStartup) startup();
    playback(seconds);
    stopInHeldNotes();
    if (doSynth) playbackWithSynth(seconds);
    return 0;
}
