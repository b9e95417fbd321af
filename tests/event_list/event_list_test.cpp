// The event list: the grid's listing, paging, cursor and colours, in-place editing of the cells with the
// engine's value stepping, the audition, and the event dialogs.

#include "playback/playback_test_support.h"

#include "core/CWindowWithItems.h"
#include "event_list/EventType.h"
#include "event_list/NoteGenerator.h"
#include "event_list/Part.h"
#include "event_list/SeqEventList.h"
#include "event_list/Timesignature.h"
#include "event_list/UndefinedVoice.h"
#include "live_keys/Chord.h"

#include "documents/Documents.h"
#include "shell/AppCommands.h"
#include "style_editor/StyleEditor.h"
#include "support/TestData.h"

#include "core/ViewRegistry.h"
#include "platform/Dialogs.h"
#include "platform/FolderItem.h"
#include "platform/Picture.h"

#include <QComboBox>
#include <QTimer>

#include <array>
#include <set>
#include <string>
#include <vector>

using namespace playbacktest;

namespace {

// Base of the event list tests. The helpers work the grid as a user does, by clicking on cells and
// typing into the edit field, and then read the result from the engine's own calls. The windows
// are single shared instances, so a dialog that a test opens has to be closed before the test
// ends.
class EventListTest : public PlaybackTest
{
  protected:
    void SetUp() override
    {
        PlaybackTest::SetUp();
        // Dialogs are answered from a script during a test: an expected message or cancel is
        // announced first, so that no real dialog waits for a user.
        plat::DialogScript::enable(true);
        GlobalStuff::ProductCode = 1;
    }
    void TearDown() override
    {
        plat::DialogScript::enable(false);
        PlaybackTest::TearDown();
    }

