#include "platform/ListBoxView.h"

#include "platform/ListBox.h"

#include "platform/Graphics.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

namespace plat {

namespace {

// Cells are painted by the list's CellBackgroundPaint and CellTextPaint events first; what they leave (a false
// result) the list paints itself: the background with the selection highlight, then the text.
class CellDelegate : public QStyledItemDelegate
{
  public:
    explicit CellDelegate(ListBoxView* view) : QStyledItemDelegate(view), view_(view) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        ListBox* owner = view_->owner;
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QRect r = opt.rect;
        const int row = index.row();
        const int column = index.column();

        bool backgroundDone = false;
        if (owner) {
            painter->save();
            painter->translate(r.topLeft());
            painter->setClipRect(0, 0, r.width(), r.height());
            Graphics g(painter, r.width(), r.height());
            backgroundDone = owner->Event_CellBackgroundPaint(g, row, column);
            painter->restore();
        }
        QStyle* style = view_->style();
        if (!backgroundDone) {
            QStyleOptionViewItem bg = opt;
            bg.text.clear();
            style->drawPrimitive(QStyle::PE_PanelItemViewItem, &bg, painter, view_);
        }

        const QFontMetrics fm(opt.font);
        const int textX = 2;
        const int baseline = (r.height() + fm.ascent() - fm.descent()) / 2;
        bool textDone = false;
        if (owner) {
            painter->save();
            painter->translate(r.topLeft());
            painter->setClipRect(0, 0, r.width(), r.height());
            Graphics g(painter, r.width(), r.height());
            textDone = owner->Event_CellTextPaint(g, row, column, textX, baseline);
            painter->restore();
        }
        if (!textDone) {
            painter->save();
            const bool selected = opt.state & QStyle::State_Selected;
            painter->setPen(opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
            painter->setFont(opt.font);
            const QString text = fm.elidedText(opt.text, Qt::ElideRight, std::max(0, r.width() - 2 * textX));
            painter->drawText(r.left() + textX, r.top() + baseline, text);
            painter->restore();
        }
    }

  private:
    ListBoxView* view_;
};

} // namespace

ListBoxView::ListBoxView()
{
    // The headers are hidden before the first column is made, so the view does not measure them for it.
    verticalHeader()->setVisible(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setVisible(false);
    horizontalHeader()->setHighlightSections(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setItemDelegate(new CellDelegate(this));
    setColumnCount(1);
}

void ListBoxView::resizeEvent(QResizeEvent* e)
{
    QTableWidget::resizeEvent(e);
    if (owner) owner->ColumnWidths(owner->ColumnWidths());
    if (owner) owner->showSelectedRow();
}

void ListBoxView::showEvent(QShowEvent* e)
{
    QTableWidget::showEvent(e);
    if (owner) owner->showSelectedRow();
}

void ListBoxView::updateGeometries()
{
    QTableWidget::updateGeometries();
    // The scroll bar's range is set here, at the view's (delayed) layout.
    if (owner) owner->showSelectedRow();
}

bool ListBoxView::scrollRowIntoView(int row, int column)
{
    executeDelayedItemsLayout();
    const QModelIndex index = model()->index(row, column);
    if (!index.isValid()) return false;
    scrollTo(index, QAbstractItemView::EnsureVisible);
    const int height = viewport()->height();
    const int top = rowViewportPosition(row);
    // A viewport lower than a row shows what it can of it.
    return height > 0 && top >= 0 && (top + rowHeight(row) <= height || top == 0);
}

} // namespace plat
