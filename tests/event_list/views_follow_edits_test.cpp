// Every open sequence view shows the song as it is after an edit made in another view.

#include "playback/playback_test_support.h"

#include "event_list/SeqEventList.h"
#include "piano_roll/SeqRoll.h"
#include "staff/SeqStaff.h"
#include "support/ShownNotes.h"

#include "platform/Control.h"

#include <QApplication>
#include <QWheelEvent>

#include <string>
#include <vector>

using namespace playbacktest;

namespace {

// Opens the piano roll, the staff and the event list together on the same three notes, then
// deletes one note through one view and counts what all three show. Each delete test drives one
// view's own input handler and runs the event loop before counting, so a view that kept its old
// contents would still report 3. A last test sends wheel events to the list and the staff. The
// views come from instance() calls, so the fixture closes them after each test.
class ViewsFollowEdits : public PlaybackTest
{
  protected:
    void SetUp() override
    {
        PlaybackTest::SetUp();
        // The loop gives pitches 60, 62 and 64 at barTick(1), barTick(2) and barTick(3), so no two
        // notes share a start or a pitch.
        for (int i = 0; i < 3; ++i)
            add(barTick(i + 1), 0x90, 60 + 2 * i, 100);
        roll_ = &SeqRoll::instance();
        roll_->Show();
        roll_->Height(545);
        roll_->Width(800);
        roll_->popRollChannel.ListIndex(0);
        roll_->Roll.BottomOffset = 48;
        staff_ = &SeqStaff::instance();
        staff_->Show();
        staff_->Width(826);
        staff_->Height(510);
        staff_->popStaffChannel.ListIndex(2);
        list_ = &SeqEventList::instance();
        list_->Show();
        list_->popIncludeTypes.ListIndex(0);
        GlobalStuff::DisplaySequencerWindow(nullptr);
        list_->EventList.ListEvents(1);
        plat::DoEvents(20);
        // A failed assertion here makes GoogleTest skip the test body, so a later count of 2
        // always means a drop from 3.
        ASSERT_EQ(rollNotes(), 3u);
        ASSERT_EQ(staffHeads(), 3u);
        ASSERT_EQ(list_->EventList.EventCount, 3);
    }
    void TearDown() override
    {
        // The click state is not held by the fixture, so it is put back here rather than carried
        // into the next test.
        plat::IsContextualClick(false);
        for (plat::Window* w : std::vector<plat::Window*>{roll_, staff_, list_})
            w->Close();
        PlaybackTest::TearDown();
    }
    // What the roll and the staff show.
    static size_t rollNotes() { return testsupport::rollNotesShown(); }
    using Head = testsupport::StaffHead;
    static std::vector<Head> heads() { return testsupport::staffHeadsShown(); }
    static size_t staffHeads() { return heads().size(); }

    SeqRoll* roll_ = nullptr;
    SeqStaff* staff_ = nullptr;
    SeqEventList* list_ = nullptr;
};

} // namespace

TEST_F(ViewsFollowEdits, AnEventListDeleteShowsInTheRollAndTheStaff)
{
    list_->EventList.SetCursor(1);
    list_->Event_KeyDown("d");
    plat::DoEvents(20);
    EXPECT_EQ(list_->EventList.EventCount, 2);
    EXPECT_EQ(rollNotes(), 2u);
    EXPECT_EQ(staffHeads(), 2u);
}

TEST_F(ViewsFollowEdits, ARollDeleteShowsInTheEventListAndTheStaff)
{
    // The roll's own layout holds the notes' rectangles.
    std::vector<std::pair<int, int>> at;
    for (int32_t i = 0;; ++i) {
        // RollGetNote writes through the pointer, so it gets a copy and i keeps counting; a
        // negative index on return ends the loop.
        int32_t index = i, x, y, w, h, id, u1, u2, u3, u4, v, d;
        RollGetNote(&index, &x, &y, &w, &h, &id, &u1, &u2, &u3, &u4, &v, &d);
        if (index < 0) break;
        // Two units in from the corner, so that the click falls inside the note and not on its
        // edge.
        at.emplace_back(x + 2, y + 2);
    }
    ASSERT_EQ(at.size(), 3u);
    roll_->popRollMode.ListIndex(2);
    if (roll_->Roll_MouseDown(at[0].first, at[0].second)) roll_->Roll_MouseUp(at[0].first, at[0].second);
    plat::DoEvents(20);
    EXPECT_EQ(rollNotes(), 2u);
    EXPECT_EQ(list_->EventList.EventCount, 2);
    EXPECT_EQ(staffHeads(), 2u);
}

TEST_F(ViewsFollowEdits, AStaffDeleteShowsInTheRollAndTheEventList)
{
    staff_->popStaffMode.ListIndex(2);
    // The positions are taken before the click, as a copy that the delete cannot change.
    const std::vector<Head> h = heads();
    ASSERT_EQ(h.size(), 3u);
    staff_->Staff.Event_MouseDown(h[1].x + 3, h[1].y + 3);
    staff_->Staff.Event_MouseUp(h[1].x + 3, h[1].y + 3);
    plat::DoEvents(20);
    EXPECT_EQ(staffHeads(), 2u);
    EXPECT_EQ(list_->EventList.EventCount, 2);
    EXPECT_EQ(rollNotes(), 2u);
}

namespace {

// One notch of the wheel towards the user over a control, as the window system delivers it.
void wheelDown(plat::Control& control)
{
    QWidget* target = control.widget();
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    // Qt counts 120 units of angle to a usual wheel notch, and negative means towards the user.
    QWheelEvent e(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    // sendEvent returns only after the event is handled, so callers can check the result at once.
    QApplication::sendEvent(target, &e);
}

} // namespace

TEST_F(ViewsFollowEdits, TheWheelScrollsTheEventListAndTheStaff)
{
    // Controller events lengthen the list without adding notes; they run from barTick(4) to 1990
    // ticks past it.
    for (int i = 0; i < 200; ++i)
        add(barTick(4) + i * 10, 0xB0, 7, i % 128);
    GlobalStuff::DisplaySequencerWindow(nullptr);
    list_->EventList.ListEvents(1);
    // One notch is expected to move the bar to 3, so its range must reach beyond that or the limit
    // could decide the result.
    ASSERT_GT(list_->EventListScrollBar.Maximum(), 3);
    const int32_t firstRow = list_->EventList.FirstRowEventNr;
    wheelDown(list_->EventList);
    EXPECT_EQ(list_->EventListScrollBar.Value(), 3);
    EXPECT_GT(list_->EventList.FirstRowEventNr, firstRow);

    // One channel: the wheel steps the first bar shown.
    staff_->StaffXScrollBar.Value(1);
    wheelDown(staff_->Staff);
    EXPECT_EQ(staff_->StaffXScrollBar.Value(), 2);
    // With the velocity key held the wheel steps the pointed note's velocity and does not scroll.
    staff_->Staff.VelocityWheel = true;
    wheelDown(staff_->Staff);
    staff_->Staff.VelocityWheel = false;
    EXPECT_EQ(staff_->StaffXScrollBar.Value(), 2);
}
