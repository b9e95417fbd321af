// Playing sequences to the capture port: order, bytes, ranges, loops, speed, tempo, stop, mutes, metronome.

#include "PlaybackFixture.h"

#include "engine/seq/Event.h"

#include <functional>

using namespace tqtest;
using tq::status::Controller;
using tq::status::NoteOn;
using tq::status::PitchWheel;
using tq::status::Program;
using tq::status::Tempo;

namespace {

std::vector<uint8_t> bytesOf(std::initializer_list<int> b)
{
    std::vector<uint8_t> v;
    for (int x : b)
        v.push_back(static_cast<uint8_t>(x));
    return v;
}

// Micros at 100 ms per quarter of 480 ticks.
int64_t microsOf(int32_t tick)
{
    return int64_t(tick) * 100000 / 480;
}

} // namespace

TEST_F(PlaybackTest, EveryMessageOfASmallSongArrivesInOrderWithTheRightBytes)
{
    // GIVEN a song with a program change, a controller, notes, a pitch wheel and a system exclusive
    tq::Event sysex = event(0, tq::status::SysEx, 0);
    sysex.text = std::string("\xF0\x7E\x7F\x09\x01\xF7", 6);
    addEvents({event(0, Program + 2, 5), event(0, Controller + 2, 7, 100), sysex, event(0, NoteOn + 2, 60, 100, 240),
               event(480, NoteOn + 2, 62, 90, 240), event(720, PitchWheel + 2, 0x1000 - 8192),
               event(960, NoteOn + 3, 64, 80, 480)});

    // WHEN it plays to the end
    SmfPlay(0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(IsPlaying(), 1);
    ASSERT_TRUE(waitForEnd());

    // THEN every message arrives once, in time order, with its bytes and due time
    const std::vector<Captured> got = captured();
    const std::vector<std::pair<std::vector<uint8_t>, int32_t>> expected = {
        {bytesOf({0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}), 0},
        {bytesOf({0xC2, 5}), 0},
        {bytesOf({0xB2, 7, 100}), 0},
        {bytesOf({0x92, 60, 100}), 0},
        {bytesOf({0x82, 60, 64}), 240},
        {bytesOf({0x92, 62, 90}), 480},
        {bytesOf({0x82, 62, 64}), 720},
        {bytesOf({0xE2, 0x00, 0x20}), 720},
        {bytesOf({0x93, 64, 80}), 960},
        {bytesOf({0x83, 64, 64}), 1440},
    };
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].bytes, expected[i].first);
        EXPECT_EQ(got[i].due, microsOf(expected[i].second));
        EXPECT_GE(got[i].sent, got[i].due - 1000) << "never early";
    }
    EXPECT_EQ(GetSeqPlayTime(), 1440 * 1000);
}

TEST_F(PlaybackTest, PositionCountsFromTheStartOfTheSequenceAndRisesWhilePlaying)
{
    addEvents({event(0, NoteOn, 60, 100, 480), event(3 * 1920, NoteOn, 62, 100, 480)});
    SmfPlay(0, 3, 0, 0, 0, 0, 0);
    const int32_t first = GetSeqPlayTime();
    EXPECT_GE(first, 2 * 1920 * 1000); // bar 3 starts at tick 3840
    int32_t later = first;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60); // only a guard against a hang
    while (later == first && IsPlaying() == 1 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        later = GetSeqPlayTime();
    }
    EXPECT_GT(later, first);
    EXPECT_LE(later, 4 * 1920 * 1000);
    ASSERT_TRUE(waitForEnd());
}

TEST_F(PlaybackTest, PlaysFromBarThreeThroughBarFive)
{
    // GIVEN one note at the start of each of bars 1..7 (pitch 60 + bar), a quarter long
    std::vector<tq::Event> notes;
    for (int bar = 1; bar <= 7; ++bar)
        notes.push_back(event((bar - 1) * 1920, NoteOn, 60 + bar, 100, 480));
    addEvents(notes);

    SmfPlay(0, 3, 5, 0, 0, 0, 0);
    ASSERT_TRUE(waitForEnd());

    const std::vector<Captured> ons = withStatus(captured(), 0x90);
    ASSERT_EQ(ons.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ons[i].bytes[1], 63 + i);
        EXPECT_EQ(ons[i].due, microsOf(i * 1920)); // times count from the start of bar 3
    }
    EXPECT_EQ(withStatus(captured(), 0x80).size(), 3u);
    EXPECT_EQ(GetSeqPlayTime(), 5 * 1920 * 1000); // the end of bar 5
}

