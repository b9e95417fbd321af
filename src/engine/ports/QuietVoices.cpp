#include "engine/ports/QuietVoices.h"

#include "engine/ports/FluidApi.h"
#include "engine/ports/SoundFontLevels.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tq {

namespace {

// The check's preset: a bank no MIDI bank select reaches.
constexpr int kBank = 20000;
constexpr int kProgram = 0;
// FluidSynth's shortest release (about 16 ms) and the range of release times it accepts, in timecents.
constexpr float kShortestRelease = -7200.0f;
constexpr double kLongestRelease = 8000.0;
// A release lets the envelope fall this far, in dB, over its time.
constexpr double kReleaseRangeDb = 96.0;
// An ended voice whose bound fell below this no longer counts towards the sum of the ended ones.
constexpr double kForgetBelowDb = -160.0;
// FluidSynth's envelopes move on in steps of this many frames.
constexpr double kEnvelopeStep = 64;
// FluidSynth stops a voice's sample while its amplitude is zero (an attenuation of 144 dB); below this
// attenuation (cB, counting the generator's own in full) the sample surely moves on.
constexpr double kSurelyPlayingCb = 1000.0;

const char* fontName(fluid_sfont_t*)
{
    return "voice check";
}

void fontIterationStart(fluid_sfont_t*) {}

fluid_preset_t* fontIterationNext(fluid_sfont_t*)
{
    return nullptr; // listed nowhere
}

int fontFree(fluid_sfont_t* font)
{
    if (auto* preset = static_cast<fluid_preset_t*>(fluid().fluid_sfont_get_data(font)))
        fluid().delete_fluid_preset(preset);
    fluid().delete_fluid_sfont(font);
    return 0;
}

const char* presetName(fluid_preset_t*)
{
    return "voice check";
}

int presetBank(fluid_preset_t*)
{
    return kBank;
}

int presetProgram(fluid_preset_t*)
{
    return kProgram;
}

void presetFree(fluid_preset_t*) {} // the font frees it

// The attenuation FluidSynth's default modulators give a controller or velocity value (concave, 96 dB), in cB.
double controllerAttenuationCb(int value)
{
    static const std::array<double, 128> table = [] {
        std::array<double, 128> t{};
        t[0] = 960.0;
        for (int v = 1; v < 128; ++v)
            t[v] = -400.0 * std::log10(v / 127.0);
        return t;
    }();
    return table[std::clamp(value, 0, 127)];
}

} // namespace

QuietVoices::QuietVoices() = default;
QuietVoices::~QuietVoices() = default;

void QuietVoices::useLevels(std::unique_ptr<const SoundFontLevels> levels, int fontId)
{
    if (levels == nullptr || levelsOwner_ != nullptr) return;
    levelsFont_ = fontId;
    levelsOwner_ = std::move(levels);
    levels_.store(levelsOwner_.get(), std::memory_order_release);
}

void QuietVoices::detach()
{
    synth_ = nullptr;
    levels_.store(nullptr, std::memory_order_release);
    levelsOwner_.reset();
    levelsFont_ = -1;
}

bool QuietVoices::install(fluid_synth_t* synth, double sampleRate, double minNoteLengthMs)
{
    synth_ = nullptr;
    tracks_.clear();
    next_.clear();
    fluid_sfont_t* font =
        fluid().new_fluid_sfont(fontName, &QuietVoices::fontPreset, fontIterationStart, fontIterationNext, fontFree);
    if (font == nullptr) return false;
    fluid_preset_t* preset =
        fluid().new_fluid_preset(font, presetName, presetBank, presetProgram, &QuietVoices::noteOn, presetFree);
    if (preset == nullptr) {
        fluid().delete_fluid_sfont(font);
        return false;
    }
    fluid().fluid_preset_set_data(preset, this);
    fluid().fluid_sfont_set_data(font, preset);
    const int id = fluid().fluid_synth_add_sfont(synth, font);
    if (id == FLUID_FAILED) {
        fontFree(font);
        return false;
    }
    if (fluid().fluid_synth_program_select(synth, kChannel, id, kBank, kProgram) != FLUID_OK) return false;
    const int polyphony = fluid().fluid_synth_get_polyphony(synth);
    voices_.assign(static_cast<std::size_t>(std::max(polyphony, 0)) + 1, nullptr);
    tracks_.reserve(voices_.size());
    next_.reserve(voices_.size());
    gone_.clear();
    gone_.reserve(2 * voices_.size());
    fontId_ = id;
    preset_ = preset;
    sampleRate_ = sampleRate;
    minNoteFrames_ = minNoteLengthMs * sampleRate / 1000.0;
    synth_ = synth;
    return true;
}

