// Play to sound with the built-in synthesizer: a song of nine instruments (eight programs and the drums, every
// channel sounding on the first beat) is opened (SmfLoad) in a fresh synthesizer with the default SoundFont,
// then played (SmfPlay). The synthesizer's output is the paced output in memory (a sound card's 512-frame period
// in real time, tools/render). Counters, in milliseconds:
//   open_ms     the SmfLoad call (the program's thread)
//   loaded_ms   from SmfLoad until the samples the song needs are loaded in the background
//   play_ms     the SmfPlay call (the program's thread)
//   sound_ms    from the SmfPlay call to the first sound in the rendered output
//   wall_ms     from the SmfPlay call until the output has rendered that sound (steady clock)
//   audio_cpu_ms, writer_cpu_ms, loader_cpu_ms   the processor time of the output's thread, the synthesizer's
//               writer and its sample loader from SmfLoad to the sound: the thread that loads the song's samples
//               shows (the output's thread should not: it would hold the sound up while it reads them)
// The play starts once the samples are loaded, as when a user presses Play after opening a song; with
// --play_at_once it starts right after the open; with --after_rest once the synthesizer's output has rested and
// was paused (the output opens again at Play: sound_ms then counts from its first request, wall_ms from the call).
//   play_start_bench --benchmark_repetitions=5

#include "engine/ports/MidiPorts.h"
#include "engine/tqseq.h"
#include "engine/tqseq_testing.h"

#include "BenchConditions.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msBetween(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// The milliseconds the threads of this process with that name have run so far (their schedstat).
double threadRunMs(const char* name)
{
    double ms = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string n;
        std::getline(comm, n);
        if (n != name) continue;
        std::ifstream stat(task.path() / "schedstat");
        double ns = 0;
        if (stat >> ns) ms += ns / 1e6;
    }
    return ms;
}

struct ThreadTimes
{
    double audio = threadRunMs("zel paced out");
    double writer = threadRunMs("zel synth");
    double loader = threadRunMs("zel synth load");
};

bool playAtOnce = false;
bool afterRest = false;

std::vector<std::uint8_t> song()
{
    std::vector<std::uint8_t> t;
    const int programs[8] = {0, 24, 32, 48, 56, 73, 80, 88};
    for (int ch = 0; ch < 8; ++ch)
        t.insert(t.end(), {0, static_cast<std::uint8_t>(0xC0 | ch), static_cast<std::uint8_t>(programs[ch])});
    for (int ch = 0; ch < 8; ++ch)
        t.insert(t.end(), {0, static_cast<std::uint8_t>(0x90 | ch), static_cast<std::uint8_t>(60 + ch), 100});
    t.insert(t.end(), {0, 0x99, 36, 100});
    t.insert(t.end(), {0x83, 0x60, 0x89, 36, 0});
    for (int ch = 0; ch < 8; ++ch)
        t.insert(t.end(), {0, static_cast<std::uint8_t>(0x80 | ch), static_cast<std::uint8_t>(60 + ch), 0});
    t.insert(t.end(), {0, 0xFF, 0x2F, 0});
    std::vector<std::uint8_t> f = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k'};
    const auto n = static_cast<std::uint32_t>(t.size());
    for (int s = 24; s >= 0; s -= 8)
        f.push_back(static_cast<std::uint8_t>(n >> s));
    f.insert(f.end(), t.begin(), t.end());
    return f;
}

void quiet(int32_t, const char*) {}

void BM_PlayToSound(benchmark::State& state)
{
    const std::vector<std::uint8_t> bytes = song();
    TestSynthPacedOutput(512);
    StartLog(quiet);
    double open = 0, loaded = 0, play = 0, sound = 0, wall = 0, audioCpu = 0, writerCpu = 0, loaderCpu = 0;
    for (auto _ : state) {
        ObjectsInit(1);
        for (int32_t ch = 0; ch < 16; ++ch)
            MidiPortSetChannelDevice(ch, 0);
        MidiPortSendShort(0xBF, 121, 0); // the synthesizer starts now
        if (!tq::ports().synth().waitReady(std::chrono::seconds(60))) {
            state.SkipWithError("the synthesizer did not start");
            return;
        }
        const ThreadTimes before;
        const auto t0 = Clock::now();
        SmfLoad(0, bytes.data(), static_cast<int32_t>(bytes.size()));
        const auto t1 = Clock::now();
        auto t2 = t1;
        if (!playAtOnce) {
            while (!tq::ports().synth().preloaded() && Clock::now() - t1 < std::chrono::seconds(30))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            t2 = Clock::now();
        }
        if (afterRest) {
            const auto restFrom = Clock::now();
            while (!tq::ports().synth().outputPaused() && Clock::now() - restFrom < std::chrono::seconds(60))
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (!tq::ports().synth().outputPaused()) {
                state.SkipWithError("the output did not rest");
                return;
            }
        }
        TestSynthTakeRendered(nullptr, 0);
        const auto t3 = Clock::now();
        SmfPlay(0, 0, 0, 0, 0, 0, 0);
        const auto t4 = Clock::now();
        // The first sound: frames rendered since the call, at the output's real-time pace.
        std::int64_t frames = 0;
        bool heard = false;
        auto t5 = t3;
        std::vector<float> chunk(2 * 4096);
        while (!heard && Clock::now() - t3 < std::chrono::seconds(10)) {
            const int32_t n = TestSynthTakeRendered(chunk.data(), 4096);
            for (int32_t i = 0; i < n && !heard; ++i) {
                if (std::fabs(chunk[2 * i]) > 1e-4f || std::fabs(chunk[2 * i + 1]) > 1e-4f)
                    heard = true;
                else
                    ++frames;
            }
            if (heard) t5 = Clock::now();
            if (n == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const ThreadTimes after;
        audioCpu = after.audio - before.audio;
        writerCpu = after.writer - before.writer;
        loaderCpu = after.loader - before.loader;
        StopPlaying();
        ObjectsClose();
        open = msBetween(t0, t1);
        loaded = msBetween(t1, t2);
        play = msBetween(t3, t4);
        sound = heard ? double(frames) * 1000.0 / 44100.0 : -1;
        wall = heard ? msBetween(t3, t5) : -1;
    }
    state.counters["open_ms"] = open;
    state.counters["loaded_ms"] = loaded;
    state.counters["play_ms"] = play;
    state.counters["sound_ms"] = sound;
    state.counters["wall_ms"] = wall;
    state.counters["audio_cpu_ms"] = audioCpu;
    state.counters["writer_cpu_ms"] = writerCpu;
    state.counters["loader_cpu_ms"] = loaderCpu;
}
BENCHMARK(BM_PlayToSound)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--play_at_once") == 0)
            playAtOnce = true;
        else if (std::strcmp(argv[i], "--after_rest") == 0)
            afterRest = true;
    benchconditions::print({"MIDI output: the built-in synthesizer with the SoundFont above, into an output in memory "
                            "that asks for 512 frames at a time in real time"});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
