// The piano roll: the view update (labels, scroll bars, zoom), the paint, mouse editing through the engine with
// its undo, the hold keys and the live display of the playing note.

#include "playback/playback_test_support.h"

#include "core/KeyPollTarget.h"
#include "core/ViewRegistry.h"
#include "note_entry/NoteType.h"
#include "piano_roll/SeqRoll.h"
#include "platform/Keyboard.h"
#include "platform/Picture.h"
#include "platform/System.h"

#include <QTimer>

#include <memory>
#include <string>
#include <vector>

using namespace playbacktest;

namespace {

class PianoRollTest : public PlaybackTest
{
  protected:
    // The window, current, with a canvas of 450 pixels height.
    SeqRoll& openRoll()
    {
        SeqRoll& w = SeqRoll::instance();
        w.Show();
        GlobalStuff::SetWindow(zel::WindowCode::PianoRoll);
        waitFor([&] { return w.IsActive(); }, 2000);
        plat::DoEvents(20);
        w.Height(545);
        w.Width(800);
        w.Roll.BottomOffset = 48;
        w.RollDisplayNotes(2);
        return w;
    }
    struct Note
    {
        int32_t x, y, width, height, eventId, velocity, drag;
    };
    static std::vector<Note> notes()
    {
        std::vector<Note> out;
        for (int32_t i = 0;; ++i) {
            Note n{};
            int32_t index = i, u1, u2, u3, u4;
            RollGetNote(&index, &n.x, &n.y, &n.width, &n.height, &n.eventId, &u1, &u2, &u3, &u4, &n.velocity, &n.drag);
            if (index < 0) break;
            out.push_back(n);
        }
        return out;
    }
    static std::string undoText()
    {
        char buf[512] = {};
        SmfGetUndoDescription(0, buf);
        return buf;
    }
    static void press(SeqRoll& w, int x, int y, bool contextual = false)
    {
        plat::IsContextualClick(contextual);
        if (w.Roll_MouseDown(x, y)) w.Roll_MouseUp(x, y);
        plat::IsContextualClick(false);
    }
};

TEST_F(PianoRollTest, ViewUpdateSetsLabelsScrollBarsAndZoom)
{
    add(0, 0x90, 60, 100);
    add(barTick(3), 0x90, 72, 90);
    SeqRoll& w = openRoll();
    ASSERT_EQ(w.Roll.Height(), 450);
    EXPECT_EQ(w.Roll.BeatLength, 20);
    EXPECT_EQ(w.Roll.NoteHeight, 5);
    EXPECT_EQ(w.RollXScrollScale(), 40);
    EXPECT_EQ(w.Roll.BottomOffset, 37); // 127 - 450 / 5
    EXPECT_EQ(w.YScrollBar.Maximum(), 37);
    EXPECT_EQ(w.YScrollBar.Value(), 0);
    EXPECT_EQ(w.XScrollBar.Maximum(), (barTick(3) + 480 + 4 * 480) / 40);

    // At 20 pixels per beat only bar starts are labelled with the bar number, 40 pixels left of their line.
    ASSERT_NE(w.TimeLabel(4), nullptr);
    EXPECT_TRUE(w.TimeLabel(0)->Visible());
    EXPECT_EQ(w.TimeLabel(0)->Text(), "1");
    EXPECT_EQ(w.TimeLabel(0)->Left(), w.Roll.Left() - 40);
    EXPECT_FALSE(w.TimeLabel(1)->Visible());
    EXPECT_EQ(w.TimeLabel(4)->Text(), "2");
    // Octave labels: C3 (note 36) is below the view at bottom 37, C4 is 55 pixels up.
    EXPECT_FALSE(w.OctaveLabel(3)->Visible());
    EXPECT_TRUE(w.OctaveLabel(4)->Visible());
    EXPECT_EQ(w.OctaveLabel(4)->Text(), "C4");
    EXPECT_EQ(w.OctaveLabel(4)->Top(), w.Roll.Top() + 450 - 55 - 7);

    // Zoom: ten clicks on "-" end at 10; the line step doubles once; four "+" clicks from 20 reach 320.
    const int32_t step = w.XScrollBar.LineStep();
    for (int i = 0; i < 10; ++i)
        w.btnRollHorizontalScaleMin.Push();
    EXPECT_EQ(w.Roll.BeatLength, 10);
    EXPECT_EQ(w.XScrollBar.LineStep(), step * 2);
    for (int i = 0; i < 10; ++i)
        w.btnRollHorizontalScalePlus.Push();
    EXPECT_EQ(w.Roll.BeatLength, 320);
    EXPECT_EQ(w.XScrollBar.LineStep() * w.Roll.BeatLength, step * 20);
    EXPECT_EQ(w.TimeLabel(1)->Text(), "1:02"); // every beat labelled bar:beat
    EXPECT_TRUE(w.TimeLabel(1)->Visible());
    for (int i = 0; i < 30; ++i)
        w.btnRollVerticalScalePlus.Push();
    EXPECT_EQ(w.Roll.NoteHeight, 20);
    for (int i = 0; i < 30; ++i)
        w.btnRollVerticalScaleMin.Push();
    EXPECT_EQ(w.Roll.NoteHeight, 4);
    EXPECT_EQ(w.YScrollBar.Maximum(), 14); // 127 - 112.5, fraction dropped

    // The grid's nine choices and the channel's sixteen.
    EXPECT_EQ(w.popRollGrid.ListCount(), 9);
    EXPECT_EQ(w.popRollChannel.ListCount(), 16);
    w.Close();
}

TEST_F(PianoRollTest, PaintDrawsKeyRowsBeatsAndTheChannelsNotesInOneColour)
{
    const int32_t a = add(0, 0x90, 60, 100);
    add(480, 0x93, 62, 100); // channel 4: not in the view of channel 1
    SeqRoll& w = openRoll();
    w.Roll.BottomOffset = 24;
    w.RollDisplayNotes(0);
    ASSERT_EQ(w.Roll.BottomOffset, 24);
    plat::Picture target(w.Roll.Width(), w.Roll.Height());
    w.Roll.Event_Paint(target.Graphics());
    const int h = w.Roll.Height();
    EXPECT_EQ(target.Pixel(5, h - 1).rgb(), 0x003377u);       // bottom border
    EXPECT_EQ(target.Pixel(5, h - 1 - 60).rgb(), 0x4477AAu);  // separator of note 36, a C
    EXPECT_EQ(target.Pixel(5, h - 1 - 5).rgb(), 0x88BBEEu);   // separator of note 25
    EXPECT_EQ(target.Pixel(5, h - 1 - 7).rgb(), 0xCCCCCCu);   // inside note 25, a black key
    EXPECT_EQ(target.Pixel(5, h - 1 - 12).rgb(), 0xFFFFFFu);  // inside note 26
    EXPECT_EQ(target.Pixel(80, h - 1 - 12).rgb(), 0x336699u); // bar 2 line at 4 beats x 20 pixels
    EXPECT_EQ(target.Pixel(20, h - 1 - 12).rgb(), 0xCC9966u); // beat 2
    std::vector<Note> n = notes();
    ASSERT_EQ(n.size(), 1u);
    EXPECT_EQ(n[0].eventId, a);
    EXPECT_EQ(target.Pixel(n[0].x + n[0].width / 2, n[0].y + n[0].height / 2).rgb(), 0x003377u);
    EXPECT_EQ(target.Pixel(n[0].x + n[0].width / 2, n[0].y).rgb(), 0x000000u);

    // The other channel shows its note in the same colour.
    w.popRollChannel.ListIndex(3);
    n = notes();
    ASSERT_EQ(n.size(), 1u);
    w.Roll.Event_Paint(target.Graphics());
    EXPECT_EQ(target.Pixel(n[0].x + n[0].width / 2, n[0].y + n[0].height / 2).rgb(), 0x003377u);

    // Inactive, the paint draws nothing; a canvas wider than the screen gets a buffer that holds it.
    plat::Picture blank(40, 40);
    w.Roll.IsActive = false;
    w.Roll.Event_Paint(blank.Graphics());
    EXPECT_TRUE(blank.IsUniform());
    w.Roll.IsActive = true;
    w.Roll.Width(plat::MainScreenWidth() + 300);
    w.Roll.Event_Paint(blank.Graphics());
    ASSERT_NE(PianoRoll::PaintBuffer(), nullptr);
    EXPECT_GE(PianoRoll::PaintBuffer()->Width(), plat::MainScreenWidth() + 300);

    w.Close();

    // A closed window gives the buffer back; opened again, it paints the same.
    SeqRoll* opened = nullptr;
    const auto paintOpened = [&] {
        opened = &openRoll();
        auto target = std::make_unique<plat::Picture>(opened->Roll.Width(), opened->Roll.Height());
        opened->Roll.Event_Paint(target->Graphics());
        return target;
    };
    const auto first = paintOpened();
    ASSERT_NE(PianoRoll::PaintBuffer(), nullptr);
    opened->Close();
    EXPECT_EQ(PianoRoll::PaintBuffer(), nullptr);
    const auto second = paintOpened();
    EXPECT_NE(PianoRoll::PaintBuffer(), nullptr);
    EXPECT_TRUE(second->image() == first->image());
    opened->Close();
}

TEST_F(PianoRollTest, MouseInsertsMovesResizesAndDeletesWithTheEnginesUndo)
{
    SeqRoll& w = openRoll();
    const int h = w.Roll.Height();
    w.popRollMode.ListIndex(1);
    w.popRollLength.ListIndex(3);     // 1/4
    w.popRollGrid.ListIndex(1);       // quarter
    w.RollInsertVelocity.Text("300"); // typed, not confirmed
    // x 30 is tick 720, snapped down to 480; the bottom row is note BottomOffset.
    const int32_t bottom = w.Roll.BottomOffset;
    press(w, 30, h - 2);
    std::vector<Note> n = notes();
    ASSERT_EQ(n.size(), 1u);
    const int32_t id = n[0].eventId;
    EXPECT_EQ(SmfGetEventTicks(0, id), 480);
    EXPECT_EQ(n[0].velocity, 127);
    EXPECT_EQ(n[0].x, 20);
    EXPECT_EQ(n[0].width, 20);
    char buf[512] = {};
    SmfGetEventNoteLengthA(0, id, buf);
    EXPECT_STREQ(buf, "0:01:0000");
    EXPECT_EQ(undoText(), "Insert note");
    int32_t eid = id;
    char value[1024] = {};
    SmfGetEventValue1(0, &eid, value);
    EXPECT_EQ(std::string(value), std::to_string(bottom));

    // A text that is no number gives the last valid velocity; a "Full" length is four quarters.
    w.RollInsertVelocity.Text("loud");
    w.popRollLength.ListIndex(1);
    press(w, 130, h - 2);
    n = notes();
    ASSERT_EQ(n.size(), 2u);
    EXPECT_EQ(n[1].velocity, 127);
    EXPECT_EQ(n[1].width, 80);
    w.RollInsertVelocity_LostFocus();
    EXPECT_EQ(w.RollInsertVelocity.Text(), "127");

    // A contextual click inserts nothing and does not rebuild the view.
    press(w, 300, h - 2, true);
    EXPECT_EQ(notes().size(), 2u);

    // Modify: drag the first note's body two rows up, then its end one beat further.
    w.popRollMode.ListIndex(0);
    const Note first = notes()[0];
    ASSERT_TRUE(w.Roll_MouseDown(first.x + first.width / 2, first.y + 2));
    w.Roll_MouseDrag(first.x + first.width / 2, first.y + 2 - 10);
    n = notes();
    ASSERT_EQ(n.size(), 2u);
    EXPECT_EQ(n[1].drag, 1); // shown where the mouse has it
    EXPECT_EQ(n[1].y, first.y - 10);
    w.Roll_MouseUp(first.x + first.width / 2, first.y - 8);
    EXPECT_EQ(undoText(), "Move note");
    eid = id;
    SmfGetEventValue1(0, &eid, value);
    EXPECT_EQ(std::string(value), std::to_string(bottom + 2));
    const Note moved = notes()[0];
    ASSERT_EQ(moved.eventId, id);
    ASSERT_TRUE(w.Roll_MouseDown(moved.x + moved.width - 1, moved.y + 2));
    w.Roll_MouseDrag(moved.x + moved.width - 1 + 20, moved.y + 2);
    w.Roll_MouseUp(moved.x + moved.width - 1 + 20, moved.y + 2);
    SmfGetEventNoteLengthA(0, id, buf);
    EXPECT_STREQ(buf, "0:02:0000");
    EXPECT_EQ(undoText(), "Change note length");

    // Delete, then undo all the way back.
    w.popRollMode.ListIndex(2);
    press(w, moved.x + 2, moved.y + 2);
    EXPECT_EQ(notes().size(), 1u);
    EXPECT_EQ(undoText(), "Delete note");
    for (int i = 0; i < 3; ++i)
        SmfUndo(0);
    w.RollDisplayNotes(2);
    n = notes();
    ASSERT_EQ(n.size(), 2u);
    EXPECT_EQ(n[0].y, first.y);
    EXPECT_EQ(n[0].width, 20);
    w.Close();
}

TEST_F(PianoRollTest, AVariableLengthIsAskedOfTheNoteLengthPicker)
{
    SeqRoll& w = openRoll();
    const int h = w.Roll.Height();
    w.popRollMode.ListIndex(1);
    w.popRollLength.ListIndex(0); // Variable
    w.popRollGrid.ListIndex(1);
    QTimer::singleShot(0, [&w] {
        NoteType* d = NoteType::existing();
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(w.bNoteTypeActive);
        d->Buttons.button(8, 1).Action(); // a dotted eighth
    });
    EXPECT_FALSE(w.Roll_MouseDown(30, h - 2)); // the dialog took the press: no drag, no release
    EXPECT_FALSE(w.bNoteTypeActive);
    const std::vector<Note> n = notes();
    ASSERT_EQ(n.size(), 1u);
    char len[512] = {};
    SmfGetEventNoteLengthA(0, n[0].eventId, len);
    EXPECT_STREQ(len, "0:00:0360");
    w.Close();
}

TEST_F(PianoRollTest, HoldKeysSetTheModeAndTheVelocityWheel)
{
    const int32_t id = add(0, 0x90, 60, 100);
    SeqRoll& w = openRoll();
    CKeyboardPollTarget* target = zel::keyPollTarget(6);
    ASSERT_EQ(target, &w.KeyPollTarget);
    target->SetEditMode(2);
    EXPECT_EQ(w.popRollMode.ListIndex(), 2);
    EXPECT_EQ(target->EditMode(), 2);
    target->SetWheelKey(plat::Keyboard::VKeyCode, true);
    EXPECT_TRUE(w.Roll.VelocityWheel);

    // The wheel steps the pointed note's velocity within 1..127 and shows it.
    const Note n = notes()[0];
    w.Roll.Event_MouseWheel(n.x + 2, n.y + 2, 0, -1);
    w.Roll.Event_MouseWheel(n.x + 2, n.y + 2, 0, 1);
    for (int i = 0; i < 3; ++i)
        w.Roll.Event_MouseWheel(n.x + 2, n.y + 2, 0, 1);
    EXPECT_EQ(notes()[0].velocity, 103);
    EXPECT_EQ(w.RollNoteVelocity.Text(), "103");
    char buf[512] = {};
    SmfGetEventValue2(0, id, buf);
    EXPECT_STREQ(buf, "103");
    target->SetWheelKey(plat::Keyboard::VKeyCode, false);
    EXPECT_FALSE(w.Roll.VelocityWheel);
    const int32_t bottom = w.Roll.BottomOffset;
    w.Roll.Event_MouseWheel(10, 10, 0, -1);
    EXPECT_EQ(w.Roll.BottomOffset, std::min(bottom + 4, w.YScrollBar.Maximum()));

    w.RollInsertVelocity.GotFocus();
    EXPECT_TRUE(target->TextControlActive());
    w.RollInsertVelocity_LostFocus();
    EXPECT_FALSE(target->TextControlActive());
    w.Close();
    EXPECT_EQ(zel::keyPollTarget(6), nullptr);
    EXPECT_FALSE(GlobalStuff::OpenWindowRoll);
}

TEST_F(PianoRollTest, ThePlayingNoteTurnsRedAndThePageTurns)
{
    for (int32_t beat = 0; beat < 64; ++beat)
        add(beat * 240, 0x90, 60 + beat % 12, 100);
    SeqRoll& w = openRoll();
    w.Roll.BeatLength = 160; // a page of about 4.7 beats
    w.RollDisplayNotes(2);
    ASSERT_TRUE(GlobalStuff::OpenWindowRoll);
    const int32_t firstValue = w.XScrollBar.Value();
    SmfPlay(0, 1, 0, 0, 0, 0, 0);
    zel::PlayStep step;
    bool red = false;
    const bool turned = waitFor(
        [&] {
            w.LiveDisplayStep(step);
            for (const Note& n : notes()) {
                const QImage& img = surface(w.Roll);
                if (img.pixelColor(n.x + n.width / 2, n.y + n.height / 2).rgb() == 0xFFFF0000u) red = true;
            }
            return w.XScrollBar.Value() > firstValue;
        },
        10000);
    StopPlaying();
    EXPECT_TRUE(red);
    ASSERT_TRUE(turned);
    EXPECT_EQ(w.Roll.TicksOffset, w.XScrollBar.Value() * w.RollXScrollScale());

    // A page turn that comes while an update runs is shown when the update ends.
    const int32_t turnedTo = w.XScrollBar.Value() + w.XScrollBar.PageStep();
    w.Roll.IsActive = false;
    w.XScrollBar.Value(turnedTo);
    w.Roll.IsActive = true;
    w.RollDisplayNotes(2);
    EXPECT_EQ(w.Roll.TicksOffset, turnedTo * w.RollXScrollScale());
    w.Close();
}

} // namespace

namespace {

// Only the user's resizing stops playback; the Play button's click reaches its action through its press.
TEST_F(PianoRollTest, TheUsersResizingStopsPlaybackAndTheWindowsOwnDoesNot)
{
    add(barTick(60), 0x90, 60, 100);
    SeqRoll& w = openRoll();
    while (GlobalStuff::PlayClickTooSoon())
        plat::DoEvents(10);
    sendClick(w.btnPlay.widget(), QPoint(5, 5));
    ASSERT_EQ(IsPlaying(), 1);
    EXPECT_EQ(w.btnPlay.Caption(), "Stop");
    w.Width(w.Width() + 10);
    w.Height(w.Height() - 10);
    QApplication::processEvents();
    EXPECT_EQ(IsPlaying(), 1) << "a size the window sets itself";
    userResize(w.widget()->window(), 30, 0);
    EXPECT_NE(IsPlaying(), 1);
}

} // namespace
