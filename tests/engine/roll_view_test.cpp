#include "EngineFixture.h"

#include "engine/api/ApiSupport.h"
#include "engine/views/RollView.h"
#include "support/TestData.h"

#include <fstream>
#include <iterator>

#include <string>
#include <vector>

namespace {

// Canvas of 400 x 200 pixels, 40 pixels per quarter, 5 per semitone, bottom note 48 (rows up to note 87).
class RollViewTest : public tqtest::EngineTest
{
  protected:
    struct Note
    {
        int32_t x, y, width, height, eventId, velocity, drag;
    };
    static int32_t prepare(int32_t left = 0, int32_t channel = 0, int32_t pxPerBeat = 40, int32_t bottom = 48)
    {
        RollPrepare(0, channel, &left, bottom, pxPerBeat, 5, 400, 200, 2);
        return left;
    }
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
    static std::vector<std::string> beats()
    {
        std::vector<std::string> out;
        for (int32_t i = 0;; ++i) {
            int32_t index = i, bar = 0, beat = 0, x = 0;
            RollGetBeat(&index, &bar, &beat, &x);
            if (index < 0) break;
            out.push_back(std::to_string(bar) + ":" + std::to_string(beat) + "@" + std::to_string(x));
        }
        return out;
    }
    static int32_t note(int32_t tick, int32_t pitch, int32_t length, int32_t channel = 0, int32_t velocity = 100)
    {
        tq::ApiCall call("test");
        tq::Sequence& s = tq::engine().sequences.obtain(0);
        tq::Event e;
        e.id = tq::engine().sequences.newEventId();
        e.tick = tick;
        e.status = 144 + channel;
        e.d1 = pitch;
        e.d2 = velocity;
        e.length = length;
        s.beginEdit("test").insert(e);
        s.commit();
        return e.id;
    }
    static int32_t lengthOf(int32_t id)
    {
        tq::ApiCall call("test");
        const tq::Event* e = tq::engine().sequences.dataOf(0).find(id);
        return e ? e->length : -1;
    }
    static std::string undoText() { return EngineTest::undoText(0); }
};

TEST_F(RollViewTest, ANoteAddedOneCallAtATimeIsFoundFromAPageThatStartsInsideIt)
{
    // Adds one call at a time reuse the contents from two steps back; the page finds notes that start before it
    // by the song's longest note, which it keeps for the contents it measured.
    note(0, 72, 120);
    for (int i = 0; i < 2; ++i)
        SmfAddEventNoPointer(0, 0, 176, 7, 100, 0, "");
    prepare(600); // the longest note is 120 ticks
    EXPECT_TRUE(notes().empty());
    SmfAddEventNoPointer(0, 0, 176, 10, 64, 0, "");
    const int32_t quarter = SmfAddEventNoPointer(0, 300, 144, 60, 100, 0, ""); // 480 ticks: into the page
    prepare(600);
    const std::vector<Note> shown = notes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].eventId, quarter);
}

TEST_F(RollViewTest, NotesOfTheChannelBecomeRectanglesOnTheGrid)
{
    const int32_t a = note(0, 60, 480);          // first quarter, C4
    const int32_t b = note(960, 48, 240, 0, 70); // third beat, eighth, bottom row
    note(480, 62, 480, 3);                       // other channel
    note(0, 30, 480);                            // below the view
    const int32_t c = note(9 * 480, 50, 960);    // starts beyond the right edge (x 360..)
    note(30 * 480, 50, 480);                     // far right

    EXPECT_EQ(prepare(), 0);
    const std::vector<Note> n = notes();
    ASSERT_EQ(n.size(), 3u);
    EXPECT_EQ((std::vector<int32_t>{n[0].x, n[0].y, n[0].width, n[0].height, n[0].eventId, n[0].velocity, n[0].drag}),
              (std::vector<int32_t>{0, 200 - 13 * 5, 40, 5, a, 100, 0}));
    EXPECT_EQ((std::vector<int32_t>{n[1].x, n[1].y, n[1].width, n[1].eventId, n[1].velocity}),
              (std::vector<int32_t>{80, 195, 20, b, 70}));
    EXPECT_EQ(n[2].eventId, c);
    EXPECT_EQ(n[2].x, 360);

    // The channel picks the notes; a held note reaches into a later page.
    prepare(0, 3);
    ASSERT_EQ(notes().size(), 1u);
    EXPECT_EQ(prepare(10 * 480), 10 * 480);
    ASSERT_EQ(notes().size(), 1u);
    EXPECT_EQ(notes()[0].eventId, c);
    EXPECT_EQ(notes()[0].x, -40);
    EXPECT_EQ(prepare(-100), 0); // the left tick is never negative
}

