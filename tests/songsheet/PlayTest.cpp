// Play and tempo control of the song player: tempo limits, the 500 ms guard, unstructured start, the bar range
// chosen by the selection, and the style choice.

#include "WindowFixture.h"
#include "support/TestData.h"

#include "core/ViewRegistry.h"
#include "documents/Documents.h"
#include "platform/Dialogs.h"

#include <QDir>
#include <QFile>

using zeltest::ZelTest;

// Calls the window's tempo, Play and style handlers directly and reads the outcome from the
// controls, from sequence 95 and from the global play state. Play takes one of two paths: the
// structured one compiles the sheet and plays it, while PopType index 1 hands the shown chord to
// the live arranger, followed by the ZelPlayUnstructured thread. That thread resets the window
// late, so the tests wait until it has ended before they read the caption and labels. A click soon
// after a stop is ignored, so allowClick comes before the first click that has to count.
class ZelPlay : public ZelTest
{
  protected:
    // Sequence 95 in 4/4 with 480 ticks a beat and one highlight per bar: bar b (from 1) covers the sheet's
    // characters 10 * (b - 1) + 1 to 10 * (b - 1) + 5.
    void highlightBars(int bars)
    {
        // Four beats of 480 ticks make the 1920 ticks a bar that the loop steps by: bar 3 starts
        // at tick 3840 and covers characters 21 to 25. A failing ASSERT leaves only this helper,
        // and the calling test goes on.
        SmfSetTimesig(95, 4, 4, 480);
        for (int b = 1; b <= bars; ++b)
            ASSERT_GE(SmfAddEventNoPointer(95, (b - 1) * 1920, -8, 10 * (b - 1) + 1, 5, 0, ""), 100);
    }
};

TEST_F(ZelPlay, TempoFieldKeepsItsLimits)
{
    Zel& w = window();
    struct Case
    {
        std::string typed;
        std::string shown;
        // Kept apart from the shown text because the two can differ: "120bpm" stays in the field
        // as typed while 120 is applied. The field is rewritten when the number falls outside 10
        // to 250, and text without a number ends at 10.
        int32_t applied;
    };
    const Case cases[] = {
        {"", "10", 10},      {"abc", "10", 10},         {"9", "10", 10},
        {"300", "250", 250}, {"251", "250", 250},       {"10", "10", 10},
        {"250", "250", 250}, {"120bpm", "120bpm", 120}, {"99999999999", "250", 250},
    };
    // A value that no case applies, so a tempo that reached sequence 0 by mistake would show up in
    // the last check of each round.
    SmfSetTempo(0, 77);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        w.txtTempo.Text(c.typed);
        w.txtTempo_LostFocus();
        EXPECT_EQ(w.txtTempo.Text(), c.shown);
        EXPECT_EQ(SmfGetTempo(95), c.applied) << "structured: the song sheet's sequence takes the tempo";
        EXPECT_EQ(SmfGetTempo(0), 77) << "the song of the sequence views keeps its own";
    }
}

TEST_F(ZelPlay, SetTempoStepsWithinTheLimits)
{
    Zel& w = window();
    struct Case
    {
        std::string before;
        int32_t change;
        std::string after;
    };
    // The result is limited after the step: 245 + 10 = 255 becomes 250, and 15 - 10 = 5 becomes
    // 10. An empty field stepped by 10 gives 10 and not 20, so it is not raised to the lower limit
    // before the step is added.
    for (const Case& c : {Case{"245", 10, "250"}, Case{"15", -10, "10"}, Case{"", 10, "10"}, Case{"120", 10, "130"},
                          Case{"130", -10, "120"}}) {
        SCOPED_TRACE(c.before + " " + std::to_string(c.change));
        w.txtTempo.Text(c.before);
        w.SetTempo(c.change);
        EXPECT_EQ(w.txtTempo.Text(), c.after);
        EXPECT_EQ(SmfGetTempo(95), std::stoi(c.after));
    }
}

TEST_F(ZelPlay, ReturnEndsTheTempoEntryAndAppliesIt)
{
    // Keyboard focus exists only in an active window, so HasFocus could not be tested on an
    // inactive one.
    Zel& w = activeWindow();
    w.txtTempo.SetFocus();
    w.txtTempo.Text("300");
    // The handler's result tells whether it used up the key: a letter is passed on to the field
    // and keeps the focus, while Return (character 13) is taken and ends the entry.
    EXPECT_FALSE(w.txtTempo_KeyDown("a"));
    EXPECT_TRUE(w.txtTempo.HasFocus());
    EXPECT_TRUE(w.txtTempo_KeyDown(std::string(1, char(13))));
    EXPECT_FALSE(w.txtTempo.HasFocus());
    EXPECT_EQ(w.txtTempo.Text(), "250") << "leaving the field applied the tempo";
    EXPECT_EQ(SmfGetTempo(95), 250);
}

