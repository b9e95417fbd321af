#include "platform/ui_test_support.h"
#include "playback_test_support.h"
#include "support/SilentAudioOutput.h"

#include "arranger/SeqArranger.h"
#include "core/ViewRegistry.h"
#include "documents/Documents.h"
#include "event_list/SeqEventList.h"
#include "karaoke/SeqKaraoke.h"
#include "live_view/Live.h"
#include "piano_roll/SeqRoll.h"
#include "platform/Dialogs.h"
#include "playback/Playback.h"
#include "sequencer/Sequencer.h"
#include "staff/SeqStaff.h"

#include <QColor>
#include <QTest>
#include <QWidget>

#include <array>
#include <optional>
#include <set>
#include <tuple>

using namespace playbacktest;

namespace {

class PlayThread : public PlaybackTest
{
  protected:
    // The tests of a wake-up end a rest longer than kRestMs; waitFor's guard, half of it, tells the wake-up from the
    // rest's own end however slowly a loaded machine runs the test.
    static constexpr int kRestMs = 30000;
    static constexpr int kGuardMs = kRestMs / 2;
    // A song of whole-note beats at 4 bpm, a minute each, 32 to the bar, with a note in bar 2.
    void longBeats()
    {
        ASSERT_EQ(SmfSetTimesig(0, 32, 1, 480), 0);
        SmfSetTempo(0, 4);
        add(barTick(2), 0x90, 60, 100);
    }
    // A song of `bars` bars at 600 bpm: a note on channel 0 on every beat.
    void song(int bars)
    {
        for (int b = 1; b <= bars; ++b)
            for (int beat = 0; beat < 4; ++beat)
                add(barTick(b) + beat * 480, 0x90, 60, 100);
    }
};

bool isColour(plat::Color c, int r, int g, int b)
{
    return c.r == r && c.g == g && c.b == b;
}

} // namespace

TEST_F(PlayThread, PlayFromABarChasesSendsPlaysAndStops)
{
    CSequencerPlay& thread = startThread();
    add(0, 0xC2, 5);
    add(barTick(3) + 10, 0xC2, 40); // in force from bar 3 on
    song(6);
    GlobalStuff::CurrentWindow = zel::codeOf(zel::WindowCode::EventList);
    SeqEventList& list = SeqEventList::instance();
    ASSERT_EQ(list.btnPlay.Caption(), "Play");
    // As for a user, the window is active before its Play is pressed: its activation stops any play, and the
    // press must not depend on that activation running inside it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(list.widget()));

    const int32_t before = TestCaptureCount();
    GlobalStuff::PlayButtonAction(list.btnPlay, 3, 0, false, false);
    EXPECT_EQ(list.btnPlay.Caption(), "Stop");
    EXPECT_EQ(IsPlaying(), 1);
    const std::vector<Bytes> sent = captured(before);
    // The chase of bar 3 reaches the program change of bar 3 and sends it before the play starts.
    EXPECT_NE(std::find(sent.begin(), sent.end(), Bytes{0xC2, 40}), sent.end());
    ASSERT_TRUE(waitFor([] { return GlobalStuff::bSequencerPlaying; }, 60000));
    EXPECT_EQ(thread.WakeUps, 1);
    EXPECT_GE(GetSeqPlayTime() / 1000, barTick(3));
    ASSERT_TRUE(waitFor([] { return GlobalStuff::playbar >= 3; }, 60000));

    GlobalStuff::PlayButtonAction(list.btnPlay, 3, 0, false, false);
    EXPECT_EQ(IsPlaying(), 0);
    EXPECT_FALSE(GlobalStuff::bSequencerPlaying);
    EXPECT_EQ(list.btnPlay.Caption(), "Play");
    EXPECT_EQ(GlobalStuff::playbar, 0);
    EXPECT_GT(GlobalStuff::StopPlayingAndWaitTime, int64_t(1) << 31 >> 31); // a 64-bit millisecond time
    EXPECT_TRUE(GlobalStuff::PlayClickTooSoon());
    // The thread suspends itself at its next turn.
    EXPECT_TRUE(waitFor([&thread] { return thread.State() == plat::Thread::Suspended; }, 60000))
        << "state " << thread.State();
}