namespace {

// The check that selects its preset on this thread now.
thread_local QuietVoices* checking = nullptr;

} // namespace

void QuietVoices::check(std::int64_t frame)
{
    if (synth_ == nullptr) return;
    frame_ = frame;
    // Selecting the preset (again, also after a system reset gave the channel an instrument) asks the font for it
    // with the voices locked, which runs scan().
    checking = this;
    fluid().fluid_synth_program_select(synth_, kChannel, fontId_, kBank, kProgram);
    checking = nullptr;
}

fluid_preset_t* QuietVoices::fontPreset(fluid_sfont_t* font, int bank, int program)
{
    if (bank != kBank || program != kProgram) return nullptr;
    auto* preset = static_cast<fluid_preset_t*>(fluid().fluid_sfont_get_data(font));
    QuietVoices* self = preset ? static_cast<QuietVoices*>(fluid().fluid_preset_get_data(preset)) : nullptr;
    if (self != nullptr && self == checking && self->synth_ != nullptr) self->scan();
    return preset;
}

int QuietVoices::noteOn(fluid_preset_t*, fluid_synth_t*, int, int, int)
{
    return FLUID_OK; // plays nothing
}

void QuietVoices::readChannels()
{
    const FluidApi& f = fluid();
    for (int ch = 0; ch < int(channels_.size()); ++ch) {
        Channel& c = channels_[std::size_t(ch)];
        // The preset the channel's notes start (not the program asked for: a bank select alone or a fallback
        // to another bank leaves that one playing).
        int font = -1, bank = -1, program = -1;
        fluid_preset_t* preset = f.fluid_synth_get_channel_preset(synth_, ch);
        if (fluid_sfont_t* sfont = preset ? f.fluid_preset_get_sfont(preset) : nullptr) {
            font = f.fluid_sfont_get_id(sfont);
            bank = f.fluid_preset_get_banknum(preset);
            program = f.fluid_preset_get_num(preset);
        }
        c.stable = font >= 0 && preset == c.preset && font == c.font && bank == c.bank && program == c.program;
        c.preset = preset;
        c.font = font;
        c.bank = bank;
        c.program = program;
        c.read = false;
    }
}

const QuietVoices::Channel& QuietVoices::settings(int channel)
{
    Channel& c = channels_[std::size_t(channel)];
    if (c.read) return c;
    const FluidApi& f = fluid();
    c.volume = c.expression = 127;
    f.fluid_synth_get_cc(synth_, channel, 7, &c.volume);
    f.fluid_synth_get_cc(synth_, channel, 11, &c.expression);
    c.attenuation = f.fluid_synth_get_gen(synth_, channel, GEN_ATTENUATION);
    c.delay = f.fluid_synth_get_gen(synth_, channel, GEN_VOLENVDELAY);
    c.release = f.fluid_synth_get_gen(synth_, channel, GEN_VOLENVRELEASE);
    c.filterQ = f.fluid_synth_get_gen(synth_, channel, GEN_FILTERQ);
    c.modLfoToVol = f.fluid_synth_get_gen(synth_, channel, GEN_MODLFOTOVOL);
    int timeMsb = 0, timeLsb = 0;
    f.fluid_synth_get_cc(synth_, channel, 5, &timeMsb);
    f.fluid_synth_get_cc(synth_, channel, 37, &timeLsb);
    c.gliding = timeMsb != 0 || timeLsb != 0;
    c.read = true;
    return c;
}

double QuietVoices::attenuationCb(double own, int velocity, const Channel& c, double ownShare, double zoneAttenuationCb)
{
    return std::max(own < 0 ? own : ownShare * own, zoneAttenuationCb) + c.attenuation +
           controllerAttenuationCb(velocity) + controllerAttenuationCb(c.volume) +
           controllerAttenuationCb(c.expression);
}

double QuietVoices::boundDb(fluid_voice_t* voice, const Channel& c, double own, int velocity,
                            double zoneAttenuationCb) const
{
    const FluidApi& f = fluid();
    // The generator's own attenuation counts at 0.4, as FluidSynth may scale it (the louder reading), or at what
    // the zone in the file gives, when known.
    const double attenuation = std::clamp(attenuationCb(own, velocity, c, 0.4, zoneAttenuationCb), 0.0, 1440.0);
    const double resonance = std::max(0.0, double(f.fluid_voice_gen_get(voice, GEN_FILTERQ)) + c.filterQ);
    const double tremolo = std::fabs(double(f.fluid_voice_gen_get(voice, GEN_MODLFOTOVOL)) + c.modLfoToVol);
    return gainDb_ + kMarginDb + (resonance + tremolo - attenuation) / 10.0;
}

