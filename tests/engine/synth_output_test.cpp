// The built-in synthesizer and its audio output: an output that takes no sound, one that does, and a real
// sound server's null sink where one can be started.

#include "EngineFixture.h"
#include "SynthTestSupport.h"

#include "engine/ports/MidiPorts.h"
#include "engine/ports/SynthPort.h"
#include "engine/prefs/SoundFontPref.h"
#include "engine/tqseq_testing.h"
#include "smf_test_bytes.h"

#include "../tools/render/RenderPlay.h"

#include <fluidsynth.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tqtest;
using namespace std::chrono_literals;

namespace {

using synthtest::kSmallFont;
using synthtest::rms;
using synthtest::waitFor;

int linesWith(const std::string& text)
{
    int n = 0;
    for (const std::string& l : logLines())
        n += l.find(text) != std::string::npos;
    return n;
}

std::string destinationZero()
{
    int32_t index = 0;
    std::array<char, 512> name{};
    MidiPortGetNameDest(&index, name.data());
    return name.data();
}

// Many short notes for the synthesizer, ten for every 10 ms of sound it has made (`frames` counts them), so that it
// keeps up however slowly the machine lets it render.
void sendManyNotes(int notes, const std::function<std::int64_t()>& frames)
{
    std::int64_t next = frames();
    for (int i = 0; i < notes; ++i) {
        const int key = 36 + i % 48;
        MidiPortSendShort(0x90, key, 100);
        MidiPortSendShort(0x80, key, 0);
        if (i % 10 == 9) {
            next += 441;
            ASSERT_TRUE(waitFor([&] { return frames() >= next; }, 60s)) << "the output did not ask for more sound";
        }
    }
}

// An audio output that asks for sound every few milliseconds on its own thread, as a sound card does.
class PullingDevice : public tq::AudioDevice
{
  public:
    PullingDevice(Render render, void* data)
        : thread_([this, render, data] {
              std::vector<float> left(256), right(256);
              while (!stop_) {
                  float* out[2] = {left.data(), right.data()};
                  render(data, 256, 0, nullptr, 2, out);
                  std::this_thread::sleep_for(5ms);
              }
          })
    {
    }
    ~PullingDevice() override
    {
        stop_ = true;
        thread_.join();
    }

  private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class SynthOutputTest : public EngineTest
{
  protected:
    void SetUp() override
    {
        tq::prefs::setSoundFontPath(kSmallFont);
        // A resting output is paused after two seconds here, not after the program's half minute.
        pauseAfter_ = tq::SynthPort::pauseAfterNs.exchange(2'000'000'000);
        EngineTest::SetUp();
    }
    void TearDown() override
    {
        EngineTest::TearDown();
        TestSynthWithoutAudio();
        tq::SynthPort::pauseAfterNs = pauseAfter_;
        tq::prefs::setSoundFontPath("");
    }
    std::int64_t pauseAfter_ = 0;
    // Restarts the engine, so that the synthesizer opens its output as now set.
    void restart()
    {
        ObjectsClose();
        logLines().clear();
        ObjectsInit(4);
    }
    tq::SynthPort& synth() { return tq::ports().synth(); }
    // Restarts the engine with a pausing output that asks for sound; true once the synthesizer is ready.
    bool restartWithPausingOutput();
    // Restarts the engine with the output now set, plays claves on every sixteenth and checks that each sounds
    // at its due time; `takeRendered` gives what the output got (as TestSynthTakeRendered does).
    void playClavesAndCheckTheirTimes(std::int32_t (*takeRendered)(float* interleaved, std::int32_t maxFrames));
};

} // namespace

TEST_F(SynthOutputTest, AnOutputThatTakesNoSoundLeavesTheSynthesizerRenderingIntoMemory)
{
    // GIVEN an audio output that opens but never asks for sound
    TestSynthSilentDevice();
    restart();
    MidiPortSendShort(0xC0, 0, 0); // starts the synthesizer at once
    ASSERT_TRUE(synth().waitReady(20s));
    ASSERT_TRUE(synth().hasAudioOutput());
    ASSERT_TRUE(waitFor([&] { return synth().audibleKnown() && !synth().audible(); }, 30s));

    // WHEN it is sent more notes than it has voices
    sendManyNotes(1000, [this] { return synth().framesRenderedQuietly(); });

    // THEN its voices come free again, as they do while sound is rendered
    EXPECT_TRUE(waitFor([&] { return synth().activeVoices() == 0; }, 10s)) << synth().activeVoices();
    EXPECT_GT(synth().framesRenderedQuietly(), 0);
    // AND with none sounding its writer sleeps until something is sent
    EXPECT_TRUE(waitFor([&] { return synth().writerIdle(); }, 30s));
    EXPECT_EQ(linesWith("Failed to allocate"), 0);
    EXPECT_EQ(linesWith("Ringbuffer full"), 0);
    // AND the log says once that nothing is heard, and so does the port list
    EXPECT_EQ(linesWith("the audio output takes no sound"), 1);
    EXPECT_EQ(destinationZero(), "Built-in synthesizer (no audio device)");
}

TEST_F(SynthOutputTest, ThePacedOutputKeepsWhatItRendersOrOnlyCountsIt)
{
    EXPECT_EQ(TestSynthPacedOutputCounting(8), -1);
    EXPECT_EQ(TestSynthPacedOutput(20000), -1);
    struct Case
    {
        const char* name;
        int32_t (*open)(int32_t);
        bool keeps;
    };
    for (const Case& c : {Case{"keeps the frames", &TestSynthPacedOutput, true},
                          Case{"counts them", &TestSynthPacedOutputCounting, false}}) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.open(256), 0);
        restart();
        MidiPortSendShort(0xC0, 0, 0);
        ASSERT_TRUE(synth().waitReady(20s));
        TestSynthTakeRendered(nullptr, 0);
        MidiPortSendShort(0x90, 60, 100);
        // The note is heard: in the frames kept, or in the peak counted.
        std::vector<float> frames(2 * 4096);
        float keptPeak = 0;
        const auto heard = [&] {
            if (!c.keeps) return TestSynthRenderedPeak() > 0.01f;
            for (int32_t n; (n = TestSynthTakeRendered(frames.data(), 4096)) > 0;)
                for (int32_t i = 0; i < 2 * n; ++i)
                    keptPeak = std::max(keptPeak, std::fabs(frames[std::size_t(i)]));
            return keptPeak > 0.01f;
        };
        EXPECT_TRUE(waitFor(heard, 20s));
        MidiPortSendShort(0x80, 60, 0);
        if (c.keeps) {
            EXPECT_TRUE(waitFor([] { return TestSynthTakeRendered(nullptr, 0) > 0; }, 10s));
        } else {
            // Nothing is kept to take; the frames are counted, a whole period at a time.
            EXPECT_TRUE(waitFor([] { return TestSynthRenderedPeak() > 0.0f; }, 10s));
            EXPECT_EQ(TestSynthTakeRendered(frames.data(), 4096), 0);
            const int32_t counted = TestSynthTakeRendered(nullptr, 0);
            EXPECT_GT(counted, 0);
            EXPECT_EQ(counted % 256, 0);
        }
    }
}

