#pragma once

#include "platform/Control.h"

#include <any>
#include <vector>

namespace plat {

class ListBoxView;

// A list of rows with one or more columns. ListIndex is the selected row (-1: none); whenever the selection
// changes, by a click or by the program (setting ListIndex, removing the selected row, ...), Change runs
// synchronously.
class ListBox : public Control
{
  public:
    ListBox(Window* window, std::string name);
    const char* Kind() const override { return "ListBox"; }

    // Columns.
    int ColumnCount() const { return columns_; }
    void ColumnCount(int count);
    // Widths as a comma-separated list: pixels ("50"), a share of the list's width ("25%"), or "*" or nothing
    // (the columns share what is left). "0,0" hides the first two columns.
    const std::string& ColumnWidths() const { return columnWidths_; }
    void ColumnWidths(const std::string& widths);
    int ColumnWidth(int column) const;
    bool HasHeading() const;
    void HasHeading(bool heading);
    std::string Heading(int column) const;
    void Heading(int column, const std::string& text);
    bool GridLines() const;
    void GridLines(bool on);

    // Rows.
    int ListCount() const { return int(rows_.size()); }
    void AddRow(const std::string& text);
    void AddRow(const std::vector<std::string>& cells);
    void InsertRow(int row, const std::string& text);
    void RemoveRow(int row);
    void DeleteAllRows();
    // The row last added or inserted; -1 when none.
    int LastIndex() const { return lastIndex_; }
    std::string List(int row) const { return Cell(row, 0); }
    std::string Cell(int row, int column) const;
    void Cell(int row, int column, const std::string& text);
    std::any RowTag(int row) const;
    void RowTag(int row, std::any tag);
    std::any CellTag(int row, int column) const;
    void CellTag(int row, int column, std::any tag);

    // Selection.
    int ListIndex() const { return listIndex_; }
    void ListIndex(int row);
    bool Selected(int row) const { return row >= 0 && row == listIndex_; }

    // Sorting by a column, as text without regard to case; rows that compare equal keep their order.
    int SortedColumn() const { return sortColumn_; }
    void SortedColumn(int column) { sortColumn_ = column; }
    bool SortAscending() const { return ascending_; }
    void SortAscending(bool ascending) { ascending_ = ascending; }
    void Sort();

    // The height at which the list shows that many whole rows (with its frame and heading).
    int HeightForRows(int rows);

    // Rows the list shows at its top.
    int ScrollPosition() const;
    void ScrollPosition(int row);

    std::function<void()> Change;
    std::function<void()> DoubleClick;
    std::function<bool(int row, int column, int x, int y)> CellClick; // true: the click is handled
    // Cell painting: true means the handler drew it and the list does not.
    std::function<bool(Graphics& g, int row, int column)> CellBackgroundPaint;
    std::function<bool(Graphics& g, int row, int column, int x, int y)> CellTextPaint;

    virtual void Event_Change();
    virtual void Event_DoubleClick();
    virtual bool Event_CellClick(int row, int column, int x, int y);
    virtual bool Event_CellBackgroundPaint(Graphics& g, int row, int column);
    virtual bool Event_CellTextPaint(Graphics& g, int row, int column, int x, int y);

    bool Event_MouseDown(int x, int y) override;

    void CopyDesignFrom(const Control& other) override;

    // For the view: scrolls the row the program selected into view once the view is shown and laid out with its
    // size.
    void showSelectedRow();

  protected:
    bool usesWheel() const override { return true; }
    // The list's view is made when it is first to be seen or asked for: a list kept hidden (one that only sorts
    // rows, say) never makes one.
    QWidget* makeWidget() override;
    void widgetMade() override;

  private:
    struct Row
    {
        std::vector<std::string> cells;
        std::vector<std::any> cellTags;
        std::any tag;
    };
    void insertRow(int row, std::vector<std::string> cells);
    void showRow(int row);
    void applyWidths();
    void syncSelection();
    void selectInView(int row);

    ListBoxView* view_ = nullptr; // until made, rows, columns and selection are kept here alone
    ListBoxView* view();          // makes it
    bool heading_ = false;        // shown heading, for the view still to be made
    bool widthsSet_ = false;      // the columns were counted or given widths (a view made later applies them)
    int scrollTo_ = -1;           // the row last selected by the program, until a shown view has scrolled to it
    bool scrolling_ = false;      // within showSelectedRow (the view's layout it runs calls it again)
    std::vector<Row> rows_;
    int columns_ = 1;
    std::string columnWidths_;
    int listIndex_ = -1;
    int lastIndex_ = -1;
    int sortColumn_ = 0;
    bool ascending_ = true;
    bool updating_ = false;
};

} // namespace plat
