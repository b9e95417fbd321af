/*
 * Checks plat::ListBox from two sides: through its own calls, and through the QTableWidget that
 * widget() returns, so that rows and selection must agree in both. The fixture tests share one
 * window, one list and a log of the Change calls. The ListBoxView tests build their own windows,
 * because they look at when the table comes into being: with the showing of a visible list, or
 * when widget() is called. Since that call can itself make the table, those tests count tables
 * with tablesOn before they ask for one.
 */
#include "platform/Graphics.h"
#include "platform/ListBox.h"
#include "platform/Window.h"
#include "ui_test_support.h"

#include <QHeaderView>
#include <QImage>
#include <QTableWidget>
#include <gtest/gtest.h>

#include <algorithm>

using uitest::RecordingApp;

namespace {

// Uses only the list's own calls, not widget(), so it also serves for a list that has no view and
// leaves it without one.
std::vector<std::string> column0(const plat::ListBox& l)
{
    std::vector<std::string> out;
    for (int i = 0; i < l.ListCount(); ++i)
        out.push_back(l.Cell(i, 0));
    return out;
}

// The members are built in this order and destroyed in reverse, so the list goes before its window
// and the window before the app.
struct ListFixture : ::testing::Test
{
    RecordingApp app;
    plat::Window w;
    plat::ListBox list{&w, "ListFiles"};
    int changes = 0;
    std::vector<int> seen;
    void SetUp() override
    {
        list.Change = [this] {
            ++changes;
            // The index is read inside the event, so the log also proves that ListIndex() already
            // holds the new row when Change runs.
            seen.push_back(list.ListIndex());
        };
    }
};

TEST_F(ListFixture, RowsCellsAndTags)
{
    list.ColumnCount(3);
    list.AddRow("b.mid");
    list.AddRow(std::vector<std::string>{"c.mid", "x", "y"});
    list.InsertRow(0, "<< Songs >>");
    // LastIndex() is the row added or inserted last, not the bottom one: it is 0 here although the
    // list has three rows.
    EXPECT_EQ(list.LastIndex(), 0);
    // any_cast throws unless it names exactly the type stored, so the tag goes in as a std::string
    // and not as a bare literal.
    list.RowTag(list.LastIndex(), std::string("/home/u/Songs"));
    // Row 1 is "b.mid" by now, since the insertion at 0 pushed it down.
    list.Cell(1, 2, "2:30");
    EXPECT_EQ(column0(list), (std::vector<std::string>{"<< Songs >>", "b.mid", "c.mid"}));
    EXPECT_EQ(list.Cell(2, 1), "x");
    EXPECT_EQ(list.Cell(1, 2), "2:30");
    // Reading beyond the last row is allowed: a cell gives an empty string, and a row tag further
    // down an empty any.
    EXPECT_EQ(list.Cell(9, 0), "");
    EXPECT_EQ(std::any_cast<std::string>(list.RowTag(0)), "/home/u/Songs");
    list.CellTag(2, 0, 17);
    EXPECT_EQ(std::any_cast<int>(list.CellTag(2, 0)), 17);
    EXPECT_FALSE(list.CellTag(2, 1).has_value());
    EXPECT_FALSE(list.RowTag(7).has_value());
    auto* view = static_cast<QTableWidget*>(list.widget());
    EXPECT_EQ(view->rowCount(), 3);
    EXPECT_EQ(view->item(1, 2)->text(), "2:30");
    EXPECT_EQ(changes, 0); // adding rows selects nothing
}

TEST_F(ListFixture, SettingListIndexRunsChangeLikeAClick)
{
    list.AddRow("a");
    list.AddRow("b");
    list.AddRow("c");
    list.ListIndex(1);
    EXPECT_EQ(seen, (std::vector<int>{1}));
    list.ListIndex(1); // the same row: no change, as a click on it
    EXPECT_EQ(changes, 1);
    auto* view = static_cast<QTableWidget*>(list.widget());
    EXPECT_TRUE(view->item(1, 0)->isSelected());
    // This goes the other way round: the table's selection changes first and the list has to
    // follow and run Change.
    view->selectRow(2); // the user's click
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    list.ListIndex(-1);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, -1}));
    EXPECT_TRUE(view->selectedItems().isEmpty());
    list.ListIndex(42); // out of range: no selection, already none
    // With three rows, 42 counts as -1. The selection was -1 already, so the count stays at the
    // three changes logged: 1, 2 and -1.
    EXPECT_EQ(changes, 3);
}

