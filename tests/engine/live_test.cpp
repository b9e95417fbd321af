// Chord-by-chord live play on the real-time player, checked on the capture port.

#include "PlaybackFixture.h"
#include "StyleTestSupport.h"

#include "engine/play/Playback.h"
#include "engine/style/LiveArranger.h"

#include <memory>
#include <optional>

#include <gtest/gtest.h>

using namespace tqtest;
namespace st = tq::style;

namespace {

class LiveTest : public PlaybackTest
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

    static int32_t tickNow()
    {
        return static_cast<int32_t>(GetSeqPlayTime() / 1000);
    }

    static void waitForTick(int32_t tick)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (tickNow() < tick && std::chrono::steady_clock::now() < until) {
            int32_t beat, refresh, resume, note, released;
            LiveGetActions(&beat, &refresh, &resume, &note, &released); // as the song player's thread polls
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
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
};

TEST_F(LiveTest, AChordChangeTakesEffectOnTheNextBeat)
{
    const auto bytes = eighthsStyle();
    int32_t id = -2;
    StyleLoad(&id, bytes.data(), -1, -1, "", static_cast<int32_t>(bytes.size()));
    ASSERT_GE(id, 0) << message();
    LiveSetTempo(240); // a quarter (480 ticks) is 250 ms
    EXPECT_EQ(IsPlaying(), 0);
    LiveSetChord(0, 0, -1);
    ASSERT_EQ(IsPlaying(), 1);
    EXPECT_EQ(LiveGetTempo(), 240);
    EXPECT_EQ(dashboardPart(), "Main A|C");

    // Halfway through the second beat the chord becomes F.
    waitForTick(480 + 240);
    int32_t bar = 0, beat = 0;
    LiveGetBarBeat(&bar, &beat);
    EXPECT_EQ(bar, 1);
    EXPECT_EQ(beat, 2);
    const int32_t before = tickNow();
    LiveSetChord(5, 0, -1);
    const int32_t boundary = (before / 480 + 1) * 480;
    if (tickNow() >= boundary) GTEST_SKIP() << "a beat ended while the chord was played";
    waitForTick(boundary + 2 * 480);
    EXPECT_EQ(dashboardPart(), "Main A|F");
    StopPlaying();

    const int64_t boundaryDue = int64_t(boundary) * 250000 / 480;
    int64_t firstF = -1, latency = -1;
    int notes = 0;
    for (const Captured& c : withStatus(captured(), 0x9B)) {
        if (c.bytes.size() < 3 || c.bytes[2] == 0)
            continue;
        ++notes;
        if (c.due < boundaryDue) {
            EXPECT_EQ(c.bytes[1], 60) << "due " << c.due;
        } else {
            EXPECT_EQ(c.bytes[1], 65) << "due " << c.due;
            if (firstF < 0) {
                firstF = c.due;
                latency = c.sent - c.due;
            }
        }
    }
    EXPECT_GE(notes, 8);
    EXPECT_EQ(firstF, boundaryDue);
    // Sent on its beat, never before it; how late is measured by bench/live_keys_bench.
    EXPECT_GE(latency, -1000);
    RecordProperty("chord_change_latency_us", std::to_string(latency));
    std::printf("chord change: first note of the new chord sent %lld us after its beat\n", static_cast<long long>(latency));
}

TEST_F(LiveTest, FillEndingAndDashboard)
{
    const auto bytes = eighthsStyle();
    int32_t id = -2;
    StyleLoad(&id, bytes.data(), -1, -1, "", static_cast<int32_t>(bytes.size()));
    LiveSetTempo(480); // a bar is 500 ms
    LiveSetChord(9, 10, -1);
    EXPECT_EQ(dashboardPart(), "Main A|Am7");
    int32_t beat = 0, refresh = 0, resume = 0, note = 0, released = 0;
    LiveGetActions(&beat, &refresh, &resume, &note, &released);
    EXPECT_EQ(refresh, 1); // the first part and chord
    LiveGetActions(&beat, &refresh, &resume, &note, &released);
    EXPECT_EQ(refresh, 0); // reported once
    // A function takes effect in the bar after the one it is asked in. The bars are read from the player, so a
    // busy machine that is late to ask moves the bars, not the outcome.
    constexpr int32_t kBar = 1920;
    const auto askInBar = [&](int32_t function) {
        const int32_t asked = tickNow() / kBar;
        LiveDoFunction(function);
        return tickNow() / kBar == asked ? asked + 1 : -1;
    };
    // The part shown in a bar, when the machine reads it before the bar is over.
    const auto partIn = [&](int32_t bar) -> std::optional<std::string> {
        waitForTick(bar * kBar + 100);
        const std::string part = dashboardPart();
        if (tickNow() >= (bar + 1) * kBar) return std::nullopt;
        return part;
    };
    waitForTick(200);
    const int32_t fillBar = askInBar(2); // a fill, then Main A again
    if (fillBar < 0) GTEST_SKIP() << "a bar ended while the fill was asked for";
    if (const auto part = partIn(fillBar)) {
        EXPECT_EQ(*part, "Fill In AA|Am7");
    }
    if (const auto part = partIn(fillBar + 1)) {
        EXPECT_EQ(*part, "Main A|Am7");
    }
    const int32_t endingBar = askInBar(3); // an ending: the accompaniment stops after it
    if (endingBar < 0) GTEST_SKIP() << "a bar ended while the ending was asked for";
    if (const auto part = partIn(endingBar)) {
        EXPECT_EQ(*part, "Ending A|Am7");
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60); // only a guard against a hang
    while (IsPlaying() == 1 && std::chrono::steady_clock::now() < until) {
        LiveGetActions(&beat, &refresh, &resume, &note, &released);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(IsPlaying(), 0);
    // What sounded on channel 12, the first note of each bar: the eighths' C4 as A4 (69), the fill's D5 (a ninth,
    // by degree) as B5 (83), the ending's G4 (the fifth) as E5 (76).
    std::vector<int> expected(size_t(endingBar + 1), 69);
    expected[size_t(fillBar)] = 83;
    expected[size_t(endingBar)] = 76;
    std::vector<int> firstOfBar(expected.size(), -1);
    for (const Captured& c : withStatus(captured(), 0x9B))
        if (c.bytes.size() >= 3 && c.bytes[2] > 0) {
            const size_t b = static_cast<size_t>((c.due + 1000) / 500000);
            if (b < firstOfBar.size() && firstOfBar[b] < 0)
                firstOfBar[b] = c.bytes[1];
        }
    EXPECT_EQ(firstOfBar, expected);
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
