#include "engine/ports/SynthPort.h"

#include "engine/EngineState.h"
#include "engine/HeapTrim.h"
#include "engine/play/ThreadRole.h"
#include "engine/ports/FluidApi.h"
#include "engine/ports/QuietVoices.h"
#include "engine/ports/SoundFontLevels.h"
#include "engine/prefs/SoundFontPref.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>

namespace tq {

namespace {

// The built-in synthesizer started without a SoundFont (which it logged): every program it is given, and every
// channel at a reset, has no preset, and FluidSynth would say so for each, at every song opened.
std::atomic<bool> startedWithoutSoundFont{false};

void fluidLog(int, const char* message, void*)
{
    const std::string text = message ? message : "";
    if (startedWithoutSoundFont.load(std::memory_order_relaxed) && text.rfind("No preset found", 0) == 0) return;
    logLine(kLogInfo, "FluidSynth: " + text);
}

// FluidSynth's own messages go to the engine's log (errors and warnings only), never to the terminal.
void routeFluidLog()
{
    static std::once_flag once;
    std::call_once(once, [] {
        fluid().fluid_set_log_function(FLUID_PANIC, fluidLog, nullptr);
        fluid().fluid_set_log_function(FLUID_ERR, fluidLog, nullptr);
        fluid().fluid_set_log_function(FLUID_WARN, fluidLog, nullptr);
        fluid().fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
        fluid().fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
    });
}

fluid_settings_t* newSettings(double sampleRate)
{
    fluid_settings_t* s = fluid().new_fluid_settings();
    if (s == nullptr) return nullptr;
    fluid().fluid_settings_setint(s, "synth.dynamic-sample-loading", 1);
    fluid().fluid_settings_setnum(s, "synth.sample-rate", sampleRate);
    fluid().fluid_settings_setint(s, "synth.midi-channels", QuietVoices::kSynthChannels);
    return s;
}

constexpr double kSampleRate = 44100.0;
// Without audio output the writer thread renders this often while the player plays, and while voices sound
// when it does not (every message then wakes the writer: only the voices' ends wait for a step).
constexpr Nanos kQuietRenderNs = 10'000'000;
constexpr Nanos kQuietTailNs = 100'000'000;
// A stalled writer renders at most this much of the past at once.
constexpr Nanos kQuietCatchUpNs = 250'000'000;
// With an audio output the player's sends wake the writer; a scheduled message's latency allows this long for
// the wake-up (and the writer looks at the queue this often until it knows whether the output takes sound).
constexpr Nanos kPlayerPollNs = 1'000'000;
// The audio output's period: fewer, larger requests than FluidSynth's default (64 frames, 16 periods) for the
// same buffer, so that the output's thread wakes a quarter as often.
constexpr int kPeriodFrames = 256;
constexpr int kPeriods = 4;
// The audio output rests (gets the silence its driver gave, nothing rendered) once what it got has stayed below
// this level (-120 dBFS) for this long with nothing played meanwhile: no voice left, the effects' tails died away.
constexpr float kSilentLevel = 1e-6f;
constexpr std::int64_t kRestAfterFrames = 22050;
constexpr int kQuietBlock = 512;
// A scheduled message sounds its output latency after its due time: the longest wait for the writer (one look at
// the queue, or one render step without audio output) and one audio block, plus this margin.
constexpr Nanos kTimingMarginNs = 10'000'000;

Nanos framesToNs(std::int64_t frames)
{
    return static_cast<Nanos>(double(frames) * 1e9 / kSampleRate);
}

// Controllers worth replaying when the SoundFont becomes ready (no mode messages, no parameter numbers).
bool replayable(int cc)
{
    return cc < 120 && cc != 6 && cc != 38 && !(cc >= 96 && cc <= 101);
}

} // namespace

void sendToSynth(fluid_synth_t* synth, const std::uint8_t* b, std::size_t n)
{
    if (synth == nullptr || n == 0) return;
    const int kind = b[0] & 0xF0;
    const int ch = b[0] & 0x0F;
    const int d1 = n > 1 ? b[1] & 0x7F : 0;
    const int d2 = n > 2 ? b[2] & 0x7F : 0;
    switch (kind) {
    case 0x80:
        fluid().fluid_synth_noteoff(synth, ch, d1);
        break;
    case 0x90:
        if (d2 == 0)
            fluid().fluid_synth_noteoff(synth, ch, d1);
        else
            fluid().fluid_synth_noteon(synth, ch, d1, d2);
        break;
    case 0xA0:
        fluid().fluid_synth_key_pressure(synth, ch, d1, d2);
        break;
    case 0xB0:
        fluid().fluid_synth_cc(synth, ch, d1, d2);
        break;
    case 0xC0:
        fluid().fluid_synth_program_change(synth, ch, d1);
        break;
    case 0xD0:
        fluid().fluid_synth_channel_pressure(synth, ch, d1);
        break;
    case 0xE0:
        fluid().fluid_synth_pitch_bend(synth, ch, d1 | (d2 << 7));
        break;
    case 0xF0:
        if (b[0] == 0xF0 && n >= 3 && b[n - 1] == 0xF7)
            fluid().fluid_synth_sysex(synth, reinterpret_cast<const char*>(b + 1), static_cast<int>(n - 2), nullptr,
                                      nullptr, nullptr, 0);
        break;
    default:
        break;
    }
}

namespace {

double minNoteLengthMs(fluid_settings_t* settings)
{
    int ms = 10;
    fluid().fluid_settings_getint(settings, "synth.min-note-length", &ms);
    return ms;
}

} // namespace

SynthRenderer::SynthRenderer(const std::string& soundFont, double sampleRate, std::string& error, bool endQuietVoices,
                             bool loopLevels)
    : sampleRate_(sampleRate), quiet_(std::make_unique<QuietVoices>())
{
    if (std::string why; loadFluid(why) == nullptr) {
        error = "the synthesizer cannot be created: " + why;
        return;
    }
    routeFluidLog();
    settings_ = newSettings(sampleRate);
    synth_ = settings_ ? fluid().new_fluid_synth(settings_) : nullptr;
    if (synth_ == nullptr) {
        error = "the synthesizer cannot be created";
        return;
    }
    fontId_ = fluid().fluid_synth_sfload(synth_, soundFont.c_str(), 1);
    if (fontId_ == FLUID_FAILED) {
        fontId_ = -1;
        error = "the SoundFont \"" + soundFont + "\" cannot be loaded";
        return;
    }
    if (!endQuietVoices) return;
    quiet_->install(synth_, sampleRate_, minNoteLengthMs(settings_));
    std::string why;
    if (auto levels = loopLevels ? SoundFontLevels::read(soundFont, why) : nullptr)
        quiet_->useLevels(std::move(levels), fontId_);
}

SynthRenderer::~SynthRenderer()
{
    if (synth_) fluid().delete_fluid_synth(synth_);
    if (settings_) fluid().delete_fluid_settings(settings_);
}

void SynthRenderer::send(const std::uint8_t* bytes, std::size_t length)
{
    sendToSynth(synth_, bytes, length);
}

void SynthRenderer::render(float* interleaved, int frames)
{
    if (synth_ == nullptr || frames <= 0) return;
    for (int done = 0; done < frames;) {
        if (frames_ >= nextCheck_) {
            quiet_->check(frames_);
            nextCheck_ = frames_ + QuietVoices::kCheckFrames;
        }
        const int n = static_cast<int>(std::min<std::int64_t>(frames - done, nextCheck_ - frames_));
        fluid().fluid_synth_write_float(synth_, n, interleaved, 2 * done, 2, interleaved, 2 * done + 1, 2);
        done += n;
        frames_ += n;
    }
}

int SynthRenderer::voices() const
{
    return synth_ ? fluid().fluid_synth_get_active_voice_count(synth_) : 0;
}

std::int64_t SynthRenderer::quietVoicesEnded() const
{
    return quiet_->ended();
}

std::int64_t SynthRenderer::quietVoicesEndedByLoopLevel() const
{
    return quiet_->endedByLoopLevel();
}

std::atomic<bool> SynthPort::audioOutput{true};
std::atomic<std::int64_t> SynthPort::pauseAfterNs{30'000'000'000};

namespace {

// Drum banks as bits, by MSB.
std::array<std::atomic<std::uint64_t>, 2> drumBanks{0, std::uint64_t(1) << 63};

} // namespace

void SynthPort::setDrumBanks(const std::vector<int>& msbs)
{
    std::uint64_t bits[2] = {0, std::uint64_t(1) << 63};
    for (int m : msbs)
        if (m >= 0 && m < 128) bits[m / 64] |= std::uint64_t(1) << (m % 64);
    drumBanks[0].store(bits[0], std::memory_order_relaxed);
    drumBanks[1].store(bits[1], std::memory_order_relaxed);
}

bool SynthPort::isDrumBank(int msb)
{
    return msb >= 0 && msb < 128 && ((drumBanks[msb / 64].load(std::memory_order_relaxed) >> (msb % 64)) & 1u);
}

SynthPort::Preset SynthPort::presetFor(const ChannelProgram& p) const
{
    if (p.drums || isDrumBank(p.bankMsb)) return {kKitBank, kitFor(p.program)};
    fluid_sfont_t* font = font_ >= 0 ? fluid().fluid_synth_get_sfont_by_id(synth_, font_) : nullptr;
    if (font != nullptr && fluid().fluid_sfont_get_preset(font, p.bankMsb, p.program) == nullptr) return {0, p.program};
    return {p.bankMsb, p.program};
}

int SynthPort::kitFor(int program) const
{
    fluid_sfont_t* font = font_ >= 0 ? fluid().fluid_synth_get_sfont_by_id(synth_, font_) : nullptr;
    if (font == nullptr || fluid().fluid_sfont_get_preset(font, kKitBank, program) != nullptr) return program;
    return fluid().fluid_sfont_get_preset(font, kKitBank, 0) != nullptr ? 0 : program;
}

bool SynthPort::play(const std::uint8_t* b, std::size_t n, bool mayWait)
{
    played_.fetch_add(1, std::memory_order_relaxed);
    const int kind = b[0] & 0xF0;
    const int ch = b[0] & 0x0F;
    const bool channelSetting =
        (kind == 0xB0 && n >= 3 && (b[1] & 0x7F) == 0) || (kind == 0xC0 && n >= 2 && font_ >= 0) || b[0] == 0xF0;
    std::unique_lock<std::mutex> lock(channelMutex_, std::defer_lock);
    if (channelSetting) {
        if (mayWait)
            lock.lock();
        else if (!lock.try_lock())
            return false;
    }
    if (kind == 0xB0 && n >= 3 && (b[1] & 0x7F) == 0) {
        const int msb = b[2] & 0x7F;
        const bool drums = isDrumBank(msb) || ch == 9;
        if (drums != drumChannel_[ch]) {
            fluid().fluid_synth_set_channel_type(synth_, ch, drums ? CHANNEL_TYPE_DRUM : CHANNEL_TYPE_MELODIC);
            drumChannel_[ch] = drums;
        }
        bankMsb_[ch] = static_cast<std::uint8_t>(msb);
        if (!drums) fluid().fluid_synth_cc(synth_, ch, 0, msb); // a drum channel's kit follows its program alone
        return true;
    }
    if (kind == 0xC0 && n >= 2 && font_ >= 0) {
        const Preset p = presetFor({bankMsb_[ch], 0, static_cast<std::uint8_t>(b[1] & 0x7F), drumChannel_[ch]});
        fluid().fluid_synth_program_select(synth_, ch, font_, p.bank, p.program);
        return true;
    }
    sendToSynth(synth_, b, n);
    if (b[0] == 0xF0) {
        // A system reset puts the drums back on channel 10 alone.
        bankMsb_ = {};
        for (int c = 0; c < 16; ++c)
            if (drumChannel_[c] != (c == 9)) {
                fluid().fluid_synth_set_channel_type(synth_, c, c == 9 ? CHANNEL_TYPE_DRUM : CHANNEL_TYPE_MELODIC);
                drumChannel_[c] = c == 9;
            }
    }
    return true;
}

namespace {

// FluidSynth's audio driver. It cannot pause: pausing deletes the driver (its thread ends, the device closes),
// resuming creates it again.
class FluidAudioDevice : public AudioDevice
{
  public:
    FluidAudioDevice(fluid_audio_driver_t* driver, fluid_settings_t* settings, Render render, void* data)
        : driver_(driver), settings_(settings), render_(render), data_(data)
    {
    }
    ~FluidAudioDevice() override
    {
        if (driver_) fluid().delete_fluid_audio_driver(driver_);
    }
    bool pause() override
    {
        if (driver_) fluid().delete_fluid_audio_driver(driver_);
        driver_ = nullptr;
        return true;
    }
    bool resume() override
    {
        if (driver_ == nullptr) driver_ = fluid().new_fluid_audio_driver2(settings_, render_, data_);
        return driver_ != nullptr;
    }

  private:
    fluid_audio_driver_t* driver_;
    fluid_settings_t* settings_;
    Render render_;
    void* data_;
};

} // namespace

AudioDeviceOpener SynthPort::openAudio = &SynthPort::openSystemAudio;

std::unique_ptr<AudioDevice> SynthPort::openSystemAudio(fluid_settings_t* settings, AudioDevice::Render render,
                                                        void* data)
{
    fluid_audio_driver_t* driver = fluid().new_fluid_audio_driver2(settings, render, data);
    if (driver == nullptr) return nullptr;
    return std::make_unique<FluidAudioDevice>(driver, settings, render, data);
}

int SynthPort::renderForDevice(void* data, int frames, int nfx, float* fx[], int nout, float* out[])
{
    auto* self = static_cast<SynthPort*>(data);
    int result = FLUID_OK;
    // Never waits: while the writer renders into memory (it took the output for one that plays nothing) the
    // output gets this block as it came, silent.
    if (self->rendering_.test_and_set(std::memory_order_acquire)) {
        self->deviceFrames_.fetch_add(frames, std::memory_order_relaxed);
        return result;
    }
    {
        // The output's clock: frame frames_ is asked for now (OutputClock.h).
        const Nanos origin = self->clock_.request(steadyNowNs(), framesToNs(self->frames_));
        if (!self->originKnown_.load(std::memory_order_relaxed) ||
            origin != self->originNs_.load(std::memory_order_relaxed)) {
            self->originNs_.store(origin, std::memory_order_relaxed);
            self->originKnown_.store(true, std::memory_order_release);
        }
        if (frames > self->largestBlock_.load(std::memory_order_relaxed))
            self->largestBlock_.store(frames, std::memory_order_relaxed);
        const std::int64_t played = self->played_.load(std::memory_order_relaxed);
        constexpr int kMaxBuffers = 16;
        const bool rest =
            self->resting_.load(std::memory_order_relaxed) && played == self->playedSeen_ && self->timed_.empty();
        if (rest) {
            self->frames_ += frames; // the output keeps the silence its driver gave
        } else if (nfx > kMaxBuffers || nout > kMaxBuffers) {
            self->checkQuietVoices(false);
            self->applyTimed(self->frames_ + frames, false);
            self->frames_ += frames;
            result = fluid().fluid_synth_process(self->synth_, frames, nfx, fx, nout, out);
        } else {
            self->renderTimed(frames, false, [&](int offset, int count) {
                float* o[kMaxBuffers];
                float* f[kMaxBuffers];
                for (int i = 0; i < nout; ++i)
                    o[i] = out[i] + offset;
                for (int i = 0; i < nfx; ++i)
                    f[i] = fx[i] + offset;
                int r;
                if (nfx == 0 && nout >= 2) {
                    // The effects mixed into the dry output, as FluidSynth's own output does.
                    float* effects[4] = {o[0], o[1], o[0], o[1]};
                    r = fluid().fluid_synth_process(self->synth_, count, 4, effects, nout, o);
                } else {
                    r = fluid().fluid_synth_process(self->synth_, count, nfx, f, nout, o);
                }
                if (r != FLUID_OK) result = r;
            });
        }
        if (!rest) {
            // Whether the block sounds: a sounding block mostly shows it in its first samples.
            bool sounds = false;
            for (int i = 0; i < nout && !sounds; ++i)
                for (int f = 0; f < frames; ++f)
                    if (std::fabs(out[i][f]) >= kSilentLevel) {
                        sounds = true;
                        break;
                    }
            if (!sounds && played == self->playedSeen_) {
                self->silentFrames_ += frames;
            } else {
                self->silentFrames_ = 0;
                self->playedSeen_ = played;
            }
            const bool resting = self->silentFrames_ >= kRestAfterFrames;
            // The writer pauses a resting output: it learns of the rest once.
            if (resting && !self->resting_.load(std::memory_order_relaxed)) {
                self->restingPlayed_.store(played, std::memory_order_relaxed);
                self->resting_.store(true, std::memory_order_release);
                self->queue_.wake();
            } else if (!resting) {
                self->resting_.store(false, std::memory_order_relaxed);
            }
        }
    }
    self->rendering_.clear(std::memory_order_release);
    self->deviceFrames_.fetch_add(frames, std::memory_order_relaxed);
    return result;
}

void SynthPort::checkQuietVoices(bool mayWait)
{
    // (the check is installed by the load, which ready publishes; the output renders from before)
    if (frames_ < nextVoiceCheck_ || !ready()) return;
    // A system reset, played under the channel settings' lock, must not change the check's channel meanwhile.
    std::unique_lock<std::mutex> lock(channelMutex_, std::defer_lock);
    if (mayWait)
        lock.lock();
    else if (!lock.try_lock())
        return; // the next render tries again
    quietVoices_->check(frames_);
    nextVoiceCheck_ = frames_ + QuietVoices::kCheckFrames;
}

std::int64_t SynthPort::quietVoicesEnded() const
{
    return quietVoices_->ended();
}

std::int64_t SynthPort::quietVoicesEndedByLoopLevel() const
{
    return quietVoices_->endedByLoopLevel();
}

bool SynthPort::voiceLevelsKnown() const
{
    return quietVoices_->hasLevels();
}

template <typename Part> void SynthPort::renderTimed(int frames, bool mayWait, Part&& part)
{
    checkQuietVoices(mayWait);
    int done = 0;
    while (done < frames) {
        const std::int64_t at = frames_ + done;
        int count = frames - done;
        // A message that has to wait for the channel settings is applied in a later slice.
        if (applyTimed(at, mayWait))
            if (const TimedMessage* next = timed_.front(); next != nullptr && next->frame < at + count)
                count = static_cast<int>(next->frame - at);
        part(done, count);
        done += count;
    }
    frames_ += frames;
}

bool SynthPort::applyTimed(std::int64_t at, bool mayWait)
{
    while (const TimedMessage* m = timed_.front()) {
        if (m->frame > at) break;
        if (!play(m->bytes, m->length, mayWait)) return false;
        if (m->frame < at) late_.fetch_add(1, std::memory_order_relaxed); // its frame was rendered before it came
        TimedMessage done;
        timed_.pop(done);
    }
    return true;
}

void SynthPort::playerStarts()
{
    TQ_ASSERT_NOT_PLAYER_THREAD();
    // The output latency for this play: the writer's longest wait and the output's block, plus a margin.
    const int block = largestBlock_.load(std::memory_order_relaxed);
    // (device_ is the writer's until ready publishes it.)
    const bool device = ready() && device_ != nullptr && (audible() || !audibleKnown());
    const Nanos wait = device ? kPlayerPollNs + framesToNs(block > 0 ? block : 2048) : kQuietRenderNs;
    latencyNs_.store(wait + kTimingMarginNs, std::memory_order_relaxed);
    players_.fetch_add(1, std::memory_order_release);
    queue_.wake();
}

void SynthPort::playerEnds()
{
    players_.fetch_sub(1, std::memory_order_release);
    queue_.wake(); // an output that rests may now be paused
}

bool SynthPort::channelPreset(int channel, int& bank, int& program) const
{
    int font = 0;
    return ready() && synth_ && fluid().fluid_synth_get_program(synth_, channel, &font, &bank, &program) == FLUID_OK;
}

int SynthPort::activeVoices() const
{
    return ready() && synth_ ? fluid().fluid_synth_get_active_voice_count(synth_) : 0;
}

SynthPort::SynthPort() : OutputPort("Built-in synthesizer"), quietVoices_(std::make_unique<QuietVoices>())
{
    drumChannel_[9] = true;
    useQueue(&queue_);
    for (int ch = 0; ch < 16; ++ch) {
        program_[ch].store(-1);
        bend_[ch].store(-1);
        for (auto& c : controller_[ch])
            c.store(-1);
    }
}

SynthPort::~SynthPort()
{
    stop();
}

void SynthPort::start(std::chrono::milliseconds delay)
{
    TQ_ASSERT_NOT_PLAYER_THREAD();
    if (loader_.joinable() || ready()) return;
    cancel_ = false;
    delay_ = delay;
    loader_ = std::thread([this] { run(); });
}

void SynthPort::stop()
{
    TQ_ASSERT_NOT_PLAYER_THREAD();
    cancel_ = true;
    queue_.wake();
    if (loader_.joinable()) loader_.join(); // plays what was queued first
    {
        std::lock_guard<std::mutex> lock(pinMutex_);
        pinStop_ = true;
    }
    pinWake_.notify_one();
    if (pinner_.joinable()) pinner_.join();
    levelsStop_.store(true, std::memory_order_relaxed);
    if (levelsReader_.joinable()) levelsReader_.join();
    ready_.store(false, std::memory_order_release);
    {
        std::lock_guard<std::mutex> lock(pinMutex_);
        pinned_.clear();
        toPin_.clear();
        pinDone_ = pinAsked_;
        claims_.clear(); // the engine closes: the sequences that asked are gone
        claimsChanged_ = false;
    }
    device_.reset();
    audible_ = false;
    audibleKnown_ = false;
    deviceFrames_ = 0;
    quietFrames_ = 0;
    quietVoices_->detach();
    if (synth_) {
        fluid().delete_fluid_synth(synth_);
        synth_ = nullptr;
    }
    if (settings_) {
        fluid().delete_fluid_settings(settings_);
        settings_ = nullptr;
    }
    loadMillis_ = -1;
    demand_ = false;
    idle_ = false;
    TimedMessage dropped;
    while (timed_.pop(dropped)) {
    }
    frames_ = 0;
    nextVoiceCheck_ = 0;
    lastTimedFrame_ = 0;
    font_ = -1;
    startedWithoutSoundFont.store(false, std::memory_order_relaxed);
    drumChannel_ = {};
    drumChannel_[9] = true;
    bankMsb_ = {};
    originKnown_ = false;
    clock_.reset();
    resting_ = false;
    paused_ = false;
    silentFrames_ = 0;
    playedSeen_ = played_.load();
    largestBlock_ = 0;
}

bool SynthPort::waitReady(std::chrono::milliseconds timeout) const
{
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!ready()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void SynthPort::run()
{
    setCurrentThreadRole(ThreadRole::PortWriter);
    nameCurrentThread("zel synth");
    const Nanos loadAt = steadyNowNs() + std::chrono::duration_cast<std::chrono::nanoseconds>(delay_).count();
    for (Nanos now = steadyNowNs(); !cancel_ && !demand_ && now < loadAt; now = steadyNowNs())
        queue_.wait(loadAt - now); // a send or stop() rings
    if (cancel_) return;
    // The queues' pages are made resident here rather than at start-up, and before anything is played on them.
    queue_.populate();
    timed_.populate();
    if (!load()) return;

    // Messages queued while loading: their settings were remembered on the way in, notes are dropped.
    queue_.discard();
    queue_.playerWakesWriter(false);
    // Without an audio output nothing is heard: known before anyone sees the synthesizer ready.
    if (device_ == nullptr) {
        audible_.store(false, std::memory_order_release);
        audibleKnown_.store(true, std::memory_order_release);
    }
    ready_.store(true, std::memory_order_release);
    applyRemembered();
    // The loader thread is made now, not by the first song opened.
    if (font_ >= 0) {
        std::lock_guard<std::mutex> lock(pinMutex_);
        startPinnerLocked();
    }
    // Loaded: from now on the writer hands the player's messages on in time, like the player itself (a step
    // below it).
    raiseCurrentThreadPriority(35);

    std::vector<float> buffer(2 * kQuietBlock);
    Nanos renderedUntil = steadyNowNs();
    // The audio output's progress: the frames it had asked for when last looked at, and when they changed.
    std::int64_t framesSeen = deviceFrames_.load();
    Nanos framesChanged = steadyNowNs();
    bool silentReported = device_ == nullptr;
    // The output's rest: since when the writer saw it, and the messages played by then (-1: not resting).
    Nanos restingSince = -1;
    std::int64_t playedAtRest = 0;
    bool canPause = true;
    // A paused output opens again before anything is played on it.
    const auto wakeOutput = [&] {
        if (!paused_.load(std::memory_order_relaxed)) return;
        resumeOutput();
        framesSeen = deviceFrames_.load();
        framesChanged = steadyNowNs();
        restingSince = -1;
    };
    const auto deliverOne = [&](const std::uint8_t* b, std::size_t n, Micros due) {
        wakeOutput();
        deliver(b, n, due);
    };
    while (!cancel_.load(std::memory_order_acquire)) {
        // Read before the drain: when the player has ended, all it queued is drained now.
        const bool playerPlays = players_.load(std::memory_order_acquire) > 0;
        if (playerPlays) wakeOutput();
        queue_.drain(deliverOne);
        Nanos timeout = -1; // nothing to look after: sleep until a sender or the start of play rings
        bool quiet = device_ == nullptr;
        if (device_ != nullptr && !paused_.load(std::memory_order_relaxed)) {
            const Nanos now = steadyNowNs();
            // A resting output that takes sound is paused once it has rested long enough with nobody playing.
            if (canPause && resting_.load(std::memory_order_relaxed) && !playerPlays &&
                audible_.load(std::memory_order_relaxed) && timed_.empty()) {
                const std::int64_t played = played_.load(std::memory_order_relaxed);
                if (restingSince < 0 || played != playedAtRest) {
                    restingSince = now;
                    playedAtRest = played;
                }
                const std::int64_t pauseAfter = pauseAfterNs.load(std::memory_order_relaxed);
                if (now - restingSince < pauseAfter)
                    timeout = restingSince + pauseAfter - now;
                else if (pauseOutput())
                    continue;
                else
                    canPause = false;
            } else {
                restingSince = -1;
            }
            if (const std::int64_t frames = deviceFrames_.load(std::memory_order_relaxed); frames != framesSeen) {
                framesSeen = frames;
                framesChanged = now;
                renderedUntil = now;
                if (!audible_.load(std::memory_order_relaxed) || !audibleKnown_.load(std::memory_order_relaxed)) {
                    audible_.store(true, std::memory_order_release);
                    audibleKnown_.store(true, std::memory_order_release);
                }
            } else if (now - framesChanged > kSilentDeviceNs) {
                // The output takes no sound: what is sent is rendered into memory all the same.
                quiet = true;
                if (audible_.load(std::memory_order_relaxed) || !audibleKnown_.load(std::memory_order_relaxed)) {
                    audible_.store(false, std::memory_order_release);
                    audibleKnown_.store(true, std::memory_order_release);
                }
                if (!silentReported) {
                    silentReported = true;
                    logLine(kLogInfo, "built-in synthesizer: the audio output takes no sound; it plays without sound");
                }
            }
            // The output renders by itself and the player's sends wake the writer; until the output is known to
            // take sound or not, the writer keeps looking.
            if (!quiet && !audibleKnown_.load(std::memory_order_relaxed)) timeout = kPlayerPollNs;
        }
        // Rendering into memory, the writer looks at the queue at every step while the player plays: then the
        // player's sends make no system call.
        queue_.playerWakesWriter(!quiet);
        if (quiet && renderQuietly(renderedUntil, buffer))
            timeout = playerPlays ? kQuietRenderNs : kQuietTailNs;
        else if (quiet && playerPlays)
            timeout = kQuietRenderNs;
        wakeUps_.fetch_add(1, std::memory_order_relaxed);
        idle_.store(timeout < 0, std::memory_order_release);
        queue_.wait(timeout);
        idle_.store(false, std::memory_order_relaxed);
        // Nothing sounded while it slept: the time asleep is not rendered afterwards.
        if (timeout < 0) {
            renderedUntil = steadyNowNs();
            if ((device_ == nullptr || !audible_.load(std::memory_order_relaxed)) &&
                !rendering_.test_and_set(std::memory_order_acquire)) {
                originNs_.store(renderedUntil - framesToNs(frames_), std::memory_order_relaxed);
                originKnown_.store(true, std::memory_order_release);
                clock_.reset(); // an output that asks again starts its clock anew
                rendering_.clear(std::memory_order_release);
            }
        }
    }
    queue_.drain(deliverOne);
}

bool SynthPort::load()
{
    const Nanos begin = steadyNowNs();
    if (std::string why; loadFluid(why) == nullptr) {
        logLine(kLogError, "built-in synthesizer: FluidSynth cannot be loaded (" + why + ")");
        return false;
    }
    routeFluidLog();
    settings_ = newSettings(kSampleRate);
    synth_ = settings_ ? fluid().new_fluid_synth(settings_) : nullptr;
    if (synth_ == nullptr) {
        logLine(kLogError, "built-in synthesizer: FluidSynth cannot be started");
        return false;
    }
    fluid().fluid_settings_setint(settings_, "audio.period-size", kPeriodFrames);
    fluid().fluid_settings_setint(settings_, "audio.periods", kPeriods);
    if (audioOutput.load() && openAudio) device_ = openAudio(settings_, &SynthPort::renderForDevice, this);
    if (device_ == nullptr)
        logLine(kLogInfo, std::string("built-in synthesizer: no audio output device") +
                              (audioOutput.load() ? "" : " (audio output turned off)") + "; it plays without sound");

    const std::string path = prefs::resolvedSoundFontPath();
    if (path.empty())
        logLine(kLogError, "built-in synthesizer: no SoundFont found (set ZEL_SOUNDFONT)");
    else if ((font_ = fluid().fluid_synth_sfload(synth_, path.c_str(), 1)) == FLUID_FAILED)
        logLine(kLogError, "built-in synthesizer: the SoundFont \"" + path + "\" cannot be loaded");
    else if (path != prefs::soundFontPath())
        logLine(kLogInfo, "built-in synthesizer: using the SoundFont \"" + path + "\"");
    startedWithoutSoundFont.store(font_ < 0, std::memory_order_relaxed);
    if (font_ >= 0 && !quietVoices_->install(synth_, kSampleRate, minNoteLengthMs(settings_)))
        logLine(kLogInfo, "built-in synthesizer: released voices play out to the end of their release");
    else if (font_ >= 0) {
        // The samples' looped levels, read meanwhile: the check bounds voices at full level until they come.
        levelsStop_.store(false, std::memory_order_relaxed);
        levelsReader_ = std::thread([this, path, font = font_] {
            nameCurrentThread("zel synth levels");
            std::string why;
            if (auto levels = SoundFontLevels::read(path, why, &levelsStop_))
                quietVoices_->useLevels(std::move(levels), font);
            else if (!levelsStop_.load(std::memory_order_relaxed))
                logLine(kLogInfo, "built-in synthesizer: the SoundFont's sample levels cannot be read (" + why +
                                      "); released voices are taken to be at full level");
        });
    }
    loadMillis_ = (steadyNowNs() - begin) / 1000000;
    return true;
}

bool SynthPort::pauseOutput()
{
    if (!device_->pause()) return false;
    paused_.store(true, std::memory_order_release);
    return true;
}

bool SynthPort::resumeOutput()
{
    paused_.store(false, std::memory_order_release);
    // No request came while it was paused: its clock is taken to go on from now until its first request sets it
    // (the render path's state is the writer's until the output runs again).
    clock_.reset();
    originNs_.store(steadyNowNs() - framesToNs(frames_), std::memory_order_relaxed);
    originKnown_.store(true, std::memory_order_release);
    if (device_->resume()) return true;
    logLine(kLogError, "built-in synthesizer: the audio output cannot be opened again");
    return false;
}

bool SynthPort::renderQuietly(Nanos& renderedUntil, std::vector<float>& buffer)
{
    const Nanos now = steadyNowNs();
    // A stalled thread does not render the whole past in a burst.
    renderedUntil = std::max(renderedUntil, now - kQuietCatchUpNs);
    auto frames = static_cast<std::int64_t>(double(now - renderedUntil) * kSampleRate / 1e9);
    renderedUntil += static_cast<Nanos>(double(frames) * 1e9 / kSampleRate);
    // The audio output renders just now: it takes sound after all, and the writer leaves the rendering to it.
    if (rendering_.test_and_set(std::memory_order_acquire)) return true;
    struct Release
    {
        std::atomic_flag& flag;
        ~Release() { flag.clear(std::memory_order_release); }
    } release{rendering_};
    // Without an audio output the output's clock is the time rendered (one that asks again starts it anew).
    originNs_.store(renderedUntil - framesToNs(frames_ + frames), std::memory_order_relaxed);
    originKnown_.store(true, std::memory_order_release);
    clock_.reset();
    // Without a voice there is nothing to play out and nobody to hear the effects' tails: an idle program renders
    // nothing (scheduled messages still to come are applied at their frames).
    if (fluid().fluid_synth_get_active_voice_count(synth_) == 0 && timed_.empty()) {
        frames_ += frames;
        return false;
    }
    quietFrames_.fetch_add(frames, std::memory_order_relaxed);
    while (frames > 0) {
        const int n = static_cast<int>(std::min<std::int64_t>(frames, kQuietBlock));
        renderTimed(n, true, [&](int offset, int count) {
            fluid().fluid_synth_write_float(synth_, count, buffer.data(), 2 * offset, 2, buffer.data(), 2 * offset + 1,
                                            2);
        });
        frames -= n;
    }
    return true;
}

void SynthPort::preload(const std::vector<ChannelProgram>& programs, const void* owner)
{
    TQ_ASSERT_NOT_PLAYER_THREAD();
    std::lock_guard<std::mutex> lock(pinMutex_);
    std::vector<ChannelProgram>& claim = claims_[owner];
    if (owner != nullptr) {
        claimsChanged_ = claimsChanged_ || claim != programs;
        claim.clear();
    }
    for (const ChannelProgram& p : programs) {
        if (std::find(toPin_.begin(), toPin_.end(), p) == toPin_.end()) toPin_.push_back(p);
        if (std::find(claim.begin(), claim.end(), p) == claim.end()) claim.push_back(p);
    }
    if (claim.empty()) claims_.erase(owner);
    if (programs.empty() && !claimsChanged_) return;
    ++pinAsked_;
    if (ready() && font_ < 0) { // without a SoundFont there are no samples to load
        toPin_.clear();
        claimsChanged_ = false;
        pinDone_ = pinAsked_;
        return;
    }
    startPinnerLocked();
    pinWake_.notify_one();
}

void SynthPort::startPinnerLocked()
{
    if (pinner_.joinable()) return;
    pinStop_ = false;
    pinner_ = std::thread([this] { loaderRun(); });
}

void SynthPort::giveBackSoon()
{
    TQ_ASSERT_NOT_PLAYER_THREAD();
    std::lock_guard<std::mutex> lock(pinMutex_);
    if (!pinner_.joinable()) return; // nothing was loaded
    giveBackFreedMemory();
}

bool SynthPort::preloaded() const
{
    std::lock_guard<std::mutex> lock(pinMutex_);
    return pinDone_ == pinAsked_ && freedMemoryGivenBack();
}

bool SynthPort::pinned(const ChannelProgram& program) const
{
    if (!ready()) return false;
    const Preset p = presetFor(program);
    std::lock_guard<std::mutex> lock(pinMutex_);
    return std::find(pinned_.begin(), pinned_.end(), p) != pinned_.end();
}

void SynthPort::loaderRun()
{
    nameCurrentThread("zel synth load");
    // At the program's priority, not below it: a play started while the samples still load has its program
    // changes played by the audio output's thread, which loads what this thread has not yet (a note then waits for
    // the disk); on a busy machine a lowered loader left nearly all of it to that thread.
    std::unique_lock<std::mutex> lock(pinMutex_);
    const auto asked = [this] { return pinStop_ || pinDone_ != pinAsked_; };
    for (;;) {
        // Waits for a request (stop() ends the wait); one made before the synthesizer is ready waits for it.
        if (pinDone_ != pinAsked_ && !ready())
            pinWake_.wait_for(lock, std::chrono::milliseconds(20), [this] { return pinStop_ || ready(); });
        else
            pinWake_.wait(lock, asked);
        if (pinStop_) return;
        // The thread that woke this one (an open) goes on first: where the scheduler knows of no cache the
        // processors share, it looks for no idle one and runs this thread on the waker's processor at once, and
        // the waker then waits until another processor takes it.
        lock.unlock();
        std::this_thread::yield();
        lock.lock();
        if (pinStop_) return;
        if (pinDone_ == pinAsked_ || !ready()) continue;
        const std::int64_t askedNow = pinAsked_;
        std::vector<ChannelProgram> programs;
        programs.swap(toPin_);
        std::vector<ChannelProgram> claimed;
        const bool release = claimsChanged_;
        claimsChanged_ = false;
        if (release)
            for (const auto& [owner, claim] : claims_)
                claimed.insert(claimed.end(), claim.begin(), claim.end());
        lock.unlock();
        if (release) // what was asked and is no longer wanted is not loaded
            std::erase_if(programs, [&](const ChannelProgram& p) {
                return std::find(claimed.begin(), claimed.end(), p) == claimed.end();
            });
        // Without a SoundFont there are no samples to load (and FluidSynth would say so for every program).
        if (font_ < 0) programs.clear();
        std::vector<Preset> presets;
        for (const ChannelProgram& p : programs)
            if (const Preset q = presetFor(p); std::find(presets.begin(), presets.end(), q) == presets.end())
                presets.push_back(q);
        for (const Preset& q : presets) {
            bool known = false;
            {
                std::lock_guard<std::mutex> again(pinMutex_);
                if (auto it = std::find(pinned_.begin(), pinned_.end(), q); it != pinned_.end()) {
                    pinned_.erase(it); // most recent last
                    pinned_.push_back(q);
                    known = true;
                }
            }
            if (known || fluid().fluid_synth_pin_preset(synth_, font_, q.bank, q.program) != FLUID_OK) continue;
            std::lock_guard<std::mutex> again(pinMutex_);
            pinned_.push_back(q);
            if (pinned_.size() > static_cast<std::size_t>(kMaxPinned)) {
                fluid().fluid_synth_unpin_preset(synth_, font_, pinned_.front().bank, pinned_.front().program);
                pinned_.erase(pinned_.begin());
            }
        }
        bool unpinned = false;
        if (release) {
            // Presets no owner asks for any more: the samples go once no channel selects them.
            std::vector<Preset> kept;
            for (const ChannelProgram& p : claimed)
                kept.push_back(presetFor(p));
            std::lock_guard<std::mutex> again(pinMutex_);
            for (auto it = pinned_.begin(); it != pinned_.end();) {
                if (std::find(kept.begin(), kept.end(), *it) != kept.end()) {
                    ++it;
                    continue;
                }
                fluid().fluid_synth_unpin_preset(synth_, font_, it->bank, it->program);
                it = pinned_.erase(it);
                unpinned = true;
            }
        }
        lock.lock();
        // The old song's data and samples, freed in the heap once the program has let go of them and its channels
        // select other presets, go back to the system when things have settled.
        if (unpinned) giveBackFreedMemory();
        pinDone_ = askedNow; // what was asked since is done in the next pass
    }
}

void SynthPort::remember(const std::uint8_t* b, std::size_t n)
{
    const int kind = b[0] & 0xF0;
    const int ch = b[0] & 0x0F;
    if (kind == 0xB0 && n >= 3)
        controller_[ch][b[1] & 0x7F].store(b[2] & 0x7F, std::memory_order_relaxed);
    else if (kind == 0xC0 && n >= 2)
        program_[ch].store(b[1] & 0x7F, std::memory_order_relaxed);
    else if (kind == 0xE0 && n >= 3)
        bend_[ch].store((b[1] & 0x7F) | ((b[2] & 0x7F) << 7), std::memory_order_relaxed);
}

void SynthPort::applyRemembered()
{
    for (int ch = 0; ch < 16; ++ch) {
        const std::uint8_t status = static_cast<std::uint8_t>(ch);
        for (int cc : {0, 32}) {
            const int v = controller_[ch][cc].load(std::memory_order_relaxed);
            if (v >= 0) {
                const std::uint8_t m[3] = {static_cast<std::uint8_t>(0xB0 | status), static_cast<std::uint8_t>(cc),
                                           static_cast<std::uint8_t>(v)};
                play(m, 3);
            }
        }
        if (const int p = program_[ch].load(std::memory_order_relaxed); p >= 0) {
            const std::uint8_t m[2] = {static_cast<std::uint8_t>(0xC0 | status), static_cast<std::uint8_t>(p)};
            play(m, 2);
        }
        for (int cc = 1; cc < 128; ++cc) {
            const int v = controller_[ch][cc].load(std::memory_order_relaxed);
            if (cc != 32 && v >= 0 && replayable(cc)) {
                const std::uint8_t m[3] = {static_cast<std::uint8_t>(0xB0 | status), static_cast<std::uint8_t>(cc),
                                           static_cast<std::uint8_t>(v)};
                play(m, 3);
            }
        }
        if (const int v = bend_[ch].load(std::memory_order_relaxed); v >= 0) {
            const std::uint8_t m[3] = {static_cast<std::uint8_t>(0xE0 | status), static_cast<std::uint8_t>(v & 0x7F),
                                       static_cast<std::uint8_t>(v >> 7)};
            send(m, 3, -1);
        }
    }
}

bool SynthPort::accepted(const std::uint8_t* bytes, std::size_t length)
{
    remember(bytes, length); // kept also when ready, so a late replay applies the newest values
    // Settings it remembers wait for the start-up delay (a program's start sends its mixer's); anything else
    // starts the load at once.
    const int kind = length > 0 ? bytes[0] & 0xF0 : 0;
    if (!ready_.load(std::memory_order_acquire) && kind != 0xB0 && kind != 0xC0 && kind != 0xE0)
        demand_.store(true, std::memory_order_relaxed);
    return true;
}

void SynthPort::deliver(const std::uint8_t* bytes, std::size_t length, Nanos dueNs)
{
    if (dueNs < 0 || length > MidiRecord::kBytes || !originKnown_.load(std::memory_order_acquire)) {
        play(bytes, length);
        return;
    }
    const Nanos at = dueNs + latencyNs_.load(std::memory_order_relaxed) - originNs_.load(std::memory_order_relaxed);
    TimedMessage m;
    m.frame = std::max(lastTimedFrame_, static_cast<std::int64_t>(std::llround(double(at) * kSampleRate / 1e9)));
    m.length = static_cast<std::uint8_t>(length);
    std::copy(bytes, bytes + length, m.bytes);
    if (timed_.push(m))
        lastTimedFrame_ = m.frame;
    else
        play(bytes, length); // a full schedule: at once rather than never
}

} // namespace tq
