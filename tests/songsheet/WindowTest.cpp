// The song player window: design state, layout of both modes, buttons, the changed flag and the close question.

#include "WindowFixture.h"

#include "core/ViewRegistry.h"
#include "platform/Dialogs.h"
#include "platform/Menu.h"

#include <QFile>
#include <QKeyEvent>

using zeltest::ZelTest;

// These tests drive the song player window through its own controls and events, then read back
// geometry, visibility, focus, flags and the global window codes and counts. Each test gets the
// window from window() or activeWindow() and changes it directly. Answers to dialogs are queued in
// plat::DialogScript before the call that opens them, and the dialogs shown are checked
// afterwards. Closing ends the life of a window, so tests that go on after a successful Close()
// ask for the window again or look only at global state.
class ZelWindow : public ZelTest
{
};

// The window is not shown here, so the values are those it has before any Show() or user action.
TEST_F(ZelWindow, ANewWindowShowsTheDesignState)
{
    Zel& w = window();
    EXPECT_EQ(w.Title(), "Zoviva zud Iruroz - Untitled");
    EXPECT_EQ(w.Width(), 794);
    EXPECT_EQ(w.Height(), 567);
    EXPECT_EQ(w.PopType.ListIndex(), 0);
    EXPECT_EQ(w.PopType.Text(), "Structured");
    EXPECT_EQ(w.PopType.List(1), "Unstructured");
    EXPECT_TRUE(w.chkAutoStart.Value());
    EXPECT_FALSE(w.chkCursorKeys.Value());
    EXPECT_FALSE(w.chkInsertTiming.Value());
    EXPECT_FALSE(w.btnRepeatChord.Visible());
    EXPECT_FALSE(w.btnSilence.Visible());
    EXPECT_TRUE(w.btnPlay.Visible());
    EXPECT_EQ(w.btnPlay.Caption(), "Play");
    for (const std::string& text :
         {w.txtSong.Text(), w.txtTempo.Text(), w.lblStyle.Text(), w.lblChord.Text(), w.lblPart.Text(), w.songStyleName})
        EXPECT_EQ(text, "");
    EXPECT_EQ(w.RemoteList, 0);
    EXPECT_FALSE(w.bSongIsDirty);
    EXPECT_FALSE(w.bPlayList);
    // The hidden helpers stay hidden, and no covers are made over the check boxes.
    EXPECT_FALSE(w.Karaoke.Visible());
    EXPECT_FALSE(w.ListFiles.Visible());
    EXPECT_FALSE(w.ListFiles1.Visible());
    EXPECT_FALSE(w.ListFiles2.Visible());
    EXPECT_FALSE(w.rc.first().Visible());
    EXPECT_EQ(w.rc.Count(), 1);
    // 667 is 100 below the window height of 567, so the check box lies outside the visible area
    // although its own Visible flag may be on.
    EXPECT_EQ(w.chkAutoStart.Top(), 667) << "parked below the window in structured mode";
    EXPECT_EQ(w.btnStyle.HelpTag(), "Select a style.");
    EXPECT_EQ(w.txtSong.TextSize(), 20);
    EXPECT_TRUE(w.txtSong.Bold());
}

TEST_F(ZelWindow, LayoutAtTheDesignSizeInBothModes)
{
    Zel& w = window();
    w.Show();
    ASSERT_EQ(w.Width(), 794);
    ASSERT_EQ(w.Height(), 567);
    struct Case
    {
        // The PopType index: 0 is structured, 1 unstructured.
        int index;
        // The sheet starts at 82. Structured it takes all the height left, 567 - 82 = 485;
        // unstructured it leaves 80 for two button rows, 567 - 82 - 80 = 405.
        int sheetHeight;
        // Unstructured, the rows stand 70 and 35 above the bottom edge: 567 - 70 = 497 and 567 -
        // 35 = 532. Structured, both are parked at 567 + 100 = 667.
        int firstRow;
        int secondRow;
    };
    // Unstructured comes first because a new window already stands at index 0; this way both
    // passes are a real change of mode, and the second also proves that the way back restores the
    // layout.
    for (const Case& c : {Case{1, 405, 497, 532}, Case{0, 485, 667, 667}}) {
        SCOPED_TRACE(c.index);
        w.PopType.ListIndex(c.index);
        EXPECT_EQ(w.txtSong.Left(), 0);
        EXPECT_EQ(w.txtSong.Top(), 82);
        EXPECT_EQ(w.txtSong.Width(), 794);
        EXPECT_EQ(w.txtSong.Height(), c.sheetHeight);
        for (plat::Control* first :
             std::initializer_list<plat::Control*>{&w.btnNextChord, &w.btnFill, &w.btnVarUp, &w.btnVarDown,
                                                   &w.btnIntroEnding, &w.chkCursorKeys, &w.chkAutoStart})
            EXPECT_EQ(first->Top(), c.firstRow) << first->Name();
        for (plat::Control* second :
             std::initializer_list<plat::Control*>{&w.btnRepeatChord, &w.btnSilence, &w.chkInsertTiming})
            EXPECT_EQ(second->Top(), c.secondRow) << second->Name();
        // Lefts and sizes never change; the top band keeps its design geometry.
        EXPECT_EQ(w.btnVarDown.Left(), 315);
        EXPECT_EQ(w.btnVarDown.Width(), 122);
        EXPECT_EQ(w.chkInsertTiming.Left(), 666);
        EXPECT_EQ(w.txtTempo.Left(), 511);
        EXPECT_EQ(w.txtTempo.Top(), 46);
        EXPECT_EQ(w.lblPart.Left(), 695);
    }
}

