/*
 * Drives the event list through the engine's calls and compares what a page shows. list lays out a
 * page of a sequence under its filters, and cell and rowTexts then read from the page laid out
 * last, so the tests call list again after an edit before they look at cells. Cells are numbered
 * row by row, six to a row, with the header as row 0. One test uses a layout object directly, to
 * check which row follows the playing tick and when it changes next.
 */
#include "EngineFixture.h"

#include "engine/views/EventListView.h"

#include <string>
#include <vector>

namespace {

class EventListViewTest : public tqtest::EngineTest
{
  protected:
    // first and tick go in as the wanted start of the page and come back as the start really used;
    // count is the number of events that pass the filters, and rows includes the header.
    struct Layout
    {
        int32_t first = 0, tick = 0, count = 0, rows = 0;
    };
    struct Cell
    {
        int32_t index, eventId, status, row, column;
        std::string text;
        int32_t left, top, width, height;
    };
    // The width is fixed at 600, which the column check relies on. A channel, type or bar length
    // of 0 leaves that filter off.
    static Layout list(int32_t seq, int32_t first, int32_t tick, int32_t height, int32_t channel = 0, int32_t type = 0,
                       int32_t barOffset = 0, int32_t barLength = 0)
    {
        Layout l;
        l.first = first;
        l.tick = tick;
        EventListCreate(seq, barOffset, barLength, &l.first, &l.tick, 600, height, channel, type, &l.count, &l.rows);
        return l;
    }
    // The text starts as "x", so an empty cell passes only if the call really writes an empty
    // string. The index is handed over by pointer too and comes back as -1 for a cell outside the
    // page.
    static Cell cell(int32_t index)
    {
        Cell c{index, 0, 0, 0, 0, {}, 0, 0, 0, 0};
        char text[1024] = "x";
        EventListGetElement(&c.index, &c.eventId, &c.status, &c.row, &c.column, text, &c.left, &c.top, &c.width,
                            &c.height);
        c.text = text;
        return c;
    }
    static std::vector<std::string> rowTexts(int32_t row)
    {
        std::vector<std::string> out;
        for (int32_t c = 0; c < 6; ++c)
            out.push_back(cell(row * 6 + c).text);
        return out;
    }
    // Uses the meter of sequence 0, so the result suits only events of that sequence. In 4/4,
    // at(2) is 1920.
    static int32_t at(int32_t bar, int32_t beat = 1, int32_t tick = 0)
    {
        return SmfBarBeatTickToTicks(0, bar, beat, tick);
    }
};

TEST_F(EventListViewTest, RowsShowEveryKindWithTheHeaderFirst)
{
    const int32_t note = SmfAddEventNoPointer(0, at(1, 2, 10), 144 + 2, 60, 100, 0, "");
    SmfAddEventNoPointer(0, at(1), 176 + 9, 7, 90, 0, "");
    SmfAddEventNoPointer(0, at(2), 192, 5, 0, 0, "");
    SmfAddEventNoPointer(0, at(2), 5, 0, 0, 0, "la");
    SmfAddEventNoPointer(0, at(3), -2, 0, 0, -1, "Am7");
    // The tempo is stored as microseconds per quarter note: 60000000 / 500000 gives the 120 shown
    // in the list.
    SmfAddEventNoPointer(0, at(3), 81, 500000, 0, 0, "");
    // A height of 180 at 18 a row gives ten rows: the header, six events and three empty ones.
    const Layout l = list(0, 1, -1, 10 * 18);
    EXPECT_EQ(l.count, 6);
    EXPECT_EQ(l.rows, 10);
    EXPECT_EQ(l.first, 1);
    EXPECT_EQ(l.tick, 0);

    // Rows go by time and not by the order of adding, and within bar 2 the lyric precedes the
    // patch added before it. Channels show from 1, so status 146 reads as channel 3, and the note
    // added with length 0 shows a length of one beat.
    const std::vector<std::vector<std::string>> golden = {
        {"Time", "Chan", "Event", "Value 1", "Value 2", "Length"},
        {"1:01:0000", "10", "Controller", "7", "90", ""},
        {"1:02:0010", "3", "Note", "60", "100", "0:01:0000"},
        {"2:01:0000", "", "Lyrics", "la", "", ""},
        {"2:01:0000", "1", "Patch", "5", "", ""},
        {"3:01:0000", "", "Chord", "Am7", "", ""},
        {"3:01:0000", "", "Tempo", "120", "", ""},
        {"", "", "", "", "", ""},
    };
    for (std::size_t r = 0; r < golden.size(); ++r)
        EXPECT_EQ(rowTexts(int32_t(r)), golden[r]) << "row " << r;

    const Cell header = cell(3);
    EXPECT_LT(header.eventId, 0);
    // Index 15 is row 2, column 3, the pitch of the note. Its top is 2 * 18 = 36.
    const Cell noteValue = cell(2 * 6 + 3);
    EXPECT_EQ(noteValue.eventId, note);
    EXPECT_EQ(noteValue.status, 146);
    EXPECT_EQ(noteValue.row, 2);
    EXPECT_EQ(noteValue.column, 3);
    EXPECT_EQ(noteValue.top, 36);
    EXPECT_EQ(noteValue.height, 18);
    EXPECT_EQ(cell(8 * 6).eventId, -1); // a row without an event
    // The columns cover the width without gaps.
    int32_t left = 0;
    for (int32_t c = 0; c < 6; ++c) {
        const Cell x = cell(6 + c);
        EXPECT_EQ(x.left, left);
        left += x.width;
    }
    EXPECT_EQ(left, 600);

    // Ten rows of six cells take the indexes 0 to 59, so 60 is the first one past the page.
    Cell past = cell(60);
    EXPECT_EQ(past.index, -1);
    // One pixel inside column 4 and y = 41, which lies in row 2 (36 to 53), give index 16. The
    // next check, at y = 181, is below the last row, which ends at 179.
    EXPECT_EQ(EventListGetElementAt(cell(2 * 6 + 4).left + 1, 2 * 18 + 5), 2 * 6 + 4);
    EXPECT_EQ(EventListGetElementAt(5, 10 * 18 + 1), -1);
}

TEST_F(EventListViewTest, PagesStartAtANumberOrATickAndStayInRange)
{
    for (int32_t i = 0; i < 50; ++i)
        SmfAddEventNoPointer(0, i * 100, 144, 60, 100, 0, "");
    // A first of -1 means that the tick picks the start.
    struct Case
    {
        int32_t first, tick;
        int32_t wantFirst, wantTick;
    };
    // Event n lies at tick (n - 1) * 100. Number 20 is therefore tick 1900, and tick 1950 falls
    // between events and moves on to number 21 at 2000. Numbers below 1 give the first event;
    // numbers or ticks past the end give the last, number 50 at 4900.
    const Case cases[] = {{1, -1, 1, 0},      {0, -1, 1, 0},        {-5, -1, 1, 0}, {20, -1, 20, 1900},
                          {80, -1, 50, 4900}, {-1, 1950, 21, 2000}, {-1, 0, 1, 0},  {-1, 99999, 50, 4900}};
    for (const Case& c : cases) {
        const Layout l = list(0, c.first, c.tick, 5 * 18);
        EXPECT_EQ(l.first, c.wantFirst) << c.first << "," << c.tick;
        EXPECT_EQ(l.tick, c.wantTick) << c.first << "," << c.tick;
        EXPECT_EQ(l.count, 50);
        EXPECT_EQ(l.rows, 5);
    }
    list(0, 20, -1, 5 * 18);
    EXPECT_EQ(rowTexts(1)[0], timeText(0, 1900));
    // Row 1 shows event 20, so row 4 shows event 23 at tick 2200.
    EXPECT_EQ(rowTexts(4)[0], timeText(0, 2200));
}

TEST_F(EventListViewTest, FiltersByKindRowChannelAndBars)
{
    SmfAddEventNoPointer(0, at(1), 144 + 0, 60, 100, 0, ""); // notes
    SmfAddEventNoPointer(0, at(1), 176 + 1, 7, 100, 0, "");  // controllers
    SmfAddEventNoPointer(0, at(2), 192 + 1, 3, 0, 0, "");    // patches
    SmfAddEventNoPointer(0, at(2), 224 + 0, 100, 0, 0, "");  // wheel
    SmfAddEventNoPointer(0, at(2), 208 + 3, 10, 0, 0, "");   // aftertouch
    SmfAddEventNoPointer(0, at(3), 81, 600000, 0, 0, "");    // tempo
    SmfAddEventNoPointer(0, at(3), -1, 0, 0, 0, "F0 7E F7"); // system exclusive
    SmfAddEventNoPointer(0, at(3), 6, 0, 0, 0, "Verse");     // markers and texts
    SmfAddEventNoPointer(0, at(4), 1, 0, 0, 0, "hello");
    SmfAddEventNoPointer(0, at(4), -2, 0, 0, -1, "C");     // chords
    SmfAddEventNoPointer(0, at(4), -4, 0, 0, 0, "Main A"); // styles and parts
    SmfAddEventNoPointer(0, at(5), -5, 3, 0, 0, "");       // multi voices
    // Row 0 lets everything through. Wheel and aftertouch share row 4, markers and texts share row
    // 7, and the other rows have one event each, so rows 1 to 10 add up to the 12 of row 0.
    const int32_t wantByRow[11] = {12, 1, 1, 1, 2, 1, 1, 2, 1, 1, 1};
    for (int32_t row = 0; row < 11; ++row)
        EXPECT_EQ(list(0, 1, -1, 200, 0, row).count, wantByRow[row]) << "type row " << row;
    EXPECT_EQ(list(0, 1, -1, 200, 2).count, 2); // channel 2: controller and patch
    EXPECT_EQ(rowTexts(1)[2], "Controller");
    EXPECT_EQ(rowTexts(2)[2], "Patch");
    EXPECT_EQ(list(0, 1, -1, 200, 2, 3).count, 1);
    EXPECT_EQ(list(0, 1, -1, 200, 0, 0, 1, 2).count, 6); // bars 2 and 3
    EXPECT_EQ(rowTexts(1)[0], "2:01:0000");
    // Bars 2 and 3 hold no note, so the kind filter and the bar range together leave nothing.
    EXPECT_EQ(list(0, 1, -1, 200, 0, 1, 1, 2).count, 0);
}

TEST_F(EventListViewTest, AFilteredListFollowsEditsAndUndo)
{
    for (int32_t i = 0; i < 10; ++i)
        SmfAddEventNoPointer(0, i * 480, 176, 7, i, 0, "");
    EXPECT_EQ(list(0, 1, -1, 200, 0, 2).count, 10);
    // Tick 5000 lies after the last of the ten, at 4320, so the new event is number 11 and a page
    // starting there shows it in row 1.
    const int32_t added = SmfAddEventNoPointer(0, 5000, 176, 10, 64, 0, "");
    EXPECT_EQ(list(0, 1, -1, 200, 0, 2).count, 11);
    SmfSetEventValue2(0, added, "33");
    list(0, 11, -1, 200, 0, 2);
    EXPECT_EQ(rowTexts(1)[4], "33");
    SmfUndo(0);
    list(0, 11, -1, 200, 0, 2);
    EXPECT_EQ(rowTexts(1)[4], "64");
    // The first undo took back only the value; this one takes back the adding.
    SmfUndo(0);
    EXPECT_EQ(list(0, 1, -1, 200, 0, 2).count, 10);
}

TEST_F(EventListViewTest, PlayingRowFollowsTheTickAndTurnsThePage)
{
    tq::views::EventListLayout layout;
    auto data = std::make_shared<tq::SequenceData>();
    for (int32_t i = 0; i < 10; ++i) {
        tq::Event e;
        e.id = 100 + i;
        e.tick = i * 100;
        e.status = 144;
        e.d1 = 60;
        e.d2 = 90;
        data->insert(e);
    }
    tq::views::EventListRequest q;
    q.seq = 0;
    q.firstEventNr = 3;
    q.width = 400;
    q.height = 4 * 18; // header and three events: 3, 4, 5 (ticks 200..400)
    layout.create(data, true, q);
    struct Case
    {
        tq::SeqId seq;
        tq::Ticks tick;
        int32_t row;
    };
    // Before the page's first event there is no row (-1). An event's row holds until the next
    // event's tick, so 499 is still row 3. From 500, the tick of the first event after the page,
    // the answer is row 4, one past the last, which calls for the next page. Another sequence
    // gives -1.
    const Case cases[] = {{0, 0, -1},  {0, 199, -1}, {0, 200, 1},  {0, 250, 1}, {0, 300, 2},
                          {0, 499, 3}, {0, 500, 4},  {0, 5000, 4}, {1, 300, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(layout.rowPlayingAt(c.seq, c.tick), c.row) << c.seq << "," << c.tick;
    EXPECT_EQ(EventListGetLiveDisplay(), -1); // the engine plays nothing

    // The row changes at no tick before the next change the layout tells, and at each one told.
    std::vector<tq::Ticks> told;
    tq::Ticks wakeAt = 0;
    // A value that rowPlayingAt is not expected to give, so the first look at tick 0 counts as a
    // change.
    int32_t row = -2;
    for (tq::Ticks t = 0; t <= 1000; ++t) {
        const int32_t r = layout.rowPlayingAt(0, t);
        const bool changed = r != row;
        row = r;
        // Until the announced tick the row has to stay as it is. An early change would mean that a
        // display sleeping until wakeAt shows the wrong row.
        if (t < wakeAt) {
            EXPECT_FALSE(changed) << "changed at " << t << " before " << wakeAt;
            continue;
        }
        EXPECT_TRUE(changed || t == 0) << t;
        wakeAt = layout.nextRowChangeAfter(0, t);
        // An answer not later than t would make a caller that sleeps until that tick wake again
        // and again without getting on.
        ASSERT_GT(wakeAt, t);
        told.push_back(wakeAt);
    }
    EXPECT_EQ(told, (std::vector<tq::Ticks>{200, 300, 400, 500, tq::kNoLiveChange}));
    EXPECT_EQ(layout.nextRowChangeAfter(1, 0), tq::kNoLiveChange); // another sequence
    EXPECT_EQ(EventListGetNextLiveTick(), -1);
}

TEST_F(EventListViewTest, AMissingSequenceListsNothingWithAFilter)
{
    // A style slot that holds no style: every filter gives an empty list.
    for (int32_t channel : {0, 10})
        for (int32_t type : {0, 2}) {
            const Layout l = list(177, 1, 0, 200, channel, type);
            EXPECT_EQ(l.count, 0) << channel << " " << type;
        }
}

} // namespace