    // The event list window, current and listed from its first event.
    SeqEventList& openList()
    {
        // The window is shown and made current before the listing, because the listing depends on
        // the size of the grid and fills the cells that the cell helper reads.
        SeqEventList& w = SeqEventList::instance();
        w.Show();
        GlobalStuff::SetWindow(zel::WindowCode::EventList);
        w.EventList.ListEvents(1);
        return w;
    }
    // What the engine reports about one cell: the event it belongs to, its text, and its place in
    // pixels relative to the grid.
    struct Cell
    {
        int32_t eventId = 0, status = 0, row = 0, column = 0, left = 0, top = 0, width = 0, height = 0;
        std::string text;
    };
    // Cells are numbered row * 6 + column, with row 0 for the headers. The query names no grid, so
    // it answers for the listing made last, and the style editor's test uses it as well.
    static Cell cell(int32_t element)
    {
        Cell c;
        std::array<char, 1024> text{};
        EventListGetElement(&element, &c.eventId, &c.status, &c.row, &c.column, text.data(), &c.left, &c.top, &c.width,
                            &c.height);
        c.text = text.data();
        return c;
    }
    // A plain click in the middle of a cell of the grid.
    static void click(::EventList& grid, int32_t row, int32_t column)
    {
        const Cell c = cell(row * 6 + column);
        // The click state is shared, so an earlier right click is cleared before the press.
        // Otherwise this click could start an audition.
        plat::IsContextualClick(false);
        grid.Event_MouseDown(c.left + c.width / 2, c.top + c.height / 2);
        grid.Event_MouseUp(c.left + c.width / 2, c.top + c.height / 2);
    }
    // Two clicks on a cell: the first moves the cursor there, the second opens its editor.
    static void edit(SeqEventList& w, int32_t row, int32_t column)
    {
        // On a row that already has the cursor one click is enough to open the editor, so the
        // first click is left out there.
        if (w.EventList.CursorRow != row) click(w.EventList, row, column);
        click(w.EventList, row, column);
    }
    static void typeAndReturn(SeqEventList& w, const std::string& text)
    {
        // Return is sent as a key event, since that is what makes the window write the text into
        // the event and hide the field.
        w.txtEdit.Text(text);
        w.txtEdit_KeyDown("\r");
    }
    static std::string value2(int32_t id)
    {
        char buf[512] = {};
        SmfGetEventValue2(0, id, buf);
        return buf;
    }
    static std::string value1(int32_t id)
    {
        char buf[1024] = {};
        SmfGetEventValue1(0, &id, buf);
        return buf;
    }
    // Reads one pixel of what was drawn and turns the Qt colour into the platform layer's form, so
    // that the two can be compared.
    static plat::Color pixel(plat::Canvas& c, int x, int y)
    {
        const QColor q = surface(c).pixelColor(x, y);
        return plat::RGB(q.red(), q.green(), q.blue());
    }
};

TEST_F(EventListTest, StatusCodesGiveTheColourAndTheTypeOption)
{
    EventType& dialog = EventType::instance();
    struct Case
    {
        int32_t status;
        uint32_t colour;
        // The radio button that belongs to the status, or null for a kind the dialog doesn't
        // offer.
        plat::RadioButton* option;
    };
    const Case cases[] = {
        {144, 0x000000, &dialog.optNote},
        {146, 0x000000, &dialog.optNote},
        {128 + 5, 0x7F007F, &dialog.optNote},
        {160, 0x7F007F, &dialog.optKeyAft},
        {176 + 3, 0x0000C8, &dialog.optController},
        {192 + 15, 0x0000C8, &dialog.optPatch},
        {208, 0x7F007F, &dialog.optChanAft},
        {239, 0x7F007F, &dialog.optWheel},
        {1, 0x7F007F, &dialog.optText},
        {2, 0x7F007F, &dialog.optCopyright},
        {5, 0x7F007F, &dialog.optLyrics},
        {6, 0x7F0000, &dialog.optMarker},
        {81, 0x7F0000, &dialog.optTempo},
        {88, 0x7F0000, &dialog.OptTimesig},
        {-1, 0x7F007F, &dialog.optSysex},
        {-2, 0x7F0000, &dialog.optChord},
        {-3, 0x7F0000, &dialog.optStyle},
        {-4, 0x7F0000, &dialog.optPart},
        {-5, 0x7F0000, &dialog.optVoice},
        {-6, 0x000000, nullptr},
        {-7, 0x7F007F, &dialog.optMelody},
        {-8, 0x7F007F, nullptr},
        {-9, 0x7F007F, nullptr},
        {-10, 0x7F007F, nullptr},
        {-11, 0x7F007F, &dialog.optNoteGenerator},
        {89, 0x7F007F, nullptr},
    };
    for (const Case& c : cases) {
        // Channel messages count by their kind, whatever the channel: 144 and 146 are both notes,
        // and 239 is the pitch wheel on the last channel.
        EXPECT_EQ(::EventList::TextColourFor(c.status, false), c.colour) << c.status;
        EXPECT_EQ(dialog.OptionFor(c.status), c.option) << c.status;
    }
    EXPECT_EQ(::EventList::TextColourFor(176, true), 0x000000u); // header cells are black
    dialog.Close();
}

TEST_F(EventListTest, AtTheUsualWidthTheEventColumnHoldsTheKindNames)
{
    add(0, 88, 4, 2);
    add(0, 81, 500000);
    // With these three events the rows hold one long, one middling and one short kind name.
    add(0, 0x90, 60, 100);
    SeqEventList& w = openList();
    w.Width(500);
    // Column widths are worked out while listing, so the grid is listed again after the window's
    // width has changed.
    w.EventList.ListEvents(1);
    // A picture of one pixel is enough here, as it is only used to measure text and nothing is
    // drawn on it.
    plat::Picture probe(1, 1);
    plat::Graphics& g = probe.Graphics();
    g.TextFont("System");
    // The kind names of the rows are measured in bold, the headers further down in plain type.
    g.Bold(true);
    std::set<std::string> kinds;
    for (int32_t row = 1; row <= 3; ++row) {
        const Cell c = cell(row * 6 + 2);
        kinds.insert(c.text);
        // Four pixels of the column are kept free, so that the text doesn't touch the lines at its
        // sides.
        EXPECT_LE(g.StringWidth(c.text), c.width - 4) << c.text << " in a column of " << c.width;
    }
    // Makes sure that the three rows really were the intended kinds, as a wrong or empty text
    // would fit just as well.
    EXPECT_EQ(kinds, (std::set<std::string>{"Timesignature", "Tempo", "Note"}));
    g.Bold(false);
    for (int32_t column = 0; column < 6; ++column) {
        const Cell c = cell(column);
        EXPECT_LE(g.StringWidth(c.text), c.width - 4) << "header " << c.text << " in a column of " << c.width;
    }
}

TEST_F(EventListTest, ListingPagesScrollsAndMovesTheCursor)
{
    // A note every 120 ticks: event number n stands at tick (n - 1) * 120, which gives the
    // expected ticks below.
    for (int32_t i = 0; i < 100; ++i)
        add(i * 120, 0x90, 60, 100);
    SeqEventList& w = openList();
    ::EventList& grid = w.EventList;
    EXPECT_EQ(grid.EventCount, 100);
    ASSERT_GT(grid.NumberOfRows, 5);
    const int32_t rows = grid.NumberOfRows;
    // A row is 18 pixels high, and only whole rows count.
    EXPECT_EQ(rows, grid.Height() / 18);
    EXPECT_EQ(grid.LastRowFilled, rows);
    // The scroll range leaves up to four rows free below the last event.
    EXPECT_EQ(w.EventListScrollBar.Maximum(), 100 - rows + 4);
    EXPECT_EQ(w.EventListScrollBar.Value(), 0);
    // A page is one row less than the grid holds, so the last row of one page comes back as the
    // first of the next.
    EXPECT_EQ(w.EventListScrollBar.PageStep(), rows - 1);

    w.Event_KeyDown(std::string(1, char(12))); // page down
    // From event 1 a page moves on by rows - 1, which makes event number rows the first one.
    EXPECT_EQ(grid.FirstRowEventNr, rows);
    EXPECT_EQ(grid.FirstRowTicks, (rows - 1) * 120);
    w.Event_KeyDown(std::string(1, char(11))); // page up
    EXPECT_EQ(grid.FirstRowEventNr, 1);

    // The cursor: down to the last row, then one more scrolls by one event.
    grid.SetCursor(rows - 1);
    // Character 31 is the down arrow and 30 the up arrow. Inside the page they move the cursor,
    // and at its edge they scroll the list by one.
    EXPECT_EQ(grid.CursorRow, rows - 1);
    w.Event_KeyDown(std::string(1, char(31)));
    EXPECT_EQ(grid.FirstRowEventNr, 2);
    grid.SetCursor(1);
    w.Event_KeyDown(std::string(1, char(30)));
    EXPECT_EQ(grid.FirstRowEventNr, 1);
    // The cursor row is drawn in the cursor colour, other rows white.
    const Cell c = cell(1 * 6 + 2);
    EXPECT_EQ(grid.CursorEventId, c.eventId);
    EXPECT_EQ(pixel(grid, c.left + 3, c.top + 2), plat::RGB(164, 255, 255));
    const Cell other = cell(2 * 6 + 2);
    EXPECT_EQ(pixel(grid, other.left + 3, other.top + 2), plat::RGB(255, 255, 255));

    // The scroll bar lists from its value; a filter keeps the tick and moves the start back to fill the page.
    w.EventListScrollBar.Value(50);
    // The scroll value counts from 0 and event numbers from 1, so 50 shows event 51 first.
    EXPECT_EQ(grid.FirstRowEventNr, 51);
    // One tick after the last note, so that the controller is the very last event and the filter
    // has exactly one row to show.
    add(99 * 120 + 1, 0xB0, 7, 100);
    w.popIncludeTypes.ListIndex(2); // controllers
    EXPECT_EQ(grid.EventCount, 1);
    EXPECT_EQ(grid.FirstRowEventNr, 1);
    EXPECT_EQ(grid.LastRowFilled, 1);

    // Delete and insert at the cursor.
    w.popIncludeTypes.ListIndex(0);
    grid.ListEvents(1);
    grid.SetCursor(1);
    // Remembered so that the deletion can be seen to put the cursor on another event.
    const int32_t first = grid.CursorEventId;
    w.Event_KeyDown("D"); // upper case does nothing
    EXPECT_EQ(grid.EventCount, 101);
    w.Event_KeyDown("d");
    EXPECT_EQ(grid.EventCount, 100);
    EXPECT_NE(grid.CursorEventId, first);
    w.Event_KeyDown("i");
    EXPECT_EQ(grid.EventCount, 101);
}

TEST_F(EventListTest, CellsAreEditedInPlaceAndUndone)
{
    // One beat and ten ticks into the first bar. The controller of the next line stands at the
    // start of the second bar, so the note is listed first.
    const int32_t note = add(barTick(1) + 480 + 10, 0x90, 60, 100);
    const int32_t controller = add(barTick(2), 0xB2, 7, 64);
    SeqEventList& w = openList();
    ASSERT_EQ(cell(6 + 2).text, "Note");

    // Time: the field lies over the cell with the bar part selected and the wheel three pixels to its right.
    edit(w, 1, 0);
    const Cell time = cell(6);
    ASSERT_TRUE(w.txtEdit.Visible());
    // Bar, beat and tick, with bar and beat counted from 1: 480 ticks into the bar is beat 2, and
    // 10 remain.
    EXPECT_EQ(w.txtEdit.Text(), "1:02:0010");
    EXPECT_EQ(w.txtEdit.Left(), w.EventList.Left() + time.left);
    EXPECT_EQ(w.txtEdit.Top(), w.EventList.Top() + time.top);
    EXPECT_EQ(w.txtEdit.Width(), time.width);
    // Position 0 with length 1 selects the "1" in front of the colon, so a step of the wheel acts
    // on the bar.
    EXPECT_EQ(w.txtEdit.SelStart(), 0);
    EXPECT_EQ(w.txtEdit.SelLength(), 1);
    EXPECT_TRUE(w.SpinWheel.Visible());
    EXPECT_EQ(w.SpinWheel.Left(), w.txtEdit.Left() + w.txtEdit.Width() + 3);
    // The wheel is centred on the height of the field. The half is worked out as a fraction and
    // cut to a whole pixel only at the end.
    EXPECT_EQ(w.SpinWheel.Top(), int(w.txtEdit.Top() - (w.SpinWheel.Height() - w.txtEdit.Height()) / 2.0));
    EXPECT_EQ(w.Focus(), &w.txtEdit);
    // The engine's value stepping moves the selected part.
    w.EventValueScroll(1);
    EXPECT_EQ(w.txtEdit.Text(), "2:02:0010");
    typeAndReturn(w, w.txtEdit.Text());
    EXPECT_FALSE(w.txtEdit.Visible());
    EXPECT_FALSE(w.SpinWheel.Visible());
    // The note has moved on by one bar and now lies behind the controller, so the two rows have
    // changed places.
    EXPECT_EQ(SmfGetEventTicks(0, note), barTick(2) + 480 + 10);

    // The note is now the second row. Velocity, channel and length.
    ASSERT_EQ(cell(2 * 6 + 2).eventId, note);
    struct Case
    {
        int32_t column;
        std::string text;
    };
    // The order matters for the undo steps at the end: after the time come velocity, channel and
    // length, each as a step of its own.
    for (const Case& c : {Case{4, "90"}, Case{1, "5"}, Case{5, "0:02:0000"}}) {
        edit(w, 2, c.column);
        ASSERT_TRUE(w.txtEdit.Visible()) << c.column;
        typeAndReturn(w, c.text);
    }
    EXPECT_EQ(value2(note), "90");
    // Channels are shown from 1 and stored from 0, so a typed 5 becomes 4 in the status byte.
    EXPECT_EQ(SmfGetEventStatus(0, note), 0x94);
    char length[512] = {};
    SmfGetEventNoteLengthA(0, note, length);
    EXPECT_EQ(std::string(length), "0:02:0000");
    EXPECT_EQ(cell(2 * 6 + 4).text, "90");

    // The spin wheel steps a value; a cell left as it was is not written back (no undo step).
    edit(w, 2, 4);
    w.EventValueScroll(1);
    EXPECT_EQ(w.txtEdit.Text(), "91");
    typeAndReturn(w, "91");
    EXPECT_EQ(value2(note), "91");
    // Puts a named step on top of the undo list. If the unchanged cell were written back, a newer
    // step would cover it and its description would not be read below.
    SmfSaveBatchMut(0, "marker");
    edit(w, 1, 3); // the controller's number keeps its full text
    EXPECT_EQ(w.txtEdit.Text(), "7");
    typeAndReturn(w, "7");
    char after[512] = {};
    SmfGetUndoDescription(0, after);
    EXPECT_EQ(std::string(after), "marker");
    EXPECT_EQ(value1(controller), "7");

    // Undo takes the edits back one by one.
    SmfUndo(0);
    SmfUndo(0);
    // The first undo took back the named step, the second the change from 90 to 91.
    EXPECT_EQ(value2(note), "90");
    SmfUndo(0);
    SmfUndo(0);
    SmfUndo(0);
    // Length, channel and velocity were taken back in this order, so the note has its first
    // velocity again. The time edit is the last one left.
    EXPECT_EQ(value2(note), "100");
    SmfUndo(0);
    EXPECT_EQ(SmfGetEventTicks(0, note), barTick(1) + 480 + 10);
}

TEST_F(EventListTest, TheTypeFilterShowsOneAmpersandAndFiltersByTheRowPicked)
{
    SeqEventList& w = openList();
    // The Qt box behind the control is looked at directly, because it holds the texts as the user
    // sees them.
    auto* box = qobject_cast<QComboBox*>(w.popIncludeTypes.widget());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->itemText(4).toStdString(), "Wheel & Aftertouch");
    EXPECT_EQ(box->itemText(5).toStdString(), "Tempo & TimeSign");
    EXPECT_EQ(box->itemText(9).toStdString(), "Styles & Variations");
    for (int row = 0; row < box->count(); ++row)
        EXPECT_EQ(box->itemText(row).toStdString().find("&&"), std::string::npos) << row;
    // The row the user picks in the menu: its text and its filter.
    add(0, 0xE0, 0, 64);
    add(10, 0x90, 60, 100);
    // Picks the row through Qt, as the menu does, and not through the control's own ListIndex.
    box->setCurrentIndex(4);
    // The control's text keeps the doubled ampersand although the box shows a single one. Code
    // that compares this text has to use the doubled form.
    EXPECT_EQ(w.popIncludeTypes.Text(), "Wheel && Aftertouch");
    EXPECT_EQ(w.EventList.SelectedType, 4);
    // Of the two events only the pitch wheel belongs to row 4. The note is filtered out.
    EXPECT_EQ(w.EventList.EventCount, 1);
}