TEST_F(ListFixture, RemovingRowsMovesOrDropsTheSelection)
{
    for (const char* s : {"a", "b", "c", "d"})
        list.AddRow(s);
    list.ListIndex(2);
    list.RemoveRow(0); // above: the selected row moves up with no change
    EXPECT_EQ(list.ListIndex(), 1);
    EXPECT_EQ(list.Cell(list.ListIndex(), 0), "c");
    list.InsertRow(0, "z"); // and down again
    // Row by row: "c" is at 2 in a, b, c, d; at 1 in b, c, d; and at 2 again in z, b, c, d. The
    // index follows the row, and Change has run only for the first selection.
    EXPECT_EQ(list.ListIndex(), 2);
    EXPECT_EQ(changes, 1);
    list.RemoveRow(2); // the selected row itself
    // "d" moves up into index 2 but does not inherit the selection, and this time Change runs,
    // with -1.
    EXPECT_EQ(list.ListIndex(), -1);
    EXPECT_EQ(seen, (std::vector<int>{2, -1}));
    list.ListIndex(0);
    list.DeleteAllRows();
    EXPECT_EQ(list.ListCount(), 0);
    EXPECT_EQ(seen, (std::vector<int>{2, -1, 0, -1}));
    list.DeleteAllRows(); // nothing selected: no change
    EXPECT_EQ(changes, 4);
}

TEST_F(ListFixture, SortKeepsTagsAndSelectionWithTheirRows)
{
    list.ColumnCount(2);
    // The mixed case matters: comparing bytes would put "bass" after "Piano", while the order
    // expected below has it between "Accordion" and "Drums".
    const char* names[] = {"Piano", "bass", "Drums", "Accordion"};
    for (int i = 0; i < 4; ++i) {
        // Column 1 and the row tag both hold the row's first index, so after sorting they show
        // whether a tag travelled with its row. "Accordion", for example, comes to row 0 and must
        // bring both "3" and the tag 3.
        list.AddRow(std::vector<std::string>{names[i], std::to_string(i)});
        list.RowTag(i, i);
    }
    list.ListIndex(2); // Drums
    list.SortedColumn(0);
    list.Sort();
    EXPECT_EQ(column0(list), (std::vector<std::string>{"Accordion", "bass", "Drums", "Piano"}));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(std::to_string(std::any_cast<int>(list.RowTag(i))), list.Cell(i, 1));
    EXPECT_EQ(list.Cell(list.ListIndex(), 0), "Drums");
    list.SortAscending(false);
    list.Sort();
    EXPECT_EQ(column0(list), (std::vector<std::string>{"Piano", "Drums", "bass", "Accordion"}));
    // Only the first selection counts: sorting moves "Drums" from row 2 to row 1 in the descending
    // order, but it is still the selected row, so Change does not run.
    EXPECT_EQ(changes, 1);
}

TEST_F(ListFixture, AListAsHighAsHeightForRowsShowsThatManyWholeRows)
{
    // Six rows are more than the two asked for, so a third row exists whose position can be
    // checked.
    for (int i = 0; i < 6; ++i)
        list.AddRow("Accompaniment loudness " + std::to_string(i));
    for (const bool heading : {false, true}) {
        SCOPED_TRACE(heading ? "with a heading" : "without a heading");
        list.HasHeading(heading);
        // The height is asked for anew after HasHeading, because a heading needs room of its own
        // above the rows.
        list.SetBounds(0, 0, 300, list.HeightForRows(2));
        w.Show();
        auto* view = static_cast<QTableWidget*>(list.widget());
        view->scrollToTop();
        EXPECT_EQ(view->rowViewportPosition(0), 0);
        // The viewport leaves out the heading and the frame, so the lower edge of the second row
        // must meet its height exactly; one pixel more or less would cut a row or show part of the
        // third.
        EXPECT_EQ(view->rowViewportPosition(1) + view->rowHeight(1), view->viewport()->height());
        EXPECT_EQ(view->rowViewportPosition(2), view->viewport()->height()) << "the third row starts below the list";
    }
}

