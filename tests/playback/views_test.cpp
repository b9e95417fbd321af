/*
 * Checks how the views react when play starts, runs and ends, using the real engine together with
 * real windows. Some tests press a button through GlobalStuff::PlayButtonAction and watch the
 * engine, the captions and the captured MIDI output; others call a single step directly, such as
 * EndOfPlaybackReset, KaraokeFinish or LiveDisplayBar, so that no timing is involved. The views
 * and the engine share the static state in GlobalStuff, so a test sets the flags it depends on
 * before the call under test. Where the display has to follow the play, startThread comes before
 * the press.
 */
#include "playback_test_support.h"

#include "arranger/SeqArranger.h"
#include "core/ViewRegistry.h"
#include "karaoke/SeqKaraoke.h"
#include "live_view/Live.h"
#include "sequencer/Sequencer.h"

#include <QColor>

using namespace playbacktest;

namespace {

// Adds song building to the shared set-up, which leaves song 0 empty; a test that needs lyrics or
// notes must add them before it builds a display or starts play.
class PlayViews : public PlaybackTest
{
  protected:
    void lyricsOverBars(int bars)
    {
        // Each bar gets one note on its first tick and one lyric 10 ticks later, so the bar is
        // entered before its lyric falls due. From bar 2 on the text starts with "/": two bars
        // give "bar1 " and "/bar2 ". One item per bar is what lets the tests compare TextCount
        // with the number of bars.
        for (int b = 1; b <= bars; ++b) {
            const std::string text = (b > 1 ? "/" : "") + std::string("bar") + std::to_string(b) + " ";
            SmfAddEventNoPointer(0, barTick(b) + 10, 5, 0, 0, 0, text.c_str());
            add(barTick(b), 0x90, 60, 100);
        }
    }
};

// The number of events of the edited sequence.
std::size_t eventCount()
{
    std::size_t n = 0;
    // The walk starts from id 0 and ends at the first id below 100, since event ids start at 100.
    // An empty song therefore gives 0.
    for (int32_t id = SmfGetNextEventId(GlobalStuff::CurrentSeqId, 0); id >= 100;
         id = SmfGetNextEventId(GlobalStuff::CurrentSeqId, id))
        ++n;
    return n;
}

bool isBlack(plat::Color c)
{
    return c.r == 0 && c.g == 0 && c.b == 0;
}

} // namespace

// Follows one whole play from bar 3 of 4. Items count from 0, so bar 3 has item 2 and the item
// before it, already sung at the start, is item 1.
TEST_F(PlayViews, KaraokePlayShowsTheStartBarAndTheLyricsFollowThePlay)
{
    startThread();
    lyricsOverBars(4);
    SeqKaraoke& kar = SeqKaraoke::instance();
    kar.Show();
    plat::DoEvents(50);
    kar.Karaoke.InitKaraokeText(true, false);
    ASSERT_EQ(kar.Karaoke.TextCount, 4);
    GlobalStuff::PlayButtonAction(kar.btnPlay, 3, 0, false, false);
    // The display starts at bar 3: the item before it counts as sung.
    EXPECT_EQ(kar.Karaoke.CurrentText, 1);
    // The value may already have moved on when the event loop returns, so the test waits for at
    // least 2 and not for exactly 2. waitFor multiplies its limit by ten, which makes these waits
    // hang guards and not measurements.
    ASSERT_TRUE(waitFor([&] { return kar.Karaoke.CurrentText >= 2; }, 60000));
    EXPECT_TRUE(waitFor([&] { return kar.lblBar.Text() == "3"; }, 60000));
    ASSERT_TRUE(waitFor([] { return !GlobalStuff::bSequencerPlaying; }, 60000));
    // The end of the song puts the lyrics back to the top with nothing sung.
    EXPECT_EQ(kar.Karaoke.CurrentText, -1);
    EXPECT_EQ(kar.Karaoke.Offset, 0);
    EXPECT_EQ(kar.btnPlay.Caption(), "Play");
}

