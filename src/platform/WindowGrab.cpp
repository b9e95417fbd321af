#include "platform/WindowGrab.h"

#include "platform/Menu.h"
#include "platform/Picture.h"
#include "platform/TabPanel.h"
#include "platform/TextFit.h"
#include "platform/TextInk.h"
#include "platform/Window.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QEventLoop>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTableWidget>
#include <QTextDocument>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <limits>
#include <map>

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

std::string nameOf(const QWidget* w)
{
    const QString name = w->objectName();
    return name.isEmpty() ? std::string(w->metaObject()->className()) : name.toStdString();
}

void check(std::vector<CutText>& out, const std::string& control, const QString& text, int needed, int available)
{
    if (needed > available) out.push_back({control, text.toStdString(), needed, available});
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
    const QString text = mnemonicShown(button.text());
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
            // A row the list's bottom edge cuts through its glyphs (the list centres them on the row's height). A
            // row shown to its text's base line reads as whole, and its cut glyphs as a fault; one shown less is
            // the list's next row, for the scroll bar to bring.
            const QRect ink = fm.tightBoundingRect(item->text().split(QLatin1Char('\n')).front());
            if (ink.isEmpty()) continue;
            const int baseline = cell.top() + (cell.height() + fm.ascent() - fm.descent()) / 2;
            const int inkBottom = baseline + ink.bottom() + 1, edge = shown.bottom() + 1;
            if (baseline <= edge && inkBottom > edge)
                check(out, place, item->text(), inkBottom - cell.top(), edge - cell.top());
        }
    }
}

} // namespace

namespace {

// A control that holds others in its rectangle: a tab panel (its page below the tabs) or a group box.
bool isArea(const QWidget* w)
{
    if (qobject_cast<const QGroupBox*>(w)) return true;
    return std::any_of(w->children().begin(), w->children().end(),
                       [](const QObject* c) { return qobject_cast<const QTabBar*>(c) != nullptr; });
}

// The part of an area's rectangle that holds its controls, in its parent's coordinates.
QRect areaInside(const QWidget* w)
{
    QRect inside = w->geometry();
    for (const QObject* c : w->children())
        if (auto* bar = qobject_cast<const QTabBar*>(c)) inside.setTop(inside.top() + bar->geometry().bottom() + 1);
    if (auto* group = qobject_cast<const QGroupBox*>(w))
        inside = QRect(group->geometry().topLeft() + group->contentsRect().topLeft(), group->contentsRect().size());
    return inside;
}

// The window's controls as the user sees them: shown, in the window, not covered whole.
std::vector<QWidget*> seenControls(QWidget* top, QWidget* holder)
{
    std::vector<QWidget*> seen;
    for (QObject* o : holder->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow() || !w->isVisibleTo(top) || w->width() <= 0 || w->height() <= 0) continue;
        if (!w->geometry().intersects(holder->rect()) || w->visibleRegion().isEmpty()) continue;
        seen.push_back(w);
    }
    return seen;
}

// A control the program hid, where it would show: its rectangle in the window's content.
struct HiddenControl
{
    std::string name;
    QRect box;
};

// The controls the program hid on the window as it shows now: not those of a tab panel's other pages.
std::vector<HiddenControl> hiddenControls(const Window& window)
{
    std::vector<const TabPanel*> panels;
    for (int i = 0; i < window.ControlCount(); ++i)
        if (auto* panel = dynamic_cast<const TabPanel*>(window.Control(i))) panels.push_back(panel);
    std::vector<HiddenControl> hidden;
    for (int i = 0; i < window.ControlCount(); ++i) {
        const Control* c = window.Control(i);
        if (!c || c->Visible() || c->Width() <= 0 || c->Height() <= 0) continue;
        const bool otherPage = std::any_of(panels.begin(), panels.end(), [c](const TabPanel* p) {
            return p->Holds(*c) && p->PageOf(*c) != p->Value();
        });
        if (!otherPage) hidden.push_back({c->Name(), QRect(c->Left(), c->Top(), c->Width(), c->Height())});
    }
    return hidden;
}

// Empty bands across an area where the program hid a control: rows no shown control of the area reaches, between
// its first and last control, that hold a hidden one (a band of the design's own spacing holds none).
void checkBands(std::vector<LayoutFault>& out, const std::vector<QWidget*>& members,
                const std::vector<HiddenControl>& hidden)
{
    std::vector<QWidget*> byTop = members;
    std::sort(byTop.begin(), byTop.end(), [](const QWidget* a, const QWidget* b) { return a->y() < b->y(); });
    const QWidget* lowest = nullptr; // the member reaching lowest so far
    for (const QWidget* w : byTop) {
        if (lowest) {
            const int bandTop = lowest->geometry().bottom() + 1, band = w->y() - bandTop;
            const auto inBand = std::find_if(hidden.begin(), hidden.end(), [&](const HiddenControl& h) {
                return h.box.center().y() >= bandTop && h.box.center().y() < w->y();
            });
            if (band >= kEmptyBandPixels && inBand != hidden.end())
                out.push_back({nameOf(w), "an empty band of " + std::to_string(band) + " px above it, below " +
                                              nameOf(lowest) + ", where the hidden " + inBand->name + " lies"});
        }
        if (!lowest || w->geometry().bottom() > lowest->geometry().bottom()) lowest = w;
    }
}

void checkMenu(std::vector<LayoutFault>& out, MenuItem& menu)
{
    for (int i = 0; i < menu.Count(); ++i) {
        MenuItem& item = *menu.Item(i);
        if (!item.Visible()) continue;
        const QAction* shown = item.qaction();
        const QString text = shown->text().trimmed();
        if (shown->isSeparator() && !text.isEmpty())
            out.push_back({item.Name(), "a separator drawn with the text \"" + text.toStdString() + "\""});
        else if (!shown->isSeparator() && text == QLatin1String("-"))
            out.push_back({item.Name(), "a menu item drawn as the text \"-\" (not as a separator)"});
        checkMenu(out, item);
    }
}

} // namespace

std::vector<LayoutFault> LayoutFaults(const Window& window)
{
    std::vector<LayoutFault> out;
    QWidget* top = window.widget();
    QWidget* content = window.content();
    if (!top || !top->isVisible() || !content) return out;
    // Each control belongs to the innermost area whose inside holds its centre; the areas lie in the window's.
    const std::vector<QWidget*> controls = seenControls(top, content);
    std::vector<QWidget*> areas;
    for (QWidget* w : controls)
        if (isArea(w)) areas.push_back(w);
    const auto holderOf = [&](const QRect& box, const QWidget* self) {
        const QWidget* holder = content;
        int holderSize = std::numeric_limits<int>::max();
        for (QWidget* a : areas) {
            const QRect inside = areaInside(a);
            const int size = inside.width() * inside.height();
            if (a != self && inside.contains(box.center()) && size < holderSize) {
                holder = a;
                holderSize = size;
            }
        }
        return holder;
    };
    std::map<const QWidget*, std::vector<QWidget*>> members;
    for (QWidget* w : controls)
        members[holderOf(w->geometry(), w)].push_back(w);
    std::map<const QWidget*, std::vector<HiddenControl>> hidden;
    for (const HiddenControl& h : hiddenControls(window))
        hidden[holderOf(h.box, nullptr)].push_back(h);
    for (const auto& [holder, inIt] : members)
        checkBands(out, inIt, hidden[holder]);
    if (MenuBar* bar = window.MenuBar()) checkMenu(out, *bar);
    return out;
}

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
