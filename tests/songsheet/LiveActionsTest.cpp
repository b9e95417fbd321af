// The live actions of an unstructured song: action codes, buttons, cursor keys, the dashboard and the two
// check boxes, with the engine's output caught on the capture port.

#include "WindowFixture.h"

#include "core/Errors.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

using zeltest::ZelTest;

// Runs the live actions of a window in unstructured mode and compares its labels and buttons with
// what the engine reports and sends. The fixture opens a capture port, then sets the mode; the
// helpers reduce the captured messages to counts of notes on and off. Tests reopen the capture
// just before an action so that the counts cover that action alone. The Auto Start check box
// decides the path: off, the actions strike or silence chords directly; on, they go to the
// arranger, whose dashboard the labels must match.
struct Msg
{
    int status = 0;
    int d1 = 0;
    int d2 = 0;
};

class LiveActionsTest : public ZelTest
{
  protected:
    void SetUp() override
    {
        ZelTest::SetUp();
        TestCaptureOpen();
        Zel& w = window();
        w.PopType.ListIndex(1);
    }

    void TearDown() override
    {
        // Closed before the base class tears down, the reverse of the order in SetUp.
        TestCaptureClose();
        ZelTest::TearDown();
    }

    static std::vector<Msg> captured()
    {
        std::vector<Msg> out;
        for (int32_t i = 0; i < TestCaptureCount(); ++i) {
            uint8_t b[16] = {};
            int32_t len = 0;
            int64_t due = 0, sent = 0;
            // Keeps three-byte messages, the length of note on and note off. Shorter ones, such as
            // a two-byte program change, and longer ones are dropped, so an index in the result is
            // not a capture index.
            if (TestCaptureGet(i, b, sizeof b, &len, &due, &sent) == 0 && len == 3) out.push_back({b[0], b[1], b[2]});
        }
        return out;
    }

    // Keys of notes switched on (velocity above 0) and off, since the capture was opened.
    static int notesOn()
    {
        int n = 0;
        for (const Msg& m : captured())
            if ((m.status & 0xF0) == 0x90 && m.d2 > 0) ++n;
        return n;
    }
    static int notesOff()
    {
        int n = 0;
        for (const Msg& m : captured())
            if ((m.status & 0xF0) == 0x80 || ((m.status & 0xF0) == 0x90 && m.d2 == 0)) ++n;
        return n;
    }

    static void engineDashboard(std::string& part, std::string& chord)
    {
        // The engine fills all these through pointers, but just the part and the chord are passed
        // on; the voice text and the twenty numbers are there because the call needs somewhere to
        // write.
        char p[20] = {}, c[20] = {}, voice[512] = {};
        int32_t v[20] = {};
        LiveGetDashboardInfo(p, c, &v[0], &v[1], voice, &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10],
                             &v[11], &v[12], &v[13], &v[14], &v[15], &v[16], &v[17], &v[18], &v[19]);
        // Ends both texts inside their 20 bytes, so that the string assignments below stop even if
        // a name filled its buffer.
        p[19] = c[19] = '\0';
        part = p;
        chord = c;
    }
};

TEST_F(LiveActionsTest, WithoutAutoStartTheChordIsRepeatedAndSilenced)
{
    Zel& w = window();
    w.chkAutoStart.Value(false);
    w.lblChord.Text("C");
    TestCaptureOpen();

    w.DoAction(31);
    // A C major triad has three notes; a lower bound leaves room for doubled notes.
    EXPECT_GE(notesOn(), 3) << "the chord struck again";
    EXPECT_EQ(w.lblChord.Text(), "C");

    TestCaptureOpen();
    w.DoAction(29);
    EXPECT_EQ(notesOn(), 0);
    EXPECT_GE(notesOff(), 3) << "silence ends the chord";
    EXPECT_EQ(w.lblChord.Text(), "");

    // Repeat with no chord sends two empty names: nothing sounds.
    TestCaptureOpen();
    w.DoAction(31);
    EXPECT_EQ(notesOn(), 0);
    EXPECT_EQ(w.lblChord.Text(), "") << "no dashboard while Auto Start is off";
}

TEST_F(LiveActionsTest, WithAutoStartActionsGoToTheArrangerAndTheDashboardFollows)
{
    Zel& w = window();
    ASSERT_TRUE(w.chkAutoStart.Value());
    std::string part, chord;
    for (int code : {29, 28, 31, 1, 99}) {
        // Both labels get stale text first. If an action failed to refresh them, "?" and "G7"
        // would remain and differ from the engine's answer.
        w.lblPart.Text("?");
        w.lblChord.Text("G7");
        TestCaptureOpen();
        w.DoAction(code);
        engineDashboard(part, chord);
        EXPECT_EQ(w.lblPart.Text(), part) << "code " << code;
        EXPECT_EQ(w.lblChord.Text(), chord) << "code " << code << ": variation up leaves the chord to the arranger";
        EXPECT_EQ(notesOn(), 0) << "code " << code << ": no chord sounded while armed";
        EXPECT_EQ(IsPlaying(), 0);
    }
}

TEST_F(LiveActionsTest, VariationUpAndDownMoveTheArrangersPart)
{
    Zel& w = window();
    w.DoAction(28);
    w.DoAction(28);
    w.DoAction(28);
    const std::string lowest = w.lblPart.Text();
    // With Auto Start on, 29 is variation up; with it off, the same code silences the chord. This
    // test therefore relies on the check box being on.
    w.DoAction(29);
    const std::string higher = w.lblPart.Text();
    EXPECT_NE(lowest, higher);
    w.DoAction(28);
    EXPECT_EQ(w.lblPart.Text(), lowest);
}

