#pragma once

// The built-in synthesizer (FluidSynth with a General MIDI SoundFont), listed as the first destination.
//
// Start-up: start() returns at once; a loader thread creates the synthesizer and its audio output and loads
// the SoundFont with dynamic sample loading, so the program's first window never waits for it. The loader
// begins after a short delay (the program's start-up gets the processor first) or as soon as something is
// sent to the port. Until the SoundFont is loaded, notes are dropped; program, bank, controller and pitch
// wheel settings are remembered per channel and applied when it is ready. With no audio device the port still
// works (it says so once in the log) and renders nothing audible.

#include "engine/ports/OutputPort.h"

#include <array>
#include <chrono>
#include <string>
#include <thread>

typedef struct _fluid_synth_t fluid_synth_t;
typedef struct _fluid_hashtable_t fluid_settings_t;
typedef struct _fluid_audio_driver_t fluid_audio_driver_t;

namespace tq {

// Plays one complete MIDI message on a FluidSynth synthesizer.
void sendToSynth(fluid_synth_t* synth, const std::uint8_t* bytes, std::size_t length);

// A synthesizer without audio output that renders into memory (tests, offline use). Loads synchronously.
class SynthRenderer
{
public:
    SynthRenderer(const std::string& soundFont, double sampleRate, std::string& error);
    ~SynthRenderer();
    SynthRenderer(const SynthRenderer&) = delete;
    SynthRenderer& operator=(const SynthRenderer&) = delete;

    bool ok() const { return fontId_ >= 0; }
    void send(const std::uint8_t* bytes, std::size_t length);
    // Renders `frames` stereo frames into `interleaved` (2 * frames floats, left then right).
    void render(float* interleaved, int frames);

private:
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    int fontId_ = -1;
};

class SynthPort : public OutputPort
{
public:
    SynthPort();
    ~SynthPort() override;

    // Program's thread. Starts the loader (no effect when it runs or ran).
    void start(std::chrono::milliseconds delay);
    // Program's thread. Stops the synthesizer and its audio output (waits for a load in progress).
    void stop();

    bool open(std::string&) override { return true; }
    void close() override {}
    bool isOpen() const override { return true; }

    // True once the SoundFont is loaded (or failed to load) and the port plays.
    bool ready() const { return ready_.load(std::memory_order_acquire); }
    // Waits at most `timeout` for ready(); for tests and benchmarks.
    bool waitReady(std::chrono::milliseconds timeout) const;
    bool hasAudioOutput() const { return driver_ != nullptr; }
    // Milliseconds from the loader's start to ready, -1 before.
    std::int64_t loadMillis() const { return loadMillis_.load(); }

protected:
    void deliver(const std::uint8_t* bytes, std::size_t length, Micros dueMicros) override;

private:
    void load();
    void remember(const std::uint8_t* bytes, std::size_t length);
    void applyRemembered();

    std::thread loader_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> demand_{false};
    std::atomic<bool> ready_{false};
    std::atomic<std::int64_t> loadMillis_{-1};
    std::chrono::milliseconds delay_{0};
    fluid_settings_t* settings_ = nullptr;  // loader thread until ready, then program's thread (stop)
    fluid_synth_t* synth_ = nullptr;        // published by ready_
    fluid_audio_driver_t* driver_ = nullptr;

    // Channel settings sent before ready (-1: none).
    std::array<std::atomic<std::int16_t>, 16> program_;
    std::array<std::array<std::atomic<std::int16_t>, 128>, 16> controller_;
    std::array<std::atomic<std::int32_t>, 16> bend_;
};

} // namespace tq
