#pragma once

// The built-in synthesizer (FluidSynth with a General MIDI SoundFont), listed as the first destination.
//
// Start-up: start() returns at once; the port's writer thread creates the synthesizer and its audio output and
// loads the SoundFont with dynamic sample loading, so the program's first window never waits for it. The
// thread first loads FluidSynth itself (FluidApi.h). It begins after a short delay (the program's start-up gets
// the processor first) or as soon as a message other than a setting it remembers (below) is sent to the port,
// such as a note. Until the SoundFont is loaded, notes are dropped; program, bank, controller and pitch wheel settings
// are remembered per channel and applied when it is ready. Then the same thread alone plays what senders queue. With no
// audio device (or with audio output turned off, as tests do) the thread renders the sound into memory as time passes
// while a voice sounds, and the port says once in the log that it plays without sound. So it does, too, while an audio
// output that opened takes no sound (a device that never asks for it): the synthesizer is never fed without being
// rendered, which would use up its voices and queues.
//
// Waking the writer: a send rings the queue's doorbell, the player's too while an audio output takes the sound
// (which renders by itself, so the writer sleeps until something is sent). Rendering into memory, the writer
// looks at the queue at every render step while the player plays (from playerStarts() to playerEnds()), and the
// player's sends make no system call. Otherwise, with nothing sounding that it has to render, the writer sleeps
// until the next send. The audio output asks for 256 frames at a time (4 periods).
//
// Resting: once the output's sound has died away and nothing was played for a while (outputResting()), the
// callback renders nothing and wakes the writer; when it has rested pauseAfterNs more with no player playing,
// the writer pauses the output (FluidSynth's driver is closed: it has no pause), so that nothing wakes at all.
// The next message, or the start of a play, opens it again before it is played; the output's clock then
// starts anew with its first request (until then the writer takes it to go on from the moment it opened it).
//
// Timing: a message the player scheduled is applied at its sample position, not at the start of the next audio
// block. The writer turns its due time into a frame of the synthesizer's output (a fixed output latency, the
// same for the whole play, after the due time) and hands it to the render path, which renders in slices split
// at those frames. The clock that maps steady time to output frames follows the audio output's earliest requests
// (OutputClock.h: a late request moves no note), or, without one, the time the writer renders. Messages nobody
// scheduled (MIDI thru, the program's) play at once.
//
// Dynamic sample loading reads a preset's samples from disk when a channel selects it, which takes
// milliseconds to seconds. preload() (a song or style opened, and every play's start) asks a loader thread of
// the port to pin the presets those programs play (fluid_synth_pin_preset): their samples load in the
// background and stay loaded, so that Play never waits and a program change while playing only switches a
// pointer. Each owner (a sequence) has the presets it last asked for pinned; a preset no owner asks for any more
// is unpinned, and its samples are given back once no channel selects it. At most kMaxPinned presets stay pinned
// (the least recently asked go first).
//
// Released voices that can no longer be heard are ended early by the render path (QuietVoices), so that long
// releases (a banjo's lasts 10 s) do not keep FluidSynth rendering voices nobody hears.
//
// Drum kits: a bank select of a drum bank (MSB 127, or one the instrument definitions name as drums) makes any
// channel a drum channel, whose program selects that kit of the SoundFont (or its standard kit when it has not
// that one); another bank select makes it melodic again (channel 10 stays drums). A melodic bank the SoundFont
// lacks plays the program of bank 0.

#include "engine/ports/OutputClock.h"
#include "engine/ports/OutputPort.h"
#include "engine/ports/SpscRing.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

typedef struct _fluid_synth_t fluid_synth_t;
typedef struct _fluid_hashtable_t fluid_settings_t;
typedef struct _fluid_audio_driver_t fluid_audio_driver_t;

namespace tq {

class QuietVoices;

// An audio output: while it lives it asks for sound on a thread of its own through the render function.
class AudioDevice
{
  public:
    // Fills `nout` buffers (left, right) with `frames` frames; FluidSynth's audio callback.
    using Render = int (*)(void* data, int frames, int nfx, float* fx[], int nout, float* out[]);
    virtual ~AudioDevice() = default;
    // Stops asking for sound (closes the output); once it returns true no render call runs until resume().
    // False: this output cannot pause, and asks on.
    virtual bool pause() { return false; }
    // Opens the output again after pause(); false when it cannot (it then asks for nothing).
    virtual bool resume() { return false; }
};

// Opens an audio output for the settings; nullptr when there is none.
using AudioDeviceOpener =
    std::function<std::unique_ptr<AudioDevice>(fluid_settings_t* settings, AudioDevice::Render render, void* data)>;

// Plays one complete MIDI message on a FluidSynth synthesizer.
void sendToSynth(fluid_synth_t* synth, const std::uint8_t* bytes, std::size_t length);

// A synthesizer without audio output that renders into memory (tests, offline use). Loads synchronously. Unless
// told not to, it ends released voices that can no longer be heard, as the built-in synthesizer does
// (QuietVoices).
class SynthRenderer
{
  public:
    // `loopLevels`: ended voices are bounded by their sample's looped level (SoundFontLevels) where known.
    SynthRenderer(const std::string& soundFont, double sampleRate, std::string& error, bool endQuietVoices = true,
                  bool loopLevels = true);
    ~SynthRenderer();
    SynthRenderer(const SynthRenderer&) = delete;
    SynthRenderer& operator=(const SynthRenderer&) = delete;