TEST_F(LiveActionsTest, NextChordSearchesFromTheEndOfTheSelection)
{
    Zel& w = window();
    w.txtSong.Text("C G Am F\rla la la");
    w.txtSong.SelStart(2);
    w.txtSong.SelLength(1);
    // Counting from 0, the chords stand at 0, 2, 4 and 7. The selection covers 2 to 3, so a search
    // from its end finds "Am" at 4 with length 2. One starting at textPos 0 would find an earlier
    // chord instead.
    w.textPos = 0;
    w.chkAutoStart.Value(false);
    // The search starts after the selected "G": the next chord is "Am".
    w.DoAction(30);
    EXPECT_EQ(w.textPos, 4);
    EXPECT_EQ(w.textLen, 2);
    EXPECT_EQ(w.lblChord.Text(), "Am");
}

TEST_F(LiveActionsTest, CursorKeysActOnlyInUnstructuredModeWithCursorKeysOn)
{
    Zel& w = window();
    w.chkAutoStart.Value(false);
    // A key arrives as a one-character string. The arrow codes 31 and 29 have the same numbers as
    // the actions for repeat and silence.
    const std::string down(1, char(31));
    struct Case
    {
        int type;
        bool cursorKeys;
        std::string key;
        bool used;
    };
    for (const Case& c :
         {Case{0, true, down, false}, Case{1, false, down, false}, Case{1, true, down, true}, Case{1, true, "a", false},
          Case{1, true, std::string(1, char(13)), false}, Case{1, true, std::string(1, char(4)), false}}) {
        w.PopType.ListIndex(c.type);
        w.chkCursorKeys.Value(c.cursorKeys);
        // Arrow Down needs a chord to repeat; with an empty label no note would sound, and a used
        // key would look unused.
        w.lblChord.Text("D");
        TestCaptureOpen();
        EXPECT_EQ(w.txtSong_KeyDown(c.key), c.used) << c.type << c.cursorKeys << int(c.key[0]);
        EXPECT_EQ(notesOn() > 0, c.used) << "Arrow Down repeats the chord only when the keys are used";
    }
    // Arrow Right is silence without Auto Start; Arrow Left and Home still reach the arranger.
    w.PopType.ListIndex(1);
    w.chkCursorKeys.Value(true);
    w.lblChord.Text("D");
    EXPECT_TRUE(w.txtSong_KeyDown(std::string(1, char(29))));
    EXPECT_EQ(w.lblChord.Text(), "");
    EXPECT_TRUE(w.txtSong_KeyDown(std::string(1, char(28))));
    EXPECT_TRUE(w.txtSong_KeyDown(std::string(1, char(1))));
}

TEST_F(LiveActionsTest, MouseDownActsAndLetsTheClickFollow)
{
    Zel& w = window();
    w.chkAutoStart.Value(false);
    w.lblChord.Text("Em");
    TestCaptureOpen();
    EXPECT_FALSE(w.btnRepeatChord_MouseDown(3, 3));
    EXPECT_GE(notesOn(), 3);
    // Depends on the press before it: "Em" is still in the label and must be cleared here.
    EXPECT_FALSE(w.btnSilence_MouseDown(3, 3));
    EXPECT_EQ(w.lblChord.Text(), "");

    w.chkAutoStart.Value(true);
    w.lblChord.Text("Em");
    EXPECT_FALSE(w.btnVarUp_MouseDown(1, 1));
    EXPECT_FALSE(w.btnVarDown_MouseDown(1, 1));
    EXPECT_FALSE(w.btnFill_MouseDown(1, 1));
    EXPECT_FALSE(w.btnIntroEnding_MouseDown(1, 1));
    std::string part, chord;
    // Read after all four presses, so the part label is compared with the state they leave
    // together, not after each press.
    engineDashboard(part, chord);
    EXPECT_EQ(w.lblPart.Text(), part);
}

TEST_F(LiveActionsTest, CheckBoxesEndTheChordAndShowTheirButtons)
{
    Zel& w = window();
    w.chkAutoStart.Value(false);
    EXPECT_TRUE(w.btnRepeatChord.Visible());
    EXPECT_TRUE(w.btnSilence.Visible());
    EXPECT_FALSE(w.btnFill.Visible());
    EXPECT_FALSE(w.btnPlay.Visible()) << "no Play in unstructured mode without Auto Start";

    w.lblChord.Text("F");
    w.DoAction(31); // the chord sounds
    // Opened after the chord is struck, so the note offs counted below come from changing the
    // check box.
    TestCaptureOpen();
    w.chkInsertTiming.Value(true);
    EXPECT_GE(notesOff(), 3) << "the sounding chord ends";
    EXPECT_EQ(w.lblChord.Text(), "");

    // No chord is struck this time: the label is filled just to show that switching Auto Start on
    // clears it.
    w.lblChord.Text("F");
    w.chkAutoStart.Value(true);
    EXPECT_EQ(w.lblChord.Text(), "");
    EXPECT_TRUE(w.btnFill.Visible());
    EXPECT_TRUE(w.btnVarUp.Visible());
    EXPECT_TRUE(w.chkInsertTiming.Visible());
    EXPECT_FALSE(w.btnRepeatChord.Visible());
    EXPECT_FALSE(w.btnSilence.Visible());
    EXPECT_TRUE(w.btnPlay.Visible());
}

} // namespace