TEST_F(ZelPlay, AClickWithin500MsOfAStopIsIgnored)
{
    Zel& w = window();
    w.PopType.ListIndex(1);
    // Pretends that a stop happened this very millisecond. The cast goes through int64_t because
    // converting a double beyond the int32_t range directly is undefined, whereas the integer
    // narrowing keeps the low 32 bits.
    GlobalStuff::StopPlayingAndWaitTime = int32_t(int64_t(plat::Microseconds() / 1000.0));
    w.btnPlay_Action();
    EXPECT_EQ(w.btnPlay.Caption(), "Play");
    EXPECT_FALSE(running(*app().ZelPlayUnstructured));
    // The caption decides whether a click starts or stops, so setting it is enough to reach the
    // stop path with nothing playing.
    w.btnPlay.Caption("Stop");
    w.btnPlay_Action();
    EXPECT_EQ(w.btnPlay.Caption(), "Stop") << "also the stop is ignored";
    // Moves the stop 600 ms into the past, beyond the 500 ms guard, without making the test wait.
    GlobalStuff::StopPlayingAndWaitTime -= 600;
    w.btnPlay_Action();
    EXPECT_EQ(w.btnPlay.Caption(), "Play");
}

TEST_F(ZelPlay, UnstructuredPlayWithNoChordSendsNothingAndResets)
{
    Zel& w = window();
    w.PopType.ListIndex(1);
    allowClick();
    for (const std::string chord : {"", "Bridge"}) {
        SCOPED_TRACE(chord);
        w.lblChord.Text(chord);
        w.btnPlay_Action();
        EXPECT_EQ(w.btnPlay.Caption(), "Stop");
        EXPECT_EQ(IsPlaying(), 0) << "no chord reached the live arranger";
        // The caption is put back by the thread and not by the click, so reading it before the
        // thread has ended would be a race.
        ASSERT_TRUE(runUntil([&] { return !running(*app().ZelPlayUnstructured); }));
        EXPECT_EQ(w.btnPlay.Caption(), "Play") << "the thread saw nothing playing and reset the window";
        EXPECT_EQ(w.lblChord.Text(), "");
    }
    EXPECT_NE(logText().find("\"Bridge\" is no chord"), std::string::npos);
}

TEST_F(ZelPlay, UnstructuredThreadLeavesAnotherViewAlone)
{
    Zel& w = activeWindow(); // its activation is over before another view becomes current
    // Caption and chord get values that a reset would change; with "Play" and an empty label the
    // test could not tell a reset from none.
    w.btnPlay.Caption("Stop");
    w.lblChord.Text("C");
    GlobalStuff::CurrentWindow = zel::codeOf(zel::WindowCode::Sequencer);
    // Started directly, because a click on Play belongs to the song player's own window, and here
    // another view has to be current when the thread looks.
    app().ZelPlayUnstructured->Run();
    ASSERT_TRUE(runUntil([&] { return !running(*app().ZelPlayUnstructured); }));
    EXPECT_EQ(w.btnPlay.Caption(), "Stop");
    EXPECT_EQ(w.lblChord.Text(), "C");
}

TEST_F(ZelPlay, StopInUnstructuredModeClearsTheTimingSteps)
{
    Zel& w = window();
    allowClick();
    // Any values other than 0 will do: the structured stop has to leave them, and the unstructured
    // one has to clear them.
    w.prevBar = 3;
    w.prevBeat = 2;
    w.btnPlay.Caption("Stop");
    w.btnPlay_Action(); // structured stop keeps them
    EXPECT_EQ(w.prevBar, 3);
    EXPECT_EQ(w.btnPlay.Caption(), "Play");
    w.PopType.ListIndex(1);
    w.btnPlay.Caption("Stop");
    w.bPlayList = true;
    w.btnPlay_Action();
    EXPECT_EQ(w.prevBar, 0);
    EXPECT_EQ(w.prevBeat, 0);
    EXPECT_FALSE(w.bPlayList);
    // PopType is at index 1 here, so this demands that the button is hidden unless Auto Start is
    // on.
    EXPECT_FALSE(w.btnPlay.Visible() && w.PopType.ListIndex() == 1 && !w.chkAutoStart.Value());
}