TEST_F(SynthOutputTest, AnOutputThatAsksForSoundIsHeardAndNothingIsRenderedBeside)
{
    tq::SynthPort::openAudio = [](fluid_settings_t*, tq::AudioDevice::Render render, void* data) {
        return std::unique_ptr<tq::AudioDevice>(std::make_unique<PullingDevice>(render, data));
    };
    tq::SynthPort::audioOutput = true;
    restart();
    MidiPortSendShort(0xC0, 0, 0);
    ASSERT_TRUE(synth().waitReady(20s));
    ASSERT_TRUE(waitFor([&] { return synth().audibleKnown(); }, 30s));
    EXPECT_TRUE(synth().audible());
    sendManyNotes(100, [this] { return synth().framesPlayed(); });
    const std::int64_t played = synth().framesPlayed();
    EXPECT_TRUE(waitFor([&] { return synth().framesPlayed() > played + 44100 / 10; }, 30s));
    EXPECT_TRUE(synth().audible());
    EXPECT_EQ(synth().framesRenderedQuietly(), 0) << "played " << synth().framesPlayed();
    // The output renders by itself: the writer sleeps until something is sent.
    EXPECT_TRUE(waitFor([&] { return synth().writerIdle(); }, 30s));
    EXPECT_EQ(linesWith("takes no sound"), 0);
    EXPECT_EQ(linesWith("Failed to allocate"), 0);
    EXPECT_EQ(destinationZero(), "Built-in synthesizer");
}

namespace {

// An audio output that asks for sound on its own thread, 256 frames at a time, as far as the test allows.
class SteppingDevice : public tq::AudioDevice
{
  public:
    SteppingDevice(Render render, void* data)
        : thread_([this, render, data] {
              std::vector<float> left(256), right(256);
              while (true) {
                  {
                      std::unique_lock<std::mutex> lock(mutex_);
                      allowedChanged_.wait(lock, [this] { return stop_ || frames_.load() + 256 <= allowed_.load(); });
                      if (stop_) break;
                  }
                  // The synthesizer mixes into the buffers: each request gets them silent, as from a sound card.
                  std::fill(left.begin(), left.end(), 0.0f);
                  std::fill(right.begin(), right.end(), 0.0f);
                  float* out[2] = {left.data(), right.data()};
                  render(data, 256, 0, nullptr, 2, out);
                  frames_ += 256;
              }
          })
    {
    }
    ~SteppingDevice() override
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        allowedChanged_.notify_all();
        thread_.join();
    }
    // Lets it ask for `frames` more and waits until it has.
    static bool step(std::int64_t frames)
    {
        std::int64_t until = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            until = allowed_ += frames;
        }
        allowedChanged_.notify_all();
        return waitFor([&] { return frames_.load() >= until; }, 60s);
    }
    static std::int64_t frames() { return frames_.load(); }
    static void reset()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            allowed_ = 256 * 8;
            frames_ = 0;
        }
        allowedChanged_.notify_all();
    }

  private:
    static inline std::mutex mutex_;
    static inline std::condition_variable allowedChanged_;
    static inline std::atomic<std::int64_t> allowed_{0};
    static inline std::atomic<std::int64_t> frames_{0};
    bool stop_ = false; // mutex_
    std::thread thread_;
};

} // namespace