double QuietVoices::decayedDb(fluid_voice_t* voice, int channel, std::int64_t ageFrames) const
{
    // The volume envelope after delay, attack and hold falls 96 dB over the decay time down to the sustain level.
    // Times at their longest: both keys FluidSynth may scale them by, and never below its shortest.
    const FluidApi& f = fluid();
    // A channel's own envelope offsets may have changed during the note: no decay is counted then.
    for (int g : {GEN_VOLENVDELAY, GEN_VOLENVATTACK, GEN_VOLENVHOLD, GEN_VOLENVDECAY, GEN_VOLENVSUSTAIN,
                  GEN_KEYTOVOLENVHOLD, GEN_KEYTOVOLENVDECAY})
        if (f.fluid_synth_get_gen(synth_, channel, g) != 0) return 0;
    const auto gen = [&](int g) { return double(f.fluid_voice_gen_get(voice, g)); };
    const auto seconds = [](double tc) { return std::exp2(std::max(tc, -12000.0) / 1200.0); };
    double before = seconds(gen(GEN_VOLENVDELAY)) + seconds(gen(GEN_VOLENVATTACK));
    double hold = 0, decay = 0;
    for (int key : {f.fluid_voice_get_key(voice), f.fluid_voice_get_actual_key(voice)}) {
        hold = std::max(hold, seconds(gen(GEN_VOLENVHOLD) + gen(GEN_KEYTOVOLENVHOLD) * (60 - key)));
        decay = std::max(decay, seconds(gen(GEN_VOLENVDECAY) + gen(GEN_KEYTOVOLENVDECAY) * (60 - key)));
    }
    before += hold;
    const double sustainDb = -kReleaseRangeDb * std::clamp(gen(GEN_VOLENVSUSTAIN), 0.0, 1000.0) / 1000.0;
    const double decaying = (double(ageFrames) - 2 * kEnvelopeStep) / sampleRate_ - before;
    if (decaying <= 0) return 0;
    return std::max(sustainDb, -kReleaseRangeDb * decaying / decay);
}

void QuietVoices::lookUp(fluid_voice_t* voice, const Channel& c, int channel, Track& t) const
{
    const SoundFontLevels* levels = levels_.load(std::memory_order_acquire);
    // Only a preset the channel had since before the voice started, no delay of the channel's own and no glide
    // from another pitch.
    if (levels == nullptr || !c.stable || c.font != levelsFont_ || c.delay != 0 || c.gliding) return;
    const FluidApi& f = fluid();
    std::array<float, SoundFontLevels::kGeneratorCount> gens{};
    for (int k = 0; k < SoundFontLevels::kGeneratorCount; ++k)
        gens[std::size_t(k)] = f.fluid_voice_gen_get(voice, SoundFontLevels::kGenerators[std::size_t(k)]);
    double slower = kSlowerCents;
    int wheel = 2;
    if (f.fluid_synth_get_pitch_wheel_sens(synth_, channel, &wheel) == FLUID_OK) slower += 100.0 * std::abs(wheel);
    for (int gen : {GEN_MODENVTOPITCH, GEN_MODLFOTOPITCH, GEN_VIBLFOTOPITCH})
        slower += std::fabs(double(f.fluid_voice_gen_get(voice, gen))) +
                  std::fabs(f.fluid_synth_get_gen(synth_, channel, gen));
    slower += 100.0 * std::fabs(f.fluid_synth_get_gen(synth_, channel, GEN_COARSETUNE)) +
              std::fabs(f.fluid_synth_get_gen(synth_, channel, GEN_FINETUNE));
    const SoundFontLevels::Looped looped =
        levels->looped(c.bank, c.program, f.fluid_voice_get_key(voice), f.fluid_voice_get_velocity(voice),
                       f.fluid_voice_get_actual_key(voice), gens.data(), slower);
    if (looped.zones > 0) t.zoneAttenuationCb = looped.attenuationCb;
    if (looped.level >= 1.0) return;
    t.loopDb = 20.0 * std::log10(std::max(looped.level, 1e-9));
    t.loopAfter = static_cast<std::int64_t>(std::ceil(looped.seconds * sampleRate_));
}