TEST_F(PlayThread, OpenViewsShowStopWhilePlayingAndPlayAfterTheEnd)
{
    startThread();
    song(1);
    Sequencer& seq = Sequencer::instance();
    SeqArranger& arr = SeqArranger::instance();
    SeqRoll& roll = SeqRoll::instance();
    SeqStaff& staff = SeqStaff::instance();
    SeqKaraoke& kar = SeqKaraoke::instance();
    GlobalStuff::CurrentWindow = zel::codeOf(zel::WindowCode::Sequencer);
    GlobalStuff::PlayButtonAction(seq.btnPlay, 1, 1, false, false);
    for (plat::PushButton* b :
         {&seq.btnPlay, &arr.btnPlay, &roll.btnPlay, &staff.btnPlay, &kar.btnPlay, &kar.btnPlayList})
        EXPECT_EQ(b->Caption(), "Stop");
    EXPECT_EQ(kar.btnPause.Caption(), "Pause");
    // The staff closes during the play: the reset must not open it again.
    staff.Close();
    ASSERT_TRUE(waitFor([] { return IsPlaying() == 0 && !GlobalStuff::bSequencerPlaying; }, 60000));
    EXPECT_EQ(SeqStaff::existing(), nullptr);
    for (plat::PushButton* b : {&seq.btnPlay, &arr.btnPlay, &roll.btnPlay, &kar.btnPlay, &kar.btnPlayList})
        EXPECT_EQ(b->Caption(), "Play");
    EXPECT_EQ(kar.btnPause.Caption(), "Pause");
    EXPECT_EQ(seq.lblTimeList.Text(), "");
    EXPECT_EQ(GlobalStuff::playbar, 0);
    GlobalStuff::ResetPlayButton();
    EXPECT_EQ(SeqStaff::existing(), nullptr);
}

TEST_F(PlayThread, BeatLampsIn44AndIn68)
{
    Live& live = Live::instance();
    auto lamps = [&] {
        std::vector<plat::Color> out;
        for (int i = 1; i <= 4; ++i)
            out.push_back(live.BeatDisplay(i)->FillColor());
        return out;
    };
    auto textAt = [](int32_t tick) {
        char buf[512] = {};
        SmfGetTimeA(0, tick, buf);
        const std::string t(buf);
        return t.size() > 5 ? t.substr(0, t.size() - 5) : std::string();
    };
    live.UpdateBeatLamps(textAt(0));
    auto l = lamps();
    EXPECT_TRUE(isColour(l[0], 255, 0, 0));
    EXPECT_TRUE(isColour(l[1], 0, 0, 0));
    live.UpdateBeatLamps(textAt(2 * 480));
    l = lamps();
    EXPECT_TRUE(isColour(l[0], 0, 0, 0));
    EXPECT_TRUE(isColour(l[2], 0, 255, 0));
    EXPECT_TRUE(isColour(l[3], 0, 0, 0));
    // Full-size lyrics freeze the lamps.
    live.LyricsIsFullSize = true;
    live.UpdateBeatLamps(textAt(4 * 480));
    EXPECT_TRUE(isColour(lamps()[2], 0, 255, 0));
    live.LyricsIsFullSize = false;

    SmfSetTimesig(0, 6, 8, 480);
    live.UpdateBeatLamps(textAt(3 * 240)); // beat 4 of 6/8
    EXPECT_TRUE(isColour(lamps()[3], 0, 255, 0));
    const std::string beat5 = textAt(4 * 240);
    ASSERT_EQ(beat5.substr(beat5.size() - 2), "05");
    live.UpdateBeatLamps(beat5); // beats 5 and 6 leave the lamps as they were
    live.UpdateBeatLamps(textAt(5 * 240));
    l = lamps();
    EXPECT_TRUE(isColour(l[3], 0, 255, 0));
    EXPECT_TRUE(isColour(l[0], 0, 0, 0));
    live.UpdateBeatLamps(textAt(6 * 240)); // the next bar's beat 1
    l = lamps();
    EXPECT_TRUE(isColour(l[0], 255, 0, 0));
    EXPECT_TRUE(isColour(l[3], 0, 0, 0));
}