TEST_F(PlaybackTest, LoopRepeatsTheRangeUntilStopped)
{
    // GIVEN a note on beats 1 and 3 of bar 1, and a note in bar 2 that the loop must never reach
    addEvents({event(0, NoteOn, 60, 100, 240), event(960, NoteOn, 62, 100, 240), event(1920, NoteOn, 70, 100, 240)});

    SmfPlay(0, 1, 1, 1, 0, 0, 0);
    ASSERT_TRUE(waitForMessages(0x90, 5));
    EXPECT_EQ(IsPlaying(), 1);
    StopPlaying();
    EXPECT_TRUE(waitForEnd());

    const std::vector<Captured> ons = withStatus(captured(), 0x90);
    ASSERT_GE(ons.size(), 5u);
    for (std::size_t i = 0; i < ons.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ons[i].bytes[1], i % 2 == 0 ? 60 : 62);
        EXPECT_EQ(ons[i].due, microsOf(int32_t(i / 2) * 1920 + (i % 2) * 960));
    }
}

TEST_F(PlaybackTest, HalfSpeedDoublesTheTimes)
{
    addEvents({event(0, NoteOn, 60, 100, 240), event(480, NoteOn, 62, 100, 240), event(960, NoteOn, 64, 100, 240)});

    SmfPlay(0, 0, 0, 0, 0, 0, 1);
    ASSERT_TRUE(waitForEnd());

    const std::vector<Captured> all = captured();
    ASSERT_EQ(all.size(), 6u);
    const int32_t ticks[] = {0, 240, 480, 720, 960, 1200};
    for (std::size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(all[i].due, 2 * microsOf(ticks[i]));
}

TEST_F(PlaybackTest, FollowsATempoChangeInTheMiddle)
{
    // GIVEN quarters at 100 ms, then from tick 960 quarters at 50 ms
    addEvents({event(0, NoteOn, 60, 100, 10), event(480, NoteOn, 61, 100, 10), event(960, Tempo, 50000),
               event(960, NoteOn, 62, 100, 10), event(1440, NoteOn, 63, 100, 10), event(1920, NoteOn, 64, 100, 10)});

    SmfPlay(0, 0, 0, 0, 0, 0, 0);
    ASSERT_TRUE(waitForEnd());

    const std::vector<Captured> ons = withStatus(captured(), 0x90);
    ASSERT_EQ(ons.size(), 5u);
    const int64_t expected[] = {0, 100000, 200000, 250000, 300000};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ons[i].due, expected[i]);
    EXPECT_GE(ons[4].sent, ons[4].due - 1000) << "never early";
}

TEST_F(PlaybackTest, StopInTheMiddleOfHeldNotesSendsTheirNoteOffs)
{
    // GIVEN two notes of ten bars on channels 1 and 2
    addEvents({event(0, NoteOn, 60, 100, 19200), event(0, NoteOn + 1, 64, 100, 19200)});
    SmfPlay(0, 0, 0, 0, 0, 0, 0);
    ASSERT_TRUE(waitForMessages(0x91, 1));

    // WHEN playback is stopped
    EXPECT_EQ(StopPlaying(), 0);
    EXPECT_TRUE(waitForEnd());

    // THEN both notes end, then all-notes-off goes to both channels
    const std::vector<Captured> all = captured();
    std::vector<std::vector<uint8_t>> tail;
    for (std::size_t i = 2; i < all.size(); ++i)
        tail.push_back(all[i].bytes);
    EXPECT_NE(std::find(tail.begin(), tail.end(), bytesOf({0x80, 60, 64})), tail.end());
    EXPECT_NE(std::find(tail.begin(), tail.end(), bytesOf({0x81, 64, 64})), tail.end());
    const auto off0 = std::find(tail.begin(), tail.end(), bytesOf({0x80, 60, 64}));
    const auto all0 = std::find(tail.begin(), tail.end(), bytesOf({0xB0, 123, 0}));
    ASSERT_NE(all0, tail.end());
    EXPECT_LT(off0, all0);
    EXPECT_NE(std::find(tail.begin(), tail.end(), bytesOf({0xB1, 123, 0})), tail.end());
    EXPECT_EQ(std::find(tail.begin(), tail.end(), bytesOf({0xB5, 123, 0})), tail.end()); // unused channel
}

