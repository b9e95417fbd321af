// The built-in synthesizer: offline rendering and start-up in the background.

#include "EngineFixture.h"
#include "PlaybackFixture.h"
#include "StyleTestSupport.h"
#include "SynthTestSupport.h"
#include "smf_test_bytes.h"

#include "engine/play/Playback.h"
#include "engine/ports/FluidApi.h"
#include "engine/ports/MidiPorts.h"
#include "engine/ports/SynthPort.h"
#include "engine/prefs/SoundFontPref.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

using namespace tqtest;

namespace {

using synthtest::kSmallFont;

// Names a synthesizer library that does not exist while it lives.
struct MissingSynthLibrary
{
    MissingSynthLibrary() { tq::setFluidLibraryForTesting("libzel-no-such-synthesizer.so.0"); }
    ~MissingSynthLibrary() { tq::setFluidLibraryForTesting(""); }
};
using synthtest::rms;
using synthtest::waitFor;

// The nice values of this process's threads of that name.
std::vector<int> threadNiceValues(const std::string& name)
{
    std::vector<int> values;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string n;
        std::getline(comm, n);
        if (n != name) continue;
        errno = 0;
        const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(std::stol(task.path().filename().string())));
        if (errno == 0) values.push_back(nice);
    }
    return values;
}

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

TEST(SynthRendererTest, WithoutTheSynthesizerLibraryItIsReportedAndRendersNothing)
{
    {
        MissingSynthLibrary missing;
        std::string error;
        tq::SynthRenderer synth(kSmallFont, 44100, error);
        EXPECT_FALSE(synth.ok());
        EXPECT_NE(error.find("libzel-no-such-synthesizer.so.0"), std::string::npos) << error;
        const uint8_t on[3] = {0x90, 60, 110};
        synth.send(on, 3);
        std::vector<float> buf(256, 1.0f);
        synth.render(buf.data(), 128); // harmless, untouched
        EXPECT_EQ(buf[0], 1.0f);
    }
    // The library found again: the next one plays.
    std::string error;
    tq::SynthRenderer synth(kSmallFont, 44100, error);
    EXPECT_TRUE(synth.ok()) << error;
}

TEST_F(EngineTest, WithoutTheSynthesizerLibraryTheBuiltInSynthesizerSaysSoAndNeverStarts)
{
    MissingSynthLibrary missing;
    tq::prefs::setSoundFontPath(kSmallFont);
    tq::SynthPort& synth = tq::ports().synth();
    MidiPortSendShort(0x90, 60, 100); // a note starts the load at once
    const auto reported = [] {
        for (const std::string& l : logLines())
            if (l.find("built-in synthesizer: FluidSynth cannot be loaded") != std::string::npos &&
                l.find("libzel-no-such-synthesizer.so.0") != std::string::npos)
                return true;
        return false;
    };
    EXPECT_TRUE(synthtest::waitFor(reported, std::chrono::seconds(20)));
    // What is sent to it later is dropped without harm.
    MidiPortSendShort(0xC0, 19, 0);
    MidiPortSendShort(0x90, 60, 100);
    MidiPortSendShort(0x80, 60, 0);
    EXPECT_FALSE(synth.ready());
    EXPECT_EQ(synth.activeVoices(), 0);
    tq::prefs::setSoundFontPath("");
}

