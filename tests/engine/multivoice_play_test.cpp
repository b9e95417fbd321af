// Multi voices through the C interface: editing, picking for a voice event, and their layers on the capture port
// when a song or a style plays them.

#include "PlaybackFixture.h"
#include "StyleTestSupport.h"

#include "engine/ports/MidiPorts.h"
#include "engine/seq/Event.h"
#include "engine/voices/MultiVoices.h"

#include <array>
#include <cstring>
#include <map>

using namespace tqtest;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes mvBytes(std::initializer_list<int> b)
{
    Bytes v;
    for (int x : b)
        v.push_back(static_cast<uint8_t>(x));
    return v;
}

std::array<int32_t, 11> layerOf(int32_t voice, int32_t layer)
{
    std::array<int32_t, 11> v{};
    EXPECT_EQ(
        GetVoiceChannel(voice, layer, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10]), 0);
    return v;
}

void setLayer(int32_t voice, int32_t layer, const std::array<int32_t, 11>& v)
{
    ASSERT_EQ(SetVoiceChannel(voice, layer, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10]), 0);
}

std::string voiceName(int32_t voice)
{
    char buf[80];
    std::memset(buf, 'x', sizeof buf);
    GetVoiceName(voice, buf);
    return std::string(buf, strnlen(buf, sizeof buf));
}

class MultiVoicePlayTest : public PlaybackTest
{
  protected:
    void SetUp() override
    {
        tq::voices::resetToDefaults();
        PlaybackTest::SetUp();
    }
    void TearDown() override
    {
        PlaybackTest::TearDown();
        tq::voices::resetToDefaults();
    }

    // Voice 17 "Piano & Strings": layer 0 piano on channel 1 (right hand), layer 2 strings on channel 3 with a
    // bank and some controllers (left hand), layers 1 and 3 not enabled although layer 3 has a program.
    static void definePianoStrings()
    {
        ASSERT_EQ(SetVoiceName(17, "Piano & Strings"), 0);
        setLayer(17, 0, {1, 0, 0, -1, -1, 100, -1, -1, -1, -1, 0});
        setLayer(17, 1, {0, 0, -1, -1, -1, -1, -1, -1, -1, -1, 1});
        setLayer(17, 2, {5, -1, 48, 1, 2, 90, 64, 40, 20, 0, 2});
        setLayer(17, 3, {0, 0, 33, -1, -1, -1, -1, -1, -1, -1, 3});
    }
    static const std::vector<Bytes>& pianoStringsSetup()
    {
        static const std::vector<Bytes> setup = {
            mvBytes({0xC0, 0}),      mvBytes({0xB0, 7, 100}), mvBytes({0xB2, 0, 1}),   mvBytes({0xB2, 32, 2}),
            mvBytes({0xC2, 48}),     mvBytes({0xB2, 7, 90}),  mvBytes({0xB2, 10, 64}), mvBytes({0xB2, 91, 40}),
            mvBytes({0xB2, 93, 20}), mvBytes({0xB2, 1, 0}),
        };
        return setup;
    }

    // Voice 20 "Piano Strings Bass": layer 0 piano on channel 1 and layer 1 strings an octave up on channel 2 (both
    // right hand), layer 2 bass an octave down on channel 3 (left hand), layer 3 not enabled.
    static void definePianoStringsBass()
    {
        ASSERT_EQ(SetVoiceName(20, "Piano Strings Bass"), 0);
        setLayer(20, 0, {1, 0, 0, -1, -1, -1, -1, -1, -1, -1, 0});
        setLayer(20, 1, {1, 1, 48, -1, -1, -1, -1, -1, -1, -1, 1});
        setLayer(20, 2, {5, -1, 32, -1, -1, -1, -1, -1, -1, -1, 2});
        setLayer(20, 3, {0, 2, 5, -1, -1, -1, -1, -1, -1, -1, 3});
    }

    static std::vector<Bytes> capturedBytes()
    {
        std::vector<Bytes> got;
        for (const Captured& c : captured())
            got.push_back(c.bytes);
        return got;
    }

    // Note-ons less note-offs per channel and key (a note-off, or all-notes-off on the channel, ends them).
    static std::map<std::pair<int, int>, int> stillSounding()
    {
        std::map<std::pair<int, int>, int> held;
        for (const Bytes& b : capturedBytes()) {
            const int kind = b[0] & 0xF0, ch = b[0] & 15;
            if (kind == 0x90 && b[2] > 0)
                ++held[{ch, b[1]}];
            else if (kind == 0x80 || (kind == 0x90 && b[2] == 0))
                --held[{ch, b[1]}];
            else if (kind == 0xB0 && b[1] == 123)
                std::erase_if(held, [ch](const auto& h) { return h.first.first == ch; });
        }
        std::erase_if(held, [](const auto& h) { return h.second == 0; });
        return held;
    }
};

} // namespace