// The output's render path ends a released voice once it can no longer be heard, sooner than FluidSynth would.
TEST_F(SynthOutputTest, TheOutputEndsAReleasedVoiceOnceItCanNoLongerBeHeard)
{
    // GIVEN the frames FluidSynth renders by itself for a released glockenspiel note (a long release)
    std::int64_t own = 0;
    {
        std::string error;
        tq::SynthRenderer offline(kSmallFont, 44100, error, false);
        ASSERT_TRUE(offline.ok()) << error;
        const std::uint8_t messages[][3] = {{0xC0, 9, 0}, {0x90, 72, 100}, {0x80, 72, 0}};
        offline.send(messages[0], 2);
        offline.send(messages[1], 3);
        offline.send(messages[2], 3);
        std::vector<float> block(2 * 256);
        while (offline.voices() > 0 && own < 44100 * 60) {
            offline.render(block.data(), 256);
            own += 256;
        }
        ASSERT_LT(own, 44100 * 60);
    }
    // AND the synthesizer with an output that asks for sound as far as the test lets it
    SteppingDevice::reset();
    tq::SynthPort::openAudio = [](fluid_settings_t*, tq::AudioDevice::Render render, void* data) {
        return std::unique_ptr<tq::AudioDevice>(std::make_unique<SteppingDevice>(render, data));
    };
    tq::SynthPort::audioOutput = true;
    restart();
    MidiPortSendShort(0xC0, 9, 0);
    ASSERT_TRUE(synth().waitReady(20s));
    // (the check bounds the voice by its sample's levels, as it does once they are read after the start)
    ASSERT_TRUE(waitFor([&] { return synth().voiceLevelsKnown(); }, 30s)) << "the SoundFont's sample levels were read";
    // The output asks again until the synthesizer has seen it take sound (frames asked for before its writer first
    // looked are not news to it, and an output that asks for nothing for a second counts as silent).
    ASSERT_TRUE(waitFor(
        [&] {
            if (synth().audibleKnown() && synth().audible()) return true;
            SteppingDevice::step(256);
            return false;
        },
        30s));
    // AND the output at rest: it got half a second of silence and more, and now gets nothing rendered
    ASSERT_TRUE(SteppingDevice::step(256 * 100));
    ASSERT_TRUE(synth().outputResting());
    // WHEN the same note is played and released while the output waits (the writer plays what is sent in order: once
    // it has played a program change sent after the release, the release was played before the output went on)
    const std::int64_t endedBefore = synth().quietVoicesEnded();
    int bank = 0, program = 0;
    ASSERT_TRUE(synth().channelPreset(1, bank, program));
    const int fence = program == 9 ? 0 : 9;
    MidiPortSendShort(0x90, 72, 100);
    MidiPortSendShort(0x80, 72, 0);
    MidiPortSendShort(0xC1, fence, 0);
    ASSERT_TRUE(waitFor([&] { return synth().channelPreset(1, bank, program) && program == fence; }, 30s))
        << "the synthesizer's writer played the note and its release";
    ASSERT_GT(synth().activeVoices(), 0);
    // THEN the output renders fewer frames than FluidSynth alone until no voice is left
    std::int64_t rendered = 0;
    while (synth().activeVoices() > 0 && !synth().outputResting() && rendered < own) {
        ASSERT_TRUE(SteppingDevice::step(1024));
        rendered += 1024;
    }
    EXPECT_EQ(synth().activeVoices(), 0) << "rendered " << rendered << " of " << own
                                         << (synth().outputResting() ? ", resting" : "");
    EXPECT_LT(rendered, own);
    EXPECT_GE(synth().quietVoicesEnded() - endedBefore, 1);
}

