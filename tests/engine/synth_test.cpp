// The built-in synthesizer: offline rendering and start-up in the background.

#include "SynthTestSupport.h"
#include "EngineFixture.h"
#include "PlaybackFixture.h"

#include "engine/ports/MidiPorts.h"
#include "engine/ports/SynthPort.h"
#include "engine/prefs/SoundFontPref.h"

#include <cmath>
#include <vector>

using namespace tqtest;

namespace {

using synthtest::kSmallFont;
using synthtest::rms;
using synthtest::waitFor;

} // namespace

TEST(SynthRendererTest, RendersANoteAndSilenceWithout)
{
    std::string error;
    tq::SynthRenderer synth(kSmallFont, 44100, error);
    ASSERT_TRUE(synth.ok()) << error;

    std::vector<float> quiet(2 * 4410);
    synth.render(quiet.data(), 4410);
    EXPECT_LT(rms(quiet), 1e-6);

    const uint8_t program[2] = {0xC0, 0};
    const uint8_t on[3] = {0x90, 60, 110};
    synth.send(program, 2);
    synth.send(on, 3);
    std::vector<float> sound(2 * 22050);
    synth.render(sound.data(), 22050);
    EXPECT_GT(rms(sound), 0.005);

    const uint8_t off[3] = {0x80, 60, 0};
    synth.send(off, 3);
    std::vector<float> tail(2 * 44100 * 2);
    synth.render(tail.data(), 44100 * 2);
    std::vector<float> last(tail.end() - 2 * 4410, tail.end());
    EXPECT_LT(rms(last), rms(sound) / 20); // released
}

TEST(SynthRendererTest, AMissingSoundFontIsReported)
{
    std::string error;
    tq::SynthRenderer synth("/nonexistent/none.sf2", 44100, error);
    EXPECT_FALSE(synth.ok());
    EXPECT_NE(error.find("none.sf2"), std::string::npos);
    std::vector<float> buf(256);
    synth.render(buf.data(), 128); // harmless
}

TEST_F(EngineTest, BuiltInSynthesizerStartsInTheBackgroundWhenUsed)
{
    tq::prefs::setSoundFontPath(kSmallFont);
    tq::SynthPort& synth = tq::ports().synth();
    EXPECT_FALSE(synth.ready());
    // A message routed to it starts the load at once (program changes are kept until it is ready).
    MidiPortSendShort(0xC0, 19, 0);
    ASSERT_TRUE(synth.waitReady(std::chrono::seconds(20)));
    MidiPortSendShort(0x90, 60, 100);
    MidiPortSendShort(0x80, 60, 0);
    IsPlaying(); // delivers the loader's log lines
    if (!synth.hasAudioOutput()) {
        int count = 0;
        for (const std::string& l : logLines())
            count += l.find("no audio output device") != std::string::npos;
        EXPECT_EQ(count, 1);
    }
    tq::prefs::setSoundFontPath("");
}

TEST(SoundFontPrefTest, PathDefaultsAndOverrides)
{
    tq::prefs::setSoundFontPath("");
    EXPECT_EQ(tq::prefs::soundFontPath(), tq::prefs::kDefaultSoundFont);
    tq::prefs::setSoundFontPath(kSmallFont);
    EXPECT_EQ(tq::prefs::soundFontPath(), kSmallFont);
    if (std::getenv("ZEL_SOUNDFONT") == nullptr) {
        EXPECT_EQ(tq::prefs::resolvedSoundFontPath(), kSmallFont);
    }
    tq::prefs::setSoundFontPath("");
}

namespace {

class SynthPlayTest : public tqtest::PlaybackTest
{
};

} // namespace

