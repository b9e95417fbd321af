#include "EngineFixture.h"

#include "engine/api/ApiSupport.h"
#include "engine/views/StaffView.h"
#include "support/Golden.h"
#include "support/TestData.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Staff of 800 x 600 pixels at line height 8, laid out for printing (the screen adds empty bars to insert
// into); the sequence's division is 480.
class StaffViewTest : public tqtest::EngineTest
{
  protected:
    struct Obj
    {
        int32_t type, x, y, w, h, number;
        std::string text;
        int32_t eventId, tick, channel;
    };
    struct Layout
    {
        int32_t nextBar, nextRow, rows;
    };
    static Layout create(int32_t channel = 0, int32_t firstBar = 1, int32_t resolution = 16, int32_t width = 800,
                         int32_t height = 600, int32_t firstRow = 0, int32_t grid = 16, int32_t print = 1)
    {
        Layout l{firstBar, firstRow, 0};
        StaffCreate(0, channel, print, &l.nextBar, width, height, grid, resolution, 8, &l.nextRow, &l.rows);
        return l;
    }
    static std::vector<Obj> objects()
    {
        std::vector<Obj> out;
        for (int32_t i = 0;; ++i) {
            Obj o{};
            char text[512] = {};
            int32_t index = i;
            StaffGetDrawObject(&index, &o.type, &o.x, &o.y, &o.w, &o.h, &o.number, text, &o.eventId, &o.tick,
                               &o.channel);
            if (index < 0) break;
            o.text = text;
            out.push_back(o);
        }
        return out;
    }
    static std::vector<Obj> ofType(const std::vector<Obj>& all, std::initializer_list<int32_t> types)
    {
        std::vector<Obj> out;
        for (const Obj& o : all)
            if (std::find(types.begin(), types.end(), o.type) != types.end()) out.push_back(o);
        return out;
    }
    static int32_t add(int32_t tick, int32_t status, int32_t d1, int32_t d2, int32_t length = 0,
                       const std::string& text = {}, int32_t d3 = 0)
    {
        tq::ApiCall call("test");
        tq::Sequence& s = tq::engine().sequences.obtain(0);
        tq::Event e;
        e.id = tq::engine().sequences.newEventId();
        e.tick = tick;
        e.status = status;
        e.d1 = d1;
        e.d2 = d2;
        e.d3 = d3;
        e.length = length;
        e.text = text;
        s.beginEdit("test").insert(e);
        s.commit();
        return e.id;
    }
    static int32_t note(int32_t tick, int32_t pitch, int32_t length, int32_t channel = 0)
    {
        return add(tick, 144 + channel, pitch, 100, length);
    }
    static void key(int32_t tick, int32_t sharps) { add(tick, 89, 0, 0, 0, std::string{char(sharps), char(0)}); }
    static const tq::Event* event(int32_t id)
    {
        tq::ApiCall call("test");
        return tq::engine().sequences.dataOf(0).find(id);
    }
    // The objects as text: one line each, event ids shown as pitch@tick of their event.
    static std::string listing(const std::vector<Obj>& all)
    {
        std::ostringstream out;
        for (const Obj& o : all) {
            out << o.type << ' ' << o.x << ',' << o.y << ' ' << o.w << 'x' << o.h << " n" << o.number;
            if (!o.text.empty()) out << " \"" << o.text << '"';
            if (o.eventId >= 0) {
                const tq::Event* e = event(o.eventId);
                out << " ev " << (e ? std::to_string(e->d1) + "@" + std::to_string(e->tick) : "?");
            }
            out << '\n';
        }
        return out.str();
    }
    static void golden(const char* name)
    {
        zeltest::expectGolden(listing(objects()), std::string(ZEL_TEST_SOURCE_DIR) + "/engine/golden/" + name);
    }
    static int32_t count(const std::vector<Obj>& all, int32_t type)
    {
        return int32_t(std::count_if(all.begin(), all.end(), [&](const Obj& o) { return o.type == type; }));
    }
    static bool isHead(int32_t type) { return type >= 9 && type <= 13; }
};