// Calls KaraokeFinish directly with one hand-made tap, so neither a play nor the display thread is
// needed.
TEST_F(PlayViews, KaraokeFinishWritesTheRecordedTapsIntoTheSong)
{
    SeqKaraoke& kar = SeqKaraoke::instance();
    kar.Show();
    plat::DoEvents(50);
    auto tap = std::make_unique<CKaraokeText>();
    tap->Ticks = 480;
    tap->Text = "tap";
    tap->Chord = "Am ";
    kar.RecordedKaraoke[0] = std::move(tap);
    kar.RecordedKaraokeCount = 1;
    GlobalStuff::KaraokeMode = 3; // chords and lyrics: both are written
    kar.KaraokeFinish();
    EXPECT_EQ(kar.RecordedKaraokeCount, 1) << "the taps are cleared when the next play starts";
    int32_t id = 0, tick = 0, status = 0, d1 = 0, d2 = 0, d3 = 0;
    std::vector<int32_t> statuses;
    // Id 0 both starts the walk and marks its end. The song was empty before, so the list must
    // hold exactly the two events made from the tap: the lyric with status 5, then the chord with
    // status -2, both at the tap's tick.
    for (SmfGetNextEvent(0, &id, &tick, &status, &d1, &d2, &d3); id != 0;
         SmfGetNextEvent(0, &id, &tick, &status, &d1, &d2, &d3)) {
        EXPECT_EQ(tick, 480);
        statuses.push_back(status);
    }
    EXPECT_EQ(statuses, (std::vector<int32_t>{5, -2}));
    // The display was built again from the song: the tapped syllable is an item now.
    EXPECT_EQ(kar.Karaoke.TextCount, 1);
}

TEST_F(PlayViews, KaraokeScrollBarScrollsTheDisplay)
{
    lyricsOverBars(3);
    SeqKaraoke& kar = SeqKaraoke::instance();
    kar.Show();
    kar.Karaoke.InitKaraokeText(true, false);
    ASSERT_EQ(kar.Karaoke.TextCount, 3);
    // The flag is set before the bar moves, because the move is to count as scrolling by the user.
    // Value 2 then stands for two text lines, hence the offset of 2 * TextHeight.
    GlobalStuff::bKaraokeBarscrolling = true;
    kar.YScrollBar.Maximum(10);
    kar.YScrollBar.Value(2);
    // The display snaps the scroll bar to where it scrolled; that value is the one handled last.
    EXPECT_EQ(kar.YScrollBar.PrevValue, kar.YScrollBar.Value());
    EXPECT_EQ(kar.Karaoke.Offset, 2 * kar.Karaoke.TextHeight);
    // A value set without action leaves the display alone.
    kar.YScrollBar.SetValueWithoutAction(0);
    EXPECT_EQ(kar.Karaoke.Offset, 2 * kar.Karaoke.TextHeight);
}

TEST_F(PlayViews, RecordingStartTakesTheChasedControllerValues)
{
    Sequencer& seq = Sequencer::instance();
    seq.Show();
    plat::DoEvents(50);
    // Status 0xB2 is a controller change on channel index 2, and controller 7 is the volume. The
    // start of the recording must find this event and store both its id and its value 77.
    const int32_t vol = add(0, 0xB2, 7, 77);
    GlobalStuff::SequencerSetBar(1);
    // No event has this id. It sits on channel 5, away from the channels whose values are checked
    // below.
    GlobalStuff::SeqChannel[5]->ModEventId = 99999; // stale: logged, stored all the same
    const std::string log = openLog();
    seq.chkRecord.Value(true);
    seq.popChannelDirection.SetIndexWithoutAction(3);
    GlobalStuff::CurrentWindow = zel::codeOf(zel::WindowCode::Sequencer);
    GlobalStuff::PlayButtonAction(seq.btnPlay, 1, 2, false, false);
    EXPECT_TRUE(GlobalStuff::SequencerRecording);
    EXPECT_EQ(GlobalStuff::SeqChannel[2]->VolEventId, vol);
    EXPECT_EQ(GlobalStuff::SeqChannel[2]->VolRecordingValue, 77);
    // A channel without a matching event keeps -1, which cannot be mistaken for a controller
    // value, as those run from 0 to 127.
    EXPECT_EQ(GlobalStuff::SeqChannel[2]->PanRecordingValue, -1);
    EXPECT_EQ(GlobalStuff::SeqChannel[0]->ModRecordingValue, -1);
    EXPECT_NE(coretest::readFile(log).find("Invalid eventId in PlayButtonAction mod"), std::string::npos);
    EXPECT_EQ(IsPlaying(), 1);
    // The same call with the same button now stops the play, because the first press turned the
    // button into a stop button.
    GlobalStuff::PlayButtonAction(seq.btnPlay, 1, 2, false, false);
    EXPECT_EQ(IsPlaying(), 0);
}

