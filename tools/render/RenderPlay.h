#pragma once

// Plays a MIDI file through the program's playback path (SmfPlay, the player thread and its due times, the
// built-in synthesizer's writer thread) into the synthesizer, whose audio output is a paced output in memory
// that asks for a fixed period of frames in real time, as a sound card does. No audio device is needed.
// Shared by tools/render.sh and the render benchmark; header-only.

#include "engine/ports/MidiPorts.h"
#include "engine/tqseq.h"
#include "engine/tqseq_testing.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace render {

constexpr int kSampleRate = 44100;

struct Rendering
{
    std::vector<float> frames; // interleaved stereo, from the SmfPlay call on
    std::string error;
    std::int64_t lateMessages = 0; // messages the synthesizer applied after their sample position had passed
};

inline void quietLog(int32_t, const char*) {}

// Starts the engine with the paced output (once per process).
inline bool startEngine(int period, std::string& error)
{
    static bool started = false;
    if (started) return true;
    if (TestSynthPacedOutput(period) != 0) {
        error = "the period must be 16 to 16384 frames";
        return false;
    }
    StartLog(quietLog);
    ObjectsInit(1);
    MidiPortSendShort(0xBF, 121, 0); // wakes the synthesizer's loader now rather than after its start-up delay
    if (!tq::ports().synth().waitReady(std::chrono::seconds(60))) {
        error = "the built-in synthesizer did not start";
        return false;
    }
    started = true;
    return true;
}

// Plays the file and keeps what the synthesizer rendered until its last voice ended (at most `tailMs` after the
// play).
inline Rendering play(const std::vector<std::uint8_t>& midi, int period, int tailMs = 4000)
{
    Rendering r;
    if (!startEngine(period, r.error)) return r;
    if (SmfLoad(0, midi.data(), static_cast<int32_t>(midi.size())) != 0) {
        r.error = "the MIDI file cannot be read";
        return r;
    }
    for (int32_t ch = 0; ch < 16; ++ch)
        MidiPortSetChannelDevice(ch, 0);
    const std::int64_t lateBefore = tq::ports().synth().lateMessages();
    TestSynthTakeRendered(nullptr, 0);
    SmfPlay(0, 0, 0, 0, 0, 0, 0);
    std::vector<float> chunk(2 * 8192);
    auto take = [&] {
        for (int32_t n; (n = TestSynthTakeRendered(chunk.data(), 8192)) > 0;)
            r.frames.insert(r.frames.end(), chunk.begin(), chunk.begin() + 2 * n);
    };
    while (IsPlaying() == 1) {
        take();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(tailMs);
    // The output's latency and the voices' release.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    while (tq::ports().synth().activeVoices() > 0 && std::chrono::steady_clock::now() < until) {
        take();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    take();
    r.lateMessages = tq::ports().synth().lateMessages() - lateBefore;
    return r;
}

// 16-bit stereo PCM.
inline bool writeWav(const std::string& path, const std::vector<float>& interleaved)
{
    std::ofstream out(path, std::ios::binary);
    if (!out) return false;
    const auto dataBytes = static_cast<std::uint32_t>(interleaved.size() * 2);
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(2);
    u32(kSampleRate);
    u32(kSampleRate * 4);
    u16(4);
    u16(16);
    out.write("data", 4);
    u32(dataBytes);
    for (float s : interleaved) {
        const auto v = static_cast<std::int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
        out.write(reinterpret_cast<const char*>(&v), 2);
    }
    return static_cast<bool>(out);
}

// Frames where the sound rises above `threshold` after at least `quietFrames` below it.
inline std::vector<std::int64_t> onsets(const std::vector<float>& interleaved, float threshold, int quietFrames)
{
    std::vector<std::int64_t> found;
    std::int64_t quiet = quietFrames;
    for (std::size_t i = 0; 2 * i + 1 < interleaved.size(); ++i) {
        const float level = std::max(std::fabs(interleaved[2 * i]), std::fabs(interleaved[2 * i + 1]));
        if (level >= threshold) {
            if (quiet >= quietFrames) found.push_back(static_cast<std::int64_t>(i));
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    return found;
}

} // namespace render
