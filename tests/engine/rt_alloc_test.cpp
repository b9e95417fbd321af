// The player's real-time loop never allocates or frees memory. The check needs a build with the CMake option
// ZEL_RT_ALLOC_CHECK (./test runs one); other builds skip these tests.

#include "PlaybackFixture.h"

#include "engine/play/RtSection.h"
#include "engine/ports/MidiPorts.h"
#include "engine/seq/Event.h"
#include "engine/tqseq.h"
#include "engine/voices/MultiVoices.h"

#include <memory>

using namespace tqtest;
using tq::status::Controller;
using tq::status::NoteOn;
using tq::status::PitchWheel;
using tq::status::Program;
using tq::status::Tempo;

namespace {

class RtAllocTest : public PlaybackTest
{
  protected:
    void SetUp() override
    {
        if (!tq::rt::checking()) GTEST_SKIP() << "needs a build with ZEL_RT_ALLOC_CHECK=ON";
        PlaybackTest::SetUp();
    }
};

} // namespace

TEST_F(RtAllocTest, AnAllocationInsideASectionIsCounted)
{
    const std::int64_t before = tq::rt::violations();
    {
        auto outside = std::make_unique<int>(1);
        const tq::rt::Section section;
        EXPECT_TRUE(tq::rt::inSection());
        auto inside = std::make_unique<int>(2); // one allocation, one release
        {
            const tq::rt::Section nested;
        }
        EXPECT_TRUE(tq::rt::inSection());
    }
    EXPECT_FALSE(tq::rt::inSection());
    EXPECT_EQ(tq::rt::violations() - before, 2);
}