TEST_F(PlaybackTest, AStoppedPlayKeepsNoContentsOfASongThatIsReplaced)
{
    struct Case
    {
        const char* name;
        bool stopped; // stopped in the middle, else played to its end
        bool newSong; // replaced by an empty song, else by a loaded file
    };
    for (const Case c : {Case{"stopped, new song", true, true}, Case{"stopped, file loaded", true, false},
                         Case{"played to the end, new song", false, true}}) {
        SCOPED_TRACE(c.name);
        // GIVEN a song that played (its wait for a tick asked while it played), and a reference that does not
        // keep its contents alive
        addEvents({event(0, NoteOn, 60, 100, c.stopped ? 19200 : 240), event(240, NoteOn + 1, 64, 100, 240)});
        std::weak_ptr<const tq::SequenceData> played;
        {
            tq::ApiCall call("test");
            played = tq::engine().sequences.find(0)->snapshot();
        }
        const std::size_t notesBefore = withStatus(captured(), 0x90).size();
        SmfPlay(0, 0, 0, 0, 0, 0, 0);
        ASSERT_TRUE(waitForMessages(0x90, notesBefore + 1));
        EXPECT_GE(GetSeqPlayWait(240), -1);
        if (c.stopped) EXPECT_EQ(StopPlaying(), 0);
        ASSERT_TRUE(waitForEnd());

        // WHEN the song is replaced
        if (c.newSong) {
            SmfInit(0);
        } else {
            const std::vector<uint8_t> file = bytesOf({'M',  'T', 'h', 'd', 0,   0, 0, 6, 0, 0, 0,    1,    1,
                                                       0xE0, 'M', 'T', 'r', 'k', 0, 0, 0, 4, 0, 0xFF, 0x2F, 0});
            ASSERT_EQ(SmfLoad(0, file.data(), int32_t(file.size())), 0);
        }

        // THEN nothing holds the played contents any more
        EXPECT_TRUE(played.expired());
        SmfInit(0);
        edit([](tq::SequenceData& d) { d.setBaseTempoUs(kUsPerQuarter); });
    }
}

TEST_F(PlaybackTest, MutedChannelStaysSilentAndMutesPersist)
{
    addEvents(
        {event(0, NoteOn, 60, 100, 240), event(0, NoteOn + 1, 64, 100, 240), event(480, NoteOn + 1, 65, 100, 240)});
    SetChannelMute(1, 1);
    EXPECT_EQ(GetChannelMute(1), 1);
    EXPECT_EQ(GetChannelMute(0), 0);

    SmfPlay(0, 0, 0, 0, 0, 0, 0);
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(withStatus(captured(), 0x90).size(), 1u);
    EXPECT_TRUE(withStatus(captured(), 0x91).empty());
    EXPECT_EQ(GetChannelMute(1), 1); // still muted after the play

    SetChannelMute(1, 0);
    TestCaptureOpen();
    SmfPlay(0, 0, 0, 0, 0, 0, 0);
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(withStatus(captured(), 0x91).size(), 2u);
}

TEST_F(PlaybackTest, MutingWhilePlayingEndsTheSoundingNotesAtOnce)
{
    addEvents({event(0, NoteOn, 60, 100, 19200), event(0, NoteOn + 1, 62, 100, 19200)});
    SmfPlay(0, 0, 0, 0, 0, 0, 0);
    ASSERT_TRUE(waitForMessages(0x91, 1));

    SetChannelMute(0, 1);
    ASSERT_TRUE(waitForMessages(0x80, 1)); // the notes would end by themselves only after 20 s
    EXPECT_EQ(IsPlaying(), 1);
    EXPECT_TRUE(withStatus(captured(), 0x81).empty()); // the other channel sounds on
    SetChannelMute(0, 0);
}