TEST_F(MultiVoicePlayTest, EditedVoicesReadBackAndTheCurrentVoiceFollowsSetVoice)
{
    definePianoStrings();
    EXPECT_EQ(voiceName(17), "Piano & Strings");
    EXPECT_EQ(layerOf(17, 2), (std::array<int32_t, 11>{5, -1, 48, 1, 2, 90, 64, 40, 20, 0, 2}));
    EXPECT_EQ(layerOf(18, 0), (std::array<int32_t, 11>{0, 0, -1, -1, -1, -1, -1, -1, -1, -1, 0}));
    EXPECT_EQ(voiceName(18), "ZZZ");
    ASSERT_EQ(SetVoice(17), 0);
    EXPECT_EQ(LiveGetCurrentVoiceNr(), 17);

    // Voices and layers outside the table are refused with a log line and change nothing.
    EXPECT_LT(SetVoice(500), 0);
    EXPECT_LT(SetVoiceChannel(17, 4, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), 0);
    EXPECT_LT(SetVoiceName(-1, "x"), 0);
    EXPECT_EQ(LiveGetCurrentVoiceNr(), 17);
    EXPECT_EQ(voiceName(500), "");
}

TEST_F(MultiVoicePlayTest, PickingAVoiceForAnEventStoresItsNumber)
{
    definePianoStrings();
    const int32_t id = SmfAddEventNoPointer(0, 0, tq::status::MultiVoice, -1, 0, 0, nullptr);
    ASSERT_GE(id, 100);
    const struct
    {
        const char* text;
        int32_t voice;
    } cases[] = {{"17", 17}, {"499", 499}, {"0", 0}, {"-1", -1}};
    for (const auto& c : cases) {
        SmfSetEventValue1(0, id, c.text);
        int32_t eid = id, d1 = -99, d2 = 0, d3 = 0;
        SmfGetEventDB(0, &eid, &d1, &d2, &d3);
        EXPECT_EQ(d1, c.voice) << c.text;
        EXPECT_EQ(value1(0, id), c.text);
    }
    // A style's sequence takes a voice the same way.
    const int32_t styleEvent = SmfAddEventNoPointer(100, 0, tq::status::MultiVoice, -1, 0, 0, nullptr);
    ASSERT_GE(styleEvent, 100);
    SmfSetEventValue1(100, styleEvent, "17");
    EXPECT_EQ(value1(100, styleEvent), "17");
}

TEST_F(MultiVoicePlayTest, APlayedVoiceEventSetsUpItsEnabledLayersOnTheirChannels)
{
    // GIVEN a song that picks voice 17, plays a note, then picks "none" and an unused voice
    definePianoStrings();
    addEvents({event(0, tq::status::MultiVoice, 17), event(0, tq::status::NoteOn + 0, 60, 100, 240),
               event(480, tq::status::MultiVoice, -1), event(480, tq::status::MultiVoice, 18),
               event(480, tq::status::NoteOn + 2, 62, 90, 240)});

    // WHEN it plays to the end
    SmfPlay(0, 0, 0, 0, 0, 0, 0);
    ASSERT_TRUE(waitForEnd());

    // THEN the voice's enabled layers take their sounds on their channels before the first note; "none" and an
    // unused voice send nothing
    std::vector<Bytes> got;
    for (const Captured& c : captured())
        got.push_back(c.bytes);
    std::vector<Bytes> expected = pianoStringsSetup();
    expected.push_back(mvBytes({0x90, 60, 100}));
    expected.push_back(mvBytes({0x80, 60, 64}));
    expected.push_back(mvBytes({0x92, 62, 90}));
    expected.push_back(mvBytes({0x82, 62, 64}));
    EXPECT_EQ(got, expected);
}

TEST_F(MultiVoicePlayTest, AVoiceKeyOfTheLiveWindowSendsTheSameLayers)
{
    definePianoStrings();
    SetVoice(0);
    ASSERT_EQ(LiveSetKeyAction(3, 2, 0, 17, 60, 0, 0, -1, "", "", 0, 0, "", ""), 0);
    TestCaptureClose();
    TestCaptureOpen();
    int32_t fileType = 0, saveLen = 0;
    std::array<char, 512> file{};
    std::array<uint8_t, 4000> save{};
    LiveDoKeyAction(0, 3, 0, &fileType, file.data(), save.data(), &saveLen);
    std::vector<Bytes> got;
    for (const Captured& c : captured())
        got.push_back(c.bytes);
    EXPECT_EQ(got, pianoStringsSetup());
    EXPECT_EQ(LiveGetCurrentVoiceNr(), 17);
}