TEST_F(PlayThread, BarGridFollowsOnePagePerPollStepAndJumpsBack)
{
    CSequencerPlay thread; // driven step by step, not run
    SmfSetTempo(0, 20);    // a bar lasts 12 seconds: the position stays in its bar
    Sequencer& seq = Sequencer::instance();
    seq.Show();
    const int32_t n = seq.BarViewNumberOfBars;
    ASSERT_GT(n, 2);
    song(4 * n + 4);
    seq.BarViewScrollBar.Maximum(1);
    seq.BarViewScrollBar.Value(1);
    ASSERT_EQ(seq.BarViewFirstBar, 1);
    const int32_t target = 1 + 3 * n + 1; // three pages past the last shown bar
    SmfPlay(0, target, 0, 0, 0, 0, 0);
    ASSERT_TRUE(waitFor([] { return GetSeqPlayTime() > 0; }, 60000));
    for (int page = 1; page <= 3; ++page) {
        thread.PollStep();
        EXPECT_EQ(GlobalStuff::playbar, target);
        EXPECT_EQ(seq.BarViewFirstBar, 1 + page * n) << page;
        EXPECT_GE(seq.BarViewScrollBar.Maximum(), seq.BarViewFirstBar);
    }
    thread.PollStep();
    EXPECT_EQ(seq.BarViewFirstBar, 1 + 3 * n);
    EXPECT_FALSE(seq.lblTimeList.Text().empty());
    // The playing bar's number is highlighted in blue.
    const int32_t column = target - seq.BarViewFirstBar;
    const QColor px = surface(seq.BarView).pixelColor(column * seq.BarViewSquareSize + seq.BarViewLeftMargin + 2, 2);
    EXPECT_EQ(px, QColor(0, 0, 255));

    // A loop restarts before the first shown bar: the grid's first bar becomes the playing bar.
    StopPlaying();
    SmfPlay(0, 2, 0, 0, 0, 0, 0);
    ASSERT_TRUE(waitFor([] { return IsPlaying() == 1; }, 60000));
    thread.PollStep();
    EXPECT_EQ(GlobalStuff::playbar, 2);
    EXPECT_EQ(seq.BarViewFirstBar, 2);
    StopPlaying();
}

TEST_F(PlayThread, FollowerMovesTheKnobsAndPianoAndTheResetChasesAgain)
{
    startThread();
    Sequencer& seq = Sequencer::instance();
    seq.Show();
    plat::DoEvents(50);
    const int32_t early = add(10, 0xB9, 7, 30);
    const int32_t late = add(barTick(2) + 10, 0xB9, 7, 90);
    add(barTick(2) + 20, 0x90, 60, 100);
    add(barTick(3), 0x90, 62, 100);
    GlobalStuff::PianoChannel = 0;
    GlobalStuff::SequencerSetBar(1);
    EXPECT_EQ(GlobalStuff::SeqChannel[9]->VolEventId, early);
    GlobalStuff::CurrentWindow = zel::codeOf(zel::WindowCode::Sequencer);
    GlobalStuff::PlayButtonAction(seq.btnPlay, 1, 3, false, false);
    bool sawLate = false, sawKey = false;
    ASSERT_TRUE(waitFor(
        [&] {
            sawLate = sawLate || GlobalStuff::SeqChannel[9]->VolEventId == late;
            sawKey = sawKey || seq.PianoKeyPressed[60 - 21];
            return !GlobalStuff::bSequencerPlaying && IsPlaying() == 0;
        },
        5000))
        << "the play and its display did not end";
    EXPECT_TRUE(sawLate);
    EXPECT_TRUE(sawKey);
    // After the stop the grid shows the state at the start of the range again, and the piano is clear.
    EXPECT_EQ(GlobalStuff::SeqChannel[9]->VolEventId, early);
    EXPECT_FALSE(seq.PianoKeyPressed[60 - 21]);
}

TEST_F(PlayThread, KaraokePauseKeepsThePassAliveWithoutAdvancingTheLyrics)
{
    CSequencerPlay& thread = startThread();
    SmfAddEventNoPointer(0, 0, 5, 0, 0, 0, "Hello ");
    SmfAddEventNoPointer(0, 240, 5, 0, 0, 0, "world");
    song(2);
    SeqKaraoke& kar = SeqKaraoke::instance();
    // Its activation makes the view current, which stops any play and ends a pause: it comes first.
    waitFor([] { return GlobalStuff::foreGroundWindow == zel::codeOf(zel::WindowCode::Karaoke); }, 2000);
    kar.Karaoke.InitKaraokeText(true, false);
    ASSERT_GE(kar.Karaoke.TextCount, 1);
    GlobalStuff::bPaused = true;
    SmfPlay(0, 1, 0, 0, 0, 0, 0);
    zel::playback::wakeSequencerPlay();
    ASSERT_TRUE(waitFor([] { return GlobalStuff::bSequencerPlaying; }, 60000));
    StopPlaying();
    const int64_t steps = thread.PollSteps;
    ASSERT_TRUE(waitFor([&] { return thread.PollSteps > steps + 5; }, 60000));
    EXPECT_TRUE(GlobalStuff::bSequencerPlaying);
    EXPECT_EQ(kar.Karaoke.CurrentText, -1);
    GlobalStuff::bPaused = false;
    EXPECT_TRUE(waitFor([] { return !GlobalStuff::bSequencerPlaying; }, 60000));
    EXPECT_EQ(thread.PlayPasses, 1);
}