TEST_F(PlayViews, EndOfPlayKeepsARecordingOnlyWhenTheStopReportedEvents)
{
    // This thread object is never run; the test calls its end-of-play step itself, so the result
    // does not depend on scheduling.
    CSequencerPlay thread;
    add(0, 0x90, 60, 100);
    const std::size_t before = eventCount();
    // A take of one note played on the MIDI input while the song records.
    const auto recordATake = [] {
        // The ASSERT below only leaves this lambda, not the test. The note-on and note-off sent
        // afterwards form one note, which eventCount sees as a single event.
        SmfPlay(GlobalStuff::CurrentSeqId, 1, 0, 0, 1, 0, 0);
        ASSERT_EQ(IsPlaying(), 1);
        const uint8_t on[3] = {0x90, 64, 90}, off[3] = {0x80, 64, 0};
        TestMidiInput(on, 3);
        TestMidiInput(off, 3);
    };
    struct Case
    {
        const char* what;
        bool stopReportsEvents;
        std::size_t added;
    };
    // The order matters, because both cases compare with the same starting count. The first must
    // leave the song unchanged and the second adds one event; the other way round, the discarding
    // case would start one event too high.
    for (const Case& c : {Case{"the stop reported no events", false, 0}, Case{"the stop reported events", true, 1}}) {
        SCOPED_TRACE(c.what);
        recordATake();
        const int32_t reported = StopPlaying();
        EXPECT_EQ(reported, 1) << "the take holds events";
        GlobalStuff::SequencerRecording = true;
        // The count is set by hand, so the first case claims 0 although the engine really holds a
        // take. This shows that the decision rests on the reported number.
        GlobalStuff::SequencerRecordedEvents = c.stopReportsEvents ? reported : 0;
        thread.EndOfPlaybackReset();
        EXPECT_FALSE(GlobalStuff::SequencerRecording);
        EXPECT_EQ(GlobalStuff::playbar, 0);
        // existing() only looks the window up, while instance() would create it and defeat the
        // check.
        EXPECT_EQ(eventCount(), before + c.added);
    }
    // Closed windows stay closed.
    EXPECT_EQ(Sequencer::existing(), nullptr);
}

// The lamps and lyrics are given values that differ from their reset state, so a reset that does
// nothing would fail.
TEST_F(PlayViews, LiveWindowInFrontGetsItsLampsBlackAndLyricsResetAfterThePlay)
{
    CSequencerPlay thread;
    Live& live = Live::instance();
    live.Show();
    plat::DoEvents(50);
    ASSERT_EQ(plat::Window::front(), &live);
    live.BeatDisplay(1)->FillColor(plat::RGB(255, 0, 0));
    live.BeatDisplay(3)->FillColor(plat::RGB(0, 255, 0));
    GlobalStuff::liveFileType = 2;
    live.Karaoke.Offset = 40;
    live.Karaoke.CurrentText = 5;
    live.Karaoke.CurrentPicture = 2;
    thread.EndOfPlaybackReset();
    for (int i = 1; i <= 4; ++i)
        EXPECT_TRUE(isBlack(live.BeatDisplay(i)->FillColor())) << i;
    EXPECT_EQ(live.Karaoke.Offset, 0);
    EXPECT_EQ(live.Karaoke.CurrentText, -1);
    EXPECT_EQ(live.Karaoke.CurrentPicture, -1);

    // Playing a style (liveFileType 0) only turns the lamps black.
    GlobalStuff::liveFileType = 0;
    live.Karaoke.Offset = 40;
    live.BeatDisplay(2)->FillColor(plat::RGB(0, 255, 0));
    thread.EndOfPlaybackReset();
    EXPECT_TRUE(isBlack(live.BeatDisplay(2)->FillColor()));
    EXPECT_EQ(live.Karaoke.Offset, 40);
}

TEST_F(PlayViews, ArrangerMovesItsHighlightAndTurnsThePage)
{
    SeqArranger& arr = SeqArranger::instance();
    arr.Show();
    plat::DoEvents(50);
    arr.ArrangerCanvas.SetBounds(0, 40, 400, 36);
    arr.firstbar = 1;
    arr.ArrangerPaint();
    ASSERT_EQ(arr.firstbar, 1);
    ASSERT_GT(arr.numberOfBars, 2);
    // Reads a pixel just inside the left edge of a box. The index counts from the first bar on the
    // page: with firstbar 1, bar 2 is box 1. The size check above makes sure that bars 2 and 3
    // both have a box on this page.
    auto boxColour = [&](int index) {
        const CArrangerBar& b = *arr.barElement[size_t(index)];
        return surface(arr.ArrangerCanvas).pixelColor(b.left + 1, b.top + 14);
    };
    GlobalStuff::OpenWindowArranger = true;
    auto liveBar = [&arr](int32_t bar) {
        zel::PlayStep step;
        step.bar = bar;
        arr.LiveDisplayBar(step);
    };
    liveBar(2);
    EXPECT_EQ(boxColour(1), QColor(0xBB, 0xBB, 0xFF));
    liveBar(3);
    EXPECT_EQ(boxColour(1), QColor(255, 255, 255));
    EXPECT_EQ(boxColour(2), QColor(0xBB, 0xBB, 0xFF));
    // A bar past the page turns the page first.
    liveBar(1 + arr.numberOfBars);
    EXPECT_EQ(arr.firstbar, 1 + arr.YScrollBar.PageStep());
    EXPECT_EQ(boxColour(0), QColor(0xBB, 0xBB, 0xFF));
}

