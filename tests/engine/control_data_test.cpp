// SendControlData: the control area's bank, program and controller events reach the outputs on each track's
// destination channel.

#include "PlaybackFixture.h"
#include "StyleTestSupport.h"

using namespace tqtest;
namespace st = tq::style;

namespace {

// The status holds kind and channel in one number, such as status::Controller + 9 for source
// channel 9. The length keeps its default, so a caller that builds a note sets it on the result.
tq::Event channelEvent(tq::EventId id, int tick, int status, int d1, int d2 = 0)
{
    tq::Event e;
    e.id = id;
    e.tick = tick;
    e.status = status;
    e.d1 = d1;
    e.d2 = d2;
    return e;
}

// A one-variation style: track 9 (bank 0/8, program 5, volume 100), track 3 (program 40), track 11 (program 7);
// a note in the control area and a program change inside the variation are no control data.
std::vector<std::uint8_t> controlStyle(int programOfTrack3)
{
    using namespace tq;
    st::Style s;
    st::Variation v;
    v.name = "Main A";
    s.variations.push_back(v);
    // The track goes into the variation stored in s: push_back copied v, so a change made to v
    // from here on would not reach the style.
    s.variations[0].tracks[9] = st::defaultTrack(9);
    std::vector<Event> events;
    EventId id = 100;
    events.push_back(channelEvent(id++, 0, status::Controller + 9, 0, 0));
    events.push_back(channelEvent(id++, 0, status::Controller + 9, 32, 8));
    events.push_back(channelEvent(id++, 0, status::Program + 9, 5));
    events.push_back(channelEvent(id++, 10, status::Controller + 9, 7, 100));
    events.push_back(channelEvent(id++, 20, status::Program + 3, programOfTrack3));
    events.push_back(channelEvent(id++, 30, status::Program + 11, 7));
    Event note = channelEvent(id++, 40, status::NoteOn + 9, 36, 90);
    note.length = 100;
    events.push_back(note);
    // At 480 ticks a beat and four beats a bar, tick 1920 is the first tick of bar 2, just past
    // the control area. If the end were taken as inclusive, program 99 would turn up as an extra
    // message.
    events.push_back(channelEvent(id++, 1920, status::Program + 9, 99));
    Event later = channelEvent(id++, 1920, status::NoteOn + 9, 38, 90);
    later.length = 100;
    events.push_back(later);
    SequenceData data;
    data.assign(std::move(events));
    return st::writeStyle(s, data);
}

// Reduces the captured messages to their bytes, in the order sent, and checks on the way that each
// has a due time of -1. A wrong due time fails the test but does not stop the collecting.
std::vector<std::vector<uint8_t>> sentBytes()
{
    std::vector<std::vector<uint8_t>> out;
    for (const Captured& c : captured()) {
        EXPECT_EQ(c.due, -1);
        out.push_back(c.bytes);
    }
    return out;
}

class ControlDataTest : public PlaybackTest
{
  protected:
    // StyleLoad reports the slot through the same pointer that carries the request, so callers
    // check the returned value: a request for -2 has to come back as st::kLiveSlot.
    int32_t load(int32_t requested, const std::vector<std::uint8_t>& bytes)
    {
        int32_t id = requested;
        StyleLoad(&id, bytes.data(), -1, -1, "", static_cast<int32_t>(bytes.size()));
        return id;
    }
};

} // namespace

TEST_F(ControlDataTest, ControlAreaSettingsGoOutOnTheDestinationChannels)
{
    ASSERT_EQ(load(0, controlStyle(40)), 0) << message();
    SwitchStyle(0);
    // Track 9 plays on channel 2, the others on their own channels.
    EXPECT_EQ(StyleTrackUpdate(0, 0, 9, 2, 2, 0, ""), 0);
    TestCaptureOpen();
    EXPECT_EQ(SendControlData(), 0);
    // The four settings of track 9 move to channel 2 (0xB0 + 2 and 0xC0 + 2), while tracks 3 and
    // 11 keep 0xC3 and 0xCB. Program messages have two bytes, controllers three.
    const std::vector<std::vector<uint8_t>> expected = {{0xB2, 0, 0},   {0xB2, 32, 8}, {0xC2, 5},
                                                        {0xB2, 7, 100}, {0xC3, 40},    {0xCB, 7}};
    EXPECT_EQ(sentBytes(), expected);
}

TEST_F(ControlDataTest, TheLiveWindowSendsTheLiveStyle)
{
    ASSERT_EQ(load(0, controlStyle(40)), 0) << message();
    ASSERT_EQ(load(-2, controlStyle(41)), st::kLiveSlot) << message();
    SwitchStyle(0);

    SetWindow(4);
    TestCaptureOpen();
    EXPECT_EQ(SendControlData(), 0);
    auto sent = sentBytes();
    ASSERT_EQ(sent.size(), 6u);
    // Track 3's program is the fifth of the six messages and the only one that differs between the
    // two loaded styles, so it tells which of them was sent.
    EXPECT_EQ(sent[4], (std::vector<uint8_t>{0xC3, 41}));

    SetWindow(2);
    // The capture has to start afresh here, or the count below would be 12 instead of 6.
    TestCaptureOpen();
    EXPECT_EQ(SendControlData(), 0);
    sent = sentBytes();
    ASSERT_EQ(sent.size(), 6u);
    EXPECT_EQ(sent[4], (std::vector<uint8_t>{0xC3, 40}));
}

TEST_F(ControlDataTest, EveryProgramOfARealStyleIsSent)
{
    ZEL_TESTDATA_OR_SKIP(prs, "styles/16beat.S556.prs");
    const auto bytes = readFile(prs);
    ASSERT_EQ(load(0, bytes), 0) << message();
    SwitchStyle(0);
    // The programs of the control area (bar 1 of sequence 100), by their source channel.
    int programs = 0;
    const int32_t barEnd = SmfBarBeatTickToTicks(100, 2, 1, 0);
    // Asking for the event after 0 gives the first one, and the end is reported as 0, which is
    // below the lowest id of 100 and stops the loop.
    for (int32_t id = SmfGetNextEventId(100, 0); id >= 100; id = SmfGetNextEventId(100, id)) {
        const int32_t status = SmfGetEventStatus(100, id);
        if (SmfGetEventTicks(100, id) < barEnd && status >= 192 && status < 208) ++programs;
    }
    // Without a program in the control area the final comparison would hold as 0 == 0 and prove
    // nothing.
    ASSERT_GT(programs, 0);
    TestCaptureOpen();
    EXPECT_EQ(SendControlData(), 0);
    int sentPrograms = 0;
    for (const auto& b : sentBytes()) {
        // Has to stop the test, because reading b[0] of an empty message is undefined.
        ASSERT_FALSE(b.empty());
        EXPECT_TRUE((b[0] & 0xF0) == 0xB0 || (b[0] & 0xF0) == 0xC0) << int(b[0]);
        sentPrograms += (b[0] & 0xF0) == 0xC0;
    }
    EXPECT_EQ(sentPrograms, programs);
}

TEST_F(ControlDataTest, NoStyleSendsNothing)
{
    SwitchStyle(0);
    TestCaptureOpen();
    EXPECT_EQ(SendControlData(), -1);
    EXPECT_EQ(TestCaptureCount(), 0);
    EXPECT_TRUE(message().empty()); // called at every play: no message box
}
