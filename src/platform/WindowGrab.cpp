#include "platform/WindowGrab.h"

#include "platform/Picture.h"
#include "platform/TextFit.h"
#include "platform/Window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QEventLoop>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTableWidget>
#include <QTextDocument>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace plat {

namespace {

// Ends the loop once a widget of the watched window has painted (after that paint has returned).
class WindowPaintWatch : public QObject
{
  public:
    WindowPaintWatch(QWidget* top, QEventLoop& loop) : top_(top), loop_(loop) {}
    bool painted = false;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!painted && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == top_) {
            painted = true;
            QTimer::singleShot(0, &loop_, [this] { loop_.quit(); });
        }
        return false;
    }

  private:
    QPointer<QWidget> top_;
    QEventLoop& loop_;
};

} // namespace

bool WaitUntilPainted(Window& window, int timeoutMs)
{
    QWidget* top = window.widget();
    if (!top || !top->isVisible() || !QApplication::instance()) return false;
    QEventLoop loop;
    WindowPaintWatch watch(top, loop);
    QApplication::instance()->installEventFilter(&watch);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(timeoutMs);
    top->update();
    loop.exec();
    QApplication::instance()->removeEventFilter(&watch);
    return watch.painted;
}

std::shared_ptr<Picture> GrabWindow(const Window& window)
{
    QWidget* top = window.widget();
    if (!top || !top->isVisible()) return std::make_shared<Picture>(0, 0);
    return std::make_shared<Picture>(top->grab().toImage());
}

namespace {

// A button's text as shown: "&&" is an ampersand, a single "&" marks the mnemonic and takes no room.
QString shownButtonText(const QString& text)
{
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;
        out += text[i];
    }
    return out;
}

std::string nameOf(const QWidget* w)
{
    const QString name = w->objectName();
    return name.isEmpty() ? std::string(w->metaObject()->className()) : name.toStdString();
}

void check(std::vector<CutText>& out, const std::string& control, const QString& text, int needed, int available)
{
    if (needed > available) out.push_back({control, text.toStdString(), needed, available});
}

// The pixels a line of text inks across its box at the alignment: the glyphs' own extent, not the advance (the
// bearings of the first and last glyph may stand out of the box unseen).
int inkWidth(const QFontMetrics& fm, const QString& line, Qt::Alignment alignment)
{
    const QRect ink = fm.tightBoundingRect(line);
    if (ink.isEmpty()) return 0;
    if (alignment & Qt::AlignHCenter) return ink.width();
    if (alignment & Qt::AlignRight) return fm.horizontalAdvance(line) - ink.left();
    return ink.right() + 1 - std::min(ink.left(), 0);
}

// The pixels a line of text inks down its box: the ascent and what its glyphs reach below the base line.
int inkHeight(const QFontMetrics& fm, const QString& line)
{
    const QRect ink = fm.tightBoundingRect(line);
    return ink.isEmpty() ? 0 : fm.ascent() + std::max(ink.bottom() + 1, 0);
}

void checkLabel(std::vector<CutText>& out, const QLabel& label)
{
    const QString text = label.text();
    if (text.isEmpty() || !label.pixmap().isNull()) return;
    const QRect box = label.contentsRect().adjusted(label.margin(), label.margin(), -label.margin(), -label.margin());
    const QFontMetrics fm(label.font());
    if (const auto* fit = dynamic_cast<const FitLabel*>(&label); fit && fit->minSize() > 0) {
        // A label that fits its text: the lines it draws; a shortened one does not show its text whole.
        const FittedText lines = fit->fitted();
        QFont f = label.font();
        f.setPixelSize(lines.size);
        const QFontMetrics small(f);
        int widest = 0;
        for (const std::string& line : lines.lines)
            widest = std::max(widest, inkWidth(small, QString::fromStdString(line), label.alignment()));
        check(out, nameOf(&label), text,
              lines.shortened ? std::max(small.horizontalAdvance(text), box.width() + 1) : widest, box.width());
        check(out, nameOf(&label), text,
              small.lineSpacing() * int(lines.lines.size() - 1) +
                  inkHeight(small, QString::fromStdString(lines.lines.back())),
              box.height());
        return;
    }
    if (Qt::mightBeRichText(text) && label.textFormat() != Qt::PlainText) {
        QTextDocument doc;
        doc.setDefaultFont(label.font());
        doc.setDocumentMargin(0);
        doc.setHtml(text);
        if (label.wordWrap()) doc.setTextWidth(box.width());
        check(out, nameOf(&label), text, int(doc.size().width()), box.width() + 1);
        check(out, nameOf(&label), text, int(doc.size().height()), box.height() + 1);
        return;
    }
    if (label.wordWrap()) {
        const QRect need =
            fm.boundingRect(QRect(0, 0, box.width(), 100000), Qt::TextWordWrap | int(label.alignment()), text);
        check(out, nameOf(&label), text, need.height(), box.height());
        check(out, nameOf(&label), text, need.width(), box.width());
        return;
    }
    int widest = 0;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& line : lines)
        widest = std::max(widest, inkWidth(fm, line, label.alignment()));
    check(out, nameOf(&label), text, widest, box.width());
    check(out, nameOf(&label), text, fm.lineSpacing() * int(lines.size() - 1) + inkHeight(fm, lines.back()),
          box.height());
}

