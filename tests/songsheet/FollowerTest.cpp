// The structured playback follower: colouring of the sheet, chord and part labels, scrolling, the end steps,
// stops and errors, with the engine playing to its capture port.

#include "WindowFixture.h"

#include "playback/Playback.h"

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

using zeltest::ZelTest;

namespace {

const plat::Color kRed = plat::Color::fromRgb(0xFF0000);
const plat::Color kNavy = plat::Color::fromRgb(0x000080);

} // namespace

class ZelFollower : public ZelTest
{
  protected:
    void SetUp() override
    {
        ZelTest::SetUp();
        TestCaptureOpen();
    }
    void TearDown() override
    {
        StopPlaying();
        EXPECT_TRUE(runUntil([this] { return !running(*app().ZelPlay); })) << "the song player's thread did not end";
        TestCaptureClose();
        ZelTest::TearDown();
    }

    static constexpr std::array<const char*, 4> kChords{"C", "G", "Am", "F"};

    // Four bars of one note each at a quarter of 100 ms; a chord and a highlight per bar, "Main A" from bar 1
    // and "Main B" from bar 3. The sheet holds the chord line the highlights point into.
    Zel& fourBars()
    {
        SmfSetTimesig(95, 4, 4, 480);
        SmfSetTempo(95, 600);
        for (int b = 0; b < 4; ++b) {
            const int32_t tick = b * 1920;
            EXPECT_GE(SmfAddEventNoPointer(95, tick, 0x90, 60 + b, 100, 0, ""), 100);
            EXPECT_GE(SmfAddEventNoPointer(95, tick, -2, 0, 0, 0, kChords[size_t(b)]), 100);
            EXPECT_GE(SmfAddEventNoPointer(95, tick, -8, 4 * b + 1, 3, 0, ""), 100);
        }
        EXPECT_GE(SmfAddEventNoPointer(95, 0, -4, 0, 0, 0, "Main A"), 100);
        EXPECT_GE(SmfAddEventNoPointer(95, 3840, -4, 0, 0, 0, "Main B"), 100);
        Zel& w = activeWindow(); // its activation (which stops playback) is over before the song starts
        w.txtSong.Text(".C  |G  |Am |F  |\rla la la la");
        return w;
    }

    void start(Zel& w, int32_t fromBar = 0, int32_t ticksFrom = 0)
    {
        w.ticksFrom = ticksFrom;
        w.btnPlay.Caption("Stop");
        GlobalStuff::CurrentSeqId = 95;
        ASSERT_EQ(SmfPlay(95, fromBar, 0, 0, 0, 0, 0), 0);
        app().ZelPlay->Run();
    }

    struct Seen
    {
        std::array<int, 4> redOrder{-1, -1, -1, -1}; // the order in which the ranges were first seen red
        std::array<int, 4> notesWhenRed{-1, -1, -1, -1};
        std::vector<std::string> chords;
        std::vector<std::string> parts;
    };

    static int noteOnsCaptured()
    {
        int n = 0;
        for (int32_t i = 0; i < TestCaptureCount(); ++i) {
            uint8_t bytes[8];
            int32_t length = 0;
            int64_t due = 0, sent = 0;
            if (TestCaptureGet(i, bytes, sizeof bytes, &length, &due, &sent) == 0 && length == 3 &&
                (bytes[0] & 0xF0) == 0x90 && bytes[2] > 0)
                ++n;
        }
        return n;
    }

    // Watches the window until the follower has ended.
    Seen watch(Zel& w, const std::function<bool(const Seen&)>& stopWhen = nullptr)
    {
        Seen s;
        int next = 0;
        const bool ended = runUntil([&] {
            for (int k = 0; k < 4; ++k) {
                if (s.redOrder[size_t(k)] < 0 && w.txtSong.TextColorAt(4 * k + 1) == kRed) {
                    s.redOrder[size_t(k)] = next++;
                    s.notesWhenRed[size_t(k)] = noteOnsCaptured();
                }
            }
            if (!w.lblChord.Text().empty() && (s.chords.empty() || s.chords.back() != w.lblChord.Text()))
                s.chords.push_back(w.lblChord.Text());
            if (!w.lblPart.Text().empty() && (s.parts.empty() || s.parts.back() != w.lblPart.Text()))
                s.parts.push_back(w.lblPart.Text());
            if (stopWhen && stopWhen(s)) GlobalStuff::StopPlayingAndWait();
            return !running(*app().ZelPlay);
        });
        EXPECT_TRUE(ended);
        return s;
    }

    static void expectWindowBack(Zel& w)
    {
        for (int i = 0; i < w.txtSong.Length(); ++i)
            ASSERT_EQ(w.txtSong.TextColorAt(i), kNavy) << i;
        EXPECT_EQ(w.btnPlay.Caption(), "Play");
        EXPECT_EQ(w.lblChord.Text(), "");
        EXPECT_EQ(w.lblPart.Text(), "");
        EXPECT_FALSE(GlobalStuff::bZelPlaying);
        EXPECT_EQ(GlobalStuff::CurrentSeqId, 0);
    }
};