TEST_F(EventListTest, TheChannelFilterIsWholeAtTheDefaultWidth)
{
    // Set before the window is opened, because the window takes its width from here.
    GlobalStuff::seqEventListWidth = 500; // the configured default
    SeqEventList& w = openList();
    QWidget* channels = w.popIncludeChannels.widget();
    const QRect shown = channels->geometry().intersected(w.content()->rect());
    // The part of the pop-up inside the window equals the whole pop-up only if nothing of it is
    // cut off.
    EXPECT_EQ(shown, channels->geometry()) << "the channel pop-up reaches past the window's right edge";
    EXPECT_GE(w.Width(), w.popIncludeChannels.Left() + w.popIncludeChannels.Width());
}

TEST_F(EventListTest, ARealSongIsPagedEditedAndUndone)
{
    // The song is a data file that need not be there. Without it the test is skipped and doesn't
    // fail.
    ZEL_TESTDATA_OR_SKIP(file, "midi/Schubert_Standchen.mid");
    ASSERT_TRUE(GlobalStuff::LoadMidiFile(plat::FolderItem::FromPath(file), 0));
    SeqEventList& w = openList();
    ::EventList& grid = w.EventList;
    // More than four pages of events, so the three page-downs below are not stopped by the end of
    // the list.
    ASSERT_GT(grid.EventCount, 4 * grid.NumberOfRows);
    for (int page = 0; page < 3; ++page)
        w.Event_KeyDown(std::string(1, char(12)));
    // Three pages of rows - 1 events each, counted from event 1.
    EXPECT_EQ(grid.FirstRowEventNr, 1 + 3 * (grid.NumberOfRows - 1));
    // The first note on the page.
    int32_t row = 1;
    // Statuses 144 to 159 are note-ons on the sixteen channels. The search ends at the bottom of
    // the page at the latest.
    while (row < grid.NumberOfRows && (cell(row * 6).status < 144 || cell(row * 6).status > 159))
        ++row;
    ASSERT_LT(row, grid.NumberOfRows);
    const int32_t note = cell(row * 6).eventId;
    const int32_t tick = SmfGetEventTicks(0, note);
    const std::string velocity = value2(note);
    // The new velocity has to differ from the old one, as a cell left unchanged makes no undo step
    // and the second undo below would then go too far.
    const std::string newVelocity = velocity == "33" ? "34" : "33";

    edit(w, row, 4);
    typeAndReturn(w, newVelocity);
    EXPECT_EQ(value2(note), newVelocity);
    // A velocity edit doesn't move the event, so the row still shows the same note and the next
    // edit reaches it.
    ASSERT_EQ(cell(row * 6).eventId, note);
    edit(w, row, 0);
    w.EventValueScroll(1); // one bar on
    typeAndReturn(w, w.txtEdit.Text());
    // Compared in bars and not in ticks, so the check needs no knowledge of the song's time
    // signature.
    EXPECT_EQ(SmfTicksToBars(0, SmfGetEventTicks(0, note)), SmfTicksToBars(0, tick) + 1);

    AppCommands::_EditUndo_Action();
    // The last edit is taken back first: the time here, the velocity with the next undo.
    EXPECT_EQ(SmfGetEventTicks(0, note), tick);
    AppCommands::_EditUndo_Action();
    EXPECT_EQ(value2(note), velocity);
    // Undo lists the events again but has to keep the page and the row, or the user would lose the
    // place in a long song.
    EXPECT_EQ(grid.FirstRowEventNr, 1 + 3 * (grid.NumberOfRows - 1));
    EXPECT_EQ(cell(row * 6).eventId, note);
    EXPECT_EQ(cell(row * 6 + 4).text, velocity);
}