TEST_F(RollViewTest, BeatsAndBarsFollowTheZoomAndTheMeter)
{
    EXPECT_EQ(prepare(0, 0, 40), 0);
    EXPECT_EQ(beats(), (std::vector<std::string>{"1:1@0", "1:2@40", "1:3@80", "1:4@120", "2:1@160", "2:2@200",
                                                 "2:3@240", "2:4@280", "3:1@320", "3:2@360", "3:3@400"}));
    prepare(480 * 3 + 240, 0, 80); // half a beat into 1:4
    EXPECT_EQ(beats().front(), "2:1@40");
    EXPECT_EQ(beats().size(), 5u);

    SmfAddEventNoPointer(0, 1920, 88, 3, 4, 24, ""); // 3/4 from bar 2
    prepare(0, 0, 20);
    const std::vector<std::string> b = beats();
    ASSERT_GE(b.size(), 9u);
    EXPECT_EQ(b[4], "2:1@80");
    EXPECT_EQ(b[7], "3:1@140");
}

TEST_F(RollViewTest, GridStepsOfTheNineChoices)
{
    const std::vector<int32_t> want = {0, 480, 320, 240, 160, 120, 80, 60, 40};
    for (int32_t g = 0; g < 9; ++g)
        EXPECT_EQ(tq::views::RollLayout::gridTicks(480, g), want[size_t(g)]) << g;
}

TEST_F(RollViewTest, InsertSnapsToTheGridClampsVelocityAndIsOneUndoStep)
{
    prepare();
    // x 50 is tick 600; eighth grid gives 480; y 199 is the bottom row, note 48.
    const int32_t id = RollMouseDown(50, 199, 1, 240, 300, 2, 3, 0);
    RollMouseUp();
    ASSERT_GT(id, 0);
    EXPECT_EQ(undoText(), "Insert note");
    const int32_t t = SmfGetEventTicks(0, id);
    EXPECT_EQ(t, 480);
    EXPECT_EQ(lengthOf(id), 240);
    EXPECT_EQ(value2(0, id), "127");
    EXPECT_EQ(value1(0, id), "48");

    // A length of 0 or below keeps the last valid one; a velocity below 1 becomes 1.
    prepare();
    const int32_t second = RollMouseDown(200, 100, 1, -60, -5, 2, 0, 0);
    EXPECT_EQ(lengthOf(second), 240);
    EXPECT_EQ(value2(0, second), "1");

    // A contextual click inserts nothing.
    prepare();
    EXPECT_EQ(RollMouseDown(300, 100, 1, 480, 100, 2, 0, 1), -1);
    prepare(0, 2);
    EXPECT_EQ(notes().size(), 2u);
    SmfUndo(0);
    SmfUndo(0);
    prepare(0, 2);
    EXPECT_TRUE(notes().empty());
}

TEST_F(RollViewTest, DeleteTakesThePointedNote)
{
    const int32_t a = note(0, 60, 480);
    prepare();
    EXPECT_EQ(RollNotePointed(10, 200 - 13 * 5 + 2, nullptr), 0);
    EXPECT_EQ(RollNotePointed(10, 10, nullptr), -1);
    EXPECT_EQ(RollMouseDown(10, 200 - 13 * 5 + 2, 2, 0, 100, 0, 0, 0), a);
    RollMouseUp();
    prepare();
    EXPECT_TRUE(notes().empty());
    EXPECT_EQ(undoText(), "Delete note");
    SmfUndo(0);
    prepare();
    EXPECT_EQ(notes().size(), 1u);
}

TEST_F(RollViewTest, DragMovesAndResizesAsOneUndoStepEach)
{
    const int32_t a = note(480, 60, 480); // x 40..80, y 135..139
    prepare();
    int32_t hit = 0, changed = 0, pointed = -1;
    struct Case
    {
        int32_t x, hit;
    };
    for (const Case c : {Case{41, 1}, Case{60, 2}, Case{79, 3}, Case{100, 0}}) {
        RollMouseMove(c.x, 137, &hit, &changed, &pointed);
        EXPECT_EQ(hit, c.hit) << c.x;
        EXPECT_EQ(pointed, c.hit ? 0 : -1) << c.x;
    }

    // Body drag two rows up: pitch 62, shown with the drag flag, stored only on release.
    EXPECT_EQ(RollMouseDown(60, 137, 0, 0, 100, 0, 0, 0), a);
    RollMouseMove(60, 127, &hit, &changed, &pointed);
    EXPECT_EQ(hit, 2);
    EXPECT_EQ(changed, 1);
    RollMouseMove(60, 127, &hit, &changed, &pointed);
    EXPECT_EQ(changed, 0);
    prepare();
    ASSERT_EQ(notes().size(), 1u);
    EXPECT_EQ(notes()[0].drag, 1);
    EXPECT_EQ(notes()[0].y, 200 - 15 * 5);
    EXPECT_EQ(value1(0, a), "60");
    RollMouseUp();
    EXPECT_EQ(value1(0, a), "62");
    EXPECT_EQ(undoText(), "Move note");

    // End drag by 30 pixels (360 ticks) on a quarter grid: the end snaps from 1320 to 1440.
    prepare();
    EXPECT_EQ(RollMouseDown(79, 127, 0, 0, 100, 0, 1, 0), a);
    RollMouseMove(109, 127, &hit, &changed, &pointed);
    EXPECT_EQ(hit, 3);
    RollMouseUp();
    EXPECT_EQ(lengthOf(a), 960);
    EXPECT_EQ(undoText(), "Change note length");

    // Start drag 40 pixels left: one quarter earlier, same length.
    prepare();
    RollMouseDown(41, 127, 0, 0, 100, 0, 1, 0);
    RollMouseMove(1, 127, &hit, &changed, &pointed);
    RollMouseUp();
    const int32_t t = SmfGetEventTicks(0, a);
    EXPECT_EQ(t, 0);
    EXPECT_EQ(lengthOf(a), 960);

    // Undo takes the three edits back one by one.
    SmfUndo(0);
    SmfUndo(0);
    EXPECT_EQ(lengthOf(a), 480);
    SmfUndo(0);
    EXPECT_EQ(value1(0, a), "60");

    // A press and release without moving records nothing.
    const std::string before = undoText();
    prepare();
    RollMouseDown(60, 137, 0, 0, 100, 0, 0, 0);
    RollMouseUp();
    EXPECT_EQ(undoText(), before);
}