TEST_F(SynthPlayTest, PlayLoadsTheSongsProgramsBeforeItStartsAndRendersWithoutAudioOutput)
{
    // GIVEN channel 1 and the drums on the built-in synthesizer, which tests never give an audio output
    tq::SynthPort& synth = tq::ports().synth();
    ASSERT_EQ(MidiPortSetChannelDevice(0, tq::MidiPorts::kSynthDevice), 0);
    ASSERT_EQ(MidiPortSetChannelDevice(9, tq::MidiPorts::kSynthDevice), 0);
    MidiPortSendShort(0xC0, 0, 0);
    ASSERT_TRUE(synth.waitReady(std::chrono::seconds(20)));
    EXPECT_FALSE(synth.hasAudioOutput());
    // AND a song selecting programs, one of them in another bank, and a program on a captured channel
    using namespace tq::status;
    addEvents({event(0, Program + 0, 19), event(0, Controller + 0, 0, 8), event(480, Program + 0, 4),
               event(0, Program + 9, 25), event(0, Program + 2, 60), event(0, NoteOn + 0, 60, 90, 100)});

    const std::int64_t framesBefore = synth.framesRenderedQuietly();

    // WHEN it plays
    SmfPlay(0, 1, 0, 0, 0, 0, 0);

    // THEN the programs of the synthesizer's channels were loaded before the player started: preparing them
    // again loads nothing, while a program the song does not use is new
    const std::vector<tq::ChannelProgram> used = {{0, 0, 19, false}, {8, 0, 4, false}, {0, 0, 25, true}};
    EXPECT_EQ(synth.prepare(used), 0);
    EXPECT_EQ(synth.prepare({{0, 0, 60, false}}), 1);
    ASSERT_TRUE(waitForEnd());
    // AND the synthesizer renders the note into memory
    EXPECT_TRUE(waitFor([&] { return synth.framesRenderedQuietly() > framesBefore; }, std::chrono::seconds(5)));
}

TEST_F(SynthPlayTest, TheWriterSleepsUntilSomethingIsSentOrPlayedAndRendersOnlyWhileAVoiceSounds)
{
    using namespace std::chrono_literals;
    // GIVEN the built-in synthesizer on channel 1, loaded and without audio output
    tq::SynthPort& synth = tq::ports().synth();
    ASSERT_EQ(MidiPortSetChannelDevice(0, tq::MidiPorts::kSynthDevice), 0);
    MidiPortSendShort(0xC0, 0, 0);
    ASSERT_TRUE(synth.waitReady(20s));
    ASSERT_FALSE(synth.hasAudioOutput());

    // THEN with nothing sounding its writer sleeps until there is work
    ASSERT_TRUE(waitFor([&] { return synth.writerIdle() && synth.activeVoices() == 0; }, 10s));

    // WHEN the program plays a note and releases it: each send wakes the writer, which renders while the voice
    // sounds and sleeps again when it has ended
    const std::int64_t framesBefore = synth.framesRenderedQuietly();
    const std::int64_t wakeUpsBefore = synth.writerWakeUps();
    MidiPortSendShort(0x90, 60, 100);
    EXPECT_TRUE(waitFor([&] { return synth.activeVoices() > 0; }, 5s));
    EXPECT_TRUE(waitFor([&] { return synth.framesRenderedQuietly() > framesBefore; }, 5s));
    MidiPortSendShort(0x80, 60, 0);
    EXPECT_TRUE(waitFor([&] { return synth.writerIdle() && synth.activeVoices() == 0; }, 10s));
    EXPECT_GT(synth.writerWakeUps(), wakeUpsBefore);
    const std::int64_t framesRendered = synth.framesRenderedQuietly();

    // WHEN a song plays whose first note comes after a rest (the player never wakes the writer itself)
    using namespace tq::status;
    addEvents({event(960, NoteOn + 0, 64, 90, 480), event(1920, NoteOn + 0, 67, 90, 240)});
    SmfPlay(0, 1, 0, 0, 0, 0, 0);

    // THEN the writer looks at the queue by itself while the player plays: the notes sound
    EXPECT_TRUE(waitFor([&] { return synth.activeVoices() > 0 || IsPlaying() != 1; }, 10s));
    EXPECT_GT(synth.activeVoices(), 0);
    ASSERT_TRUE(waitForEnd());
    EXPECT_GT(synth.framesRenderedQuietly(), framesRendered);
    // AND after the end, once the voices have ended, it sleeps until there is work again
    EXPECT_TRUE(waitFor([&] { return synth.writerIdle() && synth.activeVoices() == 0; }, 10s));
    EXPECT_EQ(synth.dropped(), 0);
}