    bool ok() const { return fontId_ >= 0; }
    void send(const std::uint8_t* bytes, std::size_t length);
    // Renders `frames` stereo frames into `interleaved` (2 * frames floats, left then right).
    void render(float* interleaved, int frames);
    // Voices sounding, and released voices ended before their release ran out.
    int voices() const;
    std::int64_t quietVoicesEnded() const;
    // Of those, the ones only the SoundFont's levels (looped level, zone attenuation) showed to be too quiet.
    std::int64_t quietVoicesEndedByLoopLevel() const;

  private:
    double sampleRate_;
    std::unique_ptr<QuietVoices> quiet_;
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    int fontId_ = -1;
    std::int64_t frames_ = 0;
    std::int64_t nextCheck_ = 0;
};

// A program a channel selects: bank select (controllers 0 and 32) and program number, on the drum channel or not.
struct ChannelProgram
{
    std::uint8_t bankMsb = 0;
    std::uint8_t bankLsb = 0;
    std::uint8_t program = 0;
    bool drums = false;
    bool operator==(const ChannelProgram&) const = default;
};

class SynthPort : public OutputPort
{
  public:
    // Bank select MSB values that make a channel a drum channel and its program a drum kit (127 always does).
    static void setDrumBanks(const std::vector<int>& msbs);
    static bool isDrumBank(int msb);
    // The SoundFont's bank of drum kits.
    static constexpr int kKitBank = 128;

    // Presets kept pinned (see preload).
    static constexpr int kMaxPinned = 64;
    // Whether the synthesizer opens the system's audio output when it starts (tests turn it off).
    static std::atomic<bool> audioOutput;
    // How it opens the audio output (tests replace it; the default opens the system's through FluidSynth).
    static AudioDeviceOpener openAudio;
    static std::unique_ptr<AudioDevice> openSystemAudio(fluid_settings_t* settings, AudioDevice::Render render,
                                                        void* data);
    // An audio output that has not asked for sound for this long is taken for one that plays nothing.
    static constexpr std::int64_t kSilentDeviceNs = 1'000'000'000;

    SynthPort();
    ~SynthPort() override;

    // Program's thread. Starts the loader (no effect when it runs or ran).
    void start(std::chrono::milliseconds delay);
    // Program's thread. Stops the synthesizer and its audio output (waits for a load in progress).
    void stop();

    bool open(std::string&) override { return true; }
    void close() override {}
    bool isOpen() const override { return true; }
    // Scheduled messages sound at their due time plus the play's output latency (see Timing above).
    bool schedulesByDueTime() const override { return true; }