// Accidentals follow the key and hold to the end of the bar.
TEST_F(StaffViewTest, AScaleInTwoKeysShowsOnlyTheAccidentalsTheKeyAndBarNeed)
{
    key(0, 2); // D major
    const int pitchesD[] = {62, 64, 66, 67, 69, 71, 73, 74};
    for (int i = 0; i < 8; ++i)
        note(i * 240, pitchesD[i], 240);
    note(1920, 65, 480);       // F natural: a natural sign
    note(1920 + 480, 65, 480); // again in the bar: none
    note(1920 + 960, 66, 480); // F sharp after it: a sharp
    key(3840, -1);             // F major
    note(3840, 70, 480);       // B flat: none
    note(3840 + 480, 71, 480); // B natural: a natural
    note(3840 + 960, 70, 960); // B flat again: a flat
    const Layout l = create();
    EXPECT_EQ(l.nextBar, -1);
    EXPECT_EQ(l.rows, 1);
    const std::vector<Obj> all = objects();
    // Key signatures: two sharps at the start, one flat at the change.
    std::vector<Obj> sharps = ofType(all, {15}), flats = ofType(all, {16}), naturals = ofType(all, {17});
    ASSERT_EQ(sharps.size(), 3u); // the two of the key and the F sharp in bar 2
    ASSERT_EQ(flats.size(), 2u);  // the key change and the B flat after the natural
    ASSERT_EQ(naturals.size(), 2u);
    // The accidental in the bar stands just left of its head, at its height.
    std::vector<Obj> heads;
    for (const Obj& o : all)
        if (isHead(o.type)) heads.push_back(o);
    ASSERT_EQ(heads.size(), 14u);
    auto headOf = [&](int32_t pitch, int32_t tick) {
        for (const Obj& h : heads)
            if (event(h.eventId)->d1 == pitch && h.tick == tick) return h;
        ADD_FAILURE() << "no head " << pitch << "@" << tick;
        return Obj{};
    };
    const Obj fNatural = headOf(65, 1920), fSharp = headOf(66, 2880), bNatural = headOf(71, 4320);
    EXPECT_LT(naturals[0].x, fNatural.x);
    EXPECT_GT(naturals[0].x, fNatural.x - 10);
    EXPECT_LT(sharps[2].x, fSharp.x);
    EXPECT_GT(sharps[2].x, fSharp.x - 10);
    EXPECT_LT(naturals[1].x, bNatural.x);
    // F4 natural and F sharp share a staff step; D4 lies one step below E4's bottom line.
    EXPECT_EQ(fNatural.y, fSharp.y);
    EXPECT_EQ(headOf(62, 0).y - headOf(64, 240).y, 4);
    golden("staff_scale_two_keys.ref");
}

TEST_F(StaffViewTest, EightEighthsAreBeamedByBeat)
{
    for (int i = 0; i < 8; ++i)
        note(i * 240, 72 + (i % 3), 240);
    create();
    const std::vector<Obj> all = objects();
    EXPECT_EQ(count(all, 30), 4);                                    // one beam per beat
    EXPECT_EQ(count(all, 20), 8);                                    // a stem per note
    EXPECT_EQ(int(ofType(all, {22, 23, 24, 25, 26, 27}).size()), 0); // no flags
    EXPECT_EQ(int(ofType(all, {5, 6, 7, 8, 4}).size()), 0);          // no rests
    // Each beam joins the stems of its beat's two notes.
    const std::vector<Obj> stems = ofType(all, {20}), beams = ofType(all, {30});
    for (int b = 0; b < 4; ++b) {
        EXPECT_EQ(beams[std::size_t(b)].x, stems[std::size_t(2 * b)].x);
        EXPECT_EQ(beams[std::size_t(b)].x + beams[std::size_t(b)].w, stems[std::size_t(2 * b + 1)].x);
    }
    golden("staff_beamed_eighths.ref");
}