namespace {

// An audio output that asks for sound as PullingDevice does until paused (stalls), and keeps the loudest sample it
// got. The synthesizer may also pause it (it closes: no request until resumed), which it counts.
class PausingDevice : public tq::AudioDevice
{
  public:
    PausingDevice(Render render, void* data)
        : thread_([this, render, data] {
              std::vector<float> left(256), right(256);
              while (!stop_) {
                  {
                      std::lock_guard<std::mutex> lock(mutex_);
                      if (!paused_ && !closed_) {
                          std::fill(left.begin(), left.end(), 0.0f);
                          std::fill(right.begin(), right.end(), 0.0f);
                          float* out[2] = {left.data(), right.data()};
                          render(data, 256, 0, nullptr, 2, out);
                          float peak = peak_.load();
                          for (std::size_t i = 0; i < left.size(); ++i)
                              peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
                          peak_ = peak;
                      }
                  }
                  std::this_thread::sleep_for(5ms);
              }
          })
    {
        closed_ = false;
        pauses_ = 0;
        resumes_ = 0;
    }
    ~PausingDevice() override
    {
        stop_ = true;
        thread_.join();
    }
    bool pause() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
        ++pauses_;
        return true;
    }
    bool resume() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = false;
        ++resumes_;
        return true;
    }
    static inline std::atomic<bool> paused_{false};
    static inline std::atomic<float> peak_{0.0f};
    static inline std::atomic<bool> closed_{false};
    static inline std::atomic<int> pauses_{0};
    static inline std::atomic<int> resumes_{0};

  private:
    std::mutex mutex_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

bool SynthOutputTest::restartWithPausingOutput()
{
    PausingDevice::paused_ = false;
    tq::SynthPort::openAudio = [](fluid_settings_t*, tq::AudioDevice::Render render, void* data) {
        return std::unique_ptr<tq::AudioDevice>(std::make_unique<PausingDevice>(render, data));
    };
    tq::SynthPort::audioOutput = true;
    restart();
    MidiPortSendShort(0xC0, 0, 0);
    return synth().waitReady(20s);
}

} // namespace

TEST_F(SynthOutputTest, TheRenderingPassesFromTheOutputToTheWriterAndBackWhenTheOutputStallsAndResumes)
{
    // GIVEN an audio output that asks for sound
    ASSERT_TRUE(restartWithPausingOutput());
    ASSERT_TRUE(waitFor([&] { return synth().audibleKnown() && synth().audible(); }, 30s));
    // THEN a note sounds through it
    PausingDevice::peak_ = 0.0f;
    MidiPortSendShort(0x90, 60, 100);
    EXPECT_TRUE(waitFor([&] { return PausingDevice::peak_ > 0.01f; }, 30s));
    MidiPortSendShort(0x80, 60, 0);
    EXPECT_EQ(synth().framesRenderedQuietly(), 0);

    // WHEN the output stops asking for sound, the writer renders what is sent into memory
    // (the writer looks at the output when something is sent)
    PausingDevice::paused_ = true;
    ASSERT_TRUE(waitFor(
        [&] {
            MidiPortSendShort(0xB0, 7, 100);
            return !synth().audible();
        },
        30s));
    sendManyNotes(100, [this] { return synth().framesRenderedQuietly(); });
    EXPECT_GT(synth().framesRenderedQuietly(), 0);
    EXPECT_TRUE(waitFor([&] { return synth().activeVoices() == 0; }, 10s)) << synth().activeVoices();

    // WHEN it asks again, it takes the rendering back: a note sounds through it, and the writer renders nothing
    PausingDevice::peak_ = 0.0f;
    PausingDevice::paused_ = false;
    const std::int64_t played = synth().framesPlayed();
    ASSERT_TRUE(waitFor([&] { return synth().framesPlayed() > played; }, 30s));
    const std::int64_t quiet = synth().framesRenderedQuietly();
    MidiPortSendShort(0x90, 64, 100);
    EXPECT_TRUE(waitFor([&] { return PausingDevice::peak_ > 0.01f; }, 30s));
    EXPECT_TRUE(synth().audible());
    MidiPortSendShort(0x80, 64, 0);
    EXPECT_TRUE(waitFor([&] { return synth().writerIdle(); }, 30s));
    EXPECT_EQ(synth().framesRenderedQuietly(), quiet);
}

TEST_F(SynthOutputTest, WhileASongPlaysToAnOutputThatTakesSoundTheWriterSleepsUntilThePlayerSends)
{
    // GIVEN an audio output that asks for sound
    ASSERT_TRUE(restartWithPausingOutput());
    ASSERT_TRUE(waitFor([&] { return synth().audibleKnown() && synth().audible(); }, 30s));
    // AND a song of two notes a second apart (120 bpm, 480 ticks a quarter)
    const std::vector<std::uint8_t> song = {'M',  'T',  'h',  'd',  0,    0,   0,    6,    0,    0,    0,  1,
                                            0x01, 0xE0, 'M',  'T',  'r',  'k', 0,    0,    0,    23,   0,  0x90,
                                            60,   100,  0x83, 0x60, 0x80, 60,  0,    0x83, 0x60, 0x90, 64, 100,
                                            0x83, 0x60, 0x80, 64,   0,    0,   0xFF, 0x2F, 0};
    ASSERT_EQ(SmfLoad(0, song.data(), static_cast<int32_t>(song.size())), 0);
    ASSERT_TRUE(waitFor([&] { return synth().preloaded(); }, 20s));

    // WHEN it plays
    PausingDevice::peak_ = 0.0f;
    SmfPlay(0, 1, 0, 0, 0, 0, 0);
    // THEN between the player's messages the writer sleeps without a timeout, and the notes sound
    EXPECT_TRUE(waitFor([&] { return IsPlaying() == 1 && synth().writerIdle(); }, 10s));
    EXPECT_TRUE(waitFor([&] { return IsPlaying() != 1; }, 30s));
    EXPECT_TRUE(waitFor([&] { return PausingDevice::peak_ > 0.01f; }, 10s));
    EXPECT_EQ(synth().framesRenderedQuietly(), 0);
}

