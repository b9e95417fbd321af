// The built-in synthesizer's rendering of real songs offline: the first 20 s of a MIDI file from the shared test
// data are rendered in a sound card's 256-frame blocks through SynthRenderer (FluidR3 General MIDI, 44.1 kHz, the
// program's settings), which ends released voices that can no longer be heard as the program does. Each iteration
// renders the stretch once; all sound off and a controller reset on every channel between iterations end every voice.
//
// Counters: voices (sounding, averaged over the checks), ended (released voices ended early per iteration).
// Arguments: the song (0 twinkle.kar, 1 Schubert_Standchen.mid, 2 mozart_aveverum.mid) and whether quiet voices
// are ended (1) or FluidSynth plays every release to its end (0).
// BM_VoiceCheck times the voice checks alone on the same render.
// BM_RenderSongPaced renders the same stretch at the pace a sound card asks for it: each block of the given size
// (256, the program's period, or 512) waits for its time, so the 20 s take 20 s, and the processor time is what
// playing the song costs. Between two blocks the thread sleeps, as the output's thread does, and its next block starts
// with colder caches; the difference to the offline render is that cost.
//   synth_song_render_bench --benchmark_repetitions=5 --benchmark_filter=-Paced
// With ZEL_RENDER_OUT=FILE set, the first iteration's sound is written there as raw interleaved 32-bit floats,
// to compare two builds' renders.

#include "engine/ports/FluidApi.h"
#include "engine/ports/QuietVoices.h"
#include "engine/ports/SoundFontLevels.h"
#include "engine/ports/SynthPort.h"
#include "engine/smf/SmfReader.h"

#include "BenchConditions.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <time.h>

namespace {

constexpr double kRate = 44100.0;
constexpr int kBlock = 256; // the program's audio period
constexpr std::int64_t kFrames = 20 * 44100;
const char* const kFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
const char* const kSongs[] = {"twinkle.kar", "Schubert_Standchen.mid", "mozart_aveverum.mid"};

struct Message
{
    std::int64_t frame = 0;
    std::vector<std::uint8_t> bytes;
};

// The file's channel messages and system exclusives at their output frames, in order; empty when it cannot be read.
std::vector<Message> messages(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    tq::smf::File file;
    std::string error;
    if (data.empty() || !tq::smf::read(data.data(), data.size(), file, error)) return {};
    struct Timed
    {
        std::uint32_t tick;
        std::size_t order;
        const tq::smf::RawEvent* event;
    };
    std::vector<Timed> all;
    for (const tq::smf::Track& track : file.tracks)
        for (const tq::smf::RawEvent& e : track.events)
            all.push_back({e.tick, all.size(), &e});
    std::stable_sort(all.begin(), all.end(), [](const Timed& a, const Timed& b) { return a.tick < b.tick; });
    std::vector<Message> out;
    double usPerQuarter = 500000, frameAtTempo = 0;
    std::uint32_t tickAtTempo = 0;
    for (const Timed& t : all) {
        const tq::smf::RawEvent& e = *t.event;
        const double frame = frameAtTempo + double(e.tick - tickAtTempo) * usPerQuarter / file.division * kRate / 1e6;
        if (e.status == 0xFF) {
            if (e.meta == 0x51 && e.length == 3) {
                const std::uint8_t* b = file.bytesOf(e);
                frameAtTempo = frame;
                tickAtTempo = e.tick;
                usPerQuarter = double((b[0] << 16) | (b[1] << 8) | b[2]);
            }
            continue;
        }
        Message m{static_cast<std::int64_t>(frame), {}};
        if (e.status == 0xF0) {
            m.bytes.push_back(0xF0);
            m.bytes.insert(m.bytes.end(), file.bytesOf(e), file.bytesOf(e) + e.length);
        } else if (e.status >= 0x80 && e.status < 0xF0) {
            const int kind = e.status & 0xF0;
            m.bytes = {e.status, e.d1};
            if (kind != 0xC0 && kind != 0xD0) m.bytes.push_back(e.d2);
        } else {
            continue;
        }
        out.push_back(std::move(m));
    }
    return out;
}

// Renders the song's first kFrames in blocks of `block` frames, offline or each block at its time from the start,
// ending quiet voices as the program does or not.
void renderSong(benchmark::State& state, int block, bool paced, bool endQuietVoices)
{
    const std::string song = kSongs[state.range(0)];
    const std::vector<Message> song_ = messages(std::string(ZEL_TESTDATA_DIR) + "/midi/" + song);
    if (song_.empty()) {
        state.SkipWithError(("the shared test data's " + song + " cannot be read").c_str());
        return;
    }
    std::string error;
    tq::SynthRenderer synth(kFont, kRate, error, endQuietVoices);
    if (!synth.ok()) {
        state.SkipWithError(error.c_str());
        return;
    }
    // The samples load on first use: once untimed.
    std::vector<float> frames(2 * std::size_t(block));
    for (const Message& m : song_)
        if ((m.bytes[0] & 0xF0) == 0xC0 || (m.bytes[0] & 0xF0) == 0xB0) synth.send(m.bytes.data(), m.bytes.size());
    synth.render(frames.data(), block);
    const char* outPath = std::getenv("ZEL_RENDER_OUT");
    std::FILE* out = outPath ? std::fopen(outPath, "wb") : nullptr;
    double voices = 0, checks = 0;
    const std::int64_t ended0 = synth.quietVoicesEnded();
    // The rendering thread's processor time over the renders (paced: counter core_percent, its share of one core).
    const auto threadSeconds = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    };
    double renderSeconds = 0;
    for (auto _ : state) {
        std::size_t next = 0;
        timespec start{};
        clock_gettime(CLOCK_MONOTONIC, &start);
        const double began = threadSeconds();
        for (std::int64_t frame = 0; frame < kFrames; frame += block) {
            if (paced) {
                const std::int64_t ns = start.tv_nsec + static_cast<std::int64_t>(double(frame) / kRate * 1e9);
                const timespec due{start.tv_sec + ns / 1000000000, ns % 1000000000};
                while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) == EINTR) {
                }
            }
            for (; next < song_.size() && song_[next].frame < frame + block; ++next)
                synth.send(song_[next].bytes.data(), song_[next].bytes.size());
            synth.render(frames.data(), block);
            if (out != nullptr) std::fwrite(frames.data(), sizeof(float), frames.size(), out);
            if (frame % 2048 == 0) {
                voices += synth.voices();
                checks += 1;
            }
        }
        renderSeconds += threadSeconds() - began;
        if (out != nullptr) {
            std::fclose(out);
            out = nullptr;
        }
        state.PauseTiming();
        for (std::uint8_t ch = 0; ch < 16; ++ch)
            for (std::uint8_t cc : {120, 121}) {
                const std::uint8_t off[] = {std::uint8_t(0xB0 | ch), cc, 0};
                synth.send(off, 3);
            }
        for (int i = 0; i < 8; ++i)
            synth.render(frames.data(), block);
        state.ResumeTiming();
    }
    state.counters["voices"] = checks > 0 ? voices / checks : 0;
    state.counters["ended"] = double(synth.quietVoicesEnded() - ended0) / double(state.iterations());
    if (paced)
        state.counters["core_percent"] = 100.0 * renderSeconds / (double(kFrames) / kRate * double(state.iterations()));
    state.SetLabel(song);
}