TEST_F(StaffViewTest, ANoteOverTheBarLineIsSplitAndTied)
{
    note(1440, 67, 960); // beat 4 of bar 1 to beat 1 of bar 2
    note(2400, 67, 1440);
    create();
    const std::vector<Obj> all = objects();
    std::vector<Obj> heads;
    for (const Obj& o : all)
        if (isHead(o.type)) heads.push_back(o);
    ASSERT_EQ(heads.size(), 3u);
    EXPECT_EQ(heads[0].tick, 1440);
    EXPECT_EQ(heads[1].tick, 1920);
    EXPECT_EQ(heads[0].eventId, heads[1].eventId);
    const std::vector<Obj> ties = ofType(all, {18});
    ASSERT_EQ(ties.size(), 1u);
    EXPECT_GT(ties[0].x, heads[0].x);
    EXPECT_LT(ties[0].x + ties[0].w, heads[1].x + 1);
    // A bar line lies between the two heads.
    const std::vector<Obj> barLines = ofType(all, {28});
    EXPECT_TRUE(std::any_of(barLines.begin(), barLines.end(),
                            [&](const Obj& b) { return b.x > heads[0].x && b.x < heads[1].x; }));
    golden("staff_tied_over_bar.ref");
}

TEST_F(StaffViewTest, ATieAtTheEndOfASystemRunsToItsEdge)
{
    note(960, 67, 1920); // beats 3 and 4 of bar 1, beats 1 and 2 of bar 2
    note(2880, 67, 960);
    const Layout l = create(0, 1, 16, 220, 600); // one bar a system
    EXPECT_EQ(l.nextBar, -1);
    const std::vector<Obj> all = objects();
    const std::vector<Obj> ties = ofType(all, {18});
    ASSERT_EQ(ties.size(), 1u);
    // The first system's staff starts 48 pixels down; its last bar line is its end.
    int32_t firstSystemEnd = 0;
    for (const Obj& o : ofType(all, {28}))
        if (o.y == 48) firstSystemEnd = std::max(firstSystemEnd, o.x);
    EXPECT_LT(ties[0].y, 48 + 128); // on the first system
    EXPECT_GE(ties[0].x + ties[0].w, firstSystemEnd - 3);
    EXPECT_LE(ties[0].x + ties[0].w, firstSystemEnd);
}

TEST_F(StaffViewTest, RestsFillTheBar)
{
    note(480, 60, 480); // beat 2 only
    note(1920 + 1920, 60, 1920);
    create();
    const std::vector<Obj> all = objects();
    // Bar 1: quarter rest, quarter note, half rest; bar 2: a whole rest in the middle of the bar.
    EXPECT_EQ(count(all, 5), 1);
    EXPECT_EQ(count(all, 4), 2);
    const std::vector<Obj> blocks = ofType(all, {4});
    EXPECT_EQ(blocks[0].tick, 960);  // the half rest
    EXPECT_EQ(blocks[1].tick, 1920); // the whole rest
    const std::vector<Obj> lines = ofType(all, {2});
    EXPECT_EQ(blocks[0].y + blocks[0].h, lines[2].y); // a half rest sits on the middle line
    EXPECT_EQ(blocks[1].y, lines[1].y);               // a whole rest hangs from the fourth line
    golden("staff_rests.ref");

    // On screen the staff of one channel goes on with empty bars to its right edge; printing stops at the song's end.
    const Layout screen = create(0, 1, 16, 800, 600, 0, 16, 0);
    EXPECT_EQ(screen.nextBar, -1);
    const std::vector<Obj> onScreen = objects();
    EXPECT_GT(count(onScreen, 28), count(all, 28));
    int32_t right = 0;
    for (const Obj& o : ofType(onScreen, {28}))
        right = std::max(right, o.x);
    EXPECT_GT(right, 700);
    EXPECT_LE(right, 800);
}