TEST_F(ZelWindow, LayoutFollowsTheWindowSize)
{
    Zel& w = window();
    w.Show();
    w.PopType.ListIndex(1);
    w.Width(1000);
    w.Height(700);
    // Called directly, so the checks see a layout worked out from both new sizes.
    w.Resize();
    EXPECT_EQ(w.txtSong.Width(), 1000);
    EXPECT_EQ(w.txtSong.Height(), 700 - 82 - 80);
    // The rows keep their distance from the bottom edge: 700 - 70 = 630, and 700 - 35 = 665 for
    // the second row.
    EXPECT_EQ(w.btnNextChord.Top(), 630);
    EXPECT_EQ(w.btnSilence.Top(), 665);
    // Too low for the sheet: its height stops at 0.
    w.Height(100);
    w.Resize();
    // The plain sum would give 100 - 82 - 80 = -62.
    EXPECT_EQ(w.txtSong.Height(), 0);
}

TEST_F(ZelWindow, ButtonsFollowTheModeAndAutoStart)
{
    Zel& w = window();
    struct Case
    {
        int mode;
        bool autoStart;
        // Play is hidden in one case only: unstructured with auto start off.
        bool play;
        bool liveButtons;
        // The exact opposite of liveButtons: Repeat and Silence take over when auto start is off,
        // in either mode.
        bool repeatSilence;
    };
    const Case cases[] = {
        {0, true, true, true, false},
        {0, false, true, false, true},
        {1, true, true, true, false},
        {1, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + (c.autoStart ? " on" : " off"));
        w.PopType.ListIndex(c.mode);
        w.chkAutoStart.Value(c.autoStart);
        // Both settings are in place before this call, so the result is that of the pair and not
        // of a half-changed state.
        w.ShowButtons();
        EXPECT_EQ(w.btnPlay.Visible(), c.play);
        for (plat::Control* b : std::initializer_list<plat::Control*>{&w.btnFill, &w.btnVarUp, &w.btnVarDown,
                                                                      &w.btnIntroEnding, &w.chkInsertTiming})
            EXPECT_EQ(b->Visible(), c.liveButtons) << b->Name();
        EXPECT_EQ(w.btnRepeatChord.Visible(), c.repeatSilence);
        EXPECT_EQ(w.btnSilence.Visible(), c.repeatSilence);
        // These three stay visible in all four cases.
        EXPECT_TRUE(w.btnNextChord.Visible());
        EXPECT_TRUE(w.chkCursorKeys.Visible());
        EXPECT_TRUE(w.chkAutoStart.Visible());
    }
}

// Unstructured mode puts the keyboard in the sheet; going back to structured leaves no control
// with the focus.
TEST_F(ZelWindow, ModeSwitchMovesTheFocus)
{
    Zel& w = activeWindow();
    w.PopType.ListIndex(1);
    EXPECT_TRUE(w.txtSong.HasFocus());
    w.PopType.ListIndex(0);
    EXPECT_EQ(w.Focus(), nullptr);
}

TEST_F(ZelWindow, EditingTheSheetSetsTheChangedFlagAndColouringDoesNot)
{
    Zel& w = window();
    w.Show();
    w.txtSong.Text(".C|G|\r la la");
    EXPECT_TRUE(w.bSongIsDirty) << "a change made by the program counts";
    // Cleared by hand, since the text set above has raised it; otherwise the colouring check below
    // could not tell who set it.
    w.bSongIsDirty = false;
    w.txtSong.SetTextColorRange(0, 3, plat::Color::fromRgb(0xFF0000));
    w.txtSong.SetTextColorRange(0, w.txtSong.Length(), plat::Color::fromRgb(0x000080));
    // Gives a change notice that arrives late the chance to raise the flag before it is checked.
    plat::DoEvents(5);
    EXPECT_FALSE(w.bSongIsDirty) << "the follower's colouring is no change of the song";
    w.txtSong.SelStart(w.txtSong.Length());
    w.txtSong.SelText("x");
    EXPECT_TRUE(w.bSongIsDirty);
}

TEST_F(ZelWindow, CloseWithoutChangesAsksNothing)
{
    Zel& w = window();
    w.Show();
    // Read after Show(), so the count already includes this window and must drop by exactly one.
    const int32_t open = GlobalStuff::windowsOpenCount;
    EXPECT_TRUE(w.Close());
    EXPECT_TRUE(plat::DialogScript::shown().empty());
    EXPECT_EQ(GlobalStuff::windowsOpenCount, open - 1);
}

