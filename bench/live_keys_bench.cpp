// Live keys on the capture port: a key press (note, voice, chord) until its message is in the engine's output,
// and a chord played on the MIDI input until the accompaniment plays it (it must be at the next beat).

#include "../tests/support/TestData.h"
#include "engine/tqseq.h"
#include "engine/tqseq_testing.h"

#include "BenchConditions.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* const kStyle = "styles/16beat.S556.prs";

using Clock = std::chrono::steady_clock;

bool loadLiveStyle()
{
    const std::string path = zeltest::testDataPath(kStyle);
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
    int32_t id = -2;
    StyleLoad(&id, bytes.data(), -1, -1, path.c_str(), static_cast<int32_t>(bytes.size()));
    return id >= 0;
}

void startEngine()
{
    ObjectsClose();
    ObjectsInit(4);
    TestSynthWithoutAudio();
    TestCaptureOpen();
}

void stopEngine()
{
    StopPlaying();
    TestCaptureClose();
    ObjectsClose();
}

// Press and release of one key; the time is from the press until the press's first message is captured.
void keyToOutput(benchmark::State& state, int type)
{
    startEngine();
    // key 0: note, key 1: voice 3 (one layer on channel 1), key 2: MIDI bytes
    LiveSetKeyAction(0, 4, 0, 0, 60, 0, 0, -1, "", "", 0, 0, "C", "");
    SetVoiceChannel(3, 0, 1, 0, 20, 0, 0, 100, 64, 0, 0, 0, 1);
    LiveSetKeyAction(1, 2, 0, 3, 60, 0, 0, -1, "", "", 0, 0, "Organ", "");
    LiveSetKeyAction(2, 5, 0, 0, 60, 0, 0, -1, "B0 40 7F", "B0 40 00", 0, 0, "Sustain", "");
    const int key = type == 4 ? 0 : type == 2 ? 1 : 2;
    int32_t fileType = 0, length = 0;
    char file[512];
    uint8_t info[4000];
    double worst = 0;
    LiveDoKeyAction(0, key, 0, &fileType, file, info, &length); // the first press opens the output
    LiveDoKeyAction(0, key, 1, &fileType, nullptr, info, &length);
    for (auto _ : state) {
        const int32_t before = TestCaptureCount();
        const auto t0 = Clock::now();
        LiveDoKeyAction(0, key, 0, &fileType, file, info, &length);
        while (TestCaptureCount() == before) {
        }
        const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
        worst = std::max(worst, us);
        state.PauseTiming();
        LiveDoKeyAction(0, key, 1, &fileType, nullptr, info, &length);
        if (TestCaptureCount() > 100000) {
            TestCaptureClose();
            TestCaptureOpen();
        }
        state.ResumeTiming();
    }
    state.counters["worst_us"] = worst;
    stopEngine();
}

void BM_NoteKeyToOutput(benchmark::State& state)
{
    keyToOutput(state, 4);
}
BENCHMARK(BM_NoteKeyToOutput)->Unit(benchmark::kMicrosecond);

void BM_VoiceKeyToOutput(benchmark::State& state)
{
    keyToOutput(state, 2);
}
BENCHMARK(BM_VoiceKeyToOutput)->Unit(benchmark::kMicrosecond);

void BM_MidiBytesKeyToOutput(benchmark::State& state)
{
    keyToOutput(state, 5);
}
BENCHMARK(BM_MidiBytesKeyToOutput)->Unit(benchmark::kMicrosecond);

// A chord key while the accompaniment plays: the engine's work for the press (the accompaniment is generated
// again from the next beat and the player woken).
void BM_ChordKeyWhilePlaying(benchmark::State& state)
{
    ZEL_BENCH_SKIP_WITHOUT_TESTDATA(state, kStyle);
    startEngine();
    if (!loadLiveStyle()) {
        state.SkipWithError("style not loaded");
        return;
    }
    LiveSetKeyAction(0, 3, 0, 0, 60, 5, 0, -1, "", "", 0, 0, "F", "");
    LiveSetKeyAction(1, 3, 0, 0, 60, 7, 19, -1, "", "", 0, 0, "G7", "");
    LiveSetChord(0, 0, -1);
    int32_t fileType = 0, length = 0;
    char file[512];
    uint8_t info[4000];
    int i = 0;
    for (auto _ : state) {
        LiveDoKeyAction(0, (i++) & 1, 0, &fileType, file, info, &length);
        state.PauseTiming();
        LiveDoKeyAction(0, 0, 1, &fileType, nullptr, info, &length);
        state.ResumeTiming();
    }
    stopEngine();
}
BENCHMARK(BM_ChordKeyWhilePlaying)->Unit(benchmark::kMicrosecond)->Iterations(200);