    // Whether a message sent before ready asked for the load to begin at once (tests).
    bool loadDemanded() const { return demand_.load(std::memory_order_relaxed); }
    // True once the SoundFont is loaded (or failed to load) and the port plays.
    bool ready() const { return ready_.load(std::memory_order_acquire); }
    // Waits at most `timeout` for ready(); for tests and benchmarks.
    bool waitReady(std::chrono::milliseconds timeout) const;
    bool hasAudioOutput() const { return device_ != nullptr; }
    // Whether what it plays is heard: false without an audio output, or while the output takes no sound.
    // Known once the synthesizer has started (known()).
    bool audible() const { return audible_.load(std::memory_order_acquire); }
    bool audibleKnown() const { return audibleKnown_.load(std::memory_order_acquire); }
    // Frames the audio output asked for.
    std::int64_t framesPlayed() const { return deviceFrames_.load(); }
    // Whether the audio output rests: its sound died away and nothing was played since, so nothing is rendered
    // for it until something is (tests).
    bool outputResting() const
    {
        return resting_.load(std::memory_order_acquire) &&
               played_.load(std::memory_order_relaxed) == restingPlayed_.load(std::memory_order_relaxed);
    }
    // Whether the writer paused the resting output (tests).
    bool outputPaused() const { return paused_.load(std::memory_order_acquire); }
    // How long the output rests before it is paused: long enough that a musician's pause between phrases keeps
    // the device open, since opening it again delays the next note (tests shorten it).
    static std::atomic<std::int64_t> pauseAfterNs;
    // The SoundFont bank and program channel `channel` plays now; false before ready (tests).
    bool channelPreset(int channel, int& bank, int& program) const;
    // Voices sounding (tests).
    int activeVoices() const;
    // Released voices ended before their release ran out, because they could no longer be heard (QuietVoices).
    std::int64_t quietVoicesEnded() const;
    // Of those, the ones only the SoundFont's levels (looped level, zone attenuation) showed to be too quiet.
    std::int64_t quietVoicesEndedByLoopLevel() const;
    // Whether the check that ends them has read the SoundFont's sample levels (tests).
    bool voiceLevelsKnown() const;
    // The output latency of the current (or last) play: a scheduled message sounds this long after its due time.
    Nanos outputLatencyNs() const { return latencyNs_.load(std::memory_order_relaxed); }
    // Milliseconds from the loader's start to ready, -1 before.
    std::int64_t loadMillis() const { return loadMillis_.load(); }

    // Any thread but the player's. Has the loader thread load the samples of these programs and keep them
    // loaded; returns at once. Asked before the synthesizer is ready, it loads them once it is. With an owner,
    // the programs replace those the owner asked for before, whose presets no other owner asks for are unpinned
    // (an empty list gives all of the owner's back). Without one, they are kept with the others asked that way.
    void preload(const std::vector<ChannelProgram>& programs, const void* owner = nullptr);
    // Any thread but the player's: has the heap's freed memory given back to the system once things have settled
    // (after a play; a song that lets presets go does it by itself), when anything was loaded (HeapTrim.h).
    void giveBackSoon();
    // Whether everything asked of preload so far is loaded, and what it let go of given back (tests, benchmarks).
    bool preloaded() const;
    // Whether the preset this program plays is pinned (tests).
    bool pinned(const ChannelProgram& program) const;
    // Frames the thread rendered into memory without audio output (tests).
    std::int64_t framesRenderedQuietly() const { return quietFrames_.load(); }
    // Program's thread, before a player thread starts: without a working audio output the writer looks at the
    // queue at every render step until the player thread calls playerEnds() (no system call there).
    void playerStarts();
    void playerEnds();
    // Passes of the writer's loop, and whether it sleeps until the next send (tests).
    std::int64_t writerWakeUps() const { return wakeUps_.load(); }
    bool writerIdle() const { return idle_.load(std::memory_order_acquire); }
    // Messages applied after their sample position had already been rendered.
    std::int64_t lateMessages() const { return late_.load(std::memory_order_relaxed); }
    // Messages dropped because the queue was full.
    std::int64_t dropped() const { return queue_.dropped(); }

  protected:
    bool accepted(const std::uint8_t* bytes, std::size_t length) override;
    void deliver(const std::uint8_t* bytes, std::size_t length, Nanos dueNs) override;

  private:
    void run();
    bool load();
    // Renders the time passed while a voice sounds; whether one did.
    bool renderQuietly(Nanos& renderedUntil, std::vector<float>& buffer);
    // Writer: pauses the resting output / opens it again; false when it cannot.
    bool pauseOutput();
    bool resumeOutput();
    static int renderForDevice(void* data, int frames, int nfx, float* fx[], int nout, float* out[]);
    void remember(const std::uint8_t* bytes, std::size_t length);
    // Plays one message on the synthesizer (writer thread or render path): a drum bank select makes the channel a
    // drum channel, whose program then selects the matching kit. Unless `mayWait`, a bank select, program change
    // or system exclusive message that would wait for another thread's channel settings is not played (false).
    bool play(const std::uint8_t* bytes, std::size_t length, bool mayWait = true);
    // The kit the SoundFont has for a program: the program's own, else the standard kit.
    int kitFor(int program) const;
    // Render path (rendering_ held): renders `frames` frames through part(offset, count), applying each
    // scheduled message at its frame (the audio output's thread never waits: see play).
    template <typename Part> void renderTimed(int frames, bool mayWait, Part&& part);
    // Render path: ends the voices no longer heard every QuietVoices::kCheckFrames frames (unless `mayWait`, not
    // while another thread holds the channel settings: the next render tries again).
    void checkQuietVoices(bool mayWait);
    // Applies the messages due by frame `at`; false when one has to wait (it stays first in the schedule).
    bool applyTimed(std::int64_t at, bool mayWait);
    void applyRemembered();