TEST_F(PlaybackTest, MetronomeClicksEveryBeatWithTheDownbeatHigher)
{
    addEvents({event(0, NoteOn, 60, 100, 1920)});
    SmfPlay(0, 0, 0, 0, 0, 1, 0);
    ASSERT_TRUE(waitForEnd());

    const std::vector<Captured> clicks = withStatus(captured(), 0x99);
    ASSERT_EQ(clicks.size(), 4u);
    const uint8_t keys[] = {76, 77, 77, 77};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(clicks[i].bytes[1], keys[i]);
        EXPECT_EQ(clicks[i].due, microsOf(i * 480));
    }
    EXPECT_EQ(withStatus(captured(), 0x89).size(), 4u);
}

// Edits while the song plays, on a clock the test moves: the moment of each edit is exact.
class PlaybackEditTest : public ManualClockPlaybackTest
{
  protected:
    // The time of a tick since the start (exact for multiples of 24 ticks).
    static tq::Nanos nsOf(int32_t tick) { return tq::Nanos(tick) * kUsPerQuarter * 1000 / 480; }
};

TEST_F(PlaybackEditTest, ANoteAddedAheadOfThePlayIsPlayed)
{
    // The player sends C4's note-off at tick 240, then has nothing to do until tick 2880.
    struct Case
    {
        int32_t editAt;
        const char* when;
    };
    for (const Case& c : {Case{120, "before the note-off"}, Case{960, "while the player waits for bar 2"}}) {
        SCOPED_TRACE(c.when);
        SmfInit(0);
        edit([](tq::SequenceData& d) { d.setBaseTempoUs(kUsPerQuarter); });
        addEvents({event(0, NoteOn, 60, 100, 240), event(1920 + 960, NoteOn, 61, 100, 240)});
        TestCaptureOpen();
        SmfPlay(0, 0, 0, 0, 0, 0, 0);
        advanceTo(nsOf(c.editAt));
        EXPECT_EQ(GetSeqPlayTime(), int64_t(c.editAt) * 1000);

        // WHEN a note is added in bar 2 while bar 1 plays
        const int32_t id = SmfAddEventNoPointer(0, 1920, 0x90, 67, 90, 0, "");
        ASSERT_GE(id, 100);
        for (const int32_t tick : {1920, 2880, 2880 + 240})
            advanceTo(nsOf(tick));
        EXPECT_EQ(IsPlaying(), 0);

        // THEN it sounds in its place, on time
        const std::vector<Captured> ons = withStatus(captured(), 0x90);
        ASSERT_EQ(ons.size(), 3u);
        EXPECT_EQ(ons[1].bytes[1], 67);
        EXPECT_EQ(ons[1].due, microsOf(1920));
        EXPECT_EQ(ons[1].sent, ons[1].due);
    }
}

namespace {

// The program's look at the played contents, made at the moment the player, woken by an edit, runs: it lets the
// player go and waits (bounded) until it sleeps again.
ManualClock* heldClock = nullptr;
bool playerSleptAgain = false;

void letThePlayerRunWhileLooking()
{
    tq::SnapshotCell<tq::SequenceData>::lookingForTests = nullptr;
    heldClock->releaseWakeUps();
    playerSleptAgain = heldClock->settle([] { return false; });
}

} // namespace

TEST_F(PlaybackEditTest, AnEditIsPlayedWhenTheWokenPlayerLooksWhileTheProgramAsksHowLongToWait)
{
    // The player sends C4's note-off at tick 240, then has nothing to do until tick 2880.
    addEvents({event(0, NoteOn, 60, 100, 240), event(2880, NoteOn, 61, 100, 240)});
    SmfPlay(0, 0, 0, 0, 0, 0, 0);
    advanceTo(nsOf(960));

    // WHEN a note is added in bar 2, and the player, woken by the edit, takes the song just while a view that
    // follows the play asks how long to wait for a tick
    clock_.holdWakeUps();
    ASSERT_GE(SmfAddEventNoPointer(0, 1920, 0x90, 67, 90, 0, ""), 100);
    heldClock = &clock_;
    playerSleptAgain = false;
    tq::SnapshotCell<tq::SequenceData>::lookingForTests = &letThePlayerRunWhileLooking;
    EXPECT_GT(GetSeqPlayWait(2880), 0);
    tq::SnapshotCell<tq::SequenceData>::lookingForTests = nullptr;
    clock_.releaseWakeUps();
    ASSERT_TRUE(playerSleptAgain) << "the player, woken by the edit, did not sleep again within the bound";
    for (const int32_t tick : {1920, 2880, 2880 + 240})
        advanceTo(nsOf(tick));
    EXPECT_EQ(IsPlaying(), 0);

    // THEN the note sounds in its place, on time
    const std::vector<Captured> ons = withStatus(captured(), 0x90);
    ASSERT_EQ(ons.size(), 3u) << "the added note was passed over";
    EXPECT_EQ(ons[1].bytes[1], 67);
    EXPECT_EQ(ons[1].due, microsOf(1920));
}