void BM_RenderSong(benchmark::State& state)
{
    renderSong(state, kBlock, false, state.range(1) != 0);
}

// Arguments: the song and the block size; quiet voices are ended as the program does.
void BM_RenderSongPaced(benchmark::State& state)
{
    renderSong(state, int(state.range(1)), true, true);
}

// The same render on a synthesizer of its own, timing only the voice checks (QuietVoices::check, every 2048
// frames): counter us_per_check, the mean time of one check.
void BM_VoiceCheck(benchmark::State& state)
{
    const std::string song = kSongs[state.range(0)];
    const std::vector<Message> song_ = messages(std::string(ZEL_TESTDATA_DIR) + "/midi/" + song);
    std::string why;
    if (song_.empty() || tq::loadFluid(why) == nullptr) {
        state.SkipWithError("the song or the synthesizer library is missing");
        return;
    }
    const tq::FluidApi& f = tq::fluid();
    fluid_settings_t* settings = f.new_fluid_settings();
    f.fluid_settings_setint(settings, "synth.dynamic-sample-loading", 1);
    f.fluid_settings_setnum(settings, "synth.sample-rate", kRate);
    f.fluid_settings_setint(settings, "synth.midi-channels", tq::QuietVoices::kSynthChannels);
    fluid_synth_t* synth = f.new_fluid_synth(settings);
    const int font = f.fluid_synth_sfload(synth, kFont, 1);
    tq::QuietVoices quiet;
    if (font < 0 || !quiet.install(synth, kRate, 10)) {
        state.SkipWithError("the SoundFont cannot be loaded");
    } else {
        quiet.useLevels(tq::SoundFontLevels::read(kFont, why), font);
        std::vector<float> block(2 * kBlock);
        double checkSeconds = 0, checks = 0;
        std::int64_t rendered = 0; // the check's frames never go back
        for (auto _ : state) {
            std::size_t next = 0;
            for (std::int64_t frame = 0; frame < kFrames; frame += kBlock) {
                for (; next < song_.size() && song_[next].frame < frame + kBlock; ++next)
                    tq::sendToSynth(synth, song_[next].bytes.data(), song_[next].bytes.size());
                if (frame % tq::QuietVoices::kCheckFrames == 0) {
                    const auto start = std::chrono::steady_clock::now();
                    quiet.check(rendered + frame);
                    checkSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                    checks += 1;
                }
                f.fluid_synth_write_float(synth, kBlock, block.data(), 0, 2, block.data(), 1, 2);
            }
            for (std::uint8_t ch = 0; ch < 16; ++ch)
                for (std::uint8_t cc : {120, 121})
                    f.fluid_synth_cc(synth, ch, cc, 0);
            f.fluid_synth_write_float(synth, kBlock, block.data(), 0, 2, block.data(), 1, 2);
            rendered += kFrames + kBlock;
        }
        state.counters["us_per_check"] = checks > 0 ? 1e6 * checkSeconds / checks : 0;
        state.counters["ended"] = double(quiet.ended()) / double(state.iterations());
        state.SetLabel(song);
    }
    quiet.detach();
    f.delete_fluid_synth(synth);
    f.delete_fluid_settings(settings);
}

} // namespace

BENCHMARK(BM_VoiceCheck)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderSong)
    ->ArgsProduct({{0, 1, 2}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

BENCHMARK(BM_RenderSongPaced)
    ->ArgsProduct({{0, 1, 2}, {kBlock, 2 * kBlock}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

int main(int argc, char** argv)
{
    return benchconditions::run(
        argc, argv, {"MIDI output: FluidSynth with the SoundFont named in the benchmark, rendered offline"});
}