TEST_F(StaffViewTest, RestsLongerThanABeatStartOnAMultipleOfTheirLength)
{
    note(0, 60, 480);           // bar 1: a quarter, then a quarter rest and a half rest
    note(1920 + 1440, 60, 480); // bar 2: a half rest and a quarter rest, then the quarter
    create();
    const std::vector<Obj> all = objects();
    std::vector<std::string> rests;
    // The whole rest hangs from the fourth line (y 56), the half rest sits on the middle line (y 64).
    for (const Obj& o : ofType(all, {4, 5}))
        rests.push_back((o.type == 5 ? "q@" : o.y == 56 ? "w@" : "h@") + std::to_string(o.tick));
    EXPECT_EQ(rests, (std::vector<std::string>{"q@480", "h@960", "h@1920", "q@2880"}));
}

TEST_F(StaffViewTest, ADottedQuarterAndAnEighthKeepTheirRhythmAtQuarterResolution)
{
    // Beats 1-2: a dotted quarter and an eighth, as the file holds them; beats 3-4: the same played a little off.
    note(0, 60, 720);
    note(720, 62, 240);
    note(960 + 30, 64, 660);
    note(1440 + 50, 65, 400);
    create(0, 1, 4);
    const std::vector<Obj> all = objects();
    std::vector<int32_t> heads, rests;
    for (const Obj& o : all) {
        if (isHead(o.type) && o.tick < 1920) heads.push_back(o.tick);
        if ((o.type == 4 || o.type == 5 || o.type == 6 || o.type == 7 || o.type == 8) && o.tick < 960)
            rests.push_back(o.tick);
    }
    // The dotted quarter (a quarter tied to an eighth) and the eighth at its place, with no rest between.
    ASSERT_GE(heads.size(), 3u) << listing(all);
    EXPECT_EQ(std::vector<int32_t>(heads.begin(), heads.begin() + 3), (std::vector<int32_t>{0, 480, 720}))
        << listing(all);
    EXPECT_TRUE(rests.empty()) << listing(all);
    // Played timing off the places is still smoothed to quarters: beat 3 and beat 4.
    EXPECT_EQ(std::vector<int32_t>(heads.begin() + 3, heads.end()), (std::vector<int32_t>{960, 1440})) << listing(all);

    // The dotted quarter played short: the gap to the eighth is shorter than the resolution and shows no rest.
    SmfInit(0);
    note(0, 60, 600);
    note(720, 62, 200);
    create(0, 1, 4);
    heads.clear();
    rests.clear();
    for (const Obj& o : objects()) {
        if (isHead(o.type) && o.tick < 960) heads.push_back(o.tick);
        if (o.type >= 4 && o.type <= 8 && o.tick < 960) rests.push_back(o.tick);
    }
    EXPECT_EQ(heads, (std::vector<int32_t>{0, 480, 720})) << listing(objects());
    EXPECT_TRUE(rests.empty()) << listing(objects());
}

TEST_F(StaffViewTest, ATripletIsBeamedAndNumbered)
{
    note(0, 67, 160);
    note(160, 69, 160);
    note(320, 71, 160);
    note(480, 72, 1440);
    create(0, 1, 8);
    const std::vector<Obj> all = objects();
    const std::vector<Obj> numbers = ofType(all, {33});
    ASSERT_EQ(numbers.size(), 1u);
    EXPECT_EQ(numbers[0].number, 3);
    const std::vector<Obj> beams = ofType(all, {30}), stems = ofType(all, {20});
    ASSERT_EQ(beams.size(), 2u); // one beam over the three, from stem to stem
    EXPECT_EQ(beams[0].x, stems[0].x);
    EXPECT_EQ(beams[1].x + beams[1].w, stems[2].x);
    std::vector<Obj> heads;
    for (const Obj& o : all)
        if (isHead(o.type)) heads.push_back(o);
    ASSERT_EQ(heads.size(), 4u);
    EXPECT_EQ(heads[1].tick, 160);
    EXPECT_EQ(heads[2].tick, 320);
    EXPECT_TRUE(heads[3].type == 10 || heads[3].type == 11); // a dotted half
    golden("staff_triplet.ref");
}