TEST_F(PlaybackEditTest, AnEventEditedIntoTheTimeAlreadyPlayedIsNotSentLate)
{
    // A holds until 1 s (tick 4800); B on channel 2 is due at 2 s.
    addEvents({event(0, NoteOn, 60, 100, 4800), event(9600, NoteOn + 1, 62, 100, 240)});
    SmfPlay(0, 0, 0, 0, 0, 0, 0);
    advanceTo(nsOf(1008));
    EXPECT_EQ(GetSeqPlayTime(), 1008 * 1000);

    // WHEN B is moved to 200 ms (tick 960), time already gone, while the player waits for A's note-off
    SmfEditSlide(0, 6, 6, 1, 0, -8640);
    for (const int32_t tick : {4800, 9600, 9600 + 240})
        advanceTo(nsOf(tick));
    EXPECT_EQ(IsPlaying(), 0);

    // THEN B is not sent at all (late), and A ends on time
    const std::vector<Captured> all = captured();
    EXPECT_TRUE(withStatus(all, 0x91).empty());
    EXPECT_TRUE(withStatus(all, 0x81).empty());
    const std::vector<Captured> offs = withStatus(all, 0x80);
    ASSERT_EQ(offs.size(), 1u);
    EXPECT_EQ(offs[0].due, microsOf(4800));
}

TEST_F(PlaybackTest, AnEmptySongEndsAtOnce)
{
    SmfPlay(0, 0, 0, 0, 0, 0, 0);
    EXPECT_TRUE(waitForEnd());
    EXPECT_EQ(TestCaptureCount(), 0);
    EXPECT_EQ(StopPlaying(), 0);
}

namespace {

// 625 beats per minute, then 312.5 from tick 960 and 1250 from tick 1440: 0.2, 0.4 and 0.1 ms a tick (exact).
class PlayWaitTest : public ManualClockPlaybackTest
{
  protected:
    void SetUp() override
    {
        ManualClockPlaybackTest::SetUp();
        edit([](tq::SequenceData& d) { d.setBaseTempoUs(96000); });
        addEvents({event(0, NoteOn, 60, 100, 240), event(960, tq::status::Tempo, 192000),
                   event(1440, tq::status::Tempo, 48000), event(1900, NoteOn, 62, 100, 20)});
    }
    // Milliseconds from the start at which a tick plays (the first round).
    static int32_t msOf(int32_t tick)
    {
        if (tick <= 960) return tick / 5;
        if (tick <= 1440) return 192 + (tick - 960) * 2 / 5;
        return 384 + (tick - 1440) / 10;
    }
};

} // namespace

