// Chord-by-chord live play on the real-time player, checked on the capture port.

#include "PlaybackFixture.h"
#include "StyleTestSupport.h"

#include "engine/play/Playback.h"
#include "engine/style/LiveArranger.h"

#include <algorithm>
#include <memory>
#include <utility>

#include <gtest/gtest.h>

using namespace tqtest;
namespace st = tq::style;

namespace {

// The player runs on a clock the test moves: bars and beats are exact, whatever the machine's load.
class LiveTest : public ManualClockPlaybackTest
{
  protected:
    // One bar of eighth notes on C4 (track 11, root transposition with the chord table); a fill of D5 quarter
    // notes; a one-bar ending on G4.
    static std::vector<uint8_t> eighthsStyle()
    {
        st::TrackSettings s = st::defaultTrack(11);
        s.ntr = st::NtrRootTrans;
        s.ntt = st::NttChord;
        s.highKey = 11;
        std::vector<NoteSpec> notes;
        for (int i = 0; i < 8; ++i)
            notes.push_back({1, 11, i * 240, 60, 200});
        for (int i = 0; i < 4; ++i)
            notes.push_back({2, 11, i * 480, 74, 200});
        notes.push_back({3, 11, 0, 67, 1800});
        return makeStyle({{"Main A", 1}, {"Fill In AA", 1}, {"Ending A", 1}}, notes, 11, &s);
    }

    // At 125 beats a minute a quarter (480 ticks) lasts 480 ms: a tick is a millisecond.
    static constexpr int32_t kBpm = 125;
    static constexpr int64_t kNsPerTick = 1'000'000;
    static constexpr int32_t kBar = 1920;

    // Moves the clock to the tick (from the start of play) in steps of an eighth, polling the arranger after each
    // as the song player's thread does.
    void playTo(int32_t tick)
    {
        for (int64_t t = sinceStart() < 0 ? -1 : sinceStart() / kNsPerTick; t < tick;) {
            t = t < 0 ? 0 : std::min<int64_t>(tick, (t / 240 + 1) * 240);
            advanceTo(t * kNsPerTick);
            int32_t beat, refresh, resume, note, released;
            LiveGetActions(&beat, &refresh, &resume, &note, &released);
        }
    }

    static std::string dashboardPart()
    {
        char part[20], chord[20], voice[512];
        int32_t v[20];
        LiveGetDashboardInfo(part, chord, &v[0], &v[1], voice, &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9],
                             &v[10], &v[11], &v[12], &v[13], &v[14], &v[15], &v[16], &v[17], &v[18], &v[19]);
        return std::string(part) + "|" + chord;
    }

    static std::pair<int32_t, int32_t> barBeat()
    {
        int32_t bar = 0, beat = 0;
        LiveGetBarBeat(&bar, &beat);
        return {bar, beat};
    }
};

TEST_F(LiveTest, AChordChangeTakesEffectOnTheNextBeat)
{
    const auto bytes = eighthsStyle();
    int32_t id = -2;
    StyleLoad(&id, bytes.data(), -1, -1, "", static_cast<int32_t>(bytes.size()));
    ASSERT_GE(id, 0) << message();
    LiveSetTempo(kBpm);
    EXPECT_EQ(IsPlaying(), 0);
    LiveSetChord(0, 0, -1);
    ASSERT_EQ(IsPlaying(), 1);
    EXPECT_EQ(LiveGetTempo(), kBpm);
    EXPECT_EQ(dashboardPart(), "Main A|C");

    // Halfway through the second beat the chord becomes F; it sounds from the third beat on.
    playTo(480 + 240);
    EXPECT_EQ(barBeat(), std::make_pair(1, 2));
    LiveSetChord(5, 0, -1);
    settle();
    EXPECT_EQ(dashboardPart(), "Main A|C") << "the chord shown changes on the beat";
    constexpr int32_t kBoundary = 2 * 480;
    playTo(kBoundary);
    EXPECT_EQ(barBeat(), std::make_pair(1, 3));
    EXPECT_EQ(dashboardPart(), "Main A|F");
    playTo(kBar + 480);
    EXPECT_EQ(barBeat(), std::make_pair(2, 2));
    StopPlaying();

    // The eighths of the first two beats on C (60), every one after on F (65), each sent when it was due.
    std::vector<std::pair<int64_t, int>> heard;
    for (const Captured& c : withStatus(captured(), 0x9B))
        if (c.bytes.size() >= 3 && c.bytes[2] > 0) {
            heard.emplace_back(c.due, c.bytes[1]);
            EXPECT_EQ(c.sent, c.due) << "note " << int(c.bytes[1]);
        }
    std::vector<std::pair<int64_t, int>> expected;
    for (int32_t t = 0; t <= kBar + 480; t += 240)
        expected.emplace_back(t * kNsPerTick / 1000, t < kBoundary ? 60 : 65);
    EXPECT_EQ(heard, expected);
}