TEST_F(RtAllocTest, PlayingLoopingEditingMutingAndStoppingAllocateNothingOnThePlayer)
{
    // GIVEN a song with every kind of message the player sends, and a tempo change
    tq::Event sysex = event(0, tq::status::SysEx, 0);
    sysex.text = std::string("\xF0\x7E\x7F\x09\x01\xF7", 6);
    std::vector<tq::Event> events = {sysex, event(0, Program + 1, 5), event(0, Controller + 1, 7, 100),
                                     event(240, PitchWheel + 1, 100), event(960, Tempo, 80000)};
    for (int k = 0; k < 16; ++k)
        for (int ch = 0; ch < 4; ++ch)
            events.push_back(event(k * 120, NoteOn + ch, 50 + ch * 5 + k % 3, 90, 200));
    addEvents(std::move(events));
    const std::int64_t before = tq::rt::violations();

    // WHEN bar 1 loops with the metronome while the song is edited and channels are muted and unmuted
    SmfPlay(0, 1, 1, 1, 0, 1, 0);
    ASSERT_TRUE(waitForMessages(0x90, 20));
    for (int i = 0; i < 3; ++i) {
        ASSERT_GE(SmfAddEventNoPointer(0, 60 + i * 7, 0x92, 70 + i, 90, 100, ""), 100);
        SetChannelMute(3, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        SetChannelMute(3, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
    const std::size_t ons = withStatus(captured(), 0x90).size();
    ASSERT_TRUE(waitForMessages(0x90, ons + 4)); // the loop went round again with the edits
    // AND it stops in the middle of held notes
    StopPlaying();
    ASSERT_TRUE(waitForEnd());

    // THEN the player thread neither allocated nor freed
    EXPECT_EQ(tq::rt::violations() - before, 0);
    EXPECT_FALSE(withStatus(captured(), 0xF0).empty());
    EXPECT_FALSE(withStatus(captured(), 0x99).empty());
    EXPECT_FALSE(withStatus(captured(), 0x92).empty());
}

TEST_F(RtAllocTest, PlayingOnTheBuiltInSynthesizerWithAProgramChangeEveryBarAllocatesNothingOnThePlayer)
{
    // GIVEN channels 1-4 and the drums on the built-in synthesizer (rendering into memory), the others captured
    tq::SynthPort& synth = tq::ports().synth();
    for (int ch : {0, 1, 2, 3, 9})
        ASSERT_EQ(MidiPortSetChannelDevice(ch, tq::MidiPorts::kSynthDevice), 0);
    MidiPortSendShort(0xC0, 0, 0); // starts the synthesizer now
    ASSERT_TRUE(synth.waitReady(std::chrono::seconds(20)));
    // AND a song that changes program (and bank on the drums) on every synthesizer channel in every bar
    std::vector<tq::Event> events = {event(0, Tempo, 50000)}; // a bar is 200 ms
    constexpr int kBars = 6;
    for (int bar = 0; bar < kBars; ++bar) {
        const int32_t t = bar * 1920;
        for (int ch : {0, 1, 2, 3})
            events.push_back(event(t, Program + ch, (bar * 13 + ch * 29) % 128));
        events.push_back(event(t, Controller + 9, 0, bar % 2 == 0 ? 0 : 1));
        events.push_back(event(t, Program + 9, (bar * 8) % 49));
        for (int k = 0; k < 8; ++k)
            for (int ch : {0, 1, 2, 3, 9, 4, 5})
                events.push_back(event(t + k * 240, NoteOn + ch, 48 + ch * 4 + k, 90, 200));
    }
    addEvents(std::move(events));
    const std::int64_t before = tq::rt::violations();

    // WHEN it plays to the end
    SmfPlay(0, 1, 0, 0, 0, 0, 0);
    ASSERT_TRUE(waitForEnd());

    // THEN the player thread neither allocated nor freed, and the captured channels played, none early
    EXPECT_EQ(tq::rt::violations() - before, 0);
    const std::vector<Captured> all = captured();
    std::size_t played = 0;
    for (const Captured& c : all) {
        if (c.due < 0) continue;
        ++played;
        EXPECT_GE(c.sent, c.due - 1000) << "never early";
        EXPECT_TRUE((c.bytes[0] & 15) == 4 || (c.bytes[0] & 15) == 5);
    }
    EXPECT_EQ(played, std::size_t(kBars * 8 * 2 * 2));
    EXPECT_EQ(synth.dropped(), 0);
    EXPECT_FALSE(synth.hasAudioOutput());
    EXPECT_GT(synth.framesRenderedQuietly(), 0);
}

TEST_F(RtAllocTest, LayeringTheMelodyOnMultiVoicesAllocatesNothingOnThePlayer)
{
    // GIVEN two multi voices with layers on channels 1 to 4, and a looping bar that switches between them, and to
    // none, while melody notes sound
    for (int32_t voice : {30, 31})
        for (int32_t layer = 0; layer < 4; ++layer)
            ASSERT_EQ(SetVoiceChannel(voice, layer, layer == 3 ? 5 : 1, layer - 1 + (voice - 30), layer * 8, 0, -1, 100,
                                      64, 40, 20, 0, layer),
                      0);
    std::vector<tq::Event> events = {event(0, tq::status::MultiVoice, 30), event(640, tq::status::MultiVoice, 31),
                                     event(1280, tq::status::MultiVoice, -1), event(1600, tq::status::MultiVoice, 30)};
    for (int k = 0; k < 16; ++k)
        events.push_back(event(k * 120, NoteOn, k % 2 == 0 ? 40 + k : 70 + k, 90, 300));
    addEvents(std::move(events));
    const std::int64_t before = tq::rt::violations();

    // WHEN bar 1 loops twice and stops in the middle of layered notes
    SmfPlay(0, 1, 1, 1, 0, 0, 0);
    ASSERT_TRUE(waitForMessages(0x91, 30));
    StopPlaying();
    ASSERT_TRUE(waitForEnd());

    // THEN the player thread neither allocated nor freed
    EXPECT_EQ(tq::rt::violations() - before, 0);
    EXPECT_FALSE(withStatus(captured(), 0x93).empty());
    tq::voices::resetToDefaults();
}