void checkButton(std::vector<CutText>& out, const QAbstractButton& button)
{
    const QString text = shownButtonText(button.text());
    if (text.isEmpty()) return;
    QStyleOptionButton opt;
    opt.initFrom(&button);
    opt.text = button.text();
    opt.icon = button.icon();
    opt.iconSize = button.iconSize();
    QStyle::SubElement element = QStyle::SE_PushButtonContents;
    int room = 0;
    if (qobject_cast<const QCheckBox*>(&button))
        element = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<const QRadioButton*>(&button))
        element = QStyle::SE_RadioButtonContents;
    else if (!qobject_cast<const QPushButton*>(&button))
        return; // tool buttons and the like draw their own
    const QRect box = button.style()->subElementRect(element, &opt, &button);
    room = box.width();
    if (!button.icon().isNull()) room -= button.iconSize().width() + 4;
    const QFontMetrics fm(button.font());
    const Qt::Alignment alignment = element == QStyle::SE_PushButtonContents ? Qt::AlignHCenter : Qt::AlignLeft;
    check(out, nameOf(&button), text, inkWidth(fm, text, alignment), room);
    check(out, nameOf(&button), text, inkHeight(fm, text), box.height() + 2);
}

void checkComboBox(std::vector<CutText>& out, const QComboBox& combo)
{
    const QString text = combo.currentText();
    if (text.isEmpty()) return;
    QStyleOptionComboBox opt;
    opt.initFrom(&combo);
    opt.editable = combo.isEditable();
    opt.currentText = text;
    const QRect box = combo.style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, &combo);
    const QFontMetrics fm(combo.font());
    check(out, nameOf(&combo), text, inkWidth(fm, text, Qt::AlignLeft), box.width());
    check(out, nameOf(&combo), text, inkHeight(fm, text), box.height() + 2);
}

void checkTable(std::vector<CutText>& out, const QTableWidget& table)
{
    const QRect shown = table.viewport()->rect();
    for (int row = 0; row < table.rowCount(); ++row) {
        for (int column = 0; column < table.columnCount(); ++column) {
            const QTableWidgetItem* item = table.item(row, column);
            if (!item || item->text().isEmpty()) continue;
            const QRect cell = table.visualItemRect(item);
            if (!cell.intersects(shown) || table.isColumnHidden(column) || table.isRowHidden(row)) continue;
            const QFontMetrics fm(item->font());
            const std::string place =
                nameOf(&table) + " row " + std::to_string(row) + " column " + std::to_string(column);
            // The item view's own text margin on either side.
            const int margin = table.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &table) + 1;
            int widest = 0;
            for (const QString& line : item->text().split(QLatin1Char('\n')))
                widest = std::max(widest, inkWidth(fm, line, Qt::Alignment(item->textAlignment())));
            check(out, place, item->text(), widest, cell.width() - 2 * margin);
            check(out, place, item->text(), inkHeight(fm, item->text().split(QLatin1Char('\n')).back()), cell.height());
        }
    }
}

} // namespace

std::vector<CutText> CutTexts(const Window& window)
{
    std::vector<CutText> out;
    QWidget* top = window.widget();
    if (!top || !top->isVisible()) return out;
    for (QWidget* w : top->findChildren<QWidget*>()) {
        // Only what the user can see: a control moved out of the window or covered by its parent's edge is not.
        if (!w->isVisibleTo(top) || w->width() <= 0 || w->height() <= 0) continue;
        if (!QRect(w->mapTo(top, QPoint(0, 0)), w->size()).intersects(top->rect()) || w->visibleRegion().isEmpty())
            continue;
        if (auto* label = qobject_cast<QLabel*>(w))
            checkLabel(out, *label);
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            checkButton(out, *button);
        else if (auto* combo = qobject_cast<QComboBox*>(w))
            checkComboBox(out, *combo);
        else if (auto* table = qobject_cast<QTableWidget*>(w))
            checkTable(out, *table);
    }
    return out;
}

} // namespace plat