namespace {

constexpr int kSoundCardPeriod = 256; // frames the program's audio output asks for at a time
constexpr int kGridNotes = 32;
constexpr double kFramesPerSixteenth = 44100 * 0.125; // at 120 bpm

// Claves (key 75) on channel 10, dry, a 32nd note long on each of kGridNotes sixteenths at 120 bpm from the second
// beat (480 ticks a quarter).
std::vector<std::uint8_t> clavesOnSixteenths()
{
    smftest::Bytes events = {0x00, 0xB9, 91, 0, 0x00, 0xB9, 93, 0, 0x00, 0xB9, 7, 127, 0x83, 0x60};
    for (int i = 0; i < kGridNotes; ++i)
        smftest::append(events, {0x99, 75, 110, 0x3C, 0x89, 75, 0, 0x3C});
    smftest::append(events, {0xFF, 0x2F, 0x00});
    return smftest::smf({events}, 0);
}

// An audio output that asks for a sound card's period of frames at a time in real time and keeps what it gets, as
// the paced output does, but whose thread is held up for 100 ms every 1.5 s: it then asks at once for the periods it
// missed, as a sound card's callback does that a busy machine held up.
class HeldUpDevice : public tq::AudioDevice
{
  public:
    HeldUpDevice(Render render, void* data)
        : thread_([this, render, data] {
              std::vector<float> left(kSoundCardPeriod), right(kSoundCardPeriod);
              const auto period = std::chrono::nanoseconds(std::int64_t(kSoundCardPeriod * 1e9 / 44100));
              auto next = std::chrono::steady_clock::now();
              auto holdAt = next + 1500ms;
              while (!stop_) {
                  std::fill(left.begin(), left.end(), 0.0f);
                  std::fill(right.begin(), right.end(), 0.0f);
                  float* out[2] = {left.data(), right.data()};
                  render(data, kSoundCardPeriod, 0, nullptr, 2, out);
                  {
                      std::lock_guard<std::mutex> lock(mutex_);
                      for (int i = 0; i < kSoundCardPeriod; ++i) {
                          kept_.push_back(left[std::size_t(i)]);
                          kept_.push_back(right[std::size_t(i)]);
                      }
                  }
                  next += period;
                  if (next >= holdAt) {
                      holdAt += 1500ms;
                      std::this_thread::sleep_for(100ms);
                  }
                  std::this_thread::sleep_until(next);
              }
          })
    {
    }
    ~HeldUpDevice() override
    {
        stop_ = true;
        thread_.join();
    }
    // As TestSynthTakeRendered.
    static std::int32_t take(float* interleaved, std::int32_t maxFrames)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto available = static_cast<std::int32_t>(kept_.size() / 2);
        if (interleaved == nullptr) {
            kept_.clear();
            return available;
        }
        const std::int32_t n = std::clamp(maxFrames, 0, available);
        std::copy(kept_.begin(), kept_.begin() + 2 * n, interleaved);
        kept_.erase(kept_.begin(), kept_.begin() + 2 * n);
        return n;
    }

