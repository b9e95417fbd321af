// Multi voices through the C interface: editing, picking for a voice event, and their layers on the capture port
// when a song or a style plays them.

#include "PlaybackFixture.h"

#include "engine/seq/Event.h"
#include "engine/voices/MultiVoices.h"

#include <array>
#include <cstring>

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
    EXPECT_EQ(GetVoiceChannel(voice, layer, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9],
                              &v[10]),
              0);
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