TEST_F(ListFixture, ColumnWidthsHeadingAndGridLines)
{
    list.ColumnCount(4);
    list.SetBounds(0, 0, 300, 100);
    list.ColumnWidths("0,0,50,*");
    w.Show();
    EXPECT_EQ(list.ColumnWidth(0), 0);
    EXPECT_EQ(list.ColumnWidth(1), 0);
    EXPECT_EQ(list.ColumnWidth(2), 50);
    auto* view = static_cast<QTableWidget*>(list.widget());
    // The star column takes what the fixed ones leave. The sum starts from the viewport and not
    // from the 300 set above, since a frame or scroll bar takes its share of those.
    EXPECT_EQ(list.ColumnWidth(3), view->viewport()->width() - 50);
    // A width of 0 hides the column in the table, rather than leaving a very narrow one.
    EXPECT_TRUE(view->isColumnHidden(0));
    list.ColumnWidths("25%,25%");
    EXPECT_EQ(list.ColumnWidth(0), view->viewport()->width() / 4);
    EXPECT_FALSE(list.HasHeading());
    list.HasHeading(true);
    list.Heading(2, "Name");
    EXPECT_EQ(list.Heading(2), "Name");
    EXPECT_FALSE(list.GridLines());
    list.GridLines(true);
    EXPECT_TRUE(view->showGrid());
}

TEST_F(ListFixture, DoubleClickAndCellClick)
{
    for (const char* s : {"a", "b", "c"})
        list.AddRow(s);
    list.SetBounds(0, 0, 200, 120);
    w.Show();
    int doubles = 0;
    list.DoubleClick = [&] { ++doubles; };
    auto* view = static_cast<QTableWidget*>(list.widget());
    // Emitting the table's signal tests the connection to DoubleClick alone, with no dependence on
    // mouse timing.
    emit view->cellDoubleClicked(1, 0);
    EXPECT_EQ(doubles, 1);
    std::vector<std::string> clicks;
    // Captured by reference below, so one handler can first claim the click and later let it pass.
    bool handled = true;
    list.CellClick = [&](int row, int column, int, int) {
        clicks.push_back(std::to_string(row) + "," + std::to_string(column));
        return handled;
    };
    // visualRect is in viewport coordinates, which is why the mouse events go to the viewport and
    // not to the table.
    const QRect cell = view->visualRect(view->model()->index(2, 0));
    uitest::press(view->viewport(), cell.center());
    uitest::release(view->viewport(), cell.center());
    EXPECT_EQ(clicks, (std::vector<std::string>{"2,0"}));
    EXPECT_EQ(list.ListIndex(), -1); // handled: the list does not select
    handled = false;
    uitest::press(view->viewport(), cell.center());
    uitest::release(view->viewport(), cell.center());
    EXPECT_EQ(list.ListIndex(), 2);
    EXPECT_EQ(seen, (std::vector<int>{2}));
}

