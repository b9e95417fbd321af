#include "platform/ListBoxView.h"

#include "platform/ListBox.h"

#include <QHeaderView>

namespace plat {

ListBoxView::ListBoxView()
{
    setColumnCount(1);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    verticalHeader()->setVisible(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setVisible(false);
    horizontalHeader()->setHighlightSections(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void ListBoxView::resizeEvent(QResizeEvent* e)
{
    QTableWidget::resizeEvent(e);
    if (owner)
        owner->ColumnWidths(owner->ColumnWidths());
}

} // namespace plat
