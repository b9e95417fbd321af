// The style wizard on a 100-bar song.
//
//   wizard_bench [benchmark flags]
//
// The song: a format-0 file at 480 ticks per quarter in 4/4, 100 bars: drums on channel 10 (kick and snare on
// the beats, hi-hat in sixteenths), a bass in eighths on channel 2, four-note chords per half bar on channel 1,
// a pad on channel 5 and a melody in eighths on channel 4 (about 5,400 notes). Loaded as song 0.
//   BM_WizardBuild: WizardInit, then the 16 rows of the wizard, each 6 bars of the song (row r from bar
//   1 + 6r, so the rows cover the whole song), the channels as WizardInit proposes, 3 repeats in the rows
//   that have them, a fill, fade in and fade out as the wizard proposes, then WizardFinish: the whole build
//   of the style as OK makes it.

#include "engine/tqseq.h"
#include "engine/tqseq_testing.h"

#include "BenchConditions.h"

#include <benchmark/benchmark.h>

#include "BenchMidi.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kBars = 100;

struct WizNote
{
    int32_t tick, channel, pitch, length;
};

std::string hundredBarSong()
{
    std::vector<WizNote> notes;
    const int chords[4][4] = {{60, 64, 67, 72}, {57, 60, 64, 69}, {53, 57, 60, 65}, {55, 59, 62, 67}};
    for (int bar = 0; bar < kBars; ++bar) {
        const int32_t t = bar * 1920;
        const int* chord = chords[bar % 4];
        for (int s = 0; s < 16; ++s)
            notes.push_back({t + s * 120, 9, 42, 60});
        for (int beat = 0; beat < 4; ++beat)
            notes.push_back({t + beat * 480, 9, beat % 2 ? 38 : 36, 100});
        for (int e = 0; e < 8; ++e) {
            notes.push_back({t + e * 240, 1, chord[e % 2 ? 2 : 0] - 24, 200});
            notes.push_back({t + e * 240, 3, chord[e % 4] + 12, 220});
        }
        for (int half = 0; half < 2; ++half)
            for (int k = 0; k < 4; ++k)
                notes.push_back({t + half * 960, 0, chord[k], 900});
        for (int k = 0; k < 3; ++k)
            notes.push_back({t, 4, chord[k] - 12, 1900});
    }
    // Note-on and note-off messages in time order.
    std::vector<std::array<int32_t, 4>> msgs; // tick, off first, status, pitch
    for (const WizNote& n : notes) {
        msgs.push_back({n.tick, 1, 0x90 + n.channel, n.pitch});
        msgs.push_back({n.tick + n.length, 0, 0x80 + n.channel, n.pitch});
    }
    std::sort(msgs.begin(), msgs.end());
    std::string track;
    int32_t now = 0;
    for (const auto& m : msgs) {
        benchmidi::appendVlq(track, uint32_t(m[0] - now));
        now = m[0];
        track += char(m[2]);
        track += char(m[3]);
        track += char(m[1] ? 96 : 0);
    }
    track += std::string("\x00\xFF\x2F\x00", 4);
    return benchmidi::singleTrackFile(track);
}

void loadWizardSong()
{
    static bool loaded = false;
    if (loaded) return;
    ObjectsInit(4);
    const std::string song = hundredBarSong();
    SmfLoad(0, song.data(), int32_t(song.size()));
    loaded = true;
}

const char* const kWizardRows[16] = {"Main A",     "Main B",     "Main C",     "Main D",    "Fill In AA", "Fill In BB",
                                     "Fill In CC", "Fill In DD", "Intro A",    "Intro B",   "Intro C",    "Ending A",
                                     "Ending B",   "Ending C",   "Fill In AB", "Fill In BA"};

void BM_WizardBuild(benchmark::State& state)
{
    loadWizardSong();
    int32_t events = 0;
    for (auto _ : state) {
        int32_t first = 0;
        std::array<uint8_t, 16> map{};
        WizardInit(&first, map.data());
        for (int r = 0; r < 16; ++r) {
            const std::string name = kWizardRows[r];
            const bool repeats = r <= 3 || (r >= 8 && r <= 13);
            const int effect = name.find("Fill") != std::string::npos     ? 1
                               : name.find("Intro") != std::string::npos  ? 3
                               : name.find("Ending") != std::string::npos ? 2
                                                                          : 0;
            WizardPartAdd(name.c_str(), 1 + 6 * r, 6, map.data(), 0, effect, 100, repeats ? 3 : 0);
        }
        const int32_t id = WizardFinish();
        benchmark::DoNotOptimize(id);
        state.PauseTiming();
        events = SmfGetLastTick(100 + id);
        state.ResumeTiming();
    }
    state.counters["style_last_tick"] = events;
}
BENCHMARK(BM_WizardBuild)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // No SoundFont, no audio output: the synthesizer loads nothing beside the measured calls.
    setenv("ZEL_SOUNDFONT", "/nonexistent/none.sf2", 1);
    TestSynthWithoutAudio();
    return benchconditions::run(argc, argv, {"MIDI output: none (nothing is played)"});
}