TEST_F(StaffViewTest, LyricsStandUnderTheirNotes)
{
    const char* words[] = {"Twin", "kle", "twin", "kle"};
    for (int i = 0; i < 4; ++i) {
        note(i * 480, 60 + 7 * (i / 2), 480);
        add(i * 480, 5, 0, 0, 0, words[i]);
    }
    add(0, -2, 0, 0, 0, {}, -1); // a C major chord
    create();
    const std::vector<Obj> all = objects();
    const std::vector<Obj> lyrics = ofType(all, {34}), chords = ofType(all, {35});
    ASSERT_EQ(lyrics.size(), 4u);
    ASSERT_EQ(chords.size(), 1u);
    std::vector<Obj> heads;
    for (const Obj& o : all)
        if (isHead(o.type)) heads.push_back(o);
    const std::vector<Obj> lines = ofType(all, {2});
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(lyrics[std::size_t(i)].text, words[i]);
        EXPECT_EQ(lyrics[std::size_t(i)].x, heads[std::size_t(i)].x);
        EXPECT_GT(lyrics[std::size_t(i)].y, lines[4].y); // below the bottom line
    }
    EXPECT_LT(chords[0].y + chords[0].h, lines[0].y);
    golden("staff_lyrics.ref");
}

TEST_F(StaffViewTest, MeasuredTextsWidenTheirColumns)
{
    note(0, 60, 480);
    note(480, 60, 480);
    add(0, 5, 0, 0, 0, "Long-winded-word");
    create();
    std::vector<Obj> before = objects();
    // The program measures every text once; the column then makes room for it.
    int32_t index = 0, kind = 0, asked = 0;
    char text[512] = {};
    SmfSetEventPixels(0, &index, 0, 0, text, &kind);
    while (index > 0) {
        ++asked;
        EXPECT_STREQ(text, "Long-winded-word");
        SmfSetEventPixels(0, &index, 200, 14, text, &kind);
    }
    EXPECT_EQ(asked, 1);
    SmfSetEventPixels(0, &index, 0, 0, text, &kind);
    EXPECT_EQ(index, 0); // nothing left to measure for this snapshot
    create();
    std::vector<Obj> after = objects();
    auto heads = [](const std::vector<Obj>& v) {
        std::vector<int32_t> xs;
        for (const Obj& o : v)
            if (isHead(o.type)) xs.push_back(o.x);
        return xs;
    };
    EXPECT_GE(heads(after)[1] - heads(after)[0], 200);
    EXPECT_LT(heads(before)[1] - heads(before)[0], 200);
}

TEST_F(StaffViewTest, AllChannelsGiveOneRowEachAndContinueOnAFurtherSheet)
{
    for (int c = 0; c < 6; ++c)
        note(0, 60 + c, 480, c == 5 ? 9 : c);
    Layout l = create(-1, 1, 16, 800, 300);
    EXPECT_EQ(l.rows, 6);
    EXPECT_EQ(l.nextRow, 2); // 128 pixels a row: two rows on 300 pixels
    EXPECT_EQ(l.nextBar, -1);
    l = create(-1, 1, 16, 800, 300, 2);
    EXPECT_EQ(l.nextRow, 4);
    l = create(-2, 1, 16, 800, 2000);
    EXPECT_EQ(l.rows, 5); // channel 10 left out
    EXPECT_EQ(l.nextRow, -1);
    // A channel without notes has nothing to show in "all"; one channel always shows its staff.
    ObjectsClose();
    ObjectsInit(4);
    SmfInit(0);
    l = create(-1);
    EXPECT_EQ(l.rows, 0);
    EXPECT_TRUE(objects().empty());
    l = create(3);
    EXPECT_EQ(l.rows, 1);
    EXPECT_EQ(l.nextBar, -1);
    EXPECT_EQ(count(objects(), 2), 5);
}