TEST_F(PlayThread, ThreePlaylistSongsGiveOneWakeUpAndOneMessage)
{
    CSequencerPlay& thread = startThread();
    // Three one-bar songs.
    const std::string folder = useDataFolder("songs");
    for (int i = 1; i <= 3; ++i) {
        SmfInit(0);
        SmfSetTempo(0, 600);
        add(0, 0x90, 60 + i, 100);
        add(1440, 0x90, 60 + i, 100);
        ASSERT_TRUE(
            GlobalStuff::SaveMidiFile(plat::FolderItem::FromPath(folder + "song" + std::to_string(i) + ".mid"), 0));
    }
    SmfInit(0);
    SeqKaraoke& kar = SeqKaraoke::instance();
    kar.Show();
    plat::DoEvents(50); // the activation (which stops any play) is done before the playlist starts
    ASSERT_EQ(plat::Window::front(), &kar);
    kar.PlayList.DeleteAllRowsNoAction();
    for (int i = 1; i <= 3; ++i) {
        kar.PlayList.AddRow("song" + std::to_string(i) + ".mid");
        kar.PlayList.RowTag(i - 1, std::string(folder));
    }
    kar.PlayList.AddRow(SeqKaraoke::PlaylistEndRow);
    kar.PlayList.SetListIndexNoAction(0);
    GlobalStuff::KaraokeSongDelay = 0;
    GlobalStuff::bPlaylistPlaying = true;
    const std::string log = openLog();
    GlobalStuff::PlayButtonAction(kar.btnPlayList, 0, 0, false, false);
    EXPECT_EQ(coretest::readFile(log), "");
    ASSERT_TRUE(waitFor([] { return GlobalStuff::bSequencerPlaying; }, 60000));
    bool fell = false;
    EXPECT_TRUE(waitFor(
        [&] {
            if (!GlobalStuff::bSequencerPlaying) return true;
            fell = fell || thread.MessagesShown > 0;
            return false;
        },
        10000))
        << "the play display did not end";
    EXPECT_FALSE(GlobalStuff::bSequencerPlaying);
    EXPECT_FALSE(fell);
    EXPECT_EQ(thread.WakeUps, 1);
    EXPECT_EQ(thread.PlayPasses, 3);
    EXPECT_EQ(thread.MessagesShown, 1);
    EXPECT_FALSE(GlobalStuff::bPlaylistPlaying);
    EXPECT_EQ(kar.PlayList.ListIndex(), 3) << "the end row is selected after the last song";
    EXPECT_EQ(kar.btnPlay.Caption(), "Play");
    EXPECT_EQ(kar.btnPlayList.Caption(), "Play");
    EXPECT_EQ(kar.btnPause.Caption(), "Pause");
}

TEST_F(PlayThread, AFollowerRestsUntilTheTickItWaitsForAtMostTheLongestRest)
{
    song(120);
    // Nothing plays: the usual pace.
    EXPECT_EQ(zel::playback::followPauseMs(barTick(2), 15, 50), 15);
    SmfPlay(0, 0, 0, 0, 0, 0, 0);
    ASSERT_EQ(IsPlaying(), 1);
    ASSERT_TRUE(waitFor([] { return GetSeqPlayTime() > 0; }, 5000)); // the player has started the clock
    // A tick already reached: the usual pace.
    EXPECT_EQ(zel::playback::followPauseMs(0, 15, 50), 15);
    // A tick far ahead: the longest rest.
    EXPECT_EQ(zel::playback::followPauseMs(barTick(100), 15, 50), 50);
    // Without a limit the rest is the time left at 600 bpm: 99 bars of 400 ms from the start at most.
    const int rest = zel::playback::followPauseMs(barTick(100), 15, 1'000'000);
    EXPECT_LE(rest, 99 * 400);
    EXPECT_GT(rest, 15);
    StopPlaying();
    EXPECT_EQ(zel::playback::followPauseMs(barTick(100), 15, 50), 15);
}