TEST_F(PlayViews, PlayWhileTheEngineAlreadyPlaysOnlyClearsBarScrolling)
{
    // A song long enough to play on while a busy machine makes the window.
    add(0, 0x90, 60, 100);
    add(barTick(400), 0x90, 60, 100);
    SmfPlay(0, 1, 0, 0, 0, 0, 0);
    ASSERT_EQ(IsPlaying(), 1);
    SeqArranger& arr = SeqArranger::instance();
    // Checked again because making the window takes time; had the song ended meanwhile, the rest
    // would test the wrong case.
    ASSERT_EQ(IsPlaying(), 1);
    EXPECT_EQ(arr.btnPlay.Caption(), "Stop") << "opened while the engine plays";
    arr.btnPlay.Caption("Play"); // a press on Play while the engine plays
    GlobalStuff::bKaraokeBarscrolling = true;
    const int32_t before = TestCaptureCount();
    GlobalStuff::PlayButtonAction(arr.btnPlay, 2, 0, false, false);
    EXPECT_FALSE(GlobalStuff::bKaraokeBarscrolling);
    EXPECT_EQ(arr.btnPlay.Caption(), "Play");
    // No chase was sent (only what the player itself plays may have arrived).
    for (const Bytes& b : captured(before))
        EXPECT_NE(b.front() & 0xF0, 0xC0);
    StopPlaying();
}

// The song holds a program change on channel index 1 only, while the count below looks at channel
// index 5. A message there could not come from the song itself, only from a chase. The note in bar
// 2 keeps the play going while the checks run.
TEST_F(PlayViews, ViewOpenedFromTheStyleEditorPlaysWithoutChaseOrSend)
{
    startThread();
    add(0, 0xC1, 9);
    add(barTick(2), 0x90, 60, 100);
    GlobalStuff::bActivatedFromStyleEditor = true;
    GlobalStuff::CurrentWindow = zel::codeOf(zel::WindowCode::PianoRoll);
    SeqArranger& arr = SeqArranger::instance();
    const int32_t before = TestCaptureCount();
    GlobalStuff::PlayButtonAction(arr.btnPlay, 1, 0, false, false);
    EXPECT_EQ(arr.btnPlay.Caption(), "Stop");
    EXPECT_EQ(IsPlaying(), 1);
    const std::vector<Bytes> sent = captured(before);
    // The 96 chase messages would come first: a program change on every channel.
    const auto programs = std::count_if(sent.begin(), sent.end(), [](const Bytes& b) { return b[0] == 0xC5; });
    EXPECT_EQ(programs, 0);
    GlobalStuff::PlayButtonAction(arr.btnPlay, 1, 0, false, false);
    EXPECT_EQ(IsPlaying(), 0);
}

TEST_F(PlayViews, StopWhileNothingPlaysEndsThePauseAndThePlaylistOnly)
{
    SeqKaraoke& kar = SeqKaraoke::instance();
    // The caption decides what a press means, so "Stop" leads into the stop path even though the
    // engine is idle.
    kar.btnPlay.Caption("Stop");
    kar.btnPause.Caption("Resume");
    GlobalStuff::bPaused = true;
    GlobalStuff::bPlaylistPlaying = true;
    // This value and the 7 below are arbitrary markers: finding them unchanged afterwards shows
    // that the part of the stop that deals with a running play was skipped.
    GlobalStuff::StopPlayingAndWaitTime = 1234;
    GlobalStuff::SequencerRecordedEvents = 7;
    SetChannelMute(4, 1);
    GlobalStuff::PlayButtonAction(kar.btnPlay, 0, 0, false, false);
    EXPECT_FALSE(GlobalStuff::bPaused);
    EXPECT_FALSE(GlobalStuff::bPlaylistPlaying);
    // Ending the pause also lifts the mute set on this channel above.
    EXPECT_EQ(GetChannelMute(4), 0);
    EXPECT_EQ(kar.btnPause.Caption(), "Pause");
    EXPECT_EQ(GlobalStuff::StopPlayingAndWaitTime, 1234);
    EXPECT_EQ(GlobalStuff::SequencerRecordedEvents, 7);
}
