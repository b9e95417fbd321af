// The velocity dialog: the engine change it makes as one undo step, the value checks, the scope list.

#include "core/core_test_support.h"

#include "core/GlobalStuff.h"
#include "engine/tqseq.h"
#include "platform/Dialogs.h"
#include "style_tools/StyleDialogHooks.h"
#include "style_tools/StyleVelocity.h"
#include "style_tools/StyleWizard.h"

#include <array>
#include <set>

namespace {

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
        WizardInit(&first, map.data());
        WizardPartAdd("Main A", 1, 1, map.data(), 0, 0, 100, 0);
        WizardPartAdd("Main B", 1, 1, map.data(), 0, 0, 100, 0);
        GlobalStuff::CurrentStyleId = WizardFinish();
    }

    // Velocities of the notes of a variation (1 or 2) on a channel.
    static std::multiset<int> velocities(int part, int channel)
    {
        std::multiset<int> out;
        const int32_t seq = GlobalStuff::CurrentStyleId + 100;
        for (int32_t id = SmfGetNextEventId(seq, 0); id != 0; id = SmfGetNextEventId(seq, id)) {
            int32_t probe = id, d1 = 0, d2 = 0, d3 = 0;
            const int32_t status = SmfGetEventStatus(seq, id);
            const int32_t tick = SmfGetEventTicks(seq, id);
            SmfGetEventDB(seq, &probe, &d1, &d2, &d3);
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
    v.Track = 10;
    v.optFixed.Value(true);
    v.optFixed.Action();
    EXPECT_EQ(v.txtValue.Text(), "100");
    v.txtValue.Text("50");
    v.btnOK_Action();
    EXPECT_TRUE(v.isClosed());
    EXPECT_EQ(velocities(1, 10), (std::multiset<int>{50, 50, 50, 50}));
    EXPECT_EQ(velocities(1, 9), (std::multiset<int>{80, 80, 80, 80}));
    EXPECT_EQ(velocities(2, 10), (std::multiset<int>{80, 80, 80, 80}));
    char undo[512] = {};
    SmfGetUndoDescription(GlobalStuff::CurrentStyleId + 100, undo);
    EXPECT_STREQ(undo, "Fixed Velocity (Variation ,Track 11)");
    SmfUndo(GlobalStuff::CurrentStyleId + 100);
    EXPECT_EQ(velocities(1, 10), (std::multiset<int>{80, 80, 80, 80}));
}

TEST_F(StyleVelocityTest, ValuesOutsideTheOperationsRangeAreRefused)
{
    struct Case
    {
        int op;
        int value;
        bool ok;
    };
    const Case cases[] = {{1, -99, true},  {1, 99, true}, {1, 150, false}, {2, 0, false}, {2, 127, true},
                          {2, 128, false}, {3, 9, true},  {3, 20, false},  {4, 0, true},  {5, 1000, true}};
    for (const Case& c : cases) {
        std::string message;
        EXPECT_EQ(StyleVelocity::valueInRange(c.op, c.value, message), c.ok) << c.op << " " << c.value;
        EXPECT_EQ(message.empty(), c.ok);
    }
    class StyleVelocity& v = zel::SingleWindow<class StyleVelocity>::instance();
    v.Part = 1;
    v.Track = -1;
    v.optRandom.Value(true);
    v.txtValue.Text("20");
    plat::DialogScript::expectMessage("OK");
    v.btnOK_Action();
    EXPECT_FALSE(v.isClosed());
    EXPECT_EQ(velocities(1, 10), (std::multiset<int>{80, 80, 80, 80}));
    v.Close();
}

} // namespace