TEST_F(StaffViewTest, TheLiveDisplayChangesAtNoTickBeforeTheNextChangeItTells)
{
    note(0, 60, 480);
    note(480, 62, 240);
    note(960, 64, 1920); // over the bar line: split and tied
    note(960, 48, 240, 1);
    note(3000, 67, 120);
    for (int32_t bar = 3; bar <= 40; ++bar)
        note((bar - 1) * 1920, 72, 960);
    const Layout l = create(0, 1, 16, 400, 200);
    ASSERT_GT(l.nextBar, 1) << "the page ends before the song";
    tq::views::StaffLayout& staff = tq::views::staffView();
    EXPECT_EQ(staff.nextLiveChangeAfter(94, 0), tq::kNoLiveChange); // another sequence
    const tq::Ticks pageEnd = SmfBarBeatTickToTicks(0, l.nextBar, 1, 0);
    EXPECT_EQ(staff.nextLiveChangeAfter(0, pageEnd + 5), pageEnd + 5) << "the page turn is due";
    std::vector<tq::Ticks> told;
    tq::Ticks wakeAt = 0;
    int32_t index = -2;
    for (tq::Ticks t = 0; t <= pageEnd + 500; ++t) {
        int32_t i = -1, bar = 0;
        const int32_t k = staff.liveDisplay(0, t, i, bar);
        const bool changed = k == 3 || i != index;
        index = i;
        if (t < wakeAt) {
            EXPECT_FALSE(changed) << "changed at " << t << " before " << wakeAt;
            continue;
        }
        wakeAt = staff.nextLiveChangeAfter(0, t);
        ASSERT_GT(wakeAt, t);
        told.push_back(wakeAt);
    }
    // Each note's start and end on the page, the page's end, then nothing more.
    ASSERT_GE(told.size(), 2u);
    EXPECT_EQ(told[told.size() - 2], pageEnd);
    EXPECT_EQ(told.back(), tq::kNoLiveChange);
    for (const tq::Ticks t : {480, 720, 960})
        EXPECT_NE(std::find(told.begin(), told.end(), t), told.end()) << t;
    EXPECT_EQ(StaffGetNextLiveTick(), -1); // nothing plays
}

TEST_F(StaffViewTest, PagesFollowEachOtherToTheEndOfTheSong)
{
    for (int bar = 0; bar < 40; ++bar)
        for (int i = 0; i < 4; ++i)
            note(bar * 1920 + i * 480, 60 + i, 480);
    int32_t bar = 1, pages = 0;
    int32_t lastFirst = 0;
    while (bar > 0 && pages < 100) {
        const int32_t first = bar;
        Layout l = create(0, bar, 4, 600, 300);
        ASSERT_TRUE(l.nextBar == -1 || l.nextBar > first);
        const std::vector<Obj> all = objects();
        for (const Obj& o : all) {
            EXPECT_GE(o.x, 0);
            EXPECT_LE(o.x + std::max(0, o.type == 2 || o.type == 30 ? o.w : 0), 600);
        }
        lastFirst = first;
        bar = l.nextBar;
        ++pages;
    }
    EXPECT_EQ(bar, -1);
    EXPECT_GT(pages, 2);
    EXPECT_LE(lastFirst, 40);
}