// A chord played on the MIDI input while the accompaniment plays at 240 bpm (a beat is 250 ms, 480 ticks): the
// live window's poll (LiveGetActions every 2 ms) hands it to the arranger. Counters: the share of chords that
// took effect on the next beat (the dashboard's chord changes in that beat), the worst distance of that change
// from the beat in microseconds (at most one poll), and the worst lateness of a message of the player.
void BM_MidiChordToNextBeat(benchmark::State& state)
{
    ZEL_BENCH_SKIP_WITHOUT_TESTDATA(state, kStyle);
    startEngine();
    if (!loadLiveStyle()) {
        state.SkipWithError("style not loaded");
        return;
    }
    SetPrefLiveControl(0, 0, 59, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0);
    LiveSetTempo(240);
    LiveSetChord(0, 0, -1);
    int32_t a[5];
    LiveGetActions(&a[0], &a[1], &a[2], &a[3], &a[4]);
    const auto chordShown = [] {
        char part[20], chord[20], voice[512];
        int32_t v[20];
        LiveGetDashboardInfo(part, chord, &v[0], &v[1], voice, &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9],
                             &v[10], &v[11], &v[12], &v[13], &v[14], &v[15], &v[16], &v[17], &v[18], &v[19]);
        return std::string(chord);
    };
    const int roots[] = {5, 7, 9, 0};
    const char* const names[] = {"F", "G", "A", "C"};
    int n = 0;
    int64_t onBeat = 0, changes = 0;
    double worstMissUs = 0;
    for (auto _ : state) {
        const int root = roots[n % 4];
        const std::string name = names[n++ % 4];
        // Play the chord early in a beat, as a musician does (not in the last instant before the next one).
        while ((GetSeqPlayTime() / 1000) % 480 > 120)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        const int64_t nextBeat = ((GetSeqPlayTime() / 1000) / 480 + 1) * 480;
        const uint8_t on[] = {0x90, uint8_t(36 + root), 90, 0x90, uint8_t(40 + root), 90, 0x90, uint8_t(43 + root), 90};
        for (int k = 0; k < 9; k += 3)
            TestMidiInput(on + k, 3);
        int64_t shownAt = -1;
        const auto until = Clock::now() + std::chrono::seconds(3);
        while (shownAt < 0 && Clock::now() < until) {
            LiveGetActions(&a[0], &a[1], &a[2], &a[3], &a[4]);
            if (chordShown() == name)
                shownAt = GetSeqPlayTime() / 1000;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        const uint8_t off[] = {0x80, uint8_t(36 + root), 0, 0x80, uint8_t(40 + root), 0, 0x80, uint8_t(43 + root), 0};
        for (int k = 0; k < 9; k += 3)
            TestMidiInput(off + k, 3);
        ++changes;
        if (shownAt >= nextBeat && shownAt < nextBeat + 480) ++onBeat;
        worstMissUs = std::max(worstMissUs, shownAt < 0 ? 250000.0 : double(shownAt - nextBeat) * 250000.0 / 480.0);
    }
    int64_t worstLate = 0;
    for (int32_t i = 0; i < TestCaptureCount(); ++i) {
        uint8_t b[3];
        int32_t len = 0;
        int64_t due = -1, sent = -1;
        TestCaptureGet(i, b, 3, &len, &due, &sent);
        if (due >= 0) worstLate = std::max(worstLate, sent - due);
    }
    state.counters["on_next_beat"] = double(onBeat) / double(std::max<int64_t>(1, changes));
    state.counters["worst_after_beat_us"] = worstMissUs;
    state.counters["worst_send_late_us"] = double(worstLate);
    stopEngine();
}
BENCHMARK(BM_MidiChordToNextBeat)->Unit(benchmark::kMillisecond)->Iterations(12)->UseRealTime();