TEST_F(EventListTest, TheStyleEditorsGridEditsValuesOnlyAndAuditionsOnTheTrackDestination)
{
    // Style 0 is edited in sequence 100, where the controller is added. Both have to be in place
    // before the editor lists its events.
    GlobalStuff::CurrentStyleId = 0;
    const int32_t controller = SmfAddEventNoPointer(100, 0, 0xB9, 7, 100, 0, "");
    ASSERT_GE(controller, 100);
    StyleEditor& editor = StyleEditor::instance();
    editor.Show();
    GlobalStuff::SetWindow(zel::WindowCode::StyleEditor);
    ::EventList& grid = editor.EventList;
    EXPECT_EQ(grid.ContainerWindow, zel::WindowCode::StyleEditor);
    EXPECT_EQ(grid.ActiveSeqId(), 100);
    // The grid gets a fixed place and size before the listing, since the clicks below aim at the
    // cell positions worked out from it.
    grid.SetBounds(10, 300, 536, 200);
    editor.TrackNr = 9; // the editor lists track 9 (channel 10)
    editor.ListEvents();
    ASSERT_EQ(cell(6 + 3).eventId, controller);

    // Time and channel cells are read-only there.
    for (int32_t column : {0, 1}) {
        // Set to 4 before each click. A click that is refused leaves it there, so moving the
        // cursor would be noticed as well as opening a field.
        grid.CursorColumn = 4;
        click(grid, 1, column);
        EXPECT_FALSE(editor.txtEdit1.Visible()) << column;
        EXPECT_EQ(grid.CursorColumn, 4) << column;
    }
    // A value: a field without a wheel; its Return writes and plays the event on track 9's destination.
    click(grid, 1, 4);
    ASSERT_TRUE(editor.txtEdit1.Visible());
    EXPECT_EQ(editor.txtEdit1.Text(), "100");
    // The count of messages so far, taken before Return, so that only what this edit sends is
    // looked at.
    const int32_t before = TestCaptureCount();
    editor.txtEdit1.Text("50");
    editor.txtEdit1.KeyDown("\r");
    EXPECT_FALSE(editor.txtEdit1.Visible());
    char value[512] = {};
    SmfGetEventValue2(100, controller, value);
    EXPECT_EQ(std::string(value), "50");
    // The message reaches the capture port from another thread, so the test waits for it and
    // doesn't read at once.
    ASSERT_TRUE(waitFor([&] { return TestCaptureCount() > before; }, 60000));
    EXPECT_EQ(captured(before).front(), (Bytes{0xB9, 7, 50}));
    editor.Close();
}

