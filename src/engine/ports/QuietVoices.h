#pragma once

// Ends released voices of a FluidSynth synthesizer that can no longer be heard.
//
// FluidSynth plays a released voice until its volume envelope has fallen the whole 96 dB of its release, which for
// a long release (a banjo's: 10 s) keeps rendering a voice long after it fell below anything audible. check()
// bounds each released voice's level from above and shortens the release of one whose bound is below
// kEndBelowDb, so that it ends at once.
//
// The bound: the synthesizer's gain; the voice's attenuation from its generator, velocity, volume and expression
// (FluidSynth's default modulators; a SoundFont modulator that lowers the attenuation further is not seen); at
// most full scale at the start of the release (the envelope never rises in it), less what its decay surely took
// by then (counted from the check that first saw the voice); the release's 96 dB over its
// time, counted only from the check that first saw the voice released, at the slower of the release times seen
// between two checks (a release shortened meanwhile, as an exclusive class does, counts from then); plus the
// filter's resonance, the modulation LFO's depth and kMarginDb for the effects and interpolation. Voices held by
// a key or a pedal are never touched.
//
// With the font's levels (useLevels), a voice that surely loops by now is bounded by its sample's looped level
// instead of full scale. Its preset is its channel's, looked up when the voice is first seen, and only when the
// channel had that preset at the check before too (so it started the voice); the voice's generators must be those
// of a zone the levels know; that zone's attenuation in the file then bounds the voice's own from below. The time it
// has surely played counts from the check that first saw it, and only while its level is far above where FluidSynth
// stops rendering a quiet voice (its sample then stands still).
//
// FluidSynth's voices may only be looked at while it holds its own lock, which it holds while it asks a font for a
// preset to select. So the check is a font with a preset of its own, selected on a channel of its own (kChannel,
// above the 16 MIDI channels: the synthesizer needs 32); check() selects it there again and scans when the font is
// asked for it on the checking thread. (A note-on would do too, but FluidSynth first looks through all its voices
// for one of the same note.) A system reset selects another preset there in between, which the next check's
// selection undoes.
//
// Voices ended at about the same time may have sounded alike (the same note again), so their sum counts: a voice
// ends only while the bounds of all voices ended so far, each falling as its release would have, add up in power
// to less than kEndBelowDb with it.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

typedef struct _fluid_synth_t fluid_synth_t;
typedef struct _fluid_sfont_t fluid_sfont_t;
typedef struct _fluid_preset_t fluid_preset_t;
typedef struct _fluid_voice_t fluid_voice_t;

namespace tq {

class SoundFontLevels;

class QuietVoices
{
  public:
    // The synthesizer's channel the check plays on, and the number of MIDI channels the synthesizer needs for it.
    static constexpr int kChannel = 16;
    static constexpr int kSynthChannels = 32;
    // A released voice whose level is bounded below this (dBFS) ends.
    static constexpr double kEndBelowDb = -90.0;
    static constexpr double kMarginDb = 12.0;
    // How often the owner calls check(), in frames (about 46 ms at 44.1 kHz).
    static constexpr int kCheckFrames = 2048;

    // A voice's pitch may lie this far below what its generators say, for what the check cannot see (a tuning, a
    // SoundFont's own pitch modulators) and the default modulators' vibrato (modulation wheel and channel
    // pressure, 50 cents each). The pitch wheel's range, the channel's tuning and the generators' pitch
    // modulation depths come on top.
    static constexpr double kSlowerCents = 1200.0 + 100.0;

    QuietVoices();
    ~QuietVoices();
    QuietVoices(const QuietVoices&) = delete;
    QuietVoices& operator=(const QuietVoices&) = delete;

