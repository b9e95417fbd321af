/*
 * Keeps the rows, cell texts, tags and selected row in the object itself and mirrors them into a
 * Qt table that is made late. A change goes to rows_ or listIndex_ first and then to the view if
 * there is one; makeWidget copies over what has gathered by then. Selection flows both ways:
 * ListIndex pushes it to the view, and syncSelection takes the user's choice back, with updating_
 * telling the two apart. A row selected by the program waits in scrollTo_ until showSelectedRow,
 * which the view calls again when shown, resized or laid out, has really reached it.
 */
#include "platform/ListBox.h"

#include "platform/ListBoxView.h"
#include "platform/TextEncoding.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableWidget>

#include <algorithm>
#include <sstream>

namespace plat {

namespace {

// Holds the list's place until its view is made: it takes the focus as the view does.
QWidget* standIn()
{
    auto* w = new QWidget;
    w->setFocusPolicy(Qt::StrongFocus);
    return w;
}

} // namespace

ListBox::ListBox(Window* window, std::string name) : Control(window, std::move(name), standIn(), Deferred{})
{
    // Done here and not in the base constructor, from which this class's makeWidget could not be
    // reached and whose run comes before rows_ and columns_ exist.
    if (toBeSeen()) ensureWidget();
}

ListBoxView* ListBox::view()
{
    // For calls that cannot do without the view. Those that can do so test view_ instead, so that
    // they do not make one.
    ensureWidget();
    return view_;
}

QWidget* ListBox::makeWidget()
{
    auto* v = new ListBoxView;
    // Set before the filling below, since showRow and selectInView work through view_ and do
    // nothing while it is null.
    view_ = v;
    v->owner = this;
    // What the list holds so far.
    v->horizontalHeader()->setVisible(heading_);
    v->setColumnCount(columns_);
    v->setRowCount(ListCount());
    for (int i = 0; i < ListCount(); ++i)
        showRow(i);
    updating_ = true;
    selectInView(listIndex_);
    updating_ = false;
    // Connected only after the rows and the selection are in place, so filling the view does not
    // run Change.
    QObject::connect(v, &QTableWidget::itemSelectionChanged, v, [this] {
        if (!updating_) syncSelection();
    });
    QObject::connect(v, &QTableWidget::cellDoubleClicked, v, [this](int, int) { Event_DoubleClick(); });
    return v;
}

int ListBox::HeightForRows(int rows)
{
    ListBoxView* v = view();
    // isHidden tells whether the heading was switched off, which holds even before the view is
    // shown; isVisible would be false then. Five rows of 20 pixels with a heading of 24 and a
    // frame of 1 give 100 + 24 + 2 = 126.
    const int heading = v->horizontalHeader()->isHidden() ? 0 : v->horizontalHeader()->sizeHint().height();
    return std::max(rows, 0) * v->verticalHeader()->defaultSectionSize() + heading + 2 * v->frameWidth();
}

void ListBox::widgetMade()
{
    watch(view_->viewport());
    // What the calls before would have done to a view made with the list.
    if (widthsSet_) applyWidths();
    showSelectedRow();
}

void ListBox::showSelectedRow()
{
    if (!view_ || scrollTo_ < 0 || scrolling_) return;
    // Rows may have been removed since the row was selected.
    if (scrollTo_ >= ListCount()) {
        scrollTo_ = -1;
        return;
    }
    scrolling_ = true;
    // A hidden column's cell is never scrolled to: the row's first shown column is.
    int column = 0;
    // With widths "0,0,*" this stops at column 2. If all columns are hidden it stops at the last
    // one, which is still a valid index.
    while (column + 1 < view_->columnCount() && view_->isColumnHidden(column))
        ++column;
    // The scroll bar's range comes with the view's layout: scrolled before it, the row would be clamped away.
    const bool inView = view_->scrollRowIntoView(scrollTo_, column);
    scrolling_ = false;
    // A view not yet shown, laid out or given its size scrolls again when it is.
    if (inView && view_->isVisible()) scrollTo_ = -1;
}

// ---- columns ----

void ListBox::ColumnCount(int count)
{
    columns_ = std::max(1, count);
    widthsSet_ = true;
    // Each row holds exactly columns_ cells and tags; showRow, Cell and CellTag index them relying
    // on that. Fewer columns drop the texts and tags beyond, more columns add empty ones.
    for (auto& r : rows_) {
        r.cells.resize(std::size_t(columns_));
        r.cellTags.resize(std::size_t(columns_));
    }
    if (!view_) return;
    view_->setColumnCount(columns_);
    for (int i = 0; i < ListCount(); ++i)
        showRow(i);
    applyWidths();
}

void ListBox::ColumnWidths(const std::string& widths)
{
    // The view passes the stored string back in at each resize, so that percentages and shares
    // follow the new width.
    columnWidths_ = widths;
    widthsSet_ = true;
    applyWidths();
}

int ListBox::ColumnWidth(int column) const
{
    if (column < 0 || column >= columns_) return 0;
    // Widths in pixels exist only in the view, so even this const call may make it.
    return const_cast<ListBox*>(this)->view()->columnWidth(column);
}

void ListBox::applyWidths()
{
    auto* v = view_;
    if (!v) return;
    const int total = std::max(0, v->viewport()->width());
    // -1 marks a column that shares the rest, which includes columns past the end of the list of
    // widths. With 200 pixels and three columns, "50,25%" gives 50, 50 and the remaining 100.
    std::vector<int> fixed(std::size_t(columns_), -1);
    std::stringstream in(columnWidths_);
    std::string part;
    for (int i = 0; i < columns_ && std::getline(in, part, ','); ++i) {
        // For a part of blanks alone the first erase empties it; in the second, npos + 1 wraps to
        // 0, which is valid for an empty string.
        part.erase(0, part.find_first_not_of(' '));
        part.erase(part.find_last_not_of(' ') + 1);
        if (part.empty() || part == "*") continue;
        try {
            if (part.back() == '%')
                fixed[std::size_t(i)] = int(std::stod(part.substr(0, part.size() - 1)) * total / 100.0);
            else
                fixed[std::size_t(i)] = std::stoi(part);
        } catch (const std::exception&) {
            // an entry that is no number shares the rest, as "*" does
        }
    }
    int used = 0, shared = 0;
    for (int w : fixed) {
        // A negative entry such as "-5" is not a width either, and its column shares the rest.
        if (w >= 0)
            used += w;
        else
            ++shared;
    }
    // Fixed widths that use up the total leave 0 here, and the sharing columns are then hidden
    // below.
    const int each = shared > 0 ? std::max(0, (total - used) / shared) : 0;
    for (int i = 0; i < columns_; ++i) {
        const int w = fixed[std::size_t(i)] >= 0 ? fixed[std::size_t(i)] : each;
        v->setColumnWidth(i, w);
        v->setColumnHidden(i, w == 0);
    }
}

bool ListBox::HasHeading() const
{
    // A heading shows only on a shown view.
    return view_ && view_->horizontalHeader()->isVisible();
}
void ListBox::HasHeading(bool heading)
{
    heading_ = heading;
    if (view_) view_->horizontalHeader()->setVisible(heading);
}

std::string ListBox::Heading(int column) const
{
    if (!view_) return {}; // set, it would have made the view
    const QTableWidgetItem* h = view_->horizontalHeaderItem(column);
    return h ? h->text().toStdString() : std::string();
}

void ListBox::Heading(int column, const std::string& text)
{
    if (column < 0 || column >= columns_) return;
    // The table owns the item and deletes the one it replaces.
    view()->setHorizontalHeaderItem(column, new QTableWidgetItem(QString::fromStdString(text)));
}

bool ListBox::GridLines() const
{
    return const_cast<ListBox*>(this)->view()->showGrid();
}
void ListBox::GridLines(bool on)
{
    view()->setShowGrid(on);
}

// ---- rows ----

void ListBox::showRow(int row)
{
    auto* v = view_;
    if (!v) return;
    const Row& r = rows_[std::size_t(row)];
    for (int c = 0; c < columns_; ++c) {
        QTableWidgetItem* item = v->item(row, c);
        // Items are made once and reused after that. The view must already have the row, so
        // insertRow adds it there before it calls this.
        if (!item) {
            item = new QTableWidgetItem;
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            v->setItem(row, c, item);
        }
        item->setText(QString::fromStdString(r.cells[std::size_t(c)]));
    }
}

void ListBox::insertRow(int row, std::vector<std::string> cells)
{
    // Any row number is accepted: in a list of three rows, 10 appends at 3 and -1 inserts at 0.
    row = std::clamp(row, 0, ListCount());
    cells.resize(std::size_t(columns_));
    Row r;
    r.cells = std::move(cells);
    r.cellTags.resize(std::size_t(columns_));
    rows_.insert(rows_.begin() + row, std::move(r));
    // Keeps selection signals from the shifting view away from syncSelection until listIndex_ has
    // followed.
    updating_ = true;
    if (view_) view_->insertRow(row);
    showRow(row);
    // With row 2 selected, inserting at 1 or 2 makes it 3, while inserting at 3 leaves it. Change
    // does not run, as the same contents stay selected.
    if (listIndex_ >= row) ++listIndex_; // the selected row moves down with its contents
    selectInView(listIndex_);
    updating_ = false;
    lastIndex_ = row;
}

void ListBox::AddRow(const std::string& text)
{
    insertRow(ListCount(), {text});
}
void ListBox::AddRow(const std::vector<std::string>& cells)
{
    insertRow(ListCount(), cells);
}
void ListBox::InsertRow(int row, const std::string& text)
{
    insertRow(row, {text});
}

void ListBox::RemoveRow(int row)
{
    if (row < 0 || row >= ListCount()) return;
    const bool wasSelected = row == listIndex_;
    rows_.erase(rows_.begin() + row);
    updating_ = true;
    if (view_) view_->removeRow(row);
    if (wasSelected)
        listIndex_ = -1;
    else if (listIndex_ > row)
        --listIndex_;
    // In single selection Qt picks a neighbour when the current row goes; this puts the view back
    // to listIndex_, or to no selection.
    selectInView(listIndex_);
    updating_ = false;
    if (lastIndex_ >= ListCount()) lastIndex_ = ListCount() - 1;
    // Runs last, when rows, view and listIndex_ agree again, because the handler may call back
    // into the list.
    if (wasSelected) Event_Change();
}

void ListBox::DeleteAllRows()
{
    const bool hadSelection = listIndex_ >= 0;
    rows_.clear();
    updating_ = true;
    // Drops the rows only; columns, widths and headings stay.
    if (view_) view_->setRowCount(0);
    listIndex_ = -1;
    lastIndex_ = -1;
    updating_ = false;
    if (hadSelection) Event_Change();
}

std::string ListBox::Cell(int row, int column) const
{
    if (row < 0 || row >= ListCount() || column < 0 || column >= columns_) return {};
    return rows_[std::size_t(row)].cells[std::size_t(column)];
}

void ListBox::Cell(int row, int column, const std::string& text)
{
    if (row < 0 || row >= ListCount() || column < 0 || column >= columns_) return;
    rows_[std::size_t(row)].cells[std::size_t(column)] = text;
    showRow(row);
}

std::any ListBox::RowTag(int row) const
{
    if (row < 0 || row >= ListCount()) return {};
    return rows_[std::size_t(row)].tag;
}

void ListBox::RowTag(int row, std::any tag)
{
    if (row < 0 || row >= ListCount()) return;
    // Tags live in rows_ alone and move with their row through inserting, removing and sorting, so
    // the view needs no update.
    rows_[std::size_t(row)].tag = std::move(tag);
}

std::any ListBox::CellTag(int row, int column) const
{
    if (row < 0 || row >= ListCount() || column < 0 || column >= columns_) return {};
    return rows_[std::size_t(row)].cellTags[std::size_t(column)];
}

void ListBox::CellTag(int row, int column, std::any tag)
{
    if (row < 0 || row >= ListCount() || column < 0 || column >= columns_) return;
    rows_[std::size_t(row)].cellTags[std::size_t(column)] = std::move(tag);
}

// ---- selection ----

void ListBox::selectInView(int row)
{
    auto* v = view_;
    if (!v) return;
    // Put back at the end rather than cleared, because insertRow, RemoveRow and makeWidget call
    // this with updating_ already set.
    const bool was = updating_;
    updating_ = true;
    if (row < 0) {
        v->clearSelection();
        // clearSelection leaves the current cell in place, so that is reset too.
        v->setCurrentCell(-1, -1);
    } else {
        v->setCurrentCell(row, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    updating_ = was;
}

void ListBox::ListIndex(int row)
{
    if (row < -1 || row >= ListCount()) row = -1;
    // Selecting the selected row again does not run Change, so a handler that sets the same index
    // does not recurse.
    if (row == listIndex_) return;
    listIndex_ = row;
    selectInView(row);
    // Selecting no row stores -1, which also cancels a scroll still pending.
    scrollTo_ = row;
    showSelectedRow();
    Event_Change();
}

void ListBox::syncSelection()
{
    const auto ranges = view_->selectedRanges();
    // Stays -1 when the view has nothing selected.
    int row = -1;
    for (const auto& r : ranges) {
        if (row < 0 || r.topRow() < row) row = r.topRow();
    }
    if (row == listIndex_) return;
    listIndex_ = row;
    scrollTo_ = -1; // the user's choice: the view has scrolled to it itself
    Event_Change();
}

void ListBox::Sort()
{
    if (sortColumn_ < 0 || sortColumn_ >= columns_ || rows_.empty()) return;
    const std::size_t col = std::size_t(sortColumn_);
    // The row is recognised by its address, which holds until rows_ is replaced below; moving out
    // its contents does not change it.
    const Row* selected = listIndex_ >= 0 ? &rows_[std::size_t(listIndex_)] : nullptr;
    std::vector<std::size_t> order(rows_.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const int c = compareIgnoringCase(rows_[a].cells[col], rows_[b].cells[col]);
        // Descending tests c > 0 instead of negating the ascending result: equal rows must compare
        // false both ways to keep their order. Rows "b", "A", "c" give the order 1, 0, 2, so a
        // selected row 0 becomes row 1.
        return ascending_ ? c < 0 : c > 0;
    });
    std::vector<Row> sorted;
    sorted.reserve(rows_.size());
    int newSelected = -1;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (selected == &rows_[order[i]]) newSelected = int(i);
        sorted.push_back(std::move(rows_[order[i]]));
    }
    rows_ = std::move(sorted);
    for (int i = 0; i < ListCount(); ++i)
        showRow(i);
    // A scroll still pending for the selected row follows it to its new place.
    if (scrollTo_ >= 0 && scrollTo_ == listIndex_) scrollTo_ = newSelected;
    listIndex_ = newSelected; // the same row stays selected
    selectInView(listIndex_);
}

int ListBox::ScrollPosition() const
{
    return view_ ? view_->verticalScrollBar()->value() : 0; // a view made now would stand at the top
}

void ListBox::ScrollPosition(int row)
{
    // Cleared before view(), which may make the view and so run showSelectedRow; a pending scroll
    // would otherwise override the position asked for.
    scrollTo_ = -1;
    view()->verticalScrollBar()->setValue(row);
}

// ---- events ----

bool ListBox::Event_MouseDown(int x, int y)
{
    if (Control::Event_MouseDown(x, y)) return true;
    auto* v = view();
    // rowAt and columnAt count from the viewport, which lies inside the frame and below the
    // heading. The handler gets the point relative to the cell: x 60 in a column starting at 50 is
    // passed as 10.
    const QPoint p = v->viewport()->mapFrom(v, QPoint(x, y));
    const int row = v->rowAt(p.y());
    const int column = v->columnAt(p.x());
    if (row < 0 || column < 0) return false;
    const QRect cell = v->visualRect(v->model()->index(row, column));
    return Event_CellClick(row, column, p.x() - cell.x(), p.y() - cell.y());
}

void ListBox::Event_Change()
{
    if (Change) guarded(Change);
}

void ListBox::Event_DoubleClick()
{
    if (DoubleClick) guarded(DoubleClick);
}

bool ListBox::Event_CellClick(int row, int column, int x, int y)
{
    return CellClick && guardedBool([&] { return CellClick(row, column, x, y); });
}

bool ListBox::Event_CellBackgroundPaint(Graphics& g, int row, int column)
{
    // Without a handler this is false, and the cell delegate then paints the background itself.
    return CellBackgroundPaint && guardedBool([&] { return CellBackgroundPaint(g, row, column); });
}

bool ListBox::Event_CellTextPaint(Graphics& g, int row, int column, int x, int y)
{
    return CellTextPaint && guardedBool([&] { return CellTextPaint(g, row, column, x, y); });
}

void ListBox::CopyDesignFrom(const Control& other)
{
    Control::CopyDesignFrom(other);
    if (auto* o = dynamic_cast<const ListBox*>(&other)) {
        // The count comes first, since Heading ignores columns that do not exist yet. Rows, tags
        // and the selection are not copied.
        ColumnCount(o->columns_);
        ColumnWidths(o->columnWidths_);
        HasHeading(o->HasHeading());
        for (int c = 0; c < columns_; ++c)
            Heading(c, o->Heading(c));
        GridLines(o->GridLines());
        sortColumn_ = o->sortColumn_;
        ascending_ = o->ascending_;
        Change = o->Change;
        DoubleClick = o->DoubleClick;
        CellClick = o->CellClick;
        CellBackgroundPaint = o->CellBackgroundPaint;
        CellTextPaint = o->CellTextPaint;
    }
}

} // namespace plat