TEST_F(EventListTest, AuditionsSendOnlyChannelMessages)
{
    const int32_t controller = add(0, 0xB3, 7, 99);
    // A pitch wheel value is stored around 0 as the centre, from -8192 up. This one is 300 above
    // the lowest.
    const int32_t wheel = add(0, 0xE0, -8192 + 300);
    const int32_t tempo = SmfAddEventNoPointer(0, 0, 81, 500000, 0, 0, "");
    const int32_t chord = SmfAddEventNoPointer(0, 0, -2, 0, 0, -1, "C");
    const int32_t before = TestCaptureCount();
    // The last argument is the channel to play on. It replaces the events' own channels 3 and 0,
    // so the bytes sent are 0xBC and 0xEC.
    for (int32_t id : {controller, wheel, tempo, chord})
        ::EventList::AuditionEvent(0, id, 12);
    ASSERT_TRUE(waitFor([&] { return TestCaptureCount() >= before + 2; }, 60000));
    // Two messages are expected and have come. The short wait gives a message wrongly sent for the
    // tempo or the chord time to arrive as well.
    plat::DoEvents(20);
    const std::vector<Bytes> sent = captured(before);
    // Wheel values are sent with 8192 added, in two parts of seven bits: 300 = 2 * 128 + 44, so 44
    // goes first and then 2.
    EXPECT_EQ(sent, (std::vector<Bytes>{{0xBC, 7, 99}, {0xEC, 300 & 127, 300 >> 7}}));

    // A right click on a note plays it with its velocity until the button is released; on another event nothing.
    add(480, 0x93, 64, 77);
    SeqEventList& w = openList();
    const int32_t start = TestCaptureCount();
    for (int32_t row = 1; row <= 5; ++row) {
        const Cell c = cell(row * 6 + 3);
        plat::IsContextualClick(true);
        w.EventList.Event_MouseDown(c.left + 2, c.top + 2);
        w.EventList.Event_MouseUp(c.left + 2, c.top + 2);
    }
    plat::IsContextualClick(false);
    ASSERT_TRUE(waitFor([&] { return TestCaptureCount() >= start + 2; }, 60000));
    // Five rows were clicked, but only the note was heard. Its end is sent as a note-on with
    // velocity 0.
    EXPECT_EQ(captured(start), (std::vector<Bytes>{{0x93, 64, 77}, {0x93, 64, 0}}));
}