TEST_F(MultiVoicePlayTest, TheMelodyPlaysOnTheLayersOfTheVoiceInForceWithTheirOctaves)
{
    // GIVEN a song that picks voice 20 and plays a melody note, then in bar 2 a note of the chord area and a note on
    // channel 5
    definePianoStringsBass();
    addEvents({event(0, tq::status::MultiVoice, 20), event(0, tq::status::NoteOn + 0, 72, 100, 240),
               event(1920, tq::status::NoteOn + 0, 48, 80, 240), event(2400, tq::status::NoteOn + 4, 64, 90, 120)});

    // WHEN it plays to the end
    SmfPlay(0, 0, 0, 0, 0, 0, 0);
    ASSERT_TRUE(waitForEnd());

    // THEN the layers take their sounds, the melody note sounds on both right-hand layers, the chord-area note on
    // the left-hand layer an octave down in place of itself, each with its note-off; channel 5 is not the voice's
    const std::vector<Bytes> expected = {
        mvBytes({0xC0, 0}),       mvBytes({0xC1, 48}),     mvBytes({0xC2, 32}),     mvBytes({0x90, 72, 100}),
        mvBytes({0x91, 84, 100}), mvBytes({0x80, 72, 64}), mvBytes({0x81, 84, 64}), mvBytes({0x92, 36, 80}),
        mvBytes({0x82, 36, 64}),  mvBytes({0x94, 64, 90}), mvBytes({0x84, 64, 64}),
    };
    EXPECT_EQ(capturedBytes(), expected);

    // AND a play from bar 2 starts with the voice in force there; after "none" in bar 1 the notes play as they are
    for (const bool none : {false, true}) {
        if (none) addEvents({event(1000, tq::status::MultiVoice, -1)});
        TestCaptureClose();
        TestCaptureOpen();
        SmfPlay(0, 2, 0, 0, 0, 0, 0);
        ASSERT_TRUE(waitForEnd());
        const std::vector<Bytes> fromBar2 =
            none ? std::vector<Bytes>{mvBytes({0x90, 48, 80}), mvBytes({0x80, 48, 64}), mvBytes({0x94, 64, 90}),
                                      mvBytes({0x84, 64, 64})}
                 : std::vector<Bytes>{mvBytes({0xC0, 0}),      mvBytes({0xC1, 48}),     mvBytes({0xC2, 32}),
                                      mvBytes({0x92, 36, 80}), mvBytes({0x82, 36, 64}), mvBytes({0x94, 64, 90}),
                                      mvBytes({0x84, 64, 64})};
        EXPECT_EQ(capturedBytes(), fromBar2) << (none ? "after none" : "voice 20");
    }
}

TEST_F(MultiVoicePlayTest, EachRoundOfALoopStartsWithTheVoiceInForceAtTheLoopsStart)
{
    // GIVEN voice 20 in bar 1, and bar 2 that changes to "none" after a melody note
    definePianoStringsBass();
    addEvents({event(0, tq::status::MultiVoice, 20), event(1920, tq::status::NoteOn, 72, 100, 120),
               event(2400, tq::status::MultiVoice, -1), event(2880, tq::status::NoteOn, 74, 100, 120)});

    // WHEN bar 2 loops until its first note has sounded on the strings three times
    SmfPlay(0, 2, 2, 1, 0, 0, 0);
    ASSERT_TRUE(waitForMessages(0x91, 3));
    StopPlaying();

    // THEN every round layered the first note again, and the note after "none" never was
    const auto all = captured();
    for (const Captured& c : withStatus(all, 0x91))
        EXPECT_EQ(c.bytes, mvBytes({0x91, 84, 100}));
    EXPECT_GE(withStatus(all, 0xC1).size(), 3u);
    for (const Captured& c : withStatus(all, 0x90))
        EXPECT_TRUE(c.bytes[1] == 72 || c.bytes[1] == 74);
    EXPECT_TRUE(stillSounding().empty());
}