TEST_F(ZelFollower, ColoursEachChordAsItSoundsAndShowsChordAndPart)
{
    Zel& w = fourBars();
    w.txtSong.SelStart(2);
    w.txtSong.SelLength(3);
    start(w);
    const Seen s = watch(w);
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(s.redOrder[size_t(k)], k) << "each stretch turns red in the order of the song";
        EXPECT_GE(s.notesWhenRed[size_t(k)], k) << "never ahead of the sound";
    }
    EXPECT_EQ(s.chords, (std::vector<std::string>{"C", "G", "Am", "F"}));
    EXPECT_EQ(s.parts, (std::vector<std::string>{"Main A", "Main B"}));
    EXPECT_EQ(noteOnsCaptured(), 4);
    expectWindowBack(w);
    EXPECT_EQ(w.txtSong.SelStart(), 2);
    EXPECT_EQ(w.txtSong.SelLength(), 3) << "the selection has its length back";
}

TEST_F(ZelFollower, PlayFromALaterBarColoursOnlyFromThere)
{
    Zel& w = fourBars();
    start(w, 3, 3840);
    const Seen s = watch(w);
    EXPECT_EQ(s.redOrder[0], -1);
    EXPECT_EQ(s.redOrder[1], -1);
    EXPECT_EQ(s.redOrder[2], 0);
    EXPECT_EQ(s.redOrder[3], 1);
    ASSERT_FALSE(s.chords.empty());
    EXPECT_EQ(s.chords.back(), "F");
    EXPECT_NE(std::find(s.chords.begin(), s.chords.end(), "Am"), s.chords.end()) << "the labels catch up";
    ASSERT_FALSE(s.parts.empty());
    EXPECT_EQ(s.parts.back(), "Main B");
    expectWindowBack(w);
}

TEST_F(ZelFollower, AStopReturnsAfterTheWindowIsBack)
{
    Zel& w = fourBars();
    start(w);
    bool stopped = false;
    const Seen s = watch(w, [&](const Seen& seen) {
        if (stopped || seen.redOrder[1] < 0) return false;
        stopped = true;
        return true;
    });
    ASSERT_TRUE(stopped);
    EXPECT_EQ(s.redOrder[3], -1) << "the song was stopped before its last bar";
    EXPECT_EQ(IsPlaying(), 0);
    expectWindowBack(w);
}

TEST_F(ZelFollower, AStopEndsTheFollowersRestAtOnce)
{
    Zel& w = fourBars();
    SmfSetTempo(95, 4); // the second chord comes a minute after the first
    CZelPlay& follower = *app().ZelPlay;
    follower.LongestFollowMs = 24 * 3600 * 1000; // only a wake-up can end the rest before the stop gives up
    start(w);
    // It rests until the second chord.
    ASSERT_TRUE(runUntil([&] { return follower.LastRestMs > zel::playback::StopWaitLimitMs; }));
    GlobalStuff::StopPlayingAndWait();
    EXPECT_EQ(logText().find("did not end in time"), std::string::npos);
    EXPECT_FALSE(GlobalStuff::bZelPlaying);
    follower.LongestFollowMs = CZelPlay::kLongestFollowMs;
}

TEST_F(ZelFollower, ATempoSetFromTheSheetEndsTheFollowersRestAtOnce)
{
    constexpr int kGuardMs = 10000; // the hang guard: shorter than the rest, which only a wake-up ends sooner
    Zel& w = fourBars();
    ASSERT_EQ(w.PopType.ListIndex(), 0); // the song's own tempo, not the live one
    SmfSetTempo(95, 4);
    CZelPlay& follower = *app().ZelPlay;
    follower.LongestFollowMs = 24 * 3600 * 1000;
    start(w);
    ASSERT_TRUE(runUntil([&] { return follower.LastRestMs > kGuardMs; })); // until the second chord
    ASSERT_EQ(w.lblChord.Text(), "C");
    // WHEN the tempo goes up to 250 beats per minute: the second chord is less than a second away
    w.txtTempo.Text("240");
    w.SetTempo(10);
    // THEN the follower looks again at once and shows the chord on time
    EXPECT_TRUE(runUntil([&] { return w.lblChord.Text() == "G"; }, kGuardMs));
    GlobalStuff::StopPlayingAndWait();
    EXPECT_FALSE(GlobalStuff::bZelPlaying);
    follower.LongestFollowMs = CZelPlay::kLongestFollowMs;
}