TEST_F(EventListTest, TheEventTypeDialogRetypesAtTheFirstClickAndAStyleNeedsAFile)
{
    const int32_t note = add(0, 0x92, 60, 100);
    SeqEventList& w = openList();
    w.EventList.SetCursor(1);
    // The dialog is modal, so the edit call below doesn't return before it closes. The timer is
    // set up first and runs inside the dialog's own event loop.
    QTimer::singleShot(0, [] {
        EventType* d = EventType::existing();
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->optNote.Value());
        EXPECT_EQ(SmfGetEventStatus(0, SmfGetNextEventId(0, 0)), 0x92); // opening changes nothing
        // Choosing another option is enough: it changes the event and closes the dialog without an
        // OK.
        d->optController.Value(true);
    });
    edit(w, 1, 2);
    EXPECT_EQ(EventType::existing(), nullptr);
    // Read again from the song, because the id from before the change need not be valid after it.
    const int32_t id = SmfGetNextEventId(0, 0);
    EXPECT_EQ(SmfGetEventStatus(0, id) & 0xF0, 0xB0);
    EXPECT_EQ(cell(6 + 2).text, "Controller");

    // Style, and the file dialog cancelled: the event keeps its kind.
    plat::DialogScript::expectCancel();
    QTimer::singleShot(0, [] {
        if (EventType* d = EventType::existing()) d->optStyle.Value(true);
    });
    edit(w, 1, 2);
    // With no file chosen there is no style to refer to, so the event remains a controller.
    EXPECT_EQ(SmfGetEventStatus(0, id) & 0xF0, 0xB0);
    (void)note;
}

TEST_F(EventListTest, TheTimeSignatureDialogReadsAndSetsOnlyValidSignatures)
{
    struct Number
    {
        const char* text;
        int32_t value;
    };
    // The number is read from the start of the text up to the first other character. Text that
    // doesn't begin with a digit gives 0, which the dialog then refuses as a numerator.
    for (const Number& n : {Number{"7.9", 7}, Number{"x3", 0}, Number{"", 0}, Number{"12 beats", 12}})
        EXPECT_EQ(Timesignature::LeadingNumber(n.text), n.value) << n.text;
    SmfSetTimesig(0, 3, 4, 480);
    GlobalStuff::CurrentWindow = zel::codeOf(zel::WindowCode::Sequencer);
    Timesignature& d = Timesignature::instance();
    EXPECT_EQ(d.txtNominator.Text(), "3");
    EXPECT_EQ(d.txtDenominator.Text(), "4");
    EXPECT_EQ(d.txtDivision.Text(), "480");
    int applied = 0;
    // Counts the calls, so the test can tell that the refused entries applied nothing.
    d.Applied = [&] { ++applied; };

    struct Bad
    {
        const char* numerator;
        const char* denominator;
    };
    // Numerators 0 and 33 lie just outside the range, 3 is no power of two, 64 is a power of two
    // but too large, and "x" is read as 0.
    for (const Bad& b : {Bad{"0", "4"}, Bad{"33", "4"}, Bad{"4", "3"}, Bad{"4", "64"}, Bad{"x", "4"}}) {
        // One message is announced for each bad pair, before the OK that brings it up.
        plat::DialogScript::expectMessage("OK");
        d.txtNominator.Text(b.numerator);
        d.txtDenominator.Text(b.denominator);
        d.btnOK_Action();
        // After a refusal the dialog stays open, so that the entry can be corrected.
        EXPECT_NE(Timesignature::existing(), nullptr) << b.numerator << "/" << b.denominator;
    }
    d.txtNominator.Text("6");
    d.txtDenominator.Text("8");
    d.btnOK_Action();
    EXPECT_EQ(Timesignature::existing(), nullptr);
    EXPECT_EQ(applied, 1);
    int32_t num = 0, den = 0, division = 0;
    SmfGetTimesig(0, &num, &den, &division);
    // Only 6/8 was typed. The division of 480 has to come through unchanged.
    EXPECT_EQ(std::vector<int32_t>({num, den, division}), std::vector<int32_t>({6, 8, 480}));
}

TEST_F(EventListTest, TheNoteGeneratorWritesWhatWasChosen)
{
    NoteGenerator::Values v;
    v.type = 2;
    v.interval = 4;
    v.chance = 7;
    v.lowest = 40;
    v.highest = 80;
    v.velocity = 127;
    v.apply = 3;
    int32_t d1 = 0, d2 = 0, d3 = 0;
    // Seven settings are packed into the three data numbers of an event. All seven are compared
    // after the way back, as an overlap would spoil a neighbour.
    NoteGenerator::Pack(v, d1, d2, d3);
    const NoteGenerator::Values back = NoteGenerator::Unpack(d1, d2, d3);
    EXPECT_EQ(std::vector<int32_t>(
                  {back.type, back.interval, back.chance, back.lowest, back.highest, back.velocity, back.apply}),
              std::vector<int32_t>({2, 4, 7, 40, 80, 127, 3}));

    // Status -11 with all data at 0 is a generator without settings yet, for which the dialog
    // shows its defaults.
    const int32_t gen = SmfAddEventNoPointer(0, 0, -11, 0, 0, 0, "");
    NoteGenerator& d = NoteGenerator::instance();
    // One entry for each MIDI note from 0 to 127, so a list index is the note number itself.
    EXPECT_EQ(d.popLowestNote.ListCount(), 128);
    int written = 0;
    d.Edit(0, gen, [&] { ++written; });
    EXPECT_EQ(d.popLowestNote.ListIndex(), 36); // a new generator shows the defaults
    d.popType.ListIndex(1);
    d.popLowestNote.ListIndex(48);
    d.popHighestNote.ListIndex(72);
    d.EditField1.Text("0");
    // Announced before OK is pressed, because the refusal brings up a message.
    plat::DialogScript::expectMessage("OK");
    d.btnOK_Action(); // a velocity of 0 is refused
    // The callback reports that something was written, so it must not have run for the refused
    // velocity.
    EXPECT_EQ(written, 0);
    d.EditField1.Text("90");
    d.btnOK_Action();
    EXPECT_EQ(written, 1);
    EXPECT_EQ(NoteGenerator::existing(), nullptr);
    int32_t id = gen;
    SmfGetEventDB(0, &id, &d1, &d2, &d3);
    const NoteGenerator::Values stored = NoteGenerator::Unpack(d1, d2, d3);
    EXPECT_EQ(std::vector<int32_t>({stored.type, stored.lowest, stored.highest, stored.velocity}),
              std::vector<int32_t>({1, 48, 72, 90}));
    // The event also carries a readable text, which has to agree with the stored numbers.
    EXPECT_EQ(value1(gen), NoteGenerator::Summary(stored));
    // A second opening shows 128 notes again and the stored values.
    NoteGenerator& again = NoteGenerator::instance();
    again.Edit(0, gen, {});
    // The list has to be filled once for each opening. Filling it on top of the old entries would
    // give 256.
    EXPECT_EQ(again.popHighestNote.ListCount(), 128);
    EXPECT_EQ(again.popHighestNote.ListIndex(), 72);
    again.Close();
}