TEST_F(LiveTest, FillEndingAndDashboard)
{
    const auto bytes = eighthsStyle();
    int32_t id = -2;
    StyleLoad(&id, bytes.data(), -1, -1, "", static_cast<int32_t>(bytes.size()));
    LiveSetTempo(kBpm);
    LiveSetChord(9, 10, -1);
    EXPECT_EQ(dashboardPart(), "Main A|Am7");
    int32_t beat = 0, refresh = 0, resume = 0, note = 0, released = 0;
    LiveGetActions(&beat, &refresh, &resume, &note, &released);
    EXPECT_EQ(refresh, 1); // the first part and chord
    LiveGetActions(&beat, &refresh, &resume, &note, &released);
    EXPECT_EQ(refresh, 0); // reported once

    // A function takes effect in the bar after the one it is asked in.
    playTo(200);
    LiveDoFunction(2); // a fill in bar 2, then Main A again
    settle();
    EXPECT_EQ(dashboardPart(), "Main A|Am7");
    playTo(kBar + 100);
    EXPECT_EQ(barBeat(), std::make_pair(2, 1));
    EXPECT_EQ(dashboardPart(), "Fill In AA|Am7");
    playTo(2 * kBar + 100);
    EXPECT_EQ(dashboardPart(), "Main A|Am7");
    LiveDoFunction(3); // an ending in bar 4: the accompaniment stops after it
    settle();
    playTo(3 * kBar + 100);
    EXPECT_EQ(dashboardPart(), "Ending A|Am7");
    playTo(4 * kBar);
    EXPECT_EQ(IsPlaying(), 0) << "the ending has played";

    // What sounded on channel 12, the first note of each bar: the eighths' C4 as A4 (69), the fill's D5 (a ninth,
    // by degree) as B5 (83), the eighths again, the ending's G4 (the fifth) as E5 (76); nothing after it.
    std::vector<int> firstOfBar(5, -1);
    for (const Captured& c : withStatus(captured(), 0x9B))
        if (c.bytes.size() >= 3 && c.bytes[2] > 0) {
            const size_t b = static_cast<size_t>(c.due / (kBar * kNsPerTick / 1000));
            ASSERT_LT(b, firstOfBar.size());
            if (firstOfBar[b] < 0) firstOfBar[b] = c.bytes[1];
        }
    EXPECT_EQ(firstOfBar, (std::vector<int>{69, 83, 69, 76, -1}));
}

TEST_F(LiveTest, NoStyleOrNoChordStartsNothing)
{
    LiveSetChord(0, 0, -1);
    EXPECT_EQ(IsPlaying(), 0);
    const auto bytes = eighthsStyle();
    int32_t id = -2;
    StyleLoad(&id, bytes.data(), -1, -1, "", static_cast<int32_t>(bytes.size()));
    LiveSetChord(-1, 0, -1);
    EXPECT_EQ(IsPlaying(), 0);
    int32_t bar = 7, beat = 7;
    LiveGetBarBeat(&bar, &beat);
    EXPECT_EQ(bar, 0);
    EXPECT_EQ(beat, 0);
    LiveDoFunction(3); // intro armed; the last chord given is shown
    EXPECT_EQ(dashboardPart(), "Intro A|C");
}

} // namespace

TEST_F(LiveTest, AnArrangerThatEndsFirstStopsThePlayerReadingItsSequence)
{
    // GIVEN a live arranger playing its own sequence
    const auto bytes = eighthsStyle();
    int32_t id = -2;
    StyleLoad(&id, bytes.data(), -1, -1, "", static_cast<int32_t>(bytes.size()));
    ASSERT_GE(id, 0) << message();
    {
        tq::ApiCall call("test");
        auto arranger = std::make_unique<st::LiveArranger>();
        arranger->setChord(0, 0, -1);
        ASSERT_TRUE(tq::playback().player().playing());
        // WHEN the arranger ends while the player still plays (as at the program's exit without ObjectsClose)
        arranger.reset();
        // THEN the player stopped before the sequence it reads went away
        EXPECT_FALSE(tq::playback().player().playing());
    }
    EXPECT_EQ(IsPlaying(), 0);
}