TEST_F(EngineTest, BuiltInSynthesizerStartsInTheBackgroundWhenUsed)
{
    tq::prefs::setSoundFontPath(kSmallFont);
    tq::SynthPort& synth = tq::ports().synth();
    EXPECT_FALSE(synth.ready());
    // Settings are kept until it is ready and leave the load to its start-up delay (a program's start sends them);
    // a note starts it at once.
    MidiPortSendShort(0xB0, 7, 100);
    MidiPortSendShort(0xC0, 19, 0);
    MidiPortSendShort(0xE0, 0, 64);
    EXPECT_FALSE(synth.loadDemanded());
    MidiPortSendShort(0x90, 60, 100);
    MidiPortSendShort(0x80, 60, 0);
    EXPECT_TRUE(synth.loadDemanded() || synth.ready());
    ASSERT_TRUE(synth.waitReady(std::chrono::seconds(20)));
    // The remembered settings are applied just after it shows ready.
    int bank = -1, program = -1;
    EXPECT_TRUE(
        waitFor([&] { return synth.channelPreset(0, bank, program) && program == 19; }, std::chrono::seconds(20)))
        << "program " << program;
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

TEST_F(EngineTest, WithoutASoundFontTheSynthesizerSaysSoOnceNotForEveryChannelAndProgram)
{
    // Named where there is none (the chosen one missing, the synthesizer would take the system's).
    const char* before = std::getenv("ZEL_SOUNDFONT");
    const std::string kept = before ? before : "";
    setenv("ZEL_SOUNDFONT", "/nonexistent/none.sf2", 1);
    struct Restore
    {
        std::string value;
        bool had;
        ~Restore() { had ? (void)setenv("ZEL_SOUNDFONT", value.c_str(), 1) : (void)unsetenv("ZEL_SOUNDFONT"); }
    } restore{kept, before != nullptr};
    tq::SynthPort& synth = tq::ports().synth();
    MidiPortSendShort(0x90, 60, 100); // a note starts the load at once
    MidiPortSendShort(0x80, 60, 0);
    ASSERT_TRUE(synth.waitReady(std::chrono::seconds(20)));
    // A song's channels, twice, as two songs opened one after the other send them, and the samples of their
    // programs asked for.
    for (int round = 0; round < 2; ++round) {
        std::vector<tq::ChannelProgram> programs;
        for (int channel = 0; channel < 16; ++channel) {
            MidiPortSendShort(0xB0 | channel, 0, 0);
            MidiPortSendShort(0xC0 | channel, 19 + round, 0);
            programs.push_back({0, 0, std::uint8_t(19 + round), channel == 9});
        }
        synth.preload(programs, &synth);
    }
    EXPECT_TRUE(waitFor([&] { return synth.preloaded(); }, std::chrono::seconds(20)));
    // The last one taken (the channel keeps the program asked for, with no preset to play it).
    int bank = -1, program = -1;
    EXPECT_TRUE(
        waitFor([&] { return synth.channelPreset(15, bank, program) && program == 20; }, std::chrono::seconds(20)))
        << "program " << program;
    IsPlaying(); // delivers the synthesizer's log lines
    int missing = 0, perChannel = 0;
    for (const std::string& l : logLines()) {
        missing += l.find("the SoundFont \"/nonexistent/none.sf2\" cannot be loaded") != std::string::npos;
        perChannel += l.find("No preset found") != std::string::npos || l.find("no preset with") != std::string::npos;
    }
    EXPECT_EQ(missing, 1);
    EXPECT_EQ(perChannel, 0);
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

TEST_F(SynthPlayTest, OpeningASongPinsItsProgramsInTheBackgroundAndItRendersWithoutAudioOutput)
{
    // GIVEN channel 1 and the drums on the built-in synthesizer, which tests never give an audio output
    tq::SynthPort& synth = tq::ports().synth();
    ASSERT_EQ(MidiPortSetChannelDevice(0, tq::MidiPorts::kSynthDevice), 0);
    ASSERT_EQ(MidiPortSetChannelDevice(9, tq::MidiPorts::kSynthDevice), 0);
    MidiPortSendShort(0xC0, 0, 0);
    ASSERT_TRUE(synth.waitReady(std::chrono::seconds(20)));
    EXPECT_FALSE(synth.hasAudioOutput());
    // WHEN a song is opened that selects programs, one in another bank, and a program on a captured channel
    const std::vector<std::uint8_t> song = {
        'M',  'T',  'h',  'd', 0,   0,    0,    6, 0,  0, 0,    1,  0x01,
        0xE0, 'M',  'T',  'r', 'k', 0,    0,    0, 29, 0, 0xC0, 19, // channel 1: program 19
        0,    0xB0, 0,    8,                                        // bank 8
        0,    0xC9, 25,                                             // drums: kit 25
        0,    0xC2, 60,                                             // channel 3 (captured): program 60
        0,    0x90, 60,   90,                                       // a note
        0x83, 0x60, 0xC0, 4,                                        // a beat later: program 4 in bank 8
        0,    0x80, 60,   0,   0,   0xFF, 0x2F, 0};
    ASSERT_EQ(SmfLoad(0, song.data(), static_cast<int32_t>(song.size())), 0);
    // THEN the presets of the synthesizer's channels are loaded and pinned in the background, not the captured one
    ASSERT_TRUE(waitFor([&] { return synth.preloaded(); }, std::chrono::seconds(20)));
    EXPECT_TRUE(synth.pinned({0, 0, 19, false}));
    EXPECT_TRUE(synth.pinned({8, 0, 4, false}));
    EXPECT_TRUE(synth.pinned({0, 0, 25, true}));
    EXPECT_FALSE(synth.pinned({0, 0, 60, false}));
    // AND the thread that loads them runs at the priority of the one that opened the song, not below it (on a busy
    // machine a lowered loader left the loading to the audio output's thread, which a play then held up)
    const std::vector<int> loaders = threadNiceValues("zel synth load");
    ASSERT_EQ(loaders.size(), 1u);
    EXPECT_EQ(loaders.front(), getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())));

    // AND the synthesizer renders the note into memory when it plays
    const std::int64_t framesBefore = synth.framesRenderedQuietly();
    SmfPlay(0, 1, 0, 0, 0, 0, 0);
    ASSERT_TRUE(waitForEnd());
    EXPECT_TRUE(waitFor([&] { return synth.framesRenderedQuietly() > framesBefore; }, std::chrono::seconds(5)));
}