    PortQueue queue_;
    std::thread loader_; // the writer thread
    std::atomic<bool> cancel_{false};
    std::atomic<bool> demand_{false};
    std::atomic<bool> ready_{false};
    std::atomic<std::int64_t> loadMillis_{-1};
    std::chrono::milliseconds delay_{0};
    fluid_settings_t* settings_ = nullptr; // loader thread until ready, then program's thread (stop)
    fluid_synth_t* synth_ = nullptr;       // published by ready_
    std::unique_ptr<AudioDevice> device_;
    // Held by whoever renders (the audio output's thread, or the writer without a working output); taken without
    // waiting: the output's thread gives a silent block rather than wait, the writer leaves rendering to it.
    std::atomic_flag rendering_ = ATOMIC_FLAG_INIT;
    std::atomic<std::int64_t> deviceFrames_{0};
    std::atomic<std::int64_t> played_{0};        // messages played on the synthesizer so far
    std::atomic<bool> resting_{false};           // see outputResting; written by the audio output's thread
    std::atomic<std::int64_t> restingPlayed_{0}; // played_ when the output began to rest; the same thread
    std::atomic<bool> paused_{false};            // see outputPaused; written by the writer
    std::int64_t playedSeen_ = 0;                // audio output's thread: played_ when the output last sounded
    std::int64_t silentFrames_ = 0;              // audio output's thread: frames below kSilentLevel since
    std::atomic<bool> audible_{false};
    std::atomic<bool> audibleKnown_{false};
    std::atomic<std::int64_t> quietFrames_{0};
    std::atomic<int> players_{0}; // player threads between playerStarts and playerEnds
    std::atomic<std::int64_t> wakeUps_{0};
    std::atomic<bool> idle_{false};
    std::atomic<std::int64_t> late_{0};

    // A message with the output frame it is applied at.
    struct TimedMessage
    {
        std::int64_t frame = 0;
        std::uint8_t length = 0;
        std::uint8_t bytes[MidiRecord::kBytes] = {};
    };
    SpscRing<TimedMessage> timed_{8192}; // the writer pushes; the render path pops (rendering_ held)
    std::int64_t frames_ = 0;            // render path: frames rendered so far
    std::int64_t nextVoiceCheck_ = 0;    // render path
    std::unique_ptr<QuietVoices> quietVoices_;
    OutputClock clock_;               // render path: the audio output's clock, told by its requests
    std::int64_t lastTimedFrame_ = 0; // writer: frames never go back, so that messages keep their order
    std::atomic<Nanos> originNs_{0};  // steady time of frame 0 as the output's clock goes
    std::atomic<bool> originKnown_{false};
    std::atomic<int> largestBlock_{0}; // the most frames the audio output asked for at once
    std::atomic<Nanos> latencyNs_{0};

    int font_ = -1;                          // the SoundFont's id, set before ready
    std::mutex channelMutex_;                // the audio output's thread only tries it
    std::array<bool, 16> drumChannel_{};     // as the synthesizer's channels are set (channelMutex_)
    std::array<std::uint8_t, 16> bankMsb_{}; // channelMutex_

    // The loader thread (pins presets) and what it is asked.
    void loaderRun();
    // Starts the loader thread unless it runs (pinMutex_ held).
    void startPinnerLocked();
    struct Preset
    {
        int bank = 0;
        int program = 0;
        bool operator==(const Preset&) const = default;
    };
    Preset presetFor(const ChannelProgram& p) const;
    std::thread pinner_;
    std::thread levelsReader_;            // reads the SoundFont's sample levels after the load
    std::atomic<bool> levelsStop_{false}; // stop(): the levels reader ends at its next read
    mutable std::mutex pinMutex_;
    std::condition_variable pinWake_;
    std::vector<ChannelProgram> toPin_;                         // pinMutex_
    std::map<const void*, std::vector<ChannelProgram>> claims_; // pinMutex_: what each owner asked for
    bool claimsChanged_ = false;                                // pinMutex_
    std::vector<Preset> pinned_;                                // pinMutex_: most recent last
    std::int64_t pinAsked_ = 0;                                 // pinMutex_
    std::int64_t pinDone_ = 0;                                  // pinMutex_
    bool pinStop_ = false;                                      // pinMutex_

    // Channel settings sent before ready (-1: none).
    std::array<std::atomic<std::int16_t>, 16> program_;
    std::array<std::array<std::atomic<std::int16_t>, 128>, 16> controller_;
    std::array<std::atomic<std::int32_t>, 16> bend_;
};

} // namespace tq