TEST_F(PlayThread, TheSequencerWindowChangesAtNoTickBeforeTheNextDisplayTickItTells)
{
    CSequencerPlay thread; // driven step by step, not run
    Sequencer& seq = Sequencer::instance();
    seq.Show();
    // Its activation makes it the current view, which chases the song.
    ASSERT_TRUE(waitFor([] { return zel::isCurrentWindow(zel::WindowCode::Sequencer); }, 2000));
    GlobalStuff::PianoChannel = 0;
    struct Played
    {
        int32_t tick, status, data1, data2;
        bool shown; // a knob, an instrument or a piano key changes
    };
    const Played played[] = {
        {0, 0xB5, 64, 127, false},               // where the walk starts
        {100, 0x90, 60, 100, true},              // a piano key
        {130, 0x93, 64, 100, false},             // a note on another channel
        {200, 0xB1, 7, 90, true},                // a volume knob
        {250, 0xB1, 64, 127, false},             // a controller without a knob
        {700, 0xE0, 0, 70, false},               // a pitch bend
        {900, 0xC2, 12, 0, true},                // an instrument
        {1000, 0x80, 60, 0, true},               // the piano key's release
        {1000, 0x83, 64, 0, false},              // at the same tick
        {barTick(2) + 5, 0x90, 8, 90, false},    // below the piano's keys
        {barTick(2) + 7, 0xB3, 10, 30, true},    // a pan knob
        {barTick(3) + 479, 0x90, 108, 90, true}, // the piano's top key, the last tick of a beat
    };
    int32_t first = 0;
    for (const Played& p : played) {
        const int32_t id = add(p.tick, p.status, p.data1, p.data2);
        if (first == 0) first = id;
    }
    const int32_t end = barTick(4);
    // The ticks where the display changes: each beat and each event shown (the first event only starts the walk).
    std::set<int32_t> changes;
    for (int32_t t = 480; t < end; t += 480)
        changes.insert(t);
    for (const Played& p : played)
        if (p.shown) changes.insert(p.tick);

    const auto shown = [&seq] {
        return std::make_tuple(seq.lblTimeList.Text(), surface(seq.BarView).copy(), surface(seq.SeqView).copy(),
                               surface(seq.Piano).copy());
    };
    GlobalStuff::SequencerPlayEventId = first;
    seq.PlayPassStarting();
    thread.StepAt(0);
    std::set<int32_t> told;
    for (int32_t tick = 0;;) {
        const std::optional<int32_t> next = seq.NextLiveDisplayTick(thread.LastStep());
        ASSERT_TRUE(next.has_value()) << tick;
        ASSERT_GT(*next, tick);
        if (*next >= end) break;
        told.insert(*next);
        // Up to the tick before, nothing the display shows changes.
        const auto before = shown();
        if (*next - 1 > tick) {
            thread.StepAt(*next - 1);
            EXPECT_TRUE(shown() == before) << "changed before tick " << *next;
        }
        thread.StepAt(*next);
        tick = *next;
    }
    EXPECT_EQ(told, changes);
    EXPECT_TRUE(seq.PianoKeyPressed[108 - 21]);
}

TEST_F(PlayThread, WithEveryViewOfTheSongOpenTheDisplayRestsUntilTheirNextChange)
{
    CSequencerPlay thread; // driven step by step, not run
    SmfSetTempo(0, 10);    // a beat lasts 6 seconds
    song(2);
    Live::instance().Show();
    Sequencer::instance().Show();
    SeqArranger::instance().Show();
    SeqEventList::instance().Show();
    SeqRoll::instance().Show();
    SeqStaff::instance().Show();
    // Their activations make a view current, which stops a play.
    ASSERT_TRUE(waitFor([] { return zel::isCurrentWindow(zel::WindowCode::Staff); }, 2000));
    SmfPlay(0, 0, 0, 0, 0, 0, 0);
    ASSERT_TRUE(waitFor([] { return GetSeqPlayTime() > 0 || IsPlaying() == 0; }, 60000));
    ASSERT_EQ(IsPlaying(), 1);
    thread.PollStep();
    ASSERT_LT(thread.LastStep().tick, 480);
    EXPECT_EQ(thread.NextPollPauseMs(), CSequencerPlay::kLongestPollPauseMs);
    StopPlaying();
}