TEST_F(EventListTest, ThePartPickerPreselectsAndWritesTheClickedPart)
{
    const int32_t part = SmfAddEventNoPointer(0, 0, -4, 0, 0, 0, "Break BB");
    SeqEventList& w = openList();
    // The picker works on the event under the cursor, so the cursor is placed before the picker is
    // created.
    w.EventList.SetCursor(1);
    ASSERT_EQ(w.EventList.CursorEventId, part);
    Part& p = Part::instance();
    EXPECT_EQ(p.PartList.ListCount(), 19);
    // "Break BB" is the last of the 19 entries. The picker finds it by comparing the event's text
    // with the list.
    EXPECT_EQ(p.PartList.ListIndex(), 18);
    // A click on a row writes at once and closes the picker, without an OK. Row 0 is the entry
    // "none".
    p.PartList_CellClick(0, 0);
    EXPECT_EQ(value1(part), "none");
    EXPECT_EQ(Part::existing(), nullptr);
    EXPECT_EQ(w.EventList.FirstRowEventNr, 1);
    // A part name the list doesn't know: nothing is preselected, and Cancel leaves the name in the
    // event.
    SmfSetEventValue1(0, part, "Verse 9");
    Part& q = Part::instance();
    EXPECT_EQ(q.PartList.ListIndex(), -1);
    q.btnCancel_Action();
    EXPECT_EQ(value1(part), "Verse 9");
}

TEST_F(EventListTest, TheChordChooserWritesTheChordEventUnderTheCursorOnlyWhileItIsValid)
{
    // Status -2 is a chord event, here with root 7, type 10 and bass 2.
    const int32_t chordId = SmfAddEventNoPointer(0, 0, -2, 7, 10, 2, "");
    SeqEventList& w = openList();
    w.EventList.SetCursor(1);
    ASSERT_EQ(w.EventList.CursorEventId, chordId);
    // Returns the id together with the data, because the engine sets the id to -1 when the event
    // no longer exists.
    const auto chordOf = [](int32_t id) {
        int32_t r = 0, t = 0, b = 0;
        SmfGetEventDB(0, &id, &r, &t, &b);
        return std::vector<int32_t>{id, r, t, b};
    };
    struct Case
    {
        bool deleteFirst;
    };
    // In the second round the event is deleted while the dialog is open. OK then finds its target
    // gone and must not write.
    for (const Case c : {Case{false}, Case{true}}) {
        w.PopupButton.PopUpWindowName = "Chord";
        bool preselected = false;
        // Runs once the dialog's own event loop is going, while the popup action below still waits
        // for it to close.
        QTimer::singleShot(0, [&] {
            Chord* chord = Chord::existing();
            ASSERT_NE(chord, nullptr);
            chord->Event_Activate();
            // Root and bass are listed one place further down than stored, as entry 0 means none:
            // 7 and 2 appear as 8 and 3. The type has the same number in both.
            preselected =
                chord->PopRoot.ListIndex() == 8 && chord->PopType.ListIndex() == 10 && chord->PopBass.ListIndex() == 3;
            chord->PopRoot.ListIndex(1);
            chord->PopType.ListIndex(8);
            chord->PopBass.ListIndex(0);
            if (c.deleteFirst) {
                int32_t id = chordId;
                SmfDeleteEvent(0, &id);
            }
            chord->btnOK_Action();
        });
        w.PopupButton_Action();
        EXPECT_EQ(Chord::existing(), nullptr);
        if (!c.deleteFirst) {
            EXPECT_TRUE(preselected);
            // By the same shift root entry 1 is stored as 0 and bass entry 0 as -1, for no bass.
            EXPECT_EQ(chordOf(chordId), (std::vector<int32_t>{chordId, 0, 8, -1}));
        } else {
            EXPECT_EQ(chordOf(chordId)[0], -1); // gone, and nothing was written to it
        }
    }
}