// A function key while the accompaniment plays at 240 bpm (a tick is 250000/480 us): from the press until the
// first message of the change is in the output. A volume key (19, volume 20 back between presses) sends channel
// volume at once, a part switch (33, switched on again between presses) all-notes-off at once; a transposition key (31
// and 32 in turn) is heard with the band's next note on a channel that is not the drums', made again at the new pitch
// (counter note_wait_us: how much of that time the band's pattern had no note due yet). Counter press_us: the engine's
// own time for the press.
void functionKeyToChange(benchmark::State& state, int function)
{
    ZEL_BENCH_SKIP_WITHOUT_TESTDATA(state, kStyle);
    startEngine();
    if (!loadLiveStyle()) {
        state.SkipWithError("style not loaded");
        return;
    }
    LiveSetKeyAction(0, 1, function, 0, 60, 0, 0, -1, "", "", 0, 0, "", "");
    // key 1: the opposite change (down, unmuted, down), pressed between the timed presses except for the
    // transposition, whose both ways are timed
    LiveSetKeyAction(1, 1, function + (function == 33 ? 0 : 1), 0, 60, 0, 0, -1, "", "", 0, 0, "", "");
    LiveSetTempo(240);
    LiveSetChord(0, 0, -1);
    int32_t fileType = 0, length = 0;
    char file[512];
    uint8_t info[4000];
    int i = 0;
    double pressUs = 0, waitUs = 0;
    std::vector<uint8_t> b(512);
    const auto isChange = [&](int32_t index, double pressedAtUs) {
        int32_t len = 0;
        int64_t due = -1, sent = -1;
        TestCaptureGet(index, b.data(), 512, &len, &due, &sent);
        if (len < 3) return false;
        if (function == 19) return (b[0] & 0xF0) == 0xB0 && b[1] == 7;
        if (function == 33) return (b[0] & 0xF0) == 0xB0 && b[1] == 123;
        if ((b[0] & 0xF0) != 0x90 || b[2] == 0 || (b[0] & 0x0F) == 9 || (b[0] & 0x0F) == 8) return false;
        waitUs += std::max(0.0, double(due) - pressedAtUs);
        return true;
    };
    for (auto _ : state) {
        const int32_t before = TestCaptureCount();
        const double pressedAtUs = double(GetSeqPlayTime()) / 1000.0 * 250000.0 / 480.0;
        const auto t0 = Clock::now();
        const int key = function == 31 ? (i++) & 1 : 0;
        LiveDoKeyAction(0, key, 0, &fileType, file, info, &length);
        pressUs += std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
        bool seen = false;
        for (int32_t next = before; !seen;) {
            for (; next < TestCaptureCount() && !seen; ++next)
                seen = isChange(next, pressedAtUs);
            if (!seen) std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        state.PauseTiming();
        LiveDoKeyAction(0, key, 1, &fileType, nullptr, info, &length);
        if (function != 31) {
            LiveDoKeyAction(0, 1, 0, &fileType, file, info, &length);
            LiveDoKeyAction(0, 1, 1, &fileType, nullptr, info, &length);
        }
        state.ResumeTiming();
    }
    const double n = double(std::max<int64_t>(1, int64_t(state.iterations())));
    state.counters["press_us"] = pressUs / n;
    if (function == 31) state.counters["note_wait_us"] = waitUs / n;
    stopEngine();
}

void BM_VolumeKeyToOutput(benchmark::State& state)
{
    functionKeyToChange(state, 19);
}
BENCHMARK(BM_VolumeKeyToOutput)->Unit(benchmark::kMicrosecond)->Iterations(50)->UseRealTime();

void BM_PartSwitchKeyToOutput(benchmark::State& state)
{
    functionKeyToChange(state, 33);
}
BENCHMARK(BM_PartSwitchKeyToOutput)->Unit(benchmark::kMicrosecond)->Iterations(50)->UseRealTime();

void BM_TransposeKeyToFirstNote(benchmark::State& state)
{
    functionKeyToChange(state, 31);
}
BENCHMARK(BM_TransposeKeyToFirstNote)->Unit(benchmark::kMicrosecond)->Iterations(20)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return benchconditions::run(argc, argv, {"MIDI output: every channel to the engine's capture port (no sound)"});
}
