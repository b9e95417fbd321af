// The loop and arrangement engine on the capture port:
// - ArrangementFirstNote: from VorPlayStart until the player has sent the arrangement's first note (manual time;
//   counters first_note_ms as measured on the wall clock, first_note_due_ms as the player scheduled it);
// - LoopChangeAtNextBar / GeneratorChangeAtNextBar: a channel is given a MIDI loop (from the bundle's
//   "midiloops.mid") or a note generator at some point of a playing bar (600 bpm, 400 ms bars); counters:
//   off_bar_ms, how far the channel's first note lies from the next bar line (0: heard at the next bar), and
//   wait_ms, the time from the change to that note.

#include "engine/Engine.h"
#include "engine/EngineState.h"
#include "engine/tqseq.h"
#include "engine/tqseq_testing.h"
#include "engine/vor/VorArrangement.h"

#include "BenchConditions.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace {

using BenchClock = std::chrono::steady_clock;

void loadLoops()
{
    // ZEL_LOOPS_FILE names another loops file (a bench build without the bundle).
    const char* other = std::getenv("ZEL_LOOPS_FILE");
    std::ifstream in(other ? std::string(other) : std::string(ZEL_BUNDLE_BUILD_DIR) + "/edition2/Files/midiloops.mid",
                     std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SmfInit(96);
    if (!bytes.empty()) SmfLoad(96, bytes.data(), static_cast<int32_t>(bytes.size()));
    VorMidiLoopsInit();
}

void setUp()
{
    ObjectsClose();
    TestSynthWithoutAudio();
    ObjectsInit(2);
    SmfInit(0);
    TestCaptureOpen();
    loadLoops();
    VorSetArrangement(0, 0, 50, 600, 4, 4, "C Am F G");
}

void tearDown()
{
    VorPlayStop();
    TestCaptureClose();
    ObjectsClose();
}

// Index of the first note-on on `channel` from capture message `from`; -1 none yet.
int32_t firstNoteOn(int channel, int32_t from, int64_t* due)
{
    const int32_t n = TestCaptureCount();
    for (int32_t i = from; i < n; ++i) {
        uint8_t b[8];
        int32_t len = 0;
        int64_t d = 0, s = 0;
        TestCaptureGet(i, b, sizeof b, &len, &d, &s);
        if (len >= 3 && b[0] == 0x90 + channel && b[2] > 0) {
            if (due) *due = d;
            return i;
        }
    }
    return -1;
}

void ArrangementFirstNote(benchmark::State& state)
{
    setUp();
    const int32_t gen = VorAddInstrument(0, 0, 0, 1, 1, 48, 72, 8, 8, 0, 90, 90);
    VorActivateMidiLoop(0, 100000 + gen);
    VorActivatePercussion(0, 0);
    double worst = 0, sum = 0, dueSum = 0;
    for (auto _ : state) {
        VorPlayStop();
        TestCaptureOpen();
        const auto t0 = BenchClock::now();
        VorPlayStart();
        int64_t due = 0;
        while (firstNoteOn(0, 0, &due) < 0 && BenchClock::now() - t0 < std::chrono::seconds(5))
            std::this_thread::yield();
        const double s = std::chrono::duration<double>(BenchClock::now() - t0).count();
        state.SetIterationTime(s);
        worst = std::max(worst, s * 1000);
        sum += s * 1000;
        dueSum += double(due) / 1000;
    }
    state.counters["first_note_ms"] = sum / double(state.iterations());
    state.counters["first_note_max_ms"] = worst;
    state.counters["first_note_due_ms"] = dueSum / double(state.iterations());
    tearDown();
}

// Changes channel 1 at `fraction` of a bar, each iteration at another bar.
void changeAtNextBar(benchmark::State& state, bool loop)
{
    setUp();
    const int32_t gen = VorAddInstrument(0, 0, 0, 2, 1, 48, 72, 8, 8, 0, 90, 90);
    VorActivateMidiLoop(0, 100000 + gen);
    int32_t loopTag = 0; // the first instrument loop of the file
    for (int32_t k = 0;; ++k) {
        int32_t id = 0, ch = 0, p = 0, m = 0, l = 0, v = 0;
        char name[512];
        VorGetLoop(k, &id, &ch, &p, &m, &l, &v, name);
        if (id < 0) break;
        if (ch != 9 && ch != 10) {
            loopTag = k;
            break;
        }
    }
    const int32_t other = VorAddInstrument(0, 0, 0, 2, 1, 48, 72, 8, 8, 8, 90, 90);
    VorPlayStart();
    double offSum = 0, offWorst = 0, waitSum = 0;
    int iteration = 0;
    for (auto _ : state) {
        // Channel 2 falls silent at the next bar line; wait past it, then for a point `fraction` into a bar
        // (bars of 1920 ticks).
        int64_t silentFrom = 0;
        {
            tq::ApiCall call("bench");
            silentFrom = tq::vor::arrangement().nextBarTick();
            tq::vor::arrangement().activate(1, -1);
        }
        const double fraction = 0.15 + 0.2 * (iteration++ % 4);
        int32_t status = 0, pos = 0;
        int64_t tickNow = 0;
        while (GetSeqPlayTime() / 1000 < silentFrom + 10) {
            VorGetPlayingStatus(&status, &pos);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        do {
            VorGetPlayingStatus(&status, &pos);
            tickNow = GetSeqPlayTime() / 1000;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        } while (double(tickNow % 1920) / 1920.0 < fraction || double(tickNow % 1920) / 1920.0 > fraction + 0.05);
        const int32_t from = TestCaptureCount();
        int64_t nextBarTick = 0;
        const auto t0 = BenchClock::now();
        {
            tq::ApiCall call("bench");
            nextBarTick = tq::vor::arrangement().nextBarTick();
        }
        VorActivateMidiLoop(1, loop ? loopTag : 100000 + other);
        int64_t due = 0;
        while (firstNoteOn(1, from, &due) < 0 && BenchClock::now() - t0 < std::chrono::seconds(5)) {
            VorGetPlayingStatus(&status, &pos);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        const double wait = std::chrono::duration<double>(BenchClock::now() - t0).count();
        state.SetIterationTime(wait);
        const double barMs = double(nextBarTick) * 100.0 / 480.0; // 600 bpm: 100 ms a quarter
        const double off = double(due) / 1000.0 - barMs;
        offSum += off;
        offWorst = std::max(offWorst, std::abs(off));
        waitSum += wait * 1000;
    }
    state.counters["off_bar_ms"] = offSum / double(state.iterations());
    state.counters["off_bar_max_ms"] = offWorst;
    state.counters["wait_ms"] = waitSum / double(state.iterations());
    tearDown();
}

void LoopChangeAtNextBar(benchmark::State& state)
{
    changeAtNextBar(state, true);
}

void GeneratorChangeAtNextBar(benchmark::State& state)
{
    changeAtNextBar(state, false);
}

} // namespace

BENCHMARK(ArrangementFirstNote)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(LoopChangeAtNextBar)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);
BENCHMARK(GeneratorChangeAtNextBar)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);
int main(int argc, char** argv)
{
    return benchconditions::run(argc, argv, {"MIDI output: every channel to the engine's capture port (no sound)"});
}
