// MIDI ports on a machine without MIDI hardware, short messages, routing and chords.

#include "PlaybackFixture.h"

#include <cstring>

using namespace tqtest;

namespace {

// Walks the list by index until the call answers with a negative one. The index goes in by pointer
// and comes back unchanged for a port that exists, so it serves as both request and end mark. The
// cap of 100 turns an endless list into a failure instead of a hang.
std::vector<std::string> destinations()
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < 100; ++i) {
        int32_t index = i;
        char name[512];
        MidiPortGetNameDest(&index, name);
        if (index < 0) return out;
        EXPECT_EQ(index, i);
        out.emplace_back(name);
    }
    ADD_FAILURE() << "the destination list does not end";
    return out;
}

} // namespace

TEST_F(EngineTest, PortListStartsWithTheBuiltInSynthesizerAndEnds)
{
    const std::vector<std::string> names = destinations();
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names[0], "Built-in synthesizer");
    // Starts at a value that is not the expected one, so the check fails if the call writes
    // nothing.
    int32_t device = -5;
    MidiPortGetChannelDevice(0, &device);
    EXPECT_EQ(device, 0);

    // Sources: whatever the machine has, the list ends and every open state reads back.
    int32_t count = 0;
    for (; count < 100; ++count) {
        int32_t index = count;
        char name[512];
        MidiPortGetNameSource(&index, name);
        if (index < 0) break;
    }
    EXPECT_LT(count, 100);
    // After the loop count is the first index without a source, so this asks about a port that
    // does not exist and must get 0.
    EXPECT_EQ(MidiPortGetMidiInOpen(count), 0);
}

TEST_F(EngineTest, AMissingPortLeavesAMessageAndKeepsTheRouting)
{
    // Relies on the machine having no output 77. The refused call must leave channel 3 on device
    // 0.
    MidiPortSetChannelDevice(3, 77);
    EXPECT_NE(message().find("no MIDI output 77"), std::string::npos);
    int32_t device = -5;
    MidiPortGetChannelDevice(3, &device);
    EXPECT_EQ(device, 0);

    MidiPortSetMidiInOpen(55, 1);
    EXPECT_NE(message().find("no MIDI input 55"), std::string::npos);
    EXPECT_EQ(MidiPortGetMidiInOpen(55), 0);
}

TEST_F(EngineTest, NameBuffersAreLimited)
{
    int32_t index = 0;
    char name[512];
    // Filled without a terminator, so the length check below depends on the call writing its own.
    std::memset(name, 'x', sizeof name);
    MidiPortGetNameDest(&index, name);
    EXPECT_LT(std::strlen(name), 512u);
    index = 1000;
    MidiPortGetNameDest(&index, name);
    EXPECT_EQ(index, -1);
}

TEST_F(PlaybackTest, SendShortSendsTwoBytesForProgramAndChannelPressure)
{
    struct Case
    {
        int32_t status, d1, d2;
        std::vector<uint8_t> expected;
    };
    // The low four bits of the status are the channel. Program change (0xC) and channel pressure
    // (0xD) carry one data byte, so {0xD1, 99, 5} must go out as D1 99 and the 5 is dropped.
    const std::vector<Case> cases = {
        {0x90, 60, 100, {0x90, 60, 100}}, {0x85, 60, 33, {0x85, 60, 33}}, {0xC3, 10, 0, {0xC3, 10}},
        {0xD1, 99, 5, {0xD1, 99}},        {0xB2, 7, 127, {0xB2, 7, 127}}, {0xE0, 0, 64, {0xE0, 0, 64}},
    };
    for (const Case& c : cases)
        MidiPortSendShort(c.status, c.d1, c.d2);
    MidiPortSendShort(0x40, 1, 2); // no status byte: refused
    MidiPortSendShort(0xF0, 1, 2); // not a channel message: refused
    const std::vector<Captured> got = captured();
    // Equal sizes also prove that the two refused messages added nothing, and keep the indexing
    // below in range.
    ASSERT_EQ(got.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(got[i].bytes, cases[i].expected);
        EXPECT_EQ(got[i].due, -1);
    }
}

TEST_F(PlaybackTest, AllNotesOffReachesEveryChannel)
{
    MidiPortAllNotesOff();
    const std::vector<Captured> got = captured();
    for (int ch = 0; ch < 16; ++ch) {
        const std::vector<uint8_t> allOff = {static_cast<uint8_t>(0xB0 | ch), 123, 0};
        // Searches instead of comparing the whole capture, so other messages may be sent as well.
        // For channel 15 the status is 0xBF.
        EXPECT_NE(std::find_if(got.begin(), got.end(), [&](const Captured& c) { return c.bytes == allOff; }), got.end())
            << ch;
    }
}

TEST_F(PlaybackTest, PlayChordSoundsTheChordAndEndsThePrevious)
{
    // The first argument is the chord to sound, the second the one to end.
    MidiPortPlayChord("Am7", "");
    std::vector<Captured> ons = withStatus(captured(), 0x90);
    ASSERT_EQ(ons.size(), 4u);
    const uint8_t am7[] = {57, 60, 64, 67};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ons[i].bytes[1], am7[i]);

    MidiPortPlayChord("C/G", "Am7");
    // The capture keeps growing through the test, so these counts are running totals: 4 note-offs
    // here, 8 after C/G has ended too.
    EXPECT_EQ(withStatus(captured(), 0x80).size(), 4u);
    ons = withStatus(captured(), 0x90);
    ASSERT_EQ(ons.size(), 4u + 4u); // bass G below, then C E G
    EXPECT_EQ(ons[4].bytes[1], 43);
    EXPECT_EQ(ons[5].bytes[1], 60);

    MidiPortPlayChord("", "C/G");
    EXPECT_EQ(withStatus(captured(), 0x80).size(), 8u);
    MidiPortPlayChord("(none)", "");
    EXPECT_EQ(withStatus(captured(), 0x90).size(), 8u);
}

TEST_F(PlaybackTest, CaptureCloseRestoresTheRouting)
{
    int32_t device = -5;
    MidiPortGetChannelDevice(5, &device);
    EXPECT_NE(device, 0); // the capture port
    TestCaptureClose();
    MidiPortGetChannelDevice(5, &device);
    EXPECT_EQ(device, 0);
    // With the capture closed this message must not be recorded, so the count is 0 and even index
    // 0 is out of range.
    MidiPortSendShort(0x90, 60, 1);
    EXPECT_EQ(TestCaptureCount(), 0);
    uint8_t b[4];
    int32_t len;
    int64_t due, sent;
    EXPECT_EQ(TestCaptureGet(0, b, 4, &len, &due, &sent), -1);
    EXPECT_EQ(TestCaptureGet(-1, b, 4, &len, &due, &sent), -1);
    // Opens the capture again, so the test leaves it open as it found it.
    TestCaptureOpen();
}