TEST_F(PlayThread, AStopEndsTheDisplaysRestAtOnce)
{
    const std::string log = openLog();
    CSequencerPlay& thread = startThread();
    thread.LongestPollPauseMs = 24 * 3600 * 1000; // only a wake-up can end the rest before the stop gives up
    SmfSetTempo(0, 4);                            // a bar lasts a minute
    song(2);
    SmfPlay(0, 1, 0, 0, 0, 0, 0);
    zel::playback::wakeSequencerPlay();
    // It rests until the next bar.
    ASSERT_TRUE(waitFor([&] { return thread.LastPauseMs > zel::playback::StopWaitLimitMs; }, 60000));
    GlobalStuff::StopPlayingAndWait();
    EXPECT_EQ(coretest::readFile(log).find("did not end in time"), std::string::npos);
    EXPECT_FALSE(GlobalStuff::bSequencerPlaying);
    EXPECT_EQ(GlobalStuff::playbar, 0);
    thread.LongestPollPauseMs = CSequencerPlay::kLongestPollPauseMs;
}

TEST_F(PlayThread, ATempoSetInTheSequencerWindowEndsTheDisplaysRestAtOnce)
{
    Sequencer& seq = Sequencer::instance();
    CSequencerPlay& thread = startThread();
    thread.LongestPollPauseMs = 24 * 3600 * 1000;
    longBeats();
    SmfPlay(0, 1, 0, 0, 0, 0, 0);
    zel::playback::wakeSequencerPlay();
    // It rests until the next beat, longer than any wait below may take.
    ASSERT_TRUE(waitFor([&] { return thread.LastPauseMs > kRestMs; }, 60000));
    const int64_t resting = thread.PollSteps;
    seq.SetTempo(600);
    EXPECT_TRUE(waitFor([&] { return thread.PollSteps > resting; }, kGuardMs));
    // From there it rests until the next beat at the new tempo, 400 ms away at most.
    EXPECT_TRUE(waitFor([&] { return thread.LastPauseMs <= 400; }, kGuardMs));
    GlobalStuff::StopPlayingAndWait();
    EXPECT_FALSE(GlobalStuff::bSequencerPlaying);
    thread.LongestPollPauseMs = CSequencerPlay::kLongestPollPauseMs;
}

TEST_F(PlayThread, AWindowShownAScrollOrAKeyDuringAPlayEndsTheDisplaysRestAtOnce)
{
    Sequencer& seq = Sequencer::instance();
    seq.Show();
    // Its activation makes the view current, which stops any play: it comes first.
    ASSERT_TRUE(waitFor([] { return zel::isCurrentWindow(zel::WindowCode::Sequencer); }, 2000));
    CSequencerPlay& thread = startThread();
    thread.LongestPollPauseMs = 24 * 3600 * 1000;
    longBeats();
    QWidget other;
    struct Case
    {
        const char* what;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"a window shown", [&] { other.show(); }},
        {"the bar grid scrolled by the wheel",
         [&] {
             QWidget* bar = seq.BarViewScrollBar.widget();
             uitest::wheel(bar, bar->rect().center(), -1);
         }},
        {"a key typed into the tempo field", [&] { uitest::key(seq.txtTempo.widget(), Qt::Key_5, "5"); }},
        {"a window hidden", [&] { other.hide(); }},
    };
    for (const Case& c : cases) {
        // Each from a play of its own: it rests until the next beat, longer than any wait below may take.
        const int64_t passes = thread.PlayPasses;
        SmfPlay(0, 1, 0, 0, 0, 0, 0);
        zel::playback::wakeSequencerPlay();
        ASSERT_TRUE(waitFor([&] { return thread.PlayPasses > passes && thread.LastPauseMs > kRestMs; }, 60000))
            << c.what;
        const int64_t resting = thread.PollSteps;
        c.act();
        EXPECT_TRUE(waitFor([&] { return thread.PollSteps > resting; }, kGuardMs)) << c.what;
        EXPECT_EQ(IsPlaying(), 1) << c.what;
        GlobalStuff::StopPlayingAndWait();
        EXPECT_FALSE(GlobalStuff::bSequencerPlaying) << c.what;
    }
    thread.LongestPollPauseMs = CSequencerPlay::kLongestPollPauseMs;
}