TEST_F(ZelPlay, TheSelectionChoosesTheBars)
{
    highlightBars(5);
    Zel& w = window();
    struct Case
    {
        const char* what;
        int32_t selStart, selLength;
        // Bars count from 1. A toBar of 0 means that no end was chosen, as for a plain caret or a
        // selection reaching beyond the last chord; a fromBar of 0 means the caret stands before
        // the first chord. ticksFrom is (fromBar - 1) * 1920, or 0 when there is no such bar.
        int32_t fromBar, toBar, ticksFrom;
    };
    // Bar b covers characters 10 * (b - 1) + 1 to + 5. Caret 18 lies between bar 2 (11 to 15) and
    // bar 3 (21 to 25) and falls back to bar 2. Selecting 20 characters from 12 ends at 32, inside
    // bar 4 (31 to 35), giving bars 2 to 4.
    const Case cases[] = {
        {"caret inside the third bar's chord", 23, 0, 3, 0, 3840},
        {"caret before the first chord", 0, 0, 0, 0, 0},
        {"caret between two chords", 18, 0, 2, 0, 1920},
        {"second to fourth bar", 12, 20, 2, 4, 1920},
        {"within one chord", 22, 2, 3, 3, 3840},
        {"past the last chord", 31, 100, 4, 0, 5760},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w.selStart = c.selStart;
        w.selLength = c.selLength;
        // Cleared in each round so that the start tick of the round before cannot pass for a
        // result: the second case expects 0 right after 3840.
        w.ticksFrom = 0;
        int32_t from = 0, to = 0;
        w.FindPlayRange(from, to);
        EXPECT_EQ(from, c.fromBar);
        EXPECT_EQ(to, c.toBar);
        EXPECT_EQ(w.ticksFrom, c.ticksFrom);
    }
}

TEST_F(ZelPlay, StructuredPlayCompilesPlaysFromTheCaretAndFollows)
{
    ZEL_TESTDATA_OR_SKIP(sty, "styles/LingusFunk.S066.sty");
    const std::string style = homePath_ + "/LingusFunk.S066.sty";
    // QFile::copy does not overwrite, so this also fails if the home folder already holds a style
    // of that name.
    ASSERT_TRUE(QFile::copy(QString::fromStdString(sty), QString::fromStdString(style)));
    Zel& w = activeWindow();
    w.songStyleName = style;
    w.txtTempo.Text("240");
    w.txtSong.Text(".C   |G   |Am  |F   |\r la   la   la   la");
    // The sheet's characters count from 0: the dot is 0, C is 1, the bar line is 5 and G is 6.
    // Position 7 is therefore just behind the G, and the colour checks below read C at 1 and G at
    // 6.
    w.txtSong.SelStart(7); // in the second bar's chord
    allowClick();
    w.btnPlay_Action();
    EXPECT_FALSE(GlobalStuff::bStyleMissing);
    EXPECT_EQ(w.btnPlay.Caption(), "Stop");
    EXPECT_EQ(IsPlaying(), 1);
    EXPECT_GT(w.ticksFrom, 0) << "play starts at the second bar";
    EXPECT_EQ(w.Focus(), nullptr);
    const plat::Color red = plat::Color::fromRgb(0xFF0000);
    // Collected on every poll, because a first bar that turned red and back before the second one
    // sounded would go unnoticed in a single check at the end.
    bool firstBarRed = false;
    ASSERT_TRUE(runUntil([&] {
        firstBarRed = firstBarRed || w.txtSong.TextColorAt(1) == red;
        return w.txtSong.TextColorAt(6) == red;
    }));
    EXPECT_FALSE(firstBarRed) << "the bar before the caret is not coloured";
    EXPECT_TRUE(GlobalStuff::bZelPlaying);
    w.btnPlay_Action();
    EXPECT_EQ(w.btnPlay.Caption(), "Play");
    EXPECT_EQ(IsPlaying(), 0);
    EXPECT_FALSE(GlobalStuff::bZelPlaying);
    // Stopping has to take the red off the sounding chord and give it back the chord colour.
    EXPECT_EQ(w.txtSong.TextColorAt(6), plat::Color::fromRgb(0x000080));
    // A click at once after the stop is ignored.
    w.btnPlay_Action();
    EXPECT_EQ(w.btnPlay.Caption(), "Play");
    EXPECT_EQ(IsPlaying(), 0);
}