TEST_F(RollViewTest, LiveDisplayMarksTheSoundingNoteAndReportsThePageExitOnce)
{
    note(0, 60, 480);
    note(480, 62, 240);
    note(480, 64, 960, 5);
    prepare();
    tq::views::RollLayout& roll = tq::views::rollView();
    int32_t index = 0;
    struct Case
    {
        int32_t tick, kind, index;
    };
    for (const Case c :
         {Case{0, 1, 0}, Case{479, 1, 0}, Case{500, 1, 1}, Case{800, 0, -1}, Case{4800, 3, -1}, Case{5000, 0, -1}}) {
        EXPECT_EQ(roll.liveDisplay(0, c.tick, index), c.kind) << c.tick;
        EXPECT_EQ(index, c.index) << c.tick;
    }
    EXPECT_EQ(roll.liveDisplay(94, 0, index), 0); // another sequence
    prepare(4800);                                // the next page
    EXPECT_EQ(roll.liveDisplay(0, 5000, index), 0);
    int32_t kind = 7;
    RollGetLiveDisplay(&kind, &index); // nothing plays
    EXPECT_EQ(kind, 0);
}

TEST_F(RollViewTest, TheLiveDisplayChangesAtNoTickBeforeTheNextChangeItTells)
{
    note(0, 60, 480);
    note(480, 62, 240); // starts as the first ends
    note(480, 64, 960, 5);
    note(1200, 67, 100);
    note(1250, 69, 0); // no length: a tick long
    prepare();
    tq::views::RollLayout& roll = tq::views::rollView();
    EXPECT_EQ(roll.nextLiveChangeAfter(94, 0), tq::kNoLiveChange); // another sequence
    // A display that asks again at each tick told: what it shows (the marked note, the page exit) never changes
    // before.
    std::vector<tq::Ticks> told;
    tq::Ticks wakeAt = 0;
    int32_t index = -2;
    for (tq::Ticks t = 0; t <= roll.rightTick() + 500; ++t) {
        int32_t i = -1;
        const int32_t k = roll.liveDisplay(0, t, i);
        const bool changed = k == 3 || i != index;
        index = i;
        if (t < wakeAt) {
            EXPECT_FALSE(changed) << "changed at " << t << " before " << wakeAt;
            continue;
        }
        wakeAt = roll.nextLiveChangeAfter(0, t);
        ASSERT_GT(wakeAt, t);
        told.push_back(wakeAt);
    }
    EXPECT_EQ(told, (std::vector<tq::Ticks>{480, 720, 1200, 1250, 1251, 1300, roll.rightTick(), tq::kNoLiveChange}));

    // Past the page with its exit not yet reported: the change is due at once. Before the page: at its start.
    prepare();
    EXPECT_EQ(roll.nextLiveChangeAfter(0, roll.rightTick() + 10), roll.rightTick() + 10);
    prepare(1920);
    EXPECT_EQ(roll.nextLiveChangeAfter(0, 100), 1920);
    EXPECT_EQ(RollGetNextLiveTick(), -1); // nothing plays
}

TEST_F(RollViewTest, ARealFileShowsEveryNoteOfThePageAtItsTickAndPitch)
{
    ZEL_TESTDATA_OR_SKIP(path, "midi/mozart_aveverum.mid");
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_EQ(SmfLoad(0, bytes.data(), int32_t(bytes.size())), 0);
    int32_t shown = 0;
    for (int32_t channel = 0; channel < 16; ++channel) {
        int32_t left = 0;
        RollPrepare(0, channel, &left, 0, 40, 3, 800, 384, 2); // notes 0..127 at 3 pixels
        for (const Note& n : notes()) {
            ++shown;
            tq::ApiCall call("test");
            const tq::SequenceData& d = tq::engine().sequences.dataOf(0);
            const tq::Event* e = d.find(n.eventId);
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->status, 144 + channel);
            EXPECT_EQ(n.x, int32_t(int64_t(e->tick) * 40 / d.division()));
            EXPECT_EQ(n.y, 384 - (e->d1 + 1) * 3);
            EXPECT_EQ(n.velocity, e->d2);
        }
    }
    EXPECT_GT(shown, 20);
}

} // namespace