TEST_F(PlayWaitTest, TheWaitForATickFollowsTheTempoChangesAndEndsWhereTheRangeEnds)
{
    struct Step
    {
        int32_t atMs; // the play clock, from the start
        int32_t tick; // asked for
        int32_t waitMs;
    };
    struct Case
    {
        const char* name;
        int32_t thruBar; // bar 1 ends at tick 1920
        bool loop;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"to its end",
         1,
         false,
         {
             {0, 960, msOf(960)},           // before the first change
             {0, 1200, msOf(1200)},         // across one change
             {0, 1920, msOf(1920)},         // across both
             {0, 5000, msOf(1920)},         // past the range: the play ends at its end
             {100, 1920, msOf(1920) - 100}, // on the way, still at the first tempo
             {msOf(1200) - 1, 1200, 1},     // between the changes
             {msOf(1200), 1200, 0},         // reached
             {msOf(1200), 1440, msOf(1440) - msOf(1200)},
             {msOf(1500), 1920, msOf(1920) - msOf(1500)}, // after both
         }},
        {"in a loop",
         1,
         true,
         {
             {0, 3000, msOf(1920)},                       // the loop starts again at its end
             {msOf(1440), 1920, msOf(1920) - msOf(1440)}, // the last tempo
             {msOf(1920), 960, msOf(960)},                // the second round: from the start at its tempo
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmfPlay(0, 0, c.thruBar, c.loop ? 1 : 0, 0, 0, 0);
        advanceTo(0);
        for (const Step& s : c.steps) {
            advanceTo(tq::Nanos(s.atMs) * 1'000'000);
            ASSERT_EQ(IsPlaying(), 1) << s.atMs;
            EXPECT_EQ(GetSeqPlayWait(s.tick), s.waitMs) << "tick " << s.tick << " at " << s.atMs << " ms";
        }
        StopPlaying();
    }
}

TEST_F(PlayWaitTest, WaitingTheTimeToldReachesTheTickAndAMillisecondLessDoesNot)
{
    SmfPlay(0, 0, 0, 0, 0, 0, 0);
    advanceTo(0);
    for (const int32_t tick : {500, 1000, 1460, 1919}) {
        const int32_t wait = GetSeqPlayWait(tick);
        ASSERT_GT(wait, 0) << tick;
        const tq::Nanos from = sinceStart();
        advanceTo(from + tq::Nanos(wait - 1) * 1'000'000);
        EXPECT_LT(GetSeqPlayTime(), int64_t(tick) * 1000) << tick;
        advanceTo(from + tq::Nanos(wait) * 1'000'000);
        EXPECT_GE(GetSeqPlayTime(), int64_t(tick) * 1000) << tick;
    }
}

TEST_F(PlayWaitTest, ANewTempoSetWhilePlayingCountsOnceThePlayerHasTakenIt)
{
    SmfPlay(0, 0, 0, 0, 0, 0, 0);
    advanceTo(tq::Nanos(100) * 1'000'000); // tick 500
    ASSERT_EQ(GetSeqPlayWait(900), 80);
    // WHEN the tempo goes from 625 to 1000 beats per minute (0.125 ms a tick) up to the change at tick 960
    ASSERT_EQ(SmfSetTempo(0, 1000), 0);
    settle();
    // THEN the wait follows it from the last item played, the note-off at tick 240 (48 ms), and the changes after it
    EXPECT_EQ(GetSeqPlayWait(900), 31);       // 48 + 660 * 0.125 - 100 = 30.5
    EXPECT_EQ(GetSeqPlayWait(1200), 38 + 96); // 48 + 720 * 0.125 - 100, then 240 * 0.4
}

namespace {

int playRings = 0;
void countPlayRing()
{
    ++playRings;
}

} // namespace

TEST_F(PlayWaitTest, ThePlayDoorbellRingsWhenAPlayStartsOrStopsAndWhenTheSongChanges)
{
    ASSERT_EQ(SetPlayNotify(&countPlayRing), 0);
    const struct
    {
        const char* what;
        std::function<void()> act;
        bool rings;
    } steps[] = {
        {"a play starts", [] { SmfPlay(0, 0, 0, 0, 0, 0, 0); }, true},
        {"the play position read", [] { GetSeqPlayWait(900); }, false},
        {"a new tempo", [] { SmfSetTempo(0, 1000); }, true},
        {"an event added", [] { SmfAddEventNoPointer(0, 100, 0x90, 64, 90, 10, ""); }, true},
        {"the play stops", [] { StopPlaying(); }, true},
        {"a stop with nothing playing", [] { StopPlaying(); }, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        playRings = 0;
        step.act();
        if (step.rings)
            EXPECT_GE(playRings, 1);
        else
            EXPECT_EQ(playRings, 0);
    }
    SetPlayNotify(nullptr);
    playRings = 0;
    SmfPlay(0, 0, 0, 0, 0, 0, 0);
    StopPlaying();
    EXPECT_EQ(playRings, 0) << "no doorbell";
}