    // Adds the check's preset to `synth` (which owns it from then on: it goes with the synthesizer). False when
    // FluidSynth refuses it; check() then does nothing.
    bool install(fluid_synth_t* synth, double sampleRate, double minNoteLengthMs);
    bool installed() const { return synth_ != nullptr; }
    // Any thread, once after install: the levels of the SoundFont loaded as `fontId`, for the check to use from then
    // on.
    void useLevels(std::unique_ptr<const SoundFontLevels> levels, int fontId);
    // Whether the check has the font's levels (any thread).
    bool hasLevels() const { return levels_.load(std::memory_order_acquire) != nullptr; }
    // Of the voices ended, those only the font's levels (looped level, zone attenuation) showed to be too quiet.
    std::int64_t endedByLoopLevel() const { return endedByLoop_.load(std::memory_order_relaxed); }
    // Forgets the synthesizer (before it is deleted) and the font's levels (no check runs meanwhile).
    void detach();
    // The thread that renders, between two renders: `frame` is the number of frames rendered so far.
    void check(std::int64_t frame);
    // Voices ended so far (any thread).
    std::int64_t ended() const { return ended_.load(std::memory_order_relaxed); }

  private:
    struct Track
    {
        fluid_voice_t* voice = nullptr;
        unsigned id = 0;
        std::int64_t seenAt = -1; // frame of the last check that saw it released (-1: held)
        double releaseTc = 0;     // its release time then, in timecents
        double fallenDb = 0;      // how far its envelope has fallen at least since the release began
        bool ended = false;
        std::int64_t firstSeen = 0;      // frame of the first check that saw it (it started before)
        int key = -1;                    // its key then (a legato note takes a voice over with another key)
        std::int64_t lastFrame = 0;      // frame of the last check that saw it
        std::int64_t played = 0;         // frames it has surely played since it was first seen
        std::int64_t loopAfter = 0;      // frames after which it surely loops (when loopDb < 0)
        double loopDb = 0;               // its looped level (0: unknown)
        double zoneAttenuationCb = -1e9; // the least its zone gives it (as good as unknown)
    };
    // A voice ended early: the bound on what it would still have sounded like, falling as its release would.
    struct Gone
    {
        double boundDb = 0;
        double dbPerFrame = 0;
        std::int64_t frame = 0;
    };
    struct Channel
    {
        fluid_preset_t* preset = nullptr;
        int font = -1, bank = -1, program = -1;
        bool stable = false; // its preset is the one it had at the check before
        // Read by the check for the first of its voices (settings()):
        bool read = false;
        int volume = 127, expression = 127;
        double attenuation = 0, delay = 0;               // the channel's own generators
        float release = 0, filterQ = 0, modLfoToVol = 0; // and these, as FluidSynth gives them
        bool gliding = false;                            // a portamento time is set: a voice's pitch may slide
    };
    static fluid_preset_t* fontPreset(fluid_sfont_t* font, int bank, int program);
    static int noteOn(fluid_preset_t* preset, fluid_synth_t* synth, int channel, int key, int velocity);
    void scan();
    double boundDb(fluid_voice_t* voice, const Channel& c, double own, int velocity, double zoneAttenuationCb) const;
    double decayedDb(fluid_voice_t* voice, int channel, std::int64_t ageFrames) const;
    // The attenuation from the voice's generator `own` (counted at `ownShare` while positive, at least at the
    // zone's), its velocity and the channel.
    static double attenuationCb(double own, int velocity, const Channel& c, double ownShare, double zoneAttenuationCb);
    void readChannels();
    const Channel& settings(int channel);
    void lookUp(fluid_voice_t* voice, const Channel& c, int channel, Track& t) const;

    fluid_synth_t* synth_ = nullptr;
    fluid_preset_t* preset_ = nullptr;
    int fontId_ = -1;
    double sampleRate_ = 44100;
    double minNoteFrames_ = 0;
    double gainDb_ = 0;
    std::int64_t frame_ = 0;
    std::atomic<std::int64_t> ended_{0};
    std::atomic<std::int64_t> endedByLoop_{0};
    std::unique_ptr<const SoundFontLevels> levelsOwner_;
    std::atomic<const SoundFontLevels*> levels_{nullptr};
    int levelsFont_ = -1;
    std::array<Channel, 16> channels_{};
    std::vector<fluid_voice_t*> voices_; // FluidSynth's list, null-terminated
    std::vector<Track> tracks_;          // by voice, sorted
    std::vector<Track> next_;
    std::vector<Gone> gone_; // its capacity is fixed when installed
};

} // namespace tq