TEST_F(ListFixture, CellPaintEventsDrawCells)
{
    list.ColumnCount(2);
    list.AddRow(std::vector<std::string>{"one", "1"});
    list.AddRow(std::vector<std::string>{"two", "2"});
    list.SetBounds(0, 0, 200, 100);
    std::vector<std::string> calls;
    list.CellBackgroundPaint = [&](plat::Graphics& g, int row, int column) {
        calls.push_back("bg " + std::to_string(row) + "," + std::to_string(column));
        g.ForeColor(plat::RGB(0x9E, 0xEE, 0xFF));
        g.FillRect(0, 0, g.Width(), g.Height());
        // The handler returns false, and the text event is still expected for cells after it.
        return false;
    };
    list.CellTextPaint = [&](plat::Graphics&, int row, int column, int, int) {
        calls.push_back("text " + std::to_string(row) + "," + std::to_string(column));
        return false;
    };
    w.Show();
    auto* view = static_cast<QTableWidget*>(list.widget());
    // grab() paints before it returns, so both the image and the recorded calls are ready for the
    // checks.
    const QImage img = view->viewport()->grab().toImage();
    const QRect cell = view->visualRect(view->model()->index(1, 1));
    EXPECT_EQ(img.pixelColor(cell.right() - 2, cell.center().y()), QColor(0x9E, 0xEE, 0xFF));
    // Only the presence of a call is checked: how often and in what order a view paints its cells
    // is not fixed.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "bg 1,1"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "text 0,0"), calls.end());
}

} // namespace

namespace {

// Looks for tables among the window's children at any depth, without calling widget(), which could
// make the very table being counted.
int tablesOn(const plat::Window& w)
{
    return int(w.content()->findChildren<QTableWidget*>().size());
}

// The next of `among` after `from` in the focus chain (the widgets inside a view come between).
QWidget* nextInFocusOrder(QWidget* from, const std::vector<QWidget*>& among)
{
    // The focus chain is a ring, so coming back to the start means that none of the others was
    // found.
    for (QWidget* w = from->nextInFocusChain(); w && w != from; w = w->nextInFocusChain())
        if (std::find(among.begin(), among.end(), w) != among.end()) return w;
    return nullptr;
}

} // namespace

// A list kept hidden holds and sorts its rows without a view; its window shows without one.
TEST(ListBoxView, AHiddenListWorksWithoutAViewAndItsWindowShowsWithoutOne)
{
    RecordingApp app;
    plat::Window w;
    plat::ListBox scratch(&w, "ListFiles1");
    scratch.SetBounds(494, -20, 29, 23);
    scratch.ColumnCount(1);
    scratch.HasHeading(false);
    scratch.Visible(false);
    int changes = 0;
    scratch.Change = [&] { ++changes; };
    for (const char* name : {"Waltz", "banjo", "Aria", "calypso"})
        scratch.AddRow(name);
    scratch.SortedColumn(0);
    scratch.SortAscending(true);
    scratch.Sort();
    scratch.ListIndex(2);
    scratch.RemoveRow(0);
    w.Show();
    EXPECT_EQ(tablesOn(w), 0);
    EXPECT_EQ(column0(scratch), (std::vector<std::string>{"banjo", "calypso", "Waltz"}));
    // Sorted, the rows are Aria, banjo, calypso, Waltz, and index 2 selects "calypso". Removing
    // "Aria" moves it to 1 without a Change, so the count stays at 1.
    EXPECT_EQ(scratch.ListIndex(), 1);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(scratch.HasHeading());
    EXPECT_EQ(scratch.ScrollPosition(), 0);
    scratch.DeleteAllRows();
    EXPECT_EQ(changes, 2); // the selection went with the rows
    // Still none: sorting, selecting, reading and clearing all worked on the list's own data.
    EXPECT_EQ(tablesOn(w), 0);
    EXPECT_EQ(scratch.Width(), 29);
    EXPECT_FALSE(scratch.Visible());
    // Asked for while hidden, the view is as one made with the list: no widths set yet, the view's own.
    plat::Window hidden;
    plat::ListBox plain(&hidden, "PlayList");
    plain.Visible(false);
    plain.AddRow("one.mid");
    // Asking for the widget makes the table although the list is hidden, and the row added earlier
    // must be in it.
    auto* view = static_cast<QTableWidget*>(plain.widget());
    const QTableWidget fresh;
    // The default width depends on the style, so it is taken from a new table instead of a fixed
    // number.
    EXPECT_EQ(view->columnWidth(0), fresh.horizontalHeader()->defaultSectionSize());
    EXPECT_EQ(view->item(0, 0)->text(), "one.mid");
}

