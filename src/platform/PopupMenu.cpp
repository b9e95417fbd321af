/*
 * Keeps a Qt combo box as a list of rows with at most one selected and one std::any per row. The
 * combo box holds the rows and the selection, and tags_ runs parallel to it, so inserting or
 * removing a row has to touch both at the same index. Changes from code block the widget's signals
 * and run Change themselves where it is due; the signal is left to report the user's choices.
 */
#include "platform/PopupMenu.h"

#include "platform/TextInk.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <algorithm>

namespace plat {

namespace {
QComboBox* box(const Control* c)
{
    return static_cast<QComboBox*>(c->widget());
}

// A row's text as the menu shows it: "&&" stands for one "&", as in menu captions.
QString shown(const std::string& text)
{
    return QString::fromStdString(text).replace(QStringLiteral("&&"), QStringLiteral("&"));
}

// A pop-up menu whose chosen row, too wide for its box, is cut at its end with an ellipsis rather than through a
// glyph; the opened menu shows the rows whole.
class FittingComboBox : public QComboBox
{
  protected:
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        painter.setPen(palette().color(QPalette::Text));
        QStyleOptionComboBox option;
        initStyleOption(&option);
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
        // Only the style option's copy of the text is shortened; the stored row keeps its full
        // text.
        option.currentText = fittedLine(option.fontMetrics, option.currentText, field.width(), Qt::AlignLeft);
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    }
};
} // namespace

PopupMenu::PopupMenu(Window* window, std::string name) : Control(window, std::move(name), new FittingComboBox)
{
    QObject::connect(box(this), &QComboBox::currentIndexChanged, widget(), [this](int) { Event_Change(); });
}

void PopupMenu::AddRow(const std::string& text)
{
    InsertRow(ListCount(), text);
}

void PopupMenu::InsertRow(int row, const std::string& text)
{
    // With 3 rows, row 9 becomes 3 and appends, and row -1 becomes 0.
    row = std::clamp(row, 0, ListCount());
    QSignalBlocker block(widget());
    const int before = box(this)->currentIndex();
    // The shown text has lost its doubled ampersands, so the original goes in as item data, which
    // List reads back.
    box(this)->insertItem(row, shown(text), QString::fromStdString(text));
    tags_.insert(tags_.begin() + row, std::any());
    // Qt selects the first row put into an empty combo box, so the empty selection is restored.
    if (before < 0) box(this)->setCurrentIndex(-1); // adding rows selects nothing
}

void PopupMenu::RemoveRow(int row)
{
    if (row < 0 || row >= ListCount()) return;
    const int before = ListIndex();
    {
        QSignalBlocker block(widget());
        box(this)->removeItem(row);
        tags_.erase(tags_.begin() + row);
        // Qt would move the selection to a neighbouring row; here removing the selected row leaves
        // none.
        if (row == before) box(this)->setCurrentIndex(-1);
    }
    // Runs once rows and tags match again and signals are unblocked. Removing row 1 while row 3 is
    // selected only shifts the selection to 2, without Change.
    if (row == before) Event_Change();
}

void PopupMenu::RemoveAllRows()
{
    const int before = ListIndex();
    {
        QSignalBlocker block(widget());
        box(this)->clear();
        tags_.clear();
    }
    if (before >= 0) Event_Change();
}

int PopupMenu::ListCount() const
{
    return box(this)->count();
}

std::string PopupMenu::List(int row) const
{
    if (row < 0 || row >= ListCount()) return {};
    return box(this)->itemData(row).toString().toStdString();
}

int PopupMenu::ListIndex() const
{
    return box(this)->currentIndex();
}

void PopupMenu::ListIndex(int index)
{
    if (index < -1 || index >= ListCount()) index = -1;
    {
        QSignalBlocker block(widget());
        box(this)->setCurrentIndex(index);
    }
    // The signal, had it not been blocked, would come only for a new index; this call covers both
    // cases once.
    Event_Change();
}

std::string PopupMenu::Text() const
{
    return List(ListIndex());
}

std::any PopupMenu::RowTag(int row) const
{
    if (row < 0 || row >= int(tags_.size())) return {};
    return tags_[std::size_t(row)];
}

void PopupMenu::RowTag(int row, std::any tag)
{
    if (row < 0 || row >= int(tags_.size())) return;
    tags_[std::size_t(row)] = std::move(tag);
}

void PopupMenu::Event_Change()
{
    if (Change) guarded(Change);
}

void PopupMenu::CopyDesignFrom(const Control& other)
{
    Control::CopyDesignFrom(other);
    if (auto* o = dynamic_cast<const PopupMenu*>(&other)) {
        QSignalBlocker block(widget());
        box(this)->clear();
        for (int i = 0; i < o->ListCount(); ++i)
            box(this)->addItem(shown(o->List(i)), QString::fromStdString(o->List(i)));
        tags_ = o->tags_;
        // Signals are still blocked, so taking over the selection does not run Change.
        box(this)->setCurrentIndex(o->ListIndex());
        Change = o->Change;
    }
}

} // namespace plat