TEST_F(ZelFollower, AnEditOrAStopThatOtherCodeMakesInTheEngineEndsTheFollowersRestAtOnce)
{
    constexpr int kGuardMs = 10000; // the hang guard: shorter than the rest, which only a wake-up ends sooner
    Zel& w = fourBars();
    SmfSetTempo(95, 4);
    CZelPlay& follower = *app().ZelPlay;
    follower.LongestFollowMs = 24 * 3600 * 1000;
    start(w);
    ASSERT_TRUE(runUntil([&] { return follower.LastRestMs > kGuardMs; })); // until the second chord
    ASSERT_EQ(w.lblChord.Text(), "C");
    // A new tempo straight in the engine (no window's code wakes the follower): the second chord comes on time.
    ASSERT_EQ(SmfSetTempo(95, 240), 0);
    EXPECT_TRUE(runUntil([&] { return w.lblChord.Text() == "G"; }, kGuardMs));
    // A rest until the third chord, then a stop straight in the engine: the follower ends with the window back.
    ASSERT_EQ(SmfSetTempo(95, 4), 0);
    ASSERT_TRUE(runUntil([&] { return follower.LastRestMs > kGuardMs; }, kGuardMs));
    StopPlaying();
    EXPECT_TRUE(runUntil([&] { return !running(follower); }, kGuardMs));
    expectWindowBack(w);
    follower.LongestFollowMs = CZelPlay::kLongestFollowMs;
}

TEST_F(ZelFollower, AListPlayWithNoSongLeftEndsTheFollowerWithTheWindowBack)
{
    Zel& w = fourBars();
    SmfSetTempo(95, 2400);
    w.bPlayList = true; // the song list is empty: no next song
    start(w);
    watch(w);
    EXPECT_FALSE(w.bPlayList);
    expectWindowBack(w);
    EXPECT_EQ(logText().find("vrn.exe error in CZelPlay.run"), std::string::npos);
}

TEST_F(ZelFollower, ANewStartEndsARunningFollowerFirst)
{
    Zel& w = fourBars();
    start(w);
    ASSERT_TRUE(runUntil([&] { return GlobalStuff::bZelPlaying; }));
    w.bPlayList = true;
    w.StopFollower();
    EXPECT_FALSE(running(*app().ZelPlay));
    EXPECT_EQ(IsPlaying(), 0);
    EXPECT_FALSE(w.bPlayList);
    expectWindowBack(w);
    // The thread can be run again at once.
    start(w);
    ASSERT_TRUE(runUntil([&] { return w.txtSong.TextColorAt(1) == kRed; }));
}

TEST_F(ZelFollower, TheSoundingLineBecomesTheFifthVisibleLine)
{
    std::string sheet;
    for (int line = 0; line < 80; ++line)
        sheet += ".C |\r";
    Zel& w = activeWindow();
    w.txtSong.Text(sheet);
    SmfSetTimesig(95, 4, 4, 480);
    SmfSetTempo(95, 1200);
    const int lines[] = {0, 2, 10, 30};
    for (int i = 0; i < 4; ++i)
        ASSERT_GE(SmfAddEventNoPointer(95, i * 480, -8, lines[i] * 5 + 1, 2, 0, ""), 100);
    ASSERT_GE(SmfAddEventNoPointer(95, 1920, 0x90, 60, 100, 0, ""), 100);
    std::vector<int> tops;
    start(w);
    ASSERT_TRUE(runUntil([&] {
        const int top = w.txtSong.ScrollPosition();
        if (tops.empty() || tops.back() != top) tops.push_back(top);
        return !running(*app().ZelPlay);
    }));
    EXPECT_EQ(tops, (std::vector<int>{0, 6, 26})) << "line 2 needs no scroll; lines 10 and 30 come to the fifth row";
}

TEST_F(ZelFollower, ActivationAndModeSwitchStopTheSong)
{
    Zel& w = fourBars();
    for (const char* how : {"activation", "mode switch"}) {
        SCOPED_TRACE(how);
        start(w);
        ASSERT_TRUE(runUntil([&] { return GlobalStuff::bZelPlaying && IsPlaying() == 1; }));
        if (std::string(how) == "activation") {
            // A re-activation of the current view (after a notice or a dialog) keeps the song; coming to the
            // front from another view stops it.
            w.Event_Activate();
            EXPECT_EQ(IsPlaying(), 1);
            EXPECT_TRUE(GlobalStuff::bZelPlaying);
            GlobalStuff::CurrentWindow = zel::codeOf(zel::WindowCode::Sequencer);
            w.Event_Activate();
        } else {
            w.PopType.ListIndex(1);
        }
        EXPECT_EQ(IsPlaying(), 0);
        EXPECT_FALSE(GlobalStuff::bZelPlaying) << "the stop returned after the follower's end steps";
        expectWindowBack(w);
        ASSERT_TRUE(runUntil([this] { return !running(*app().ZelPlay); }));
    }
    EXPECT_EQ(w.txtSong.Height(), 567 - 82 - 80);
}