TEST_F(PlayThread, TheKaraokePauseAndResumeEndTheDisplaysRestAtOnce)
{
    SeqKaraoke& kar = SeqKaraoke::instance();
    // Its activation makes the view current, which stops any play: it comes first.
    waitFor([] { return GlobalStuff::foreGroundWindow == zel::codeOf(zel::WindowCode::Karaoke); }, 2000);
    CSequencerPlay& thread = startThread();
    thread.LongestPollPauseMs = 24 * 3600 * 1000;
    longBeats();
    SmfPlay(0, 1, 0, 0, 0, 0, 0);
    zel::playback::wakeSequencerPlay();
    ASSERT_TRUE(waitFor([&] { return thread.LastPauseMs > kRestMs; }, 60000));
    int64_t resting = thread.PollSteps;
    kar.btnPause_Action();
    ASSERT_TRUE(GlobalStuff::bPaused);
    // The pause shows at once, and the display keeps its usual pace while it lasts.
    EXPECT_TRUE(
        waitFor([&] { return thread.PollSteps > resting && thread.LastPauseMs == thread.kPollPauseMs; }, kGuardMs));
    kar.btnPause_Action();
    ASSERT_FALSE(GlobalStuff::bPaused);
    resting = thread.PollSteps;
    EXPECT_TRUE(waitFor([&] { return thread.PollSteps > resting && thread.LastPauseMs > kRestMs; }, kGuardMs));
    GlobalStuff::StopPlayingAndWait();
    EXPECT_FALSE(GlobalStuff::bSequencerPlaying);
    thread.LongestPollPauseMs = CSequencerPlay::kLongestPollPauseMs;
}

TEST_F(PlayThread, ResumedWhileClosingTheThreadEnds)
{
    CSequencerPlay& thread = startThread();
    GlobalStuff::bClosing = true;
    GlobalStuff::bSequencerPlaying = true;
    thread.Resume();
    ASSERT_TRUE(waitFor([&] { return thread.State() == plat::Thread::NotRunning; }, 60000));
    EXPECT_TRUE(GlobalStuff::bSequencerPlaying);
    EXPECT_EQ(thread.WakeUps, 0);
    GlobalStuff::bSequencerPlaying = false;
}

TEST_F(PlayThread, StopGivesUpWhenAPlayThreadNeverClearsItsFlag)
{
    const std::string log = openLog();
    song(4);
    SmfPlay(0, 1, 0, 0, 0, 0, 0);
    GlobalStuff::bStylePlaying = true; // no thread will clear it
    zel::playback::StopWaitLimitMs = 300;
    GlobalStuff::StopPlayingAndWait(); // returns: it gave up
    zel::playback::StopWaitLimitMs = 5000;
    EXPECT_EQ(IsPlaying(), 0);
    EXPECT_NE(coretest::readFile(log).find("did not end in time"), std::string::npos);
    GlobalStuff::bStylePlaying = false;
}

TEST_F(PlayThread, AnErrorInThePlayPassClearsThePlayingFlag)
{
    const std::string log = openLog();
    CSequencerPlay& thread = startThread();
    Sequencer::instance().Show();
    plat::DoEvents(50);
    const int32_t first = add(0, 0x90, 60, 100);
    add(100, 0xC3, 7); // the follower needs channel 3's record, which is missing
    song(8);
    GlobalStuff::SeqChannel.at(3).reset();
    GlobalStuff::SequencerPlayEventId = first;
    SmfPlay(0, 1, 0, 0, 0, 0, 0);
    zel::playback::wakeSequencerPlay();
    ASSERT_TRUE(waitFor([&] { return thread.WakeUps == 1 && !GlobalStuff::bSequencerPlaying; }, 60000));
    EXPECT_EQ(IsPlaying(), 1); // the song still plays, the program stays usable
    EXPECT_NE(coretest::readFile(log).find("CSequencerPlay"), std::string::npos);
    GlobalStuff::StopPlayingAndWait();
    EXPECT_EQ(IsPlaying(), 0);
    // The thread waits for the next play.
    EXPECT_TRUE(waitFor([&] { return thread.State() == plat::Thread::Suspended; }, 60000));
    GlobalStuff::SeqChannel.at(3) = std::make_shared<CSeqChannel>();
}