TEST_F(SynthPlayTest, ASongReplacedOrClearedGivesBackThePresetsNoOtherSequenceStillAsksFor)
{
    // GIVEN channels 1 and 2 on the built-in synthesizer
    tq::SynthPort& synth = tq::ports().synth();
    ASSERT_EQ(MidiPortSetChannelDevice(0, tq::MidiPorts::kSynthDevice), 0);
    ASSERT_EQ(MidiPortSetChannelDevice(1, tq::MidiPorts::kSynthDevice), 0);
    ASSERT_TRUE(synth.waitReady(std::chrono::seconds(20)));
    const auto songOf = [](std::initializer_list<std::uint8_t> programs) {
        smftest::Bytes events;
        std::uint8_t channel = 0;
        for (const std::uint8_t p : programs)
            smftest::append(events, {0x00, std::uint8_t(0xC0 | channel++), p});
        smftest::append(events, {0x00, 0x90, 60, 90, 0x60, 0x80, 60, 0});
        smftest::append(events, smftest::kEndOfTrack);
        return smftest::smf({events}, 0);
    };
    const auto open = [&](std::int32_t seq, const smftest::Bytes& song) {
        ASSERT_EQ(SmfLoad(seq, song.data(), static_cast<std::int32_t>(song.size())), 0);
        ASSERT_TRUE(waitFor([&] { return synth.preloaded(); }, std::chrono::seconds(20)));
    };
    const auto pinned = [&](std::uint8_t program) { return synth.pinned({0, 0, program, false}); };
    // AND a song with two programs, one of which another song open beside it also selects
    open(0, songOf({21, 33}));
    open(1, songOf({33}));
    ASSERT_TRUE(pinned(21));
    ASSERT_TRUE(pinned(33));

    // WHEN another song replaces the first
    open(0, songOf({52}));
    // THEN its program is pinned, the old song's own one is given back, the one the other song selects stays
    EXPECT_TRUE(pinned(52));
    EXPECT_FALSE(pinned(21));
    EXPECT_TRUE(pinned(33));

    // WHEN the first song plays after an edit that selects one more program
    ASSERT_GE(SmfAddEventNoPointer(0, 0, 0xC1, 74, 0, 0, nullptr), 100);
    SmfPlay(0, 1, 0, 0, 0, 0, 0);
    ASSERT_TRUE(waitForEnd());
    ASSERT_TRUE(waitFor([&] { return synth.preloaded(); }, std::chrono::seconds(20)));
    // THEN the play's programs are kept
    EXPECT_TRUE(pinned(52));
    EXPECT_TRUE(pinned(74));

    // WHEN the other song is cleared (File > New)
    ASSERT_EQ(SmfInit(1), 0);
    ASSERT_TRUE(waitFor([&] { return synth.preloaded(); }, std::chrono::seconds(20)));
    // THEN its program is given back and the first song's stay
    EXPECT_FALSE(pinned(33));
    EXPECT_TRUE(pinned(52));
    EXPECT_TRUE(pinned(74));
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

TEST_F(SynthPlayTest, ThePlayerSleepsToEachDueTimeWithoutSpinningWhileEveryChannelGoesToTheSynthesizer)
{
    using namespace std::chrono_literals;
    using namespace tq::status;
    // GIVEN a player that would spin the last half second before each message, and a song on two channels
    struct Margin
    {
        Margin() { tq::Player::spinMarginNs = 500'000'000; }
        ~Margin() { tq::Player::spinMarginNs = 0; }
    } margin;
    addEvents(
        {event(0, NoteOn + 0, 60, 90, 240), event(480, NoteOn + 9, 36, 100, 120), event(960, NoteOn + 0, 64, 90, 240)});
    tq::Player& player = tq::playback().player();

    // WHEN it plays to the capture port, which records when each message was sent
    const std::int64_t spinsBefore = player.spins();
    SmfPlay(0, 1, 0, 0, 0, 0, 0);
    ASSERT_TRUE(waitForEnd());
    // THEN it spins up to the messages' due times
    EXPECT_GT(player.spins(), spinsBefore);
    EXPECT_EQ(withStatus(captured(), NoteOn + 0).size(), 2u);

    // WHEN every channel goes to the built-in synthesizer, which sounds each message at its due time
    TestCaptureClose();
    for (int32_t ch = 0; ch < 16; ++ch)
        ASSERT_EQ(MidiPortSetChannelDevice(ch, tq::MidiPorts::kSynthDevice), 0);
    tq::SynthPort& synth = tq::ports().synth();
    MidiPortSendShort(0xC0, 0, 0);
    ASSERT_TRUE(synth.waitReady(20s));
    const std::int64_t spinsThen = player.spins();
    const std::int64_t framesBefore = synth.framesRenderedQuietly();
    SmfPlay(0, 1, 0, 0, 0, 0, 0);
    ASSERT_TRUE(waitForEnd());
    // THEN it only sleeps, and the notes sound (each at its time: SynthOutputTest measures it in the sound)
    EXPECT_EQ(player.spins(), spinsThen);
    EXPECT_TRUE(waitFor([&] { return synth.framesRenderedQuietly() > framesBefore; }, 5s));
    EXPECT_TRUE(waitFor([&] { return synth.writerIdle() && synth.activeVoices() == 0; }, 20s));
}

namespace {

// The bank and program the synthesizer's channel plays once they equal the expected ones; false after a while.
bool channelPlays(int channel, int bank, int program)
{
    int b = -1, p = -1;
    return waitFor([&] { return tq::ports().synth().channelPreset(channel, b, p) && b == bank && p == program; },
                   std::chrono::seconds(5));
}

int instrumentNotFoundLines(const std::vector<std::string>& lines)
{
    int n = 0;
    for (const std::string& l : lines)
        n += l.find("Instrument not found") != std::string::npos;
    return n;
}

} // namespace

TEST_F(SynthPlayTest, DrumBankSelectsMakeAnyChannelADrumChannelWithTheMatchingKit)
{
    tq::SynthPort& synth = tq::ports().synth();
    for (int ch = 0; ch < 16; ++ch)
        ASSERT_EQ(MidiPortSetChannelDevice(ch, tq::MidiPorts::kSynthDevice), 0);
    MidiPortSendShort(0xC0, 0, 0);
    ASSERT_TRUE(synth.waitReady(std::chrono::seconds(20)));
    const int32_t extra[] = {120};
    ASSERT_EQ(MidiPortSetDrumBanks(extra, 1), 0);
    struct Case
    {
        const char* label;
        int channel, msb, program;
        int bank, plays; // what the synthesizer's channel then plays
    };
    const std::vector<Case> cases = {
        {"kit bank on channel 3", 2, 127, 0, tq::SynthPort::kKitBank, 0},
        {"a kit the SoundFont lacks: the standard kit", 2, 127, 80, tq::SynthPort::kKitBank, 0},
        {"back to a melodic bank", 2, 0, 4, 0, 4},
        {"a drum bank the instrument definitions name", 5, 120, 0, tq::SynthPort::kKitBank, 0},
        {"channel 10 stays drums with bank 0", 9, 0, 80, tq::SynthPort::kKitBank, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MidiPortSendShort(0xB0 | c.channel, 0, c.msb);
        MidiPortSendShort(0xC0 | c.channel, c.program, 0);
        EXPECT_TRUE(channelPlays(c.channel, c.bank, c.plays));
    }
    EXPECT_EQ(instrumentNotFoundLines(logLines()), 0);
    MidiPortSetDrumBanks(nullptr, 0);
}

TEST_F(SynthPlayTest, RealStylesPlayTheirDrumKitsOnEveryRhythmChannel)
{
    ZEL_SKIP_WITHOUT_TESTDATA("styles");
    tq::SynthPort& synth = tq::ports().synth();
    for (int ch = 0; ch < 16; ++ch)
        ASSERT_EQ(MidiPortSetChannelDevice(ch, tq::MidiPorts::kSynthDevice), 0);
    MidiPortSendShort(0xC0, 0, 0);
    ASSERT_TRUE(synth.waitReady(std::chrono::seconds(20)));
    int kitChannelsOutsideTen = 0;
    for (const auto& f : styleFilePaths()) {
        SCOPED_TRACE(f.filename().string());
        ASSERT_GE(songWithStyle(readFile(f), f.c_str()), 0);
        addPart(0, 0, "Main A");
        addChord(0, 0, "C");
        AccompCreateSequence(0);
        // The channels whose last bank select before the first bar's end is a drum bank.
        std::array<int, 16> msb;
        msb.fill(-1);
        for (const tq::Event& e : tq::engine().sequences.dataOf(0).events())
            if (e.tick < 1920 && tq::isChannelStatus(e.status) && tq::kindOf(e.status) == tq::status::Controller &&
                e.d1 == 0)
                msb[static_cast<std::size_t>(tq::channelOf(e.status))] = e.d2;
        logLines().clear();
        SmfPlay(0, 1, 1, 0, 0, 0, 0);
        ASSERT_TRUE(waitForEnd());
        for (int ch = 0; ch < 16; ++ch)
            if (msb[static_cast<std::size_t>(ch)] == 127) {
                kitChannelsOutsideTen += ch != 9;
                int bank = -1, program = -1;
                EXPECT_TRUE(
                    waitFor([&] { return synth.channelPreset(ch, bank, program) && bank == tq::SynthPort::kKitBank; },
                            std::chrono::seconds(5)))
                    << "channel " << ch + 1 << " plays bank " << bank;
            }
        EXPECT_EQ(instrumentNotFoundLines(logLines()), 0);
        for (const std::string& l : logLines())
            if (l.find("Instrument not found") != std::string::npos) ADD_FAILURE() << l;
    }
    // The test styles select kits on a second rhythm channel.
    EXPECT_GT(kitChannelsOutsideTen, 0);
}

namespace {

// A note played and released on an offline synthesizer, rendered in blocks until no voice is left (at most a
// minute of sound): the sound, and the voices sounding after each block.
struct ReleasedNote
{
    std::vector<float> sound;
    std::vector<int> voices;
    std::int64_t ended = 0;
    std::int64_t endedByLoop = 0;
    // The first block after which no voice sounds (the number of blocks when one still does).
    std::size_t silentFrom() const
    {
        for (std::size_t i = 0; i < voices.size(); ++i)
            if (voices[i] == 0) return i;
        return voices.size();
    }
};

constexpr int kBlock = 1024;

// `setup` is sent a tenth of a second (not rendered into the sound) before `before`.
ReleasedNote playAndRelease(bool endQuietVoices, const std::vector<std::vector<std::uint8_t>>& before,
                            const std::vector<std::vector<std::uint8_t>>& after, const char* font = kSmallFont,
                            bool loopLevels = true, const std::vector<std::vector<std::uint8_t>>& setup = {})
{
    std::string error;
    tq::SynthRenderer synth(font, 44100, error, endQuietVoices, loopLevels);
    EXPECT_TRUE(synth.ok()) << error;
    const auto send = [&](const std::vector<std::vector<std::uint8_t>>& messages) {
        for (const auto& m : messages)
            synth.send(m.data(), m.size());
    };
    ReleasedNote note;
    send(setup);
    std::vector<float> unheard(2 * kBlock);
    for (int i = 0; i < 4; ++i)
        synth.render(unheard.data(), kBlock);
    const auto renderBlock = [&] {
        note.sound.resize(note.sound.size() + 2 * kBlock);
        synth.render(note.sound.data() + note.sound.size() - 2 * kBlock, kBlock);
        note.voices.push_back(synth.voices());
    };
    send(before);
    for (int i = 0; i < 22; ++i) // half a second
        renderBlock();
    send(after);
    while (note.voices.back() > 0 && note.voices.size() < 44100 * 60 / kBlock)
        renderBlock();
    note.ended = synth.quietVoicesEnded();
    note.endedByLoop = synth.quietVoicesEndedByLoopLevel();
    return note;
}

// The loudest difference between two renderings, in dBFS (the shorter one goes on in silence).
double loudestDifferenceDb(const std::vector<float>& a, const std::vector<float>& b)
{
    double peak = 0;
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i)
        peak = std::max(peak, std::fabs(double(i < a.size() ? a[i] : 0.0f) - (i < b.size() ? b[i] : 0.0f)));
    return 20.0 * std::log10(std::max(peak, 1e-12));
}

} // namespace

// Released voices end once they can no longer be heard: the rendering differs from FluidSynth's own by less than
// -90 dBFS, and a long release ends sooner.
TEST(SynthRendererTest, AReleasedVoiceEndsOnceItCanNoLongerBeHeard)
{
    struct Case
    {
        const char* name;
        std::uint8_t program;
        std::uint8_t key;
        std::uint8_t velocity;
        std::uint8_t volume;
        bool endsSooner; // its release outlasts hearing by far
    };
    const Case cases[] = {
        {"glockenspiel", 9, 72, 100, 100, true},      {"tubular bells, loud", 14, 60, 127, 127, true},
        {"banjo", 105, 60, 100, 100, false},          {"piano", 0, 60, 100, 100, false},
        {"strings, layered", 48, 55, 90, 100, false}, {"pad, quiet", 89, 72, 40, 60, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::vector<std::uint8_t>> on = {
            {0xC0, c.program}, {0xB0, 7, c.volume}, {0x90, c.key, c.velocity}};
        const std::vector<std::vector<std::uint8_t>> off = {{0x80, c.key, 0}};
        const ReleasedNote own = playAndRelease(false, on, off);
        const ReleasedNote ended = playAndRelease(true, on, off);
        ASSERT_LT(own.silentFrom(), own.voices.size()) << "FluidSynth ends the voice itself within a minute";
        EXPECT_LE(ended.silentFrom(), own.silentFrom());
        EXPECT_LT(loudestDifferenceDb(own.sound, ended.sound), -90.0);
        if (c.endsSooner) {
            EXPECT_GE(ended.ended, 1);
            EXPECT_LT(ended.silentFrom() + 44100 / 2 / kBlock, own.silentFrom())
                << "ends at least half a second sooner";
        }
    }
}

// A plucked voice whose sample surely loops is bounded by its loop's level: it ends sooner than with full scale
// as its bound, and still unheard. Only when its channel had its preset since the check before: a program
// change together with the note leaves it at full scale.
TEST(SynthRendererTest, AReleasedVoiceThatSurelyLoopsIsBoundedByItsLoopsLevel)
{
    struct Case
    {
        const char* name;
        const char* font;
        bool programBefore;
        std::size_t soonerBlocks; // at least this much sooner than with full scale as the bound
        std::uint8_t glide = 0;   // a portamento time: the pitch may slide from anywhere, no levels
        std::uint8_t bank = 0;    // a bank selected after the program (it waits for the next program change)
    };
    // The program's font loops its banjo far below its attack; the small font's loop is nearly as loud.
    const Case cases[] = {
        {"banjo, the program's font", "/usr/share/sounds/sf2/FluidR3_GM.sf2", true, 44100 / 2 / kBlock},
        {"banjo, the small font", kSmallFont, true, 1},
        {"banjo, its program changed with the note", kSmallFont, false, 0},
        {"banjo, gliding", "/usr/share/sounds/sf2/FluidR3_GM.sf2", true, 0, 64},
        {"banjo, another bank selected since", "/usr/share/sounds/sf2/FluidR3_GM.sf2", true, 44100 / 2 / kBlock, 0, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!std::filesystem::exists(c.font)) continue;
        const std::vector<std::vector<std::uint8_t>> program = {{0xC0, 105}, {0xB0, 5, c.glide}, {0xB0, 0, c.bank}};
        const std::vector<std::vector<std::uint8_t>> on = {{0x90, 60, 100}};
        std::vector<std::vector<std::uint8_t>> onWithProgram = program;
        onWithProgram.push_back(on[0]);
        const std::vector<std::vector<std::uint8_t>> off = {{0x80, 60, 0}};
        const auto play = [&](bool end, bool levels) {
            return c.programBefore ? playAndRelease(end, on, off, c.font, levels, program)
                                   : playAndRelease(end, onWithProgram, off, c.font, levels);
        };
        const ReleasedNote own = play(false, false);
        const ReleasedNote fullScale = play(true, false);
        const ReleasedNote looped = play(true, true);
        ASSERT_LT(own.silentFrom(), own.voices.size()) << "FluidSynth ends the voice itself within a minute";
        EXPECT_LT(loudestDifferenceDb(own.sound, looped.sound), -90.0);
        EXPECT_EQ(fullScale.endedByLoop, 0);
        if (c.programBefore && c.glide == 0) {
            EXPECT_GE(looped.endedByLoop, 1);
            EXPECT_LE(looped.silentFrom() + c.soonerBlocks, fullScale.silentFrom());
        } else {
            EXPECT_EQ(looped.endedByLoop, 0);
            EXPECT_EQ(looped.silentFrom(), fullScale.silentFrom());
        }
    }
}

// The same note struck at once on every channel sounds in phase: however quiet each voice, the ones ended
// together add up, and they end only while their sum cannot be heard. (The program's font's banjo, bounded by
// its quiet loop, is what comes near.)
TEST(SynthRendererTest, VoicesEndedTogetherStayUnheardTogether)
{
    const char* font = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
    if (!std::filesystem::exists(font)) GTEST_SKIP() << "no " << font;
    std::vector<std::vector<std::uint8_t>> program, on, off;
    for (std::uint8_t ch = 0; ch < 16; ++ch) {
        if (ch == 9) continue;
        program.push_back({std::uint8_t(0xC0 | ch), 105});
        program.push_back({std::uint8_t(0xB0 | ch), 7, 127});
        on.push_back({std::uint8_t(0x90 | ch), 60, 127});
        off.push_back({std::uint8_t(0x80 | ch), 60, 0});
    }
    const ReleasedNote own = playAndRelease(false, on, off, font, false, program);
    const ReleasedNote ended = playAndRelease(true, on, off, font, true, program);
    EXPECT_GE(ended.ended, 15);
    EXPECT_LT(ended.silentFrom(), own.silentFrom());
    EXPECT_LT(loudestDifferenceDb(own.sound, ended.sound), -90.0);
}

// A voice still held, by its key or the sustain pedal, is never ended, however quiet.
TEST(SynthRendererTest, AVoiceHeldByItsKeyOrThePedalKeepsSounding)
{
    const std::vector<std::vector<std::uint8_t>> held = {{0xC0, 105}, {0x90, 60, 100}};
    const std::vector<std::vector<std::uint8_t>> pedal = {{0xC0, 105}, {0xB0, 64, 127}, {0x90, 60, 100}, {0x80, 60, 0}};
    for (const auto& messages : {held, pedal}) {
        std::string error;
        tq::SynthRenderer own(kSmallFont, 44100, error, false);
        tq::SynthRenderer ended(kSmallFont, 44100, error, true);
        ASSERT_TRUE(ended.ok()) << error;
        for (const auto& m : messages) {
            own.send(m.data(), m.size());
            ended.send(m.data(), m.size());
        }
        std::vector<float> a(2 * kBlock), b(2 * kBlock);
        // As long as FluidSynth keeps the voice (at most a minute), both render the same.
        for (int i = 0; i < 44100 * 60 / kBlock && own.voices() > 0; ++i) {
            own.render(a.data(), kBlock);
            ended.render(b.data(), kBlock);
            ASSERT_EQ(a, b) << "block " << i;
            ASSERT_EQ(ended.voices(), own.voices());
        }
        EXPECT_EQ(ended.quietVoicesEnded(), 0);
    }
}

// A system reset gives every channel of the synthesizer an instrument again, the check's own channel too: the
// check takes its own back and plays nothing there.
TEST(SynthRendererTest, AfterASystemResetReleasedVoicesStillEndAndNothingElseSounds)
{
    const std::vector<std::vector<std::uint8_t>> on = {
        {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}, {0xC0, 9}, {0x90, 72, 100}};
    const std::vector<std::vector<std::uint8_t>> off = {{0x80, 72, 0}};
    const ReleasedNote own = playAndRelease(false, on, off);
    const ReleasedNote ended = playAndRelease(true, on, off);
    EXPECT_GE(ended.ended, 1);
    EXPECT_LT(ended.silentFrom(), own.silentFrom());
    EXPECT_LT(loudestDifferenceDb(own.sound, ended.sound), -90.0);
}