void QuietVoices::scan()
{
    const FluidApi& f = fluid();
    f.fluid_synth_get_voicelist(synth_, voices_.data(), static_cast<int>(voices_.size()), -1);
    gainDb_ = 20.0 * std::log10(std::max(1e-9f, f.fluid_synth_get_gain(synth_)));
    readChannels();
    // What the voices ended so far might still sound like together: their power (ended at different times, they
    // do not stay in phase).
    double goneSum = 0;
    for (std::size_t i = 0; i < gone_.size();) {
        const double db = gone_[i].boundDb - gone_[i].dbPerFrame * double(frame_ - gone_[i].frame);
        if (db < kForgetBelowDb) {
            gone_[i] = gone_.back();
            gone_.pop_back();
            continue;
        }
        goneSum += std::pow(10.0, db / 10.0);
        ++i;
    }
    next_.clear();
    for (std::size_t i = 0; i < voices_.size() && voices_[i] != nullptr; ++i) {
        fluid_voice_t* voice = voices_[i];
        const unsigned id = f.fluid_voice_get_id(voice);
        const int channel = f.fluid_voice_get_channel(voice);
        if (channel < 0 || channel >= int(channels_.size())) continue; // not a MIDI channel's
        const Channel& c = settings(channel);
        // (the scan holds FluidSynth's lock: nothing of the voice changes meanwhile)
        const double own = f.fluid_voice_gen_get(voice, GEN_ATTENUATION);
        const int velocity = f.fluid_voice_get_actual_velocity(voice);
        Track t;
        t.voice = voice;
        t.id = id;
        const auto known = std::lower_bound(tracks_.begin(), tracks_.end(), voice,
                                            [](const Track& a, fluid_voice_t* v) { return a.voice < v; });
        std::int64_t seenBefore = frame_; // the check before this one, for a voice seen then
        const int key = f.fluid_voice_get_key(voice);
        const bool seen = known != tracks_.end() && known->voice == voice && known->id == id;
        if (seen && known->key == key) {
            t = *known;
            seenBefore = t.lastFrame;
            if (attenuationCb(own, velocity, c, 1.0, -1e9) < kSurelyPlayingCb) t.played += frame_ - t.lastFrame;
        } else {
            // New, or taken over by a legato note: its envelope may start again, and its zone is not the new
            // key's, so it gets no levels.
            t = Track{voice, id};
            t.firstSeen = frame_;
            t.key = key;
            if (!seen) lookUp(voice, c, channel, t);
        }
        t.lastFrame = frame_;
        const bool released =
            !f.fluid_voice_is_on(voice) && !f.fluid_voice_is_sustained(voice) && !f.fluid_voice_is_sostenuto(voice);
        if (!released) {
            // Held (again): its envelope may rise.
            t.seenAt = -1;
            t.releaseTc = 0;
            t.fallenDb = 0;
            t.ended = false;
        } else {
            const double releaseTc = std::clamp(double(f.fluid_voice_gen_get(voice, GEN_VOLENVRELEASE)) + c.release,
                                                double(kShortestRelease), kLongestRelease);
            if (t.seenAt < 0) {
                // Released since the last check: its release began at the latest now (FluidSynth may hold a very
                // short note up to its minimum length first).
                t.seenAt = frame_;
                t.releaseTc = releaseTc;
                // It was held at the check before, and its envelope had decayed at least this far by then.
                t.fallenDb = -kReleaseRangeDb * minNoteFrames_ / (sampleRate_ * std::exp2(releaseTc / 1200.0)) -
                             decayedDb(voice, channel, seenBefore - t.firstSeen);
            } else {
                const double seconds = double(frame_ - t.seenAt) / sampleRate_;
                t.fallenDb += kReleaseRangeDb * seconds / std::exp2(std::max(releaseTc, t.releaseTc) / 1200.0);
                t.seenAt = frame_;
                t.releaseTc = releaseTc;
            }
            const bool looping = t.loopDb < 0 && t.played >= t.loopAfter;
            const double bound = boundDb(voice, c, own, velocity, t.zoneAttenuationCb) - t.fallenDb;
            const double db = bound + (looping ? t.loopDb : 0.0);
            double sum = 0;
            if (!t.ended && db < kEndBelowDb &&
                10.0 * std::log10(sum = goneSum + std::pow(10.0, db / 10.0)) < kEndBelowDb &&
                gone_.size() < gone_.capacity()) {
                f.fluid_voice_gen_set(voice, GEN_VOLENVRELEASE, kShortestRelease);
                f.fluid_voice_update_param(voice, GEN_VOLENVRELEASE);
                gone_.push_back({db, kReleaseRangeDb / (sampleRate_ * std::exp2(releaseTc / 1200.0)), frame_});
                goneSum = sum;
                t.ended = true;
                ended_.fetch_add(1, std::memory_order_relaxed);
                if (boundDb(voice, c, own, velocity, -1e9) - t.fallenDb >= kEndBelowDb)
                    endedByLoop_.fetch_add(1, std::memory_order_relaxed);
            }
        }
        next_.push_back(t);
    }
    std::sort(next_.begin(), next_.end(), [](const Track& a, const Track& b) { return a.voice < b.voice; });
    tracks_.swap(next_);
}

} // namespace tq