// A list's view, made late, is what it would have been: its rows, selection, place in the stacking and focus
// orders, bounds and the properties set on the control before.
TEST(ListBoxView, AViewMadeLateTakesOverTheRowsAndTheStandInsPlace)
{
    struct Case
    {
        const char* name;
        bool hiddenFirst; // hidden while the window shows, made visible afterwards
    };
    for (const Case& c : {Case{"shown with its window", false}, Case{"shown after its window", true}}) {
        SCOPED_TRACE(c.name);
        RecordingApp app;
        plat::Window w;
        plat::ListBox before(&w, "Before");
        plat::ListBox list(&w, "ListStyles");
        plat::ListBox after(&w, "After");
        // Only the neighbours are told to accept the focus. The list between them gets no such
        // call, yet must report true at the end.
        before.AcceptFocus(true);
        after.AcceptFocus(true);
        list.SetBounds(10, 20, 200, 120);
        list.HelpTag("The styles");
        list.TextSize(17);
        list.Enabled(false);
        list.ColumnCount(2);
        list.AddRow(std::vector<std::string>{"Samba", "120"});
        list.AddRow(std::vector<std::string>{"Polka", "130"});
        list.ListIndex(1);
        if (c.hiddenFirst) list.Visible(false);
        EXPECT_EQ(tablesOn(w), 0); // none is seen before the window shows
        w.Show();
        if (c.hiddenFirst) {
            // The two visible neighbours got their tables with the window; the hidden list gets
            // the third only when made visible.
            EXPECT_EQ(tablesOn(w), 2);
            list.Visible(true);
        }
        ASSERT_EQ(tablesOn(w), 3);
        // Found by the widget, not made by asking for it.
        QTableWidget* view = nullptr;
        for (QTableWidget* t : w.content()->findChildren<QTableWidget*>())
            if (t->objectName() == "ListStyles") view = t;
        ASSERT_NE(view, nullptr);
        // widget() must return the table that is already there and not make a second one.
        EXPECT_EQ(view, list.widget());
        EXPECT_TRUE(view->isVisible());
        EXPECT_EQ(view->geometry(), QRect(10, 20, 200, 120));
        EXPECT_EQ(view->toolTip(), "The styles");
        EXPECT_EQ(list.TextSize(), 17);
        EXPECT_FALSE(view->isEnabled());
        EXPECT_EQ(view->columnCount(), 2);
        ASSERT_EQ(view->rowCount(), 2);
        EXPECT_EQ(view->item(1, 0)->text(), "Polka");
        EXPECT_EQ(view->item(1, 1)->text(), "130");
        EXPECT_TRUE(view->item(1, 0)->isSelected());
        EXPECT_EQ(list.ListIndex(), 1);
        // Between its neighbours in the stacking and the focus order, as it was made.
        const QObjectList order = w.content()->children();
        // Qt keeps children in stacking order and adds a new one at the end. A table made late
        // would therefore land behind "After" in this list unless it is moved into the place held
        // for it.
        EXPECT_LT(order.indexOf(before.widget()), order.indexOf(view));
        EXPECT_LT(order.indexOf(view), order.indexOf(after.widget()));
        const std::vector<QWidget*> lists{before.widget(), view, after.widget()};
        EXPECT_EQ(nextInFocusOrder(before.widget(), lists), view);
        // The focus chain is separate from the stacking order, so a right place in one does not
        // prove the other.
        EXPECT_EQ(nextInFocusOrder(view, lists), after.widget());
        // The focus the stand-in took for it is the view's own.
        const QTableWidget fresh;
        EXPECT_EQ(view->focusPolicy(), fresh.focusPolicy());
        EXPECT_TRUE(list.AcceptFocus());
        // The view's own clicks reach the list.
        view->selectRow(0);
        // The list was disabled above. That stops the user's mouse and keys but not selectRow, so
        // the selection still changes and has to arrive here.
        EXPECT_EQ(list.ListIndex(), 0);
    }
}