TEST_F(MultiVoicePlayTest, ALayerNoteMovedOutsideTheKeysIsDroppedForThatLayerOnly)
{
    // GIVEN voice 21 with right-hand layers two octaves up (channel 1), unmoved (channel 2) and two octaves down
    // (channel 3), and a left-hand layer two octaves down (channel 4); nothing to set up
    setLayer(21, 0, {1, 2, -1, -1, -1, -1, -1, -1, -1, -1, 0});
    setLayer(21, 1, {1, 0, -1, -1, -1, -1, -1, -1, -1, -1, 1});
    setLayer(21, 2, {1, -2, -1, -1, -1, -1, -1, -1, -1, -1, 2});
    setLayer(21, 3, {5, -2, -1, -1, -1, -1, -1, -1, -1, -1, 3});
    addEvents({event(0, tq::status::MultiVoice, 21), event(0, tq::status::NoteOn, 110, 100, 120),
               event(480, tq::status::NoteOn, 10, 100, 120), event(960, tq::status::NoteOn, 30, 100, 120)});

    SmfPlay(0, 0, 0, 0, 0, 0, 0);
    ASSERT_TRUE(waitForEnd());

    // THEN 110 sounds unmoved and two octaves down but not at 134; 10 has no key two octaves down and is silent
    const std::vector<Bytes> expected = {mvBytes({0x91, 110, 100}), mvBytes({0x92, 86, 100}), mvBytes({0x81, 110, 64}),
                                         mvBytes({0x82, 86, 64}),   mvBytes({0x93, 6, 100}),  mvBytes({0x83, 6, 64})};
    EXPECT_EQ(capturedBytes(), expected);
}

TEST_F(MultiVoicePlayTest, AVoiceChangeWhileLayerNotesSoundLeavesNoNoteHanging)
{
    // GIVEN a long melody note under voice 20, then voice 17 and "none" while it sounds, and a note after them
    definePianoStringsBass();
    definePianoStrings();
    addEvents({event(0, tq::status::MultiVoice, 20), event(0, tq::status::NoteOn, 72, 100, 960),
               event(240, tq::status::MultiVoice, 17), event(480, tq::status::MultiVoice, -1),
               event(600, tq::status::NoteOn, 74, 100, 120)});

    // WHEN it plays to the end
    SmfPlay(0, 0, 0, 0, 0, 0, 0);
    ASSERT_TRUE(waitForEnd());

    // THEN the layer notes of voice 20 end at the note's end, and the later note plays as it is
    EXPECT_TRUE(stillSounding().empty());
    const auto all = captured();
    const auto offs = withStatus(all, 0x81);
    ASSERT_EQ(offs.size(), 1u);
    EXPECT_EQ(offs[0].bytes, mvBytes({0x81, 84, 64}));
    EXPECT_EQ(withStatus(all, 0x90).size(), 2u);
    EXPECT_EQ(withStatus(all, 0x90).back().bytes, mvBytes({0x90, 74, 100}));

    // AND stopped in the middle of a layered note, every layer note ends
    TestCaptureClose();
    TestCaptureOpen();
    addEvents({event(1920, tq::status::MultiVoice, 20), event(1920, tq::status::NoteOn, 76, 100, 100000)});
    SmfPlay(0, 2, 0, 0, 0, 0, 0);
    ASSERT_TRUE(waitForMessages(0x91, 1));
    StopPlaying();
    EXPECT_TRUE(stillSounding().empty());
    EXPECT_EQ(withStatus(captured(), 0x81).size(), 1u);
}

TEST_F(MultiVoicePlayTest, TheVoicesOfAStyleLayerTheSongsMelody)
{
    // GIVEN a style whose control area picks voice 20 and whose Main A picks voice 17 on its second beat (through
    // the value text, as the picker writes it), and a song with a C chord and melody notes on both sides of it
    definePianoStringsBass();
    definePianoStrings();
    const int32_t styleId = songWithStyle(makeStyle({{"Main A", 1}}, {{1, 11, 1440, 60, 120}}));
    ASSERT_GE(styleId, 0);
    edit([](tq::SequenceData& d) { d.setBaseTempoUs(kUsPerQuarter); });
    for (const auto& [tick, text] : {std::pair{0, "20"}, std::pair{1920 + 480, "17"}}) {
        const int32_t id = SmfAddEventNoPointer(100 + styleId, tick, tq::status::MultiVoice, -1, 0, 0, nullptr);
        ASSERT_GE(id, 100);
        SmfSetEventValue1(100 + styleId, id, text);
    }
    addPart(0, 0, "Main A");
    addChord(0, 0, "C");
    addEvents({event(0, tq::status::NoteOn, 72, 100, 120), event(960, tq::status::NoteOn, 72, 100, 120)});

    // WHEN the accompaniment is made and the song plays
    AccompCreateSequence(0);
    SmfPlay(0, 0, 0, 0, 0, 0, 0);
    ASSERT_TRUE(waitForEnd());

    // THEN the first note sounds on voice 20's right-hand layers, the second on voice 17's (channel 1 only), and
    // the style's own track plays on
    const auto all = captured();
    EXPECT_TRUE(stillSounding().empty());
    const auto on1 = withStatus(all, 0x90), on2 = withStatus(all, 0x91);
    ASSERT_EQ(on1.size(), 2u);
    ASSERT_EQ(on2.size(), 1u);
    EXPECT_EQ(on2[0].bytes, mvBytes({0x91, 84, 100}));
    EXPECT_LT(on2[0].due, on1[1].due);
    EXPECT_EQ(withStatus(all, 0xC1).size(), 1u);                        // voice 20's strings
    EXPECT_EQ(withStatus(all, 0xC2).back().bytes, mvBytes({0xC2, 48})); // voice 17's strings came later
    EXPECT_EQ(withStatus(all, 0x9B).size(), 1u);
}