TEST_F(StaffViewTest, InsertSnapsToGridAndStepInTheKeyAndEditsAreUndoSteps)
{
    key(0, -1);
    note(0, 60, 1920);
    create(0, 1, 16, 800, 600, 0, 8);
    // Find the staff: the first line's y; the B line (middle) in treble is 2 lines below the top.
    const std::vector<Obj> lines = ofType(objects(), {2});
    const std::vector<Obj> heads = [&] {
        std::vector<Obj> h;
        for (const Obj& o : objects())
            if (isHead(o.type)) h.push_back(o);
        return h;
    }();
    ASSERT_EQ(heads.size(), 1u);
    char start[512] = {}, pitchText[512] = {};
    int32_t mark = 0, ticks = 0, pitch = 0, channel = -1, left = 0, right = 0, top = 0, bottom = 0;
    StaffGetTicksPitchChannelAt(heads[0].x + 2, lines[2].y, start, pitchText, &mark, &ticks, &pitch, &channel, &left,
                                &right, &top, &bottom);
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(pitch, 70); // B flat in F major
    EXPECT_EQ(channel, 0);
    EXPECT_EQ(mark, 1);
    EXPECT_STREQ(start, "1:01:0000");
    // The mark: a flat and a note head, inside the area to restore.
    std::vector<int32_t> types;
    for (int32_t i = 0;; ++i) {
        int32_t index = i, type = 0, x = 0, y = 0, w = 0, h = 0;
        StaffGetDrawInsertObject(&index, &type, &x, &y, &w, &h);
        if (index < 0) break;
        types.push_back(type);
        EXPECT_GE(x, left);
        EXPECT_LE(x + w, right);
        EXPECT_GE(y, top);
        EXPECT_LE(y + h, bottom);
    }
    EXPECT_EQ(types, (std::vector<int32_t>{16, 29}));
    // Far outside any staff: no position.
    StaffGetTicksPitchChannelAt(5, 5000, start, pitchText, &mark, &ticks, &pitch, &channel, &left, &right, &top,
                                &bottom);
    EXPECT_EQ(ticks, -1);

    // Insert: bad values insert nothing and log why; a good one is one undo step.
    const size_t before = tq::engine().sequences.dataOf(0).size();
    EXPECT_EQ(StaffInsertNote(480, 64, 3, 0, 100, 0), -1);
    EXPECT_EQ(StaffInsertNote(480, 64, 4, 3, 100, 0), -1);
    EXPECT_EQ(StaffInsertNote(480, 64, 4, 0, 0, 0), -1);
    EXPECT_EQ(StaffInsertNote(480, 64, 4, 0, 128, 0), -1);
    EXPECT_EQ(StaffInsertNote(480, 128, 4, 0, 100, 0), -1);
    EXPECT_EQ(tq::engine().sequences.dataOf(0).size(), before);
    EXPECT_NE(std::find_if(tqtest::logLines().begin(), tqtest::logLines().end(),
                           [](const std::string& s) { return s.find("velocity 128") != std::string::npos; }),
              tqtest::logLines().end());
    const int32_t id = StaffInsertNote(480, 64, 8, 1, 90, 2);
    ASSERT_GT(id, 0);
    ASSERT_NE(event(id), nullptr);
    EXPECT_EQ(event(id)->length, 360);
    EXPECT_EQ(event(id)->status, 146);
    EXPECT_EQ(undoText(0), "Insert note");

    // Edit: move, step length by the grid, step velocity; nothing changed is no step.
    EXPECT_EQ(StaffEditNote(id, 960, 65, 0, 0), 0);
    EXPECT_EQ(event(id)->tick, 960);
    EXPECT_EQ(event(id)->d1, 65);
    EXPECT_EQ(StaffEditNote(id, -1, -1, 1, 0), 0);
    EXPECT_EQ(event(id)->length, 480 + 240); // 360 rounds to 480 on the eighth grid, then one step
    EXPECT_EQ(StaffEditNote(id, -1, -1, 0, -1), 0);
    EXPECT_EQ(event(id)->d2, 89);
    SmfUndo(0);
    EXPECT_EQ(event(id)->d2, 90);
    SmfUndo(0);
    SmfUndo(0);
    EXPECT_EQ(event(id)->tick, 480);
    SmfUndo(0);
    EXPECT_EQ(event(id), nullptr);
    EXPECT_EQ(StaffEditNote(99999, 0, 60, 0, 0), -1);
}

TEST_F(StaffViewTest, EventAtFindsNotesAndTexts)
{
    const int32_t n = note(0, 67, 480);
    const int32_t lyric = add(480, 5, 0, 0, 0, "la");
    note(480, 67, 480);
    create();
    const std::vector<Obj> all = objects();
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Obj& o = all[i];
        if (o.eventId != n && o.eventId != lyric) continue;
        int32_t object = -2;
        const int32_t x = o.x + 2;
        const int32_t y = o.type == 34 ? o.y + o.h - 3 : o.y + 3;
        EXPECT_EQ(StaffGetEventAt(x, y, &object), o.eventId);
        EXPECT_EQ(object, int32_t(i));
    }
    int32_t object = 0;
    EXPECT_EQ(StaffGetEventAt(790, 590, &object), -1);
    EXPECT_EQ(object, -1);
}