TEST_F(ZelPlay, StyleButtonCancelPutsTheFocusByMode)
{
    Zel& w = activeWindow();
    // The focus starts in a third place, so both outcomes are real moves: to no control when
    // structured, to the sheet when unstructured.
    w.txtTempo.SetFocus();
    plat::DialogScript::expectCancel();
    w.btnStyle_Action();
    EXPECT_EQ(w.Focus(), nullptr);
    w.PopType.ListIndex(1);
    w.txtTempo.SetFocus();
    plat::DialogScript::expectCancel();
    w.btnStyle_Action();
    EXPECT_TRUE(w.txtSong.HasFocus());
    EXPECT_EQ(w.songStyleName, "");
    EXPECT_EQ(w.lblStyle.Text(), "");
    const auto shown = plat::DialogScript::shown();
    // One file dialog for each cancel and nothing else: cancelling brings up no message.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].title, "Select a style file");
}

TEST_F(ZelPlay, StyleButtonLoadsTheStyleAndShowsItsTempo)
{
    ZEL_TESTDATA_OR_SKIP(sty, "styles/LingusFunk.S066.sty");
    const QString folder = QString::fromStdString(homePath_ + "/my styles");
    QDir().mkpath(folder);
    const QString path = folder + "/LingusFunk.S066.sty";
    ASSERT_TRUE(QFile::copy(QString::fromStdString(sty), path));
    Zel& w = window();
    w.txtTempo.Text("77");
    // Has to follow the tempo text, since changing the tempo marks the song as changed too.
    w.bSongIsDirty = false;
    plat::DialogScript::expectOpenFile(path.toStdString());
    w.btnStyle_Action();
    EXPECT_EQ(w.songStyleName, path.toStdString());
    EXPECT_EQ(w.lblStyle.Text(), "LingusFunk.S066.sty");
    EXPECT_EQ(GlobalStuff::InitialStyleFolder, folder.toStdString() + "/");
    EXPECT_GE(GlobalStuff::CurrentStyleId, 0);
    // A loaded style's own sequence is its id plus 100, and the field has to show the tempo found
    // there. The next check makes sure the old 77 is really gone.
    EXPECT_EQ(w.txtTempo.Text(), std::to_string(SmfGetTempo(GlobalStuff::CurrentStyleId + 100)));
    EXPECT_NE(w.txtTempo.Text(), "77");
    EXPECT_TRUE(w.bSongIsDirty) << "the song file stores the style and the tempo";
}

TEST_F(ZelPlay, ChordByChordTheBandStartsWithNextChordAndPlayNeedsAShownChord)
{
    ZEL_TESTDATA_OR_SKIP(sty, "styles/LingusFunk.S066.sty");
    const std::string style = homePath_ + "/LingusFunk.S066.sty";
    ASSERT_TRUE(QFile::copy(QString::fromStdString(sty), QString::fromStdString(style)));
    // Starts below 0 so that the check after the call passes only if LoadStyle stored a valid id.
    int32_t styleId = -2;
    GlobalStuff::LoadStyle(plat::FolderItem::FromPath(style), styleId, -1, -1, style);
    ASSERT_GE(styleId, 0);
    GlobalStuff::CurrentStyleId = styleId;
    TestCaptureOpen();
    // As the manual says: Unstructured, the cursor before the first chord, Auto Start on.
    Zel& w = activeWindow();
    w.PopType.ListIndex(1);
    w.chkAutoStart.Value(true);
    w.txtSong.Text("G       C\rOh Danny boy");
    // Next Chord searches from the caret, so it has to stand before the G for the band to start on
    // the first chord.
    w.txtSong.SelStart(0);
    w.txtSong.SelLength(0);
    w.lblChord.Text("");
    // Play before any chord was found: nothing plays and the button reads Play again.
    allowClick();
    w.btnPlay_Action();
    ASSERT_TRUE(runUntil([&] { return !running(*app().ZelPlayUnstructured); }));
    EXPECT_EQ(IsPlaying(), 0);
    EXPECT_EQ(w.btnPlay.Caption(), "Play");
    // Next Chord starts the band on the first chord.
    w.DoAction(30);
    // The arranger does not have to be sounding when DoAction returns, hence the wait before the
    // caption is read.
    ASSERT_TRUE(runUntil([] { return IsPlaying() == 1; }));
    EXPECT_EQ(w.btnPlay.Caption(), "Stop");
    allowClick();
    w.btnPlay_Action();
    EXPECT_EQ(IsPlaying(), 0);
    // Let the thread finish before the capture is closed and the test ends, as it still works on
    // the window.
    ASSERT_TRUE(runUntil([&] { return !running(*app().ZelPlayUnstructured); }));
    TestCaptureClose();
}