TEST_F(EventListTest, UndefinedVoicesAreAskedOneByOneAndReplacedByNumber)
{
    // The names are given in an order that is neither alphabetical nor by number, so the sorting
    // of the dialog can be seen.
    SetVoiceName(7, "Warm Pad");
    SetVoiceName(3, "Brass");
    SetVoiceName(12, "Choir");
    // Three voice events that name voices the list lacks.
    for (const char* name : {"Ghost A", "Ghost B", "Ghost C"})
        SmfAddEventNoPointer(0, 0, -5, -1, 0, 0, name);
    std::vector<int32_t> asked;
    int32_t index = 0, eventId = 0;
    // Collects the ids first and asks afterwards. A voice that is replaced is no longer undefined,
    // so replacing it during the walk would shift the indices.
    while (true) {
        SmfGetUndefinedVoice(0, index, &eventId);
        if (eventId < 0) break;
        asked.push_back(eventId);
        ++index;
    }
    ASSERT_EQ(asked.size(), 3u);

    // The dialog lists the voices by name with their numbers; OK writes the first row's number.
    int shown = 0;
    std::vector<std::string> messages;
    // A repeating timer, because three dialogs open one after the other and each blocks its caller
    // until it is answered.
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        UndefinedVoice* d = UndefinedVoice::existing();
        // The timer also fires between two dialogs and before one is shown. Those ticks are passed
        // over, so that shown counts dialogs.
        if (!d || !d->Visible()) return;
        ++shown;
        messages.push_back(d->lblMessage.Text());
        EXPECT_EQ(d->VoiceList.ListIndex(), 0);
        // Neighbouring rows are compared, which is enough to show that the whole list is in order.
        for (int row = 1; row < d->VoiceList.ListCount(); ++row)
            EXPECT_LE(d->VoiceList.List(row - 1), d->VoiceList.List(row));
        if (shown == 2)
            d->Close(); // closed without OK: nothing written
        else
            d->btnOK_Action();
    });
    timer.start();
    for (int32_t id : asked) {
        char name[1024] = {};
        SmfGetEventString(0, id, name);
        UndefinedVoice::AskForReplacement(0, id, name);
    }
    timer.stop();
    EXPECT_EQ(shown, 3);
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_NE(messages[1].find("'Ghost B'"), std::string::npos);
    int32_t first = 0;
    {
        UndefinedVoice& d = UndefinedVoice::instance();
        ASSERT_GT(d.VoiceList.ListCount(), 0);
        // The cell's tag holds the voice number, since the row only gives the place in the sorted
        // list. The cast throws if the tag is not an int32_t.
        first = std::any_cast<int32_t>(d.VoiceList.CellTag(0, 0));
        d.Close();
    }
    EXPECT_EQ(first, 3); // "Brass" comes first by name
    for (std::size_t i = 0; i < asked.size(); ++i) {
        // -99 is no value a voice would have here, so a call that leaves the variable untouched
        // can't pass the equality check.
        int32_t id = asked[i], voice = -99, spare = 0;
        SmfGetEventDB(0, &id, &voice, &spare, &spare);
        // The second dialog was closed without OK, so its event must not have received the number
        // that the other two got.
        if (i == 1)
            EXPECT_NE(voice, first);
        else
            EXPECT_EQ(voice, first) << i;
    }
}

TEST_F(EventListTest, ThePlayingRowFollowsPlayback)
{
    // A row every 250 ms: the rows are seen one by one also on a busy machine.
    for (int32_t beat = 0; beat < 100; ++beat)
        add(beat * 240, 0x90, 60, 100);
    SeqEventList& w = openList();
    ::EventList& grid = w.EventList;
    // The window's activation (which makes the view current and so stops playback) and sizing come first.
    waitFor([&] { return w.IsActive(); }, 2000);
    plat::DoEvents(20);
    grid.ListEvents(1);
    grid.SetCursor(1);
    const int32_t rows = grid.NumberOfRows;
    // A page of fewer than 50 rows at four rows a second is over in 12.5 seconds, inside the 20
    // seconds allowed below.
    ASSERT_LT(rows, 50);
    SmfPlay(0, 1, 0, 0, 0, 0, 0);
    std::vector<int32_t> seen;
    zel::PlayStep step;
    const bool turned = waitFor(
        [&] {
            // The display is moved on by hand on each turn of the wait, so the test doesn't depend
            // on the application's own timer.
            w.LiveDisplayStep(step);
            // Notes a row only when it changes, as the display is asked far more often than the
            // music moves on.
            if (seen.empty() || seen.back() != grid.CursorRow) seen.push_back(grid.CursorRow);
            return grid.FirstRowEventNr > 1;
        },
        20000);
    // An edit stops the playback of the listed song before its editor opens.
    const bool playing = IsPlaying() == 1;
    // Whether the song was still playing was noted just before. Without that, the later check for
    // silence would prove nothing.
    edit(w, 1, 4);
    EXPECT_TRUE(w.txtEdit.Visible());
    EXPECT_EQ(IsPlaying(), 0);
    // Return with the text unchanged closes the field without writing to the song.
    w.txtEdit_KeyDown("\r");
    StopPlaying();
    EXPECT_TRUE(playing);
    // The rows seen are put into the failure message, to tell a cursor that stood still from one
    // that moved but didn't turn the page.
    std::string trace;
    for (int32_t r : seen)
        trace += std::to_string(r) + " ";
    ASSERT_TRUE(turned) << "the page did not turn; rows " << trace << " of " << rows;
    ASSERT_GE(seen.size(), 3u);
    // Within the page the cursor may skip a row on a slow machine, but it must move downwards and
    // never go back.
    for (std::size_t i = 1; i < seen.size(); ++i)
        EXPECT_GT(seen[i], seen[i - 1]);
    EXPECT_EQ(grid.FirstRowEventNr, rows); // the next page starts with the last row's event
}

} // namespace
