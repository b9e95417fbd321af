// Timing of the built-in synthesizer as heard: a file of short drum notes on a 120 bpm sixteenth grid is played
// through the program's playback path (SmfPlay, the player thread, the synthesizer's writer) into the
// synthesizer, whose output is a paced output in memory asking for a sound card's period of frames in real
// time (tools/render). Each note's onset is found in the rendered sound and compared with its due time,
// both counted from the first note.
//
// Counters: worst_ms and median_ms (|onset - due| over the notes), notes found, late (messages applied after
// their sample position had passed). Argument: the output's period in frames.
//   render_timing_bench --benchmark_repetitions=5

#include "../tools/render/RenderPlay.h"

#include "BenchConditions.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kNotes = 64;
constexpr int kDivision = 480;
constexpr int kStep = kDivision / 4; // a sixteenth
constexpr int kFirstTick = kDivision;

void varLen(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    std::uint8_t b[5];
    int n = 0;
    b[n++] = v & 0x7F;
    while ((v >>= 7) != 0)
        b[n++] = static_cast<std::uint8_t>(0x80 | (v & 0x7F));
    while (n > 0)
        out.push_back(b[--n]);
}

// Claves (key 75) on channel 10, dry (no reverb, no chorus), a 32nd note long on every sixteenth at 120 bpm.
std::vector<std::uint8_t> drumGrid()
{
    std::vector<std::uint8_t> track;
    auto event = [&](std::uint32_t delta, std::initializer_list<std::uint8_t> bytes) {
        varLen(track, delta);
        track.insert(track.end(), bytes);
    };
    event(0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});
    event(0, {0xB9, 91, 0});
    event(0, {0xB9, 93, 0});
    event(0, {0xB9, 7, 127});
    std::uint32_t tick = 0;
    for (int i = 0; i < kNotes; ++i) {
        const std::uint32_t on = kFirstTick + static_cast<std::uint32_t>(i * kStep);
        event(on - tick, {0x99, 75, 110});
        event(kStep / 2, {0x89, 75, 0});
        tick = on + kStep / 2;
    }
    event(kDivision, {0xFF, 0x2F, 0x00});
    std::vector<std::uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, kDivision >> 8, kDivision & 0xFF,
                                      'M', 'T', 'r', 'k'};
    const auto n = static_cast<std::uint32_t>(track.size());
    for (int s = 24; s >= 0; s -= 8)
        file.push_back(static_cast<std::uint8_t>(n >> s));
    file.insert(file.end(), track.begin(), track.end());
    return file;
}

void BM_DrumOnsets(benchmark::State& state)
{
    const int period = static_cast<int>(state.range(0));
    const std::vector<std::uint8_t> midi = drumGrid();
    double worst = 0, median = 0;
    std::size_t found = 0;
    std::int64_t late = 0;
    for (auto _ : state) {
        const render::Rendering r = render::play(midi, period);
        if (!r.error.empty()) {
            state.SkipWithError(r.error.c_str());
            return;
        }
        const std::vector<std::int64_t> at = render::onsets(r.frames, 0.04f, 2000);
        if (const char* keep = std::getenv("RENDER_BENCH_WAV")) render::writeWav(keep, r.frames);
        found = at.size();
        late = r.lateMessages;
        if (at.size() != kNotes) {
            const std::string why = "found " + std::to_string(at.size()) + " of the notes in the rendered sound";
            state.SkipWithError(why.c_str());
            return;
        }
        const double framesPerStep = 0.125 * render::kSampleRate; // a sixteenth at 120 bpm
        std::vector<double> errors;
        for (int i = 0; i < kNotes; ++i)
            errors.push_back(std::fabs(double(at[i] - at[0]) - i * framesPerStep) * 1000.0 / render::kSampleRate);
        std::sort(errors.begin(), errors.end());
        worst = errors.back();
        median = errors[errors.size() / 2];
    }
    state.counters["worst_ms"] = worst;
    state.counters["median_ms"] = median;
    state.counters["notes"] = static_cast<double>(found);
    state.counters["late"] = static_cast<double>(late);
}
BENCHMARK(BM_DrumOnsets)->Arg(512)->Arg(1024)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return benchconditions::run(argc, argv,
                                {"MIDI output: the built-in synthesizer with the SoundFont above, into an output in "
                                 "memory that asks for the argument's period of frames in real time"});
}