// A style file the engine refuses (empty, or damaged) changes nothing of the song and says why.
TEST_F(ZelPlay, StyleButtonWithARefusedStyleChangesNothingAndSaysSo)
{
    Zel& w = window();
    w.songStyleName = "/styles/Mine.sty";
    w.lblStyle.Text("Mine.sty");
    w.txtTempo.Text("77");
    w.bSongIsDirty = false;
    const int32_t styleBefore = GlobalStuff::CurrentStyleId;
    const std::pair<const char*, std::string> files[] = {{"empty.sty", ""}, {"damaged.sty", "MThd but no style"}};
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        const std::string path = homePath_ + "/" + name;
        {
            // The inner block closes the file and so flushes its bytes to disk before the style
            // button reads it.
            QFile f(QString::fromStdString(path));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes.data(), qint64(bytes.size()));
        }
        // Drops the dialogs recorded in the round before, so that the count of two below means
        // this round's file dialog and its one message.
        plat::DialogScript::reset();
        plat::DialogScript::expectOpenFile(path);
        plat::DialogScript::expectMessage("OK");
        w.btnStyle_Action();
        const auto shown = plat::DialogScript::shown();
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_NE(shown[1].text.find("The style " + path + " cannot be loaded: "), std::string::npos) << shown[1].text;
        EXPECT_NE(shown[1].text.find("The song keeps its style."), std::string::npos) << shown[1].text;
        EXPECT_EQ(w.songStyleName, "/styles/Mine.sty");
        EXPECT_EQ(w.lblStyle.Text(), "Mine.sty");
        EXPECT_EQ(w.txtTempo.Text(), "77");
        EXPECT_FALSE(w.bSongIsDirty);
        EXPECT_EQ(GlobalStuff::CurrentStyleId, styleBefore);
    }
}

TEST_F(ZelPlay, UnstructuredPlayStartsTheLiveAccompanimentOnTheShownChord)
{
    ZEL_TESTDATA_OR_SKIP(sty, "styles/LingusFunk.S066.sty");
    const std::string style = homePath_ + "/LingusFunk.S066.sty";
    ASSERT_TRUE(QFile::copy(QString::fromStdString(sty), QString::fromStdString(style)));
    int32_t styleId = -2;
    GlobalStuff::LoadStyle(plat::FolderItem::FromPath(style), styleId, -1, -1, style);
    ASSERT_GE(styleId, 0);
    GlobalStuff::CurrentStyleId = styleId;
    TestCaptureOpen();
    Zel& w = activeWindow();
    w.PopType.ListIndex(1);
    for (const bool autoStart : {true, false}) {
        SCOPED_TRACE(autoStart ? "Auto Start on" : "Auto Start off");
        w.chkAutoStart.Value(autoStart);
        w.lblChord.Text("Am");
        // Emptied so that a part name found later can only come from this round's thread.
        w.lblPart.Text("");
        allowClick();
        w.btnPlay_Action();
        EXPECT_EQ(w.btnPlay.Caption(), "Stop");
        ASSERT_TRUE(runUntil([] { return IsPlaying() == 1; })) << "the live arranger plays";
        EXPECT_TRUE(running(*app().ZelPlayUnstructured));
        EXPECT_TRUE(w.txtSong.HasFocus());
        // The thread shows the live arranger's part only while Auto Start is on: with it off the label is still
        // empty once the accompaniment is in its second bar, long after the thread saw its first refresh.
        if (autoStart) {
            EXPECT_TRUE(runUntil([&] { return !w.lblPart.Text().empty(); }));
        } else {
            // A label staying empty gives nothing to wait for, so the arranger's own bar counter
            // serves as the clock.
            ASSERT_TRUE(runUntil([] {
                int32_t bar = 0, beat = 0;
                LiveGetBarBeat(&bar, &beat);
                return bar >= 2;
            }));
            EXPECT_EQ(w.lblPart.Text(), "");
        }
        allowClick();
        w.btnPlay_Action();
        // The sound ends within the click itself, but the caption and the two labels are certain
        // only once the thread has ended.
        EXPECT_EQ(IsPlaying(), 0);
        ASSERT_TRUE(runUntil([&] { return !running(*app().ZelPlayUnstructured); }));
        EXPECT_EQ(w.btnPlay.Caption(), "Play");
        EXPECT_EQ(w.lblChord.Text(), "");
        EXPECT_EQ(w.lblPart.Text(), "");
    }
    TestCaptureClose();
}