  private:
    static inline std::mutex mutex_;
    static inline std::vector<float> kept_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace

TEST_F(SynthOutputTest, EachNoteOfASongSoundsWithinAnAudioPeriodOfItsDueTime)
{
    // GIVEN the synthesizer playing into an output that asks for a sound card's period of frames at a time in real
    // time, with the output latency the program plays with
    ASSERT_EQ(TestSynthPacedOutput(kSoundCardPeriod), 0);
    playClavesAndCheckTheirTimes(TestSynthTakeRendered);
}

TEST_F(SynthOutputTest, NotesSoundAtTheirTimeAfterTheOutputWasHeldUpAndCaughtUp)
{
    // GIVEN an output whose thread is held up now and then (its requests come late, then in a burst): its clock
    // went on all the while, and so must the notes' frames
    tq::SynthPort::openAudio = [](fluid_settings_t*, tq::AudioDevice::Render render, void* data) {
        return std::unique_ptr<tq::AudioDevice>(std::make_unique<HeldUpDevice>(render, data));
    };
    tq::SynthPort::audioOutput = true;
    playClavesAndCheckTheirTimes(HeldUpDevice::take);
}

void SynthOutputTest::playClavesAndCheckTheirTimes(std::int32_t (*takeRendered)(float*, std::int32_t))
{
    restart();
    MidiPortSendShort(0xC9, 0, 0);
    ASSERT_TRUE(synth().waitReady(20s));
    ASSERT_TRUE(waitFor([&] { return synth().audibleKnown() && synth().audible(); }, 30s));
    // AND a song of claves on every sixteenth
    const std::vector<std::uint8_t> song = clavesOnSixteenths();
    ASSERT_EQ(SmfLoad(0, song.data(), static_cast<int32_t>(song.size())), 0);
    ASSERT_TRUE(waitFor([&] { return synth().preloaded(); }, 20s));

    // WHEN it plays, and what the output got is kept until the last note has died away
    takeRendered(nullptr, 0);
    const std::int64_t lateBefore = synth().lateMessages();
    SmfPlay(0, 1, 0, 0, 0, 0, 0);
    std::vector<float> sound, chunk(2 * 8192);
    const auto take = [&] {
        for (int32_t n; (n = takeRendered(chunk.data(), 8192)) > 0;)
            sound.insert(sound.end(), chunk.begin(), chunk.begin() + 2 * n);
    };
    ASSERT_TRUE(waitFor(
        [&] {
            take();
            return IsPlaying() != 1;
        },
        60s));
    ASSERT_TRUE(waitFor(
        [&] {
            take();
            return synth().activeVoices() == 0 && synth().outputResting();
        },
        30s));
    take();
    const std::int64_t late = synth().lateMessages() - lateBefore;

    // THEN each note is heard once
    float peak = 0;
    for (float v : sound)
        peak = std::max(peak, std::fabs(v));
    const std::vector<std::int64_t> onsets = render::onsets(sound, peak / 4, 2000);
    std::string heard; // where each onset lies, in sixteenths from the first
    for (std::int64_t o : onsets)
        heard += " " + std::to_string(double(o - onsets.front()) / kFramesPerSixteenth).substr(0, 5);
    ASSERT_EQ(onsets.size(), static_cast<std::size_t>(kGridNotes))
        << "peak " << peak << "; " << late << " messages were late; onsets at" << heard;
    // AND each sounds at its due time after the play's fixed latency, within the output's period: measured from
    // the frame each would sound at with the latency the notes have in common (their median)
    std::vector<double> offsets;
    for (int i = 0; i < kGridNotes; ++i)
        offsets.push_back(double(onsets[std::size_t(i)]) - i * kFramesPerSixteenth);
    std::vector<double> sorted = offsets;
    std::sort(sorted.begin(), sorted.end());
    const double common = sorted[sorted.size() / 2];
    int outside = 0;
    double worst = 0;
    std::string which;
    for (int i = 0; i < kGridNotes; ++i) {
        const double off = offsets[std::size_t(i)] - common;
        worst = std::max(worst, std::fabs(off));
        if (std::fabs(off) > kSoundCardPeriod) {
            ++outside;
            which += " note " + std::to_string(i + 1) + ": " + std::to_string(std::lround(off)) + " frames;";
        }
    }
    std::printf("the notes sound within %ld frames of their time; %lld messages were late\n", std::lround(worst),
                static_cast<long long>(late));
    // A loaded machine may hold the player or the synthesizer's writer off for longer than the latency: the message
    // then comes after its frame was rendered and sounds with the next period, later than promised. The
    // synthesizer counts such messages: only those notes may miss their time, and they stay a few. A latency too
    // short for the machine makes most messages late, and fails here.
    EXPECT_LE(outside, late) << which;
    EXPECT_LT(late, kGridNotes / 2) << "messages applied after their frame was rendered";
}

TEST_F(SynthOutputTest, AnOutputAtRestGetsNothingRenderedUntilSomethingIsPlayed)
{
    // GIVEN an audio output that asks for sound
    ASSERT_TRUE(restartWithPausingOutput());
    // WHEN a note sounds and ends
    PausingDevice::peak_ = 0.0f;
    MidiPortSendShort(0x90, 60, 100);
    ASSERT_TRUE(waitFor([&] { return PausingDevice::peak_ > 0.01f; }, 30s));
    EXPECT_FALSE(synth().outputResting());
    MidiPortSendShort(0x80, 60, 0);
    // THEN once its sound (the effects' tails too) has died away, the output rests
    EXPECT_TRUE(waitFor([&] { return synth().outputResting(); }, 30s));
    // AND a note played then sounds
    PausingDevice::peak_ = 0.0f;
    MidiPortSendShort(0x90, 64, 100);
    EXPECT_TRUE(waitFor([&] { return PausingDevice::peak_ > 0.01f; }, 30s));
    EXPECT_FALSE(synth().outputResting());
    MidiPortSendShort(0x80, 64, 0);
}

TEST_F(SynthOutputTest, AnOutputThatRestedIsClosedAndTheNextNoteOpensItAgainAndSounds)
{
    // GIVEN an audio output that asks for sound, and a note that sounded and ended
    ASSERT_TRUE(restartWithPausingOutput());
    PausingDevice::peak_ = 0.0f;
    MidiPortSendShort(0x90, 60, 100);
    ASSERT_TRUE(waitFor([&] { return PausingDevice::peak_ > 0.01f; }, 30s));
    MidiPortSendShort(0x80, 60, 0);
    EXPECT_FALSE(synth().outputPaused());
    // WHEN the output has rested a while
    // THEN the synthesizer closes it: nothing asks for sound any more, and the writer sleeps
    ASSERT_TRUE(waitFor([&] { return synth().outputPaused(); }, 30s));
    EXPECT_TRUE(PausingDevice::closed_);
    EXPECT_EQ(PausingDevice::pauses_, 1);
    EXPECT_TRUE(waitFor([&] { return synth().writerIdle(); }, 10s));

    // WHEN a note is played (as from the keyboard), the output opens again and the note is heard
    PausingDevice::peak_ = 0.0f;
    MidiPortSendShort(0x90, 64, 100);
    EXPECT_TRUE(waitFor([&] { return PausingDevice::peak_ > 0.01f; }, 30s));
    EXPECT_FALSE(synth().outputPaused());
    EXPECT_EQ(PausingDevice::resumes_, 1);
    EXPECT_TRUE(synth().audible());
    MidiPortSendShort(0x80, 64, 0);
    // AND nothing was rendered into memory meanwhile: the output renders it all
    EXPECT_EQ(synth().framesRenderedQuietly(), 0);

    // AND it rests again, and a song played then opens it and sounds
    ASSERT_TRUE(waitFor([&] { return synth().outputPaused(); }, 30s));
    // (one note of half a second, then four seconds without sound: the output rests while the song plays)
    const std::vector<std::uint8_t> song = {'M', 'T',  'h',  'd',  0,    0,   0, 6,    0,    0,    0,    1,
                                            1,   0xE0, 'M',  'T',  'r',  'k', 0, 0,    0,    14,   0,    0x90,
                                            67,  100,  0x83, 0x60, 0x80, 67,  0, 0x9E, 0x00, 0xFF, 0x2F, 0};
    ASSERT_EQ(SmfLoad(0, song.data(), static_cast<int32_t>(song.size())), 0);
    ASSERT_TRUE(waitFor([&] { return synth().preloaded(); }, 20s));
    PausingDevice::peak_ = 0.0f;
    SmfPlay(0, 1, 0, 0, 0, 0, 0);
    EXPECT_TRUE(waitFor([&] { return PausingDevice::peak_ > 0.01f; }, 30s));
    EXPECT_EQ(PausingDevice::resumes_, 2);
    // AND it is closed while it rests only once the song has ended
    EXPECT_TRUE(waitFor([&] { return IsPlaying() != 1 || synth().outputPaused(); }, 30s));
    EXPECT_FALSE(synth().outputPaused());
    EXPECT_TRUE(waitFor([&] { return synth().outputPaused(); }, 30s));
}

TEST_F(SynthOutputTest, WithAudioTurnedOffThePortListKeepsItsName)
{
    // Tests turn the audio output off: that is no missing device.
    MidiPortSendShort(0xC0, 0, 0);
    ASSERT_TRUE(synth().waitReady(20s));
    ASSERT_TRUE(synth().audibleKnown());
    EXPECT_FALSE(synth().audible());
    EXPECT_EQ(destinationZero(), "Built-in synthesizer");
}

namespace {

// A private sound server with one null sink, for as long as the object lives; started() is false where the
// server cannot be run.
class NullSinkServer
{
  public:
    NullSinkServer()
    {
        if (!onPath("pulseaudio") || !onPath("parec")) {
            why_ = "pulseaudio and parec are not installed";
            return;
        }
        char dirTemplate[] = "/tmp/zel-pulse-XXXXXX";
        if (mkdtemp(dirTemplate) == nullptr) {
            why_ = "no temporary folder";
            return;
        }
        dir_ = dirTemplate;
        socket_ = dir_ + "/native";
        pid_ = fork();
        if (pid_ == 0) {
            setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
            setenv("HOME", dir_.c_str(), 1);
            const std::string native = "module-native-protocol-unix socket=" + socket_ + " auth-anonymous=1";
            execlp("pulseaudio", "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                   "--system=no", "--disallow-exit", "-L", native.c_str(), "-L", "module-null-sink sink_name=zelnull",
                   "--log-target=stderr", "--log-level=0", static_cast<char*>(nullptr));
            _exit(127);
        }
        if (pid_ < 0) {
            why_ = "the server cannot be started";
            return;
        }
        const auto until = std::chrono::steady_clock::now() + 60s; // only a guard against a hang
        while (!std::filesystem::exists(socket_)) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                why_ = "the server ended at once (no sound server can run here)";
                return;
            }
            if (std::chrono::steady_clock::now() > until) {
                why_ = "the server did not start within 60 s";
                return;
            }
            std::this_thread::sleep_for(10ms);
        }
        started_ = true;
    }
    ~NullSinkServer()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (!dir_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(dir_, ec);
        }
    }
    bool started() const { return started_; }
    const std::string& why() const { return why_; }
    std::string server() const { return "unix:" + socket_; }

  private:
    static bool onPath(const char* program)
    {
        return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
    }
    pid_t pid_ = -1;
    bool started_ = false;
    std::string dir_, socket_, why_;
};

} // namespace