TEST_F(StaffViewTest, OddRequestsGiveAnEndedOrEmptyLayoutNeverACrash)
{
    for (int bar = 0; bar < 8; ++bar)
        note(bar * 1920, 60 + bar, 1920);
    struct Case
    {
        int32_t channel, firstBar, width, height, firstRow, lineHeight, grid, resolution;
    };
    for (const Case c : {Case{0, 1, 0, 0, 0, 8, 16, 4}, Case{0, -5, 800, 600, -3, 8, 7, 99},
                         Case{-1, 100000, 800, 600, 0, 8, 16, 4}, Case{-1, 1, 800, 600, 1000, 8, 16, 4},
                         Case{0, 1, 800, 600, 0, 0, 16, 4}, Case{0, 1, 800, 600, 0, 1000, 16, 4},
                         Case{99, 1, 800, 600, 0, 8, 16, 4}, Case{-7, 1, 100000, 100000, 0, 8, 32, 32}}) {
        int32_t bar = c.firstBar, row = c.firstRow, rows = -1;
        StaffCreate(0, c.channel, 0, &bar, c.width, c.height, c.grid, c.resolution, c.lineHeight, &row, &rows);
        EXPECT_TRUE(bar == -1 || bar > std::max(1, c.firstBar)) << c.channel << " " << c.firstBar;
        EXPECT_GE(rows, 0);
        for (const Obj& o : objects()) {
            EXPECT_GE(o.type, 1);
            EXPECT_LE(o.type, 36);
        }
        int32_t object = 0;
        StaffGetEventAt(-100, -100, &object);
        char a[512], b[512];
        int32_t mark, ticks, pitch, channel, l, r, t, bt;
        StaffGetTicksPitchChannelAt(10, 60, a, b, &mark, &ticks, &pitch, &channel, &l, &r, &t, &bt);
    }
    // Unknown sequences lay out nothing.
    int32_t bar = 1, row = 0, rows = -1;
    StaffCreate(77, 0, 0, &bar, 800, 600, 16, 4, 8, &row, &rows);
    EXPECT_EQ(bar, -1);
    EXPECT_TRUE(objects().empty());
}

TEST_F(StaffViewTest, RealFilesAreLaidOutPageByPageToTheEnd)
{
    for (const char* name :
         {"midi/mozart_aveverum.mid", "midi/twinkle.kar", "midi/Schubert_Standchen.mid", "midi/test.mid"}) {
        const auto path = zeltest::findTestData(name);
        if (!path) {
            GTEST_SKIP() << "test data missing: " << name;
        }
        std::ifstream in(*path, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        ASSERT_EQ(SmfLoad(0, bytes.data(), int32_t(bytes.size())), 0) << name;
        for (int32_t channel : {-2, -1, 0}) {
            int32_t bar = 1, pages = 0, heads = 0, row = 0;
            while (bar > 0 && pages < 1000) {
                const int32_t first = bar;
                Layout l = create(channel, bar, 8, 900, 700, row);
                ASSERT_TRUE(l.nextBar == -1 || l.nextBar > first || l.nextRow >= 0) << name;
                for (const Obj& o : objects()) {
                    if (isHead(o.type)) {
                        ++heads;
                        ASSERT_NE(event(o.eventId), nullptr);
                    }
                    ASSERT_GE(o.type, 1);
                    ASSERT_LE(o.type, 36);
                }
                if (l.nextRow >= 0) {
                    row = l.nextRow;
                    bar = first;
                } else {
                    row = 0;
                    bar = l.nextBar;
                }
                ++pages;
            }
            EXPECT_EQ(bar, -1) << name << " channel " << channel;
            if (channel != 0) {
                EXPECT_GT(heads, 0) << name;
            }
        }
    }
}

} // namespace