TEST_F(ZelWindow, CloseQuestionNoClosesWithoutSaving)
{
    Zel& w = window();
    w.Show();
    w.txtSong.Text(".C|G|");
    ASSERT_TRUE(w.bSongIsDirty);
    // Queued before Close(), because the question is asked and answered inside that call.
    plat::DialogScript::expectMessage("No");
    EXPECT_TRUE(w.Close());
    ASSERT_EQ(plat::DialogScript::shown().size(), 1u);
    EXPECT_EQ(plat::DialogScript::shown()[0].text, "Song has been changed, do you want to save it?");
    EXPECT_EQ(plat::DialogScript::shown()[0].title, "Song changed");
    // existing() is used since it can report that there is no window; w must not be used after
    // this close.
    EXPECT_EQ(Zel::existing(), nullptr);
}

TEST_F(ZelWindow, CloseQuestionYesWithACancelledSaveKeepsTheSheet)
{
    Zel& w = window();
    w.Show();
    w.txtSong.Text(".C|G|");
    const int32_t open = GlobalStuff::windowsOpenCount;
    // The answers are in the order of the dialogs: Yes to the question, then a cancel of the file
    // dialog that Yes leads to.
    plat::DialogScript::expectMessage("Yes");
    plat::DialogScript::expectCancel();
    EXPECT_FALSE(w.Close()) << "the song was not saved: the window stays";
    // An ASSERT, because the lines below read w and would use a window that is gone.
    ASSERT_EQ(Zel::existing(), &w);
    EXPECT_EQ(w.txtSong.Text(), ".C|G|");
    EXPECT_TRUE(w.bSongIsDirty);
    EXPECT_EQ(GlobalStuff::windowsOpenCount, open) << "the window is still counted (the remote link stays)";
    const auto shown = plat::DialogScript::shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].title, "Song changed");
    EXPECT_EQ(shown[1].kind, plat::DialogKind::SaveFile);
}

TEST_F(ZelWindow, CloseQuestionYesWithASaveCloses)
{
    Zel& w = window();
    w.Show();
    w.txtSong.Text(".C|G|");
    const std::string path = homePath_ + "/Documents/kept.sng";
    plat::DialogScript::expectMessage("Yes");
    // The song is still untitled, so saving asks for a path; this one lies in the test's own home
    // folder.
    plat::DialogScript::expectSaveFile(path);
    EXPECT_TRUE(w.Close());
    EXPECT_EQ(Zel::existing(), nullptr);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(path)));
}

TEST_F(ZelWindow, AClosedWindowComesBackFresh)
{
    Zel& first = window();
    first.txtSong.Text("x");
    first.PopType.ListIndex(1);
    // Setting the text raised the flag; without this line Close() would ask a question for which
    // no answer is queued.
    first.bSongIsDirty = false;
    ASSERT_TRUE(first.Close());
    // Asked for anew, as first is no longer valid. A leftover state would show here as the text
    // "x" and index 1.
    Zel& second = window();
    EXPECT_EQ(second.txtSong.Text(), "");
    EXPECT_EQ(second.PopType.ListIndex(), 0);
    EXPECT_FALSE(second.bSongIsDirty);
}

// Deactivating resets the foreground code to -1 only while it is this window's own. If another
// view has already entered its code, as Live does here, a late deactivate must not wipe it out.
TEST_F(ZelWindow, DeactivateKeepsAnotherViewsForegroundCode)
{
    Zel& w = window();
    GlobalStuff::foreGroundWindow = zel::codeOf(zel::WindowCode::SongSheet);
    w.Event_Deactivate();
    EXPECT_EQ(GlobalStuff::foreGroundWindow, -1);
    GlobalStuff::foreGroundWindow = zel::codeOf(zel::WindowCode::Live);
    w.Event_Deactivate();
    EXPECT_EQ(GlobalStuff::foreGroundWindow, zel::codeOf(zel::WindowCode::Live));
}

TEST_F(ZelWindow, MenuItemsAreFoundByName)
{
    Zel& w = window();
    EXPECT_EQ(w.FileNewSong().Name(), "FileNewSong");
    EXPECT_EQ(w.WindowZel().Name(), "WindowZel");
    // Items of a menu array share one name, so the index is what tells them apart.
    EXPECT_EQ(w.WindowVst(2).Name(), "WindowVst");
    EXPECT_EQ(w.WindowVst(2).Index(), 2);
    EXPECT_EQ(w.HelpManual().Name(), "HelpManual");
}

// A new, empty sheet takes the first blank line typed into it like every other.
TEST_F(ZelWindow, TheFirstBlankLineTypedIntoANewSheetStays)
{
    Zel& w = activeWindow();
    w.txtSong.Text("");
    w.txtSong.SetFocus();
    // Each pass presses Return once and expects the whole text so far: one line end after the
    // first press, two after the second.
    for (const char* expected : {"\r", "\r\r"}) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
        // sendEvent delivers the key before it returns, so the text can be read at once.
        QApplication::sendEvent(w.txtSong.widget(), &press);
        EXPECT_EQ(w.txtSong.Text(), expected);
    }
    EXPECT_TRUE(w.bSongIsDirty);
}