TEST_F(SynthOutputTest, PlaysIntoASoundServersNullSinkAtTheLevelOfAnOfflineRendering)
{
    NullSinkServer server;
    if (!server.started()) GTEST_SKIP() << "no null sink to play into: " << server.why();
    const std::string address = server.server();
    tq::SynthPort::openAudio = [address](fluid_settings_t* settings, tq::AudioDevice::Render render, void* data) {
        fluid_settings_setstr(settings, "audio.driver", "pulseaudio");
        fluid_settings_setstr(settings, "audio.pulseaudio.server", address.c_str());
        fluid_settings_setstr(settings, "audio.pulseaudio.device", "zelnull");
        return tq::SynthPort::openSystemAudio(settings, render, data);
    };
    tq::SynthPort::audioOutput = true;
    restart();
    MidiPortSendShort(0xC0, 0, 0);
    ASSERT_TRUE(synth().waitReady(20s));
    ASSERT_TRUE(synth().hasAudioOutput()) << "the null sink did not open";
    ASSERT_TRUE(waitFor([&] { return synth().audibleKnown(); }, 30s));
    EXPECT_TRUE(synth().audible());

    // Record the sink's monitor while a held note sounds.
    const std::string raw = std::filesystem::temp_directory_path() / ("zel-null-" + std::to_string(getpid()) + ".raw");
    const pid_t recorder = fork();
    if (recorder == 0) {
        setenv("PULSE_SERVER", address.c_str(), 1);
        const int out = ::open(raw.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int null = ::open("/dev/null", O_WRONLY);
        if (out < 0 || null < 0) _exit(127);
        dup2(out, 1);
        dup2(null, 2);
        execlp("parec", "parec", "-d", "zelnull.monitor", "--format=float32le", "--channels=2", "--rate=44100", "--raw",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(recorder, 0);
    const auto recordedBytes = [&raw] {
        std::error_code ec;
        const auto size = std::filesystem::file_size(raw, ec);
        return ec ? std::uintmax_t(0) : size;
    };
    // The recorder has connected once the monitor's first samples arrive; then the note, then 1.5 s of it.
    const bool connected = waitFor([&] { return recordedBytes() > 0; }, 60s);
    const std::uintmax_t before = recordedBytes();
    MidiPortSendShort(0x90, 60, 110);
    const bool recorded15 = connected && waitFor([&] { return recordedBytes() >= before + 44100 * 8 * 3 / 2; }, 60s);
    kill(recorder, SIGTERM);
    waitpid(recorder, nullptr, 0);
    MidiPortSendShort(0x80, 60, 0);
    ASSERT_TRUE(connected) << "the recorder did not connect";
    ASSERT_TRUE(recorded15) << "the monitor recorded too little";
    std::vector<float> recorded;
    if (FILE* f = std::fopen(raw.c_str(), "rb")) {
        float buf[4096];
        std::size_t n = 0;
        while ((n = std::fread(buf, sizeof(float), 4096, f)) > 0)
            recorded.insert(recorded.end(), buf, buf + n);
        std::fclose(f);
    }
    std::filesystem::remove(raw);
    ASSERT_GT(recorded.size(), 44100u) << "the monitor recorded nothing";
    // The loudest half second of the recording against the same note rendered offline.
    double heard = 0;
    for (std::size_t at = 0; at + 44100 <= recorded.size(); at += 4410)
        heard =
            std::max(heard, rms(std::vector<float>(recorded.begin() + long(at), recorded.begin() + long(at) + 44100)));
    std::string error;
    tq::SynthRenderer offline(kSmallFont, 44100, error);
    ASSERT_TRUE(offline.ok()) << error;
    const std::uint8_t program[2] = {0xC0, 0}, on[3] = {0x90, 60, 110};
    offline.send(program, 2);
    offline.send(on, 3);
    std::vector<float> rendered(2 * 22050);
    offline.render(rendered.data(), 22050);
    const double expected = rms(rendered);
    EXPECT_GT(heard, expected * 0.5) << "heard " << heard << ", offline " << expected;
    EXPECT_LT(heard, expected * 2.0) << "heard " << heard << ", offline " << expected;
}