TEST_F(MultiVoicePlayTest, TheLiveInputPlaysOnTheLayersOfTheVoiceKeysVoice)
{
    // GIVEN voice keys for voices 20 and 17 and a note key for key 48
    definePianoStringsBass();
    definePianoStrings();
    ASSERT_EQ(LiveSetKeyAction(3, 2, 0, 20, 60, 0, 0, -1, "", "", 0, 0, "", ""), 0);
    ASSERT_EQ(LiveSetKeyAction(4, 2, 0, 17, 60, 0, 0, -1, "", "", 0, 0, "", ""), 0);
    ASSERT_EQ(LiveSetKeyAction(5, 4, 0, 0, 48, 0, 0, -1, "", "", 0, 0, "", ""), 0);
    int32_t fileType = 0, saveLen = 0;
    std::array<char, 512> file{};
    std::array<uint8_t, 4000> save{};
    const auto press = [&](int32_t key, int32_t released) {
        LiveDoKeyAction(0, key, released, &fileType, file.data(), save.data(), &saveLen);
    };
    const auto input = [](std::initializer_list<int> b) {
        const Bytes m = mvBytes(b);
        tq::ports().injectInput(m.data(), m.size());
    };
    // Before any voice key the input plays as it is.
    input({0x90, 72, 100});
    input({0x80, 72, 0});
    EXPECT_EQ(capturedBytes(), (std::vector<Bytes>{mvBytes({0x90, 72, 100}), mvBytes({0x80, 72, 0})}));

    // WHEN voice 20's key is pressed, a melody key goes down, the note key plays, a note comes on channel 5, and
    // the melody key is let go only after voice 17's key
    TestCaptureClose();
    TestCaptureOpen();
    press(3, 0);
    TestCaptureClose();
    TestCaptureOpen();
    input({0x90, 72, 100});
    press(5, 0);
    press(5, 1);
    input({0x94, 60, 90});
    input({0x84, 60, 0});
    press(4, 0);
    const std::size_t voice17 = capturedBytes().size();
    input({0x90, 72, 0});
    input({0x90, 76, 110});
    input({0x80, 76, 0});

    // THEN the notes sound on voice 20's layers and end there; the later note sounds on voice 17's layer
    std::vector<Bytes> got = capturedBytes();
    ASSERT_GT(got.size(), voice17);
    std::vector<Bytes> setup17(got.begin() + 6, got.begin() + static_cast<std::ptrdiff_t>(voice17));
    EXPECT_EQ(setup17, pianoStringsSetup());
    got.erase(got.begin() + 6, got.begin() + static_cast<std::ptrdiff_t>(voice17));
    const std::vector<Bytes> expected = {
        mvBytes({0x90, 72, 100}), mvBytes({0x91, 84, 100}), mvBytes({0x92, 36, 100}), mvBytes({0x82, 36, 64}),
        mvBytes({0x94, 60, 90}),  mvBytes({0x84, 60, 0}),   mvBytes({0x80, 72, 0}),   mvBytes({0x81, 84, 0}),
        mvBytes({0x90, 76, 110}), mvBytes({0x80, 76, 0}),
    };
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(stillSounding().empty());

    // AND once the live keys are reset the input plays as it is again
    ObjectsClose();
    ObjectsInit(4);
    TestCaptureOpen();
    input({0x90, 72, 100});
    input({0x80, 72, 0});
    EXPECT_EQ(capturedBytes(), (std::vector<Bytes>{mvBytes({0x90, 72, 100}), mvBytes({0x80, 72, 0})}));
}