TEST_F(PlayThread, WithNoViewOpenThePlayBarIsFollowedAndClearedAfterTheStop)
{
    CSequencerPlay& thread = startThread();
    song(3);
    SmfPlay(0, 2, 0, 0, 0, 0, 0);
    zel::playback::wakeSequencerPlay();
    ASSERT_TRUE(waitFor([] { return GlobalStuff::playbar >= 2; }, 60000));
    EXPECT_GT(thread.PollSteps, 0);
    GlobalStuff::StopPlayingAndWait();
    EXPECT_FALSE(GlobalStuff::bSequencerPlaying);
    EXPECT_EQ(GlobalStuff::playbar, 0);
    for (bool open : {GlobalStuff::OpenWindowSequencer, GlobalStuff::OpenWindowEventList, GlobalStuff::OpenWindowRoll,
                      GlobalStuff::OpenWindowStaff, GlobalStuff::OpenWindowArranger, GlobalStuff::OpenWindowKaraoke})
        EXPECT_FALSE(open);
    // A play started while the thread waits wakes it again.
    SmfPlay(0, 1, 0, 0, 0, 0, 0);
    zel::playback::wakeSequencerPlay();
    EXPECT_TRUE(waitFor([] { return GlobalStuff::bSequencerPlaying; }, 60000));
    EXPECT_EQ(thread.WakeUps, 2);
}

// The first Play of a fresh start with no audio device: the synthesizer plays without sound and a notice says
// so. The notice, or any window, taking the activation and giving it back to the sequencer keeps the song
// playing; every click on Play plays, and the next one stops.
TEST_F(PlayThread, TheFirstPlayWithoutAnAudioDevicePlaysThroughTheNoticeAndTheWindowsActivation)
{
    // The synthesizer's audio output opens but takes no sound, as without a device (until the test ends).
    const testsupport::SilentAudioOutput silent;
    TestCaptureClose();
    ObjectsClose();
    ObjectsInit(4);
    SmfInit(0);
    SmfSetTempo(0, 120);
    for (int32_t channel = 0; channel < 16; ++channel)
        MidiPortSetChannelDevice(channel, 0);
    MidiPortSendShort(0xC0, 0, 0); // starts the synthesizer now
    ASSERT_TRUE(waitFor(
        [] {
            int32_t index = 0;
            std::array<char, 512> name{};
            MidiPortGetNameDest(&index, name.data());
            return std::string(name.data()) == "Built-in synthesizer (no audio device)";
        },
        60000));
    song(40);
    startThread();
    Sequencer& seq = Sequencer::instance();
    seq.Show();
    seq.widget()->activateWindow();
    ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == seq.widget()->window(); }, 60000));
    ASSERT_TRUE(zel::isCurrentWindow(zel::WindowCode::Sequencer));
    QWidget* play = seq.btnPlay.widget();

    plat::DialogScript::reset();
    GlobalStuff::StopPlayingAndWaitTime = 0;
    QTest::mouseClick(play, Qt::LeftButton);
    EXPECT_EQ(seq.btnPlay.Caption(), "Stop");
    EXPECT_EQ(IsPlaying(), 1);
    // The notice is told once a run: a test before this one in the same process may have had it.
    const auto shown = plat::DialogScript::shown();
    ASSERT_LE(shown.size(), 1u);
    if (!shown.empty()) EXPECT_NE(shown[0].text.find("No audio device was found"), std::string::npos) << shown[0].text;

    // The notice comes to the front, then the sequencer is clicked on again.
    QWidget notice;
    notice.setWindowTitle("notice");
    notice.show();
    notice.activateWindow();
    ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == &notice; }, 60000));
    seq.widget()->activateWindow();
    ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == seq.widget()->window(); }, 60000));
    ASSERT_TRUE(waitFor([] { return GlobalStuff::bSequencerPlaying; }, 60000));
    EXPECT_EQ(IsPlaying(), 1) << "the song plays on";
    EXPECT_EQ(seq.btnPlay.Caption(), "Stop");

    GlobalStuff::StopPlayingAndWaitTime = 0;
    QTest::mouseClick(play, Qt::LeftButton);
    EXPECT_EQ(IsPlaying(), 0);
    EXPECT_EQ(seq.btnPlay.Caption(), "Play");
    notice.close();
}
