// The velocity dialog: the engine change it makes as one undo step, values passed as typed, the scope list.

#include "core/core_test_support.h"

#include "core/GlobalStuff.h"
#include "engine/tqseq.h"
#include "platform/Dialogs.h"
#include "style_tools/StyleDialogHooks.h"
#include "style_tools/StyleVelocity.h"
#include "style_tools/StyleWizard.h"

#include <QTest>
#include <QWidget>

#include <array>
#include <set>

namespace {

// Builds a small style through the wizard, lets the velocity dialog change it, and reads the note
// velocities back from the engine, again after an undo. The song goes into sequence 0, the
// finished style becomes GlobalStuff::CurrentStyleId, and its notes are read from the sequence at
// that id plus 100.
class StyleVelocityTest : public coretest::CoreTest
{
  protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        ObjectsInit(4);
        SmfInit(0);
        // A style of two one-bar variations with drums and a bass, built by the wizard.
        for (int beat = 0; beat < 4; ++beat) {
            SmfAddEventNoPointer(0, beat * 480, 144 + 9, 36, 80, 0, "");
            SmfAddEventNoPointer(0, beat * 480, 144 + 1, 36, 80, 0, "");
        }
        int32_t first = 0;
        std::array<uint8_t, 16> map{};
        // Parts are added between WizardInit and WizardFinish, which returns the style's id. The
        // bass of song channel 2 ends up on channel index 10 of the style, while the drums stay on
        // 9.
        WizardInit(&first, map.data());
        WizardPartAdd("Main A", 1, 1, map.data(), 0, 0, 100, 0);
        WizardPartAdd("Main B", 1, 1, map.data(), 0, 0, 100, 0);
        GlobalStuff::CurrentStyleId = WizardFinish();
    }

    // Velocities of the notes of a variation (1 or 2) on a channel.
    static std::multiset<int> velocities(int part, int channel)
    {
        // A multiset ignores the order of events but keeps duplicates, so four equal notes compare
        // as four values.
        std::multiset<int> out;
        const int32_t seq = GlobalStuff::CurrentStyleId + 100;
        for (int32_t id = SmfGetNextEventId(seq, 0); id != 0; id = SmfGetNextEventId(seq, id)) {
            // SmfGetEventDB takes the id by address, so it gets a copy and the loop's own id stays
            // valid for the next step.
            int32_t probe = id, d1 = 0, d2 = 0, d3 = 0;
            const int32_t status = SmfGetEventStatus(seq, id);
            const int32_t tick = SmfGetEventTicks(seq, id);
            SmfGetEventDB(seq, &probe, &d1, &d2, &d3);
            // Four beats of 480 ticks make a bar of 1920, and a variation is one bar long. Tick
            // 2400 gives 2400 / 1920 = 1, the first variation; ticks below 1920 give 0 and count
            // for neither.
            if (status == 144 + channel && tick / 1920 == part) out.insert(d2);
        }
        return out;
    }
};

TEST_F(StyleVelocityTest, OkChangesTheTrackOrVariationAsOneUndoStep)
{
    zel::registerStyleTools();
    ASSERT_TRUE(zel::styleDialogHooks().velocity);
    class StyleVelocity& v = zel::SingleWindow<class StyleVelocity>::instance();
    EXPECT_EQ(v.popParts.ListCount(), 4);
    v.Part = 1;
    // Counted from 0: 10 is the bass, which the undo text below calls Track 11.
    v.Track = 10;
    v.optFixed.Value(true);
    v.optFixed.Action();
    EXPECT_EQ(v.txtValue.Text(), "100");
    // Choosing the option leaves 100 in the field, so the wanted value has to go in afterwards.
    v.txtValue.Text("50");
    v.btnOK_Action();
    EXPECT_TRUE(v.isClosed());
    EXPECT_EQ(velocities(1, 10), (std::multiset<int>{50, 50, 50, 50}));
    EXPECT_EQ(velocities(1, 9), (std::multiset<int>{80, 80, 80, 80}));
    EXPECT_EQ(velocities(2, 10), (std::multiset<int>{80, 80, 80, 80}));
    char undo[512] = {};
    SmfGetUndoDescription(GlobalStuff::CurrentStyleId + 100, undo);
    EXPECT_STREQ(undo, "Fixed Velocity (Variation ,Track 11)");
    // A single undo must bring back all four notes, which shows that the change was recorded as
    // one step.
    SmfUndo(GlobalStuff::CurrentStyleId + 100);
    EXPECT_EQ(velocities(1, 10), (std::multiset<int>{80, 80, 80, 80}));
}

TEST_F(StyleVelocityTest, ValuesBeyondTheHelpTextsAreAppliedAndVelocitiesStayWithinRange)
{
    struct Case
    {
        const char* option;
        const char* typed;
        std::multiset<int> expected; // empty: only changed, within 1..127
    };
    // The notes start at 80, and results stop at 1 or 127; a MIDI note-on with velocity 0 would
    // mean note-off. The last two random values are the ends of the 32-bit int range, and the
    // lower one has no positive counterpart there.
    const Case cases[] = {{"optChange", "150", {127, 127, 127, 127}},
                          {"optChange", "-150", {1, 1, 1, 1}},
                          {"optFixed", "0", {1, 1, 1, 1}},
                          {"optFixed", "300", {127, 127, 127, 127}},
                          {"optRandom", "20", {}},
                          {"optRandom", "2147483647", {}},
                          {"optRandom", "-2147483648", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " " + c.typed);
        class StyleVelocity& v = zel::SingleWindow<class StyleVelocity>::instance();
        v.Part = 1;
        v.Track = -1;
        v.Show();
        QWidget* option = c.option == std::string("optChange")  ? v.optChange.widget()
                          : c.option == std::string("optFixed") ? v.optFixed.widget()
                                                                : v.optRandom.widget();
        // Without a position mouseClick aims at the widget's centre; this one lands 6 pixels from
        // the left edge.
        QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(6, option->height() / 2));
        QWidget* field = v.txtValue.widget();
        field->setFocus();
        // Selecting everything first makes the typed keys replace the old text instead of adding
        // to it.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, c.typed);
        ASSERT_EQ(v.txtValue.Text(), c.typed);
        QTest::mouseClick(v.btnOK.widget(), Qt::LeftButton);
        ASSERT_TRUE(v.isClosed()) << "no refusal";
        const std::multiset<int> got = velocities(1, 10);
        if (!c.expected.empty()) {
            EXPECT_EQ(got, c.expected);
        } else {
            EXPECT_NE(got, (std::multiset<int>{80, 80, 80, 80}));
            EXPECT_GE(*got.begin(), 1);
            EXPECT_LE(*got.rbegin(), 127);
        }
        // The cases share one style, so each has to hand it on with the velocities back at 80.
        SmfUndo(GlobalStuff::CurrentStyleId + 100);
        ASSERT_EQ(velocities(1, 10), (std::multiset<int>{80, 80, 80, 80}));
    }
}

} // namespace
