/*
 * Puts one text-field interface over two Qt widgets, a QLineEdit for a single line and a QTextEdit
 * for several, chosen at construction by multiLine_, on which the methods branch before they cast.
 * Positions come in as characters, become UTF-16 units for Qt and are turned back on the way out.
 * Questions about shown lines go through LineWalker, which adds up the laid-out lines of the
 * document's blocks. Edits arrive through Qt's textChanged signal in textEdited, where lastText_
 * decides whether TextChange runs; setting_ silences that path while the class itself replaces or
 * restyles text.
 */
#include "platform/EditField.h"

#include <QAbstractTextDocumentLayout>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextLayout>

#include <algorithm>

namespace plat {

namespace {

QString toWidgetText(const std::string& text, bool multiLine)
{
    QString s = QString::fromStdString(text);
    if (!multiLine) return s;
    // The pair goes first: were the lone '\r' replaced before it, "\r\n" would turn into two line
    // breaks. "a\r\nb\rc" becomes "a\nb\nc".
    s.replace("\r\n", "\n");
    s.replace('\r', '\n');
    return s;
}

QColor qcolor(Color c)
{
    return QColor(c.r, c.g, c.b);
}

// Positions of the program count characters (code points); Qt counts UTF-16 units, two for a character
// outside the Basic Multilingual Plane. These convert between the two on the field's text.
int unitsOf(const QString& s, int characters)
{
    int unit = 0;
    // A surrogate pair advances two units, an unpaired surrogate one. In "a", an emoji, "b" (4
    // units) 2 characters give unit 3; a count past the end stops at the size.
    for (int c = 0; c < characters && unit < s.size(); ++c)
        unit += (s[unit].isHighSurrogate() && unit + 1 < s.size() && s[unit + 1].isLowSurrogate()) ? 2 : 1;
    return unit;
}

// Counts the characters that begin before the given unit, so a unit in the middle of a surrogate
// pair counts the whole pair: with "a" and an emoji, units 2 and 3 both give 2.
int charactersOf(const QString& s, int units)
{
    units = std::clamp(units, 0, int(s.size()));
    int characters = 0;
    for (int unit = 0; unit < units; ++characters)
        unit += (s[unit].isHighSurrogate() && unit + 1 < s.size() && s[unit + 1].isLowSurrogate()) ? 2 : 1;
    return characters;
}

// The visual lines of a laid-out document: for each block, its lines.
struct LineWalker
{
    // Asking for the document's size makes Qt finish the layout; without it, blocks further down
    // could still lack their lines and the counts would be too small.
    explicit LineWalker(QTextDocument* d) : doc(d) { doc->documentLayout()->documentSize(); }
    static int linesOf(const QTextBlock& b)
    {
        // A block without laid-out lines counts as one, so that line numbers stay continuous.
        const QTextLayout* l = b.layout();
        return l && l->lineCount() > 0 ? l->lineCount() : 1;
    }
    int lineAt(int position) const
    {
        // characterCount() includes the final paragraph separator, so the last valid position is
        // one less: "abc" counts 4 and allows 0 to 3.
        position = std::clamp(position, 0, std::max(0, doc->characterCount() - 1));
        const QTextBlock target = doc->findBlock(position);
        int line = 0;
        for (QTextBlock b = doc->begin(); b.isValid() && b != target; b = b.next())
            line += linesOf(b);
        const QTextLayout* l = target.layout();
        if (l && l->lineCount() > 0) {
            // The layout counts positions from the start of its block, hence the subtraction. With
            // blocks of 3 and 2 lines, a position in the second block's second line gives 3 + 1 =
            // 4.
            const QTextLine tl = l->lineForTextPosition(position - target.position());
            if (tl.isValid()) line += tl.lineNumber();
        }
        return line;
    }
    // The block and line inside it of a visual line; false past the end.
    bool find(int line, QTextBlock& block, int& inBlock) const
    {
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
            const int n = linesOf(b);
            if (line < n) {
                block = b;
                inBlock = line;
                return true;
            }
            line -= n;
        }
        return false;
    }
    int count() const
    {
        int n = 0;
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
            n += linesOf(b);
        return n;
    }
    QTextDocument* doc;
};

} // namespace

// The text of the field as Qt counts it (for position conversion).
static QString widgetText(QWidget* w, bool multiLine)
{
    // The flag must match the widget's real class, as the cast is unchecked. Plain text has one
    // '\n' for each paragraph break, so its indexes line up with the document's cursor positions.
    if (multiLine) return static_cast<QTextEdit*>(w)->document()->toPlainText();
    return static_cast<QLineEdit*>(w)->text();
}

namespace {

// A multi-line field takes plain text only. A paste (key, menu or drop) reads the clipboard's text once, into a
// copy of its own, before the document changes: the clipboard's data (another program's, fetched from the window
// system) is never asked again while the text is inserted, however large it is. The insertion is one undo step.
class PlainTextEdit : public QTextEdit
{
  public:
    using QTextEdit::QTextEdit;

  protected:
    bool canInsertFromMimeData(const QMimeData* source) const override { return source && source->hasText(); }

    void insertFromMimeData(const QMimeData* source) override
    {
        if (!source || isReadOnly()) return;
        const QString text = source->text();
        if (text.isEmpty()) return;
        QTextCursor cursor = textCursor();
        cursor.beginEditBlock();
        // Inserting through the cursor replaces the selection, if there is one; setting the cursor
        // back on the widget then leaves the caret behind the new text.
        cursor.insertText(text);
        cursor.endEditBlock();
        setTextCursor(cursor);
        ensureCursorVisible();
    }
};

} // namespace

// A free function because the base class is handed the widget before the members of EditField,
// multiLine_ among them, are initialised.
static QWidget* makeField(bool multiLine)
{
    if (multiLine) {
        auto* e = new PlainTextEdit;
        e->setAcceptRichText(false);
        e->setTabChangesFocus(true);
        e->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        e->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        return e;
    }
    return new QLineEdit;
}

EditField::EditField(Window* window, std::string name, bool multiLine)
    : Control(window, std::move(name), makeField(multiLine)), multiLine_(multiLine)
{
    if (multiLine_) {
        auto* e = static_cast<QTextEdit*>(widget());
        // Mouse events of a QTextEdit arrive at its viewport, a widget of its own, so that one is
        // watched too.
        watch(e->viewport());
        // The widget is also the context object of the connection, so the lambda holding this is
        // dropped when the widget is destroyed.
        QObject::connect(e, &QTextEdit::textChanged, e, [this] { textEdited(); });
    } else {
        auto* e = static_cast<QLineEdit*>(widget());
        QObject::connect(e, &QLineEdit::textChanged, e, [this] { textEdited(); });
    }
}

void EditField::textEdited()
{
    // Set while Text() or the range methods change the document; Text() compares and reports by
    // itself afterwards.
    if (setting_) return;
    std::string now = Text();
    if (now == lastText_) return; // a change of style only
    // Stored before the handler runs, so a handler that sets the text again is compared with the
    // current text and not with the previous one.
    lastText_ = std::move(now);
    Event_TextChange();
}

std::string EditField::Text() const
{
    if (!multiLine_) return static_cast<QLineEdit*>(widget())->text().toStdString();
    QString s = static_cast<QTextEdit*>(widget())->toPlainText();
    // Undoes the conversion of toWidgetText: text given as "a\nb" reads back as "a\rb".
    s.replace('\n', '\r');
    return s.toStdString();
}

void EditField::Text(const std::string& text)
{
    const QString q = toWidgetText(text, multiLine_);
    // Replacing the text and colouring it each raise textChanged; holding both back leaves one
    // TextChange at the end, when text and colour are in place.
    setting_ = true;
    if (multiLine_) {
        auto* e = static_cast<QTextEdit*>(widget());
        e->setPlainText(q);
        QTextCursor c(e->document());
        c.select(QTextCursor::Document);
        QTextCharFormat f;
        f.setForeground(qcolor(textColor_));
        // Gives the whole new text the field's colour; colours set earlier on ranges do not
        // survive a new text.
        c.mergeCharFormat(f);
    } else {
        static_cast<QLineEdit*>(widget())->setText(q);
    }
    setting_ = false;
    std::string now = Text();
    // Setting the text the field already has runs no TextChange.
    if (now != lastText_) {
        lastText_ = std::move(now);
        Event_TextChange();
    }
}

int EditField::Length() const
{
    const QString s = widgetText(widget(), multiLine_);
    return charactersOf(s, int(s.size()));
}

int EditField::toUnits(int position) const
{
    return unitsOf(widgetText(widget(), multiLine_), std::max(0, position));
}

int EditField::toCharacters(int units) const
{
    return charactersOf(widgetText(widget(), multiLine_), units);
}

int EditField::SelStart() const
{
    if (!multiLine_) {
        auto* e = static_cast<QLineEdit*>(widget());
        // QLineEdit reports -1 as selection start when nothing is selected, so the caret stands in
        // for it.
        return toCharacters(e->hasSelectedText() ? e->selectionStart() : e->cursorPosition());
    }
    return toCharacters(static_cast<QTextEdit*>(widget())->textCursor().selectionStart());
}

int EditField::SelLength() const
{
    if (!multiLine_) {
        auto* e = static_cast<QLineEdit*>(widget());
        if (!e->hasSelectedText()) return 0;
        // Both ends are converted, not their difference: a selected emoji after "a" spans units 1
        // to 3, which is characters 1 to 2 and so length 1.
        return toCharacters(e->selectionEnd()) - toCharacters(e->selectionStart());
    }
    const QTextCursor c = static_cast<QTextEdit*>(widget())->textCursor();
    return toCharacters(c.selectionEnd()) - toCharacters(c.selectionStart());
}

std::string EditField::SelText() const
{
    if (!multiLine_) return static_cast<QLineEdit*>(widget())->selectedText().toStdString();
    QString s = static_cast<QTextEdit*>(widget())->textCursor().selectedText();
    // QTextCursor marks paragraph breaks in selected text with U+2029, not with '\n' as
    // toPlainText() does.
    s.replace(QChar::ParagraphSeparator, '\r');
    return s.toStdString();
}

void EditField::SelStart(int start)
{
    start = toUnits(std::clamp(start, 0, Length()));
    if (!multiLine_) {
        static_cast<QLineEdit*>(widget())->setCursorPosition(start);
        return;
    }
    auto* e = static_cast<QTextEdit*>(widget());
    QTextCursor c = e->textCursor();
    c.setPosition(start);
    e->setTextCursor(c);
}

void EditField::SelLength(int length)
{
    const int start = SelStart();
    // The length is cut at the end of the text: from 3 in a text of 5 characters, 10 becomes 2.
    // Set SelStart before SelLength, since SelStart empties the selection.
    length = std::clamp(length, 0, Length() - start);
    const int from = toUnits(start);
    const int to = toUnits(start + length);
    if (!multiLine_) {
        static_cast<QLineEdit*>(widget())->setSelection(from, to - from);
        return;
    }
    auto* e = static_cast<QTextEdit*>(widget());
    QTextCursor c = e->textCursor();
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    e->setTextCursor(c);
}

void EditField::SelText(const std::string& text)
{
    const QString q = toWidgetText(text, multiLine_);
    if (!multiLine_) {
        static_cast<QLineEdit*>(widget())->insert(q); // textChanged runs TextChange
        return;
    }
    auto* e = static_cast<QTextEdit*>(widget());
    QTextCursor c = e->textCursor();
    // Goes through textChanged to textEdited, so putting in exactly what was selected runs no
    // TextChange.
    c.insertText(q);
    e->setTextCursor(c);
}

void EditField::SelectAll()
{
    if (multiLine_)
        static_cast<QTextEdit*>(widget())->selectAll();
    else
        static_cast<QLineEdit*>(widget())->selectAll();
}

void EditField::TextColor(Color color)
{
    textColor_ = color;
    QPalette p = widget()->palette();
    p.setColor(QPalette::Text, qcolor(color));
    widget()->setPalette(p);
    // The palette colours only characters without a colour of their own; the existing ones carry
    // one from Text() or a range, so they are recoloured here, which overwrites the range colours.
    if (multiLine_) SetTextColorRange(0, Length(), color);
}

void EditField::BackColor(Color color)
{
    backColor_ = color;
    QPalette p = widget()->palette();
    p.setColor(QPalette::Base, qcolor(color));
    widget()->setPalette(p);
}

void EditField::SetTextColorRange(int start, int length, Color color)
{
    if (!multiLine_) return; // a single-line field has one colour: TextColor
    auto* e = static_cast<QTextEdit*>(widget());
    const int len = Length();
    start = std::clamp(start, 0, len);
    // The start is clamped before the length is added: in 5 characters, start 3 with length 10
    // colours 3 to 5, and start -2 with length 4 colours 0 to 4.
    const int end = std::clamp(start + std::max(0, length), start, len);
    if (end == start) return;
    // A separate cursor on the document, so the user's caret and selection stay where they are.
    QTextCursor c(e->document());
    c.setPosition(toUnits(start));
    c.setPosition(toUnits(end), QTextCursor::KeepAnchor);
    QTextCharFormat f;
    f.setForeground(qcolor(color));
    // Qt raises textChanged for a change of format too; the flag spares textEdited a comparison of
    // the whole text.
    setting_ = true;
    c.mergeCharFormat(f);
    setting_ = false;
}

Color EditField::TextColorAt(int position) const
{
    if (!multiLine_) return textColor_;
    auto* e = static_cast<QTextEdit*>(widget());
    QTextCursor c(e->document());
    const int length = Length();
    c.setPosition(toUnits(std::clamp(position, 0, length)));
    // Qt gives the format of the character before the cursor, so the cursor must end up behind the
    // one asked for. At the end of the text the last character answers.
    if (position < length) // format of this character
        c.setPosition(toUnits(std::clamp(position + 1, 0, length)), QTextCursor::KeepAnchor);
    const QColor q = c.charFormat().foreground().color();
    return Color(std::uint8_t(q.red()), std::uint8_t(q.green()), std::uint8_t(q.blue()));
}

void EditField::SetBoldRange(int start, int length, bool bold)
{
    if (!multiLine_) return;
    auto* e = static_cast<QTextEdit*>(widget());
    const int len = Length();
    start = std::clamp(start, 0, len);
    const int end = std::clamp(start + std::max(0, length), start, len);
    if (end == start) return;
    QTextCursor c(e->document());
    c.setPosition(toUnits(start));
    c.setPosition(toUnits(end), QTextCursor::KeepAnchor);
    QTextCharFormat f;
    f.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    setting_ = true;
    // Merging touches the weight alone and keeps the colours of the range.
    c.mergeCharFormat(f);
    setting_ = false;
}

bool EditField::BoldAt(int position) const
{
    if (!multiLine_) return Bold();
    auto* e = static_cast<QTextEdit*>(widget());
    QTextCursor c(e->document());
    const int length = Length();
    // Unlike TextColorAt, a position outside the text is not clamped but counts as not bold.
    if (position < 0 || position >= length) return false;
    c.setPosition(toUnits(position));
    c.setPosition(toUnits(position + 1), QTextCursor::KeepAnchor);
    return c.charFormat().fontWeight() >= QFont::Bold;
}

bool EditField::ReadOnly() const
{
    if (multiLine_) return static_cast<QTextEdit*>(widget())->isReadOnly();
    return static_cast<QLineEdit*>(widget())->isReadOnly();
}

void EditField::ReadOnly(bool readOnly)
{
    if (multiLine_)
        static_cast<QTextEdit*>(widget())->setReadOnly(readOnly);
    else
        static_cast<QLineEdit*>(widget())->setReadOnly(readOnly);
}

void EditField::Alignment(int alignment)
{
    // Kept as given, so a value other than 0 to 3 reads back unchanged although it shows as left.
    alignment_ = alignment;
    const Qt::Alignment a = alignment == 2 ? Qt::AlignHCenter : alignment == 3 ? Qt::AlignRight : Qt::AlignLeft;
    if (!multiLine_) {
        // setAlignment replaces the vertical part as well, so the centring has to be given again.
        static_cast<QLineEdit*>(widget())->setAlignment(a | Qt::AlignVCenter);
        return;
    }
    // The document's own alignment, for every line typed later too. An alignment set on the lines themselves
    // would make the Return typed into an empty field only take that format away: the line would not come.
    QTextDocument* doc = static_cast<QTextEdit*>(widget())->document();
    // Changes a copy of the current option, so that its other settings stay as they are.
    QTextOption option = doc->defaultTextOption();
    option.setAlignment(a);
    doc->setDefaultTextOption(option);
}

void EditField::AcceptTabs(bool accept)
{
    if (multiLine_) static_cast<QTextEdit*>(widget())->setTabChangesFocus(!accept);
}

bool EditField::WrapLines() const
{
    return !multiLine_ || static_cast<QTextEdit*>(widget())->lineWrapMode() != QTextEdit::NoWrap;
}

void EditField::WrapLines(bool wrap)
{
    if (!multiLine_) return;
    auto* e = static_cast<QTextEdit*>(widget());
    e->setLineWrapMode(wrap ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
    // Wrapped lines fit the width and need no horizontal bar; unwrapped ones may be wider than the
    // view.
    e->setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
}

int EditField::LineCount() const
{
    if (!multiLine_) return 1;
    return LineWalker(static_cast<QTextEdit*>(widget())->document()).count();
}

int EditField::LineNumAtCharPos(int position) const
{
    if (!multiLine_) return 0;
    return LineWalker(static_cast<QTextEdit*>(widget())->document()).lineAt(toUnits(position));
}

int EditField::CharPosAtXY(int x, int y) const
{
    if (!multiLine_) return toCharacters(static_cast<QLineEdit*>(widget())->cursorPositionAt(QPoint(x, y)));
    auto* e = static_cast<QTextEdit*>(widget());
    // A point on the frame counts as the nearest edge of the text area.
    const QWidget* view = e->viewport();
    QPoint inView = view->mapFrom(e, QPoint(x, y));
    inView.setX(std::clamp(inView.x(), 0, std::max(0, view->width() - 1)));
    inView.setY(std::clamp(inView.y(), 0, std::max(0, view->height() - 1)));
    // The middle of the pixel, so that a point on the border between two lines belongs to the lower one.
    const QPointF inText(inView.x() + e->horizontalScrollBar()->value() + 0.5,
                         inView.y() + e->verticalScrollBar()->value() + 0.5);
    // A field not shown yet has no page width, and so no layout to hit: give it the width the view will give it.
    QTextDocument* doc = e->document();
    if (doc->pageSize().isNull() && e->lineWrapMode() == QTextEdit::WidgetWidth) doc->setTextWidth(view->width());
    // The fuzzy hit takes the nearest character when the point is beside the text; a miss (-1)
    // becomes 0.
    const int hit = doc->documentLayout()->hitTest(inText, Qt::FuzzyHit);
    return toCharacters(std::max(0, hit));
}

int EditField::CharPosAtLineNum(int line) const
{
    if (!multiLine_) return 0;
    LineWalker w(static_cast<QTextEdit*>(widget())->document());
    QTextBlock b;
    int inBlock = 0;
    // A line before the first gives 0, one past the last gives the end of the text.
    if (line < 0 || !w.find(line, b, inBlock)) return line < 0 ? 0 : Length();
    const QTextLayout* l = b.layout();
    // textStart() counts from the start of the block, so the block's position is added before the
    // conversion to characters.
    if (l && inBlock < l->lineCount()) return toCharacters(b.position() + l->lineAt(inBlock).textStart());
    return toCharacters(b.position());
}

int EditField::ScrollPosition() const
{
    if (!multiLine_) return 0;
    auto* e = static_cast<QTextEdit*>(widget());
    LineWalker w(e->document());
    const int y = e->verticalScrollBar()->value();
    // The first line whose bottom lies below the top of the view.
    int line = 0;
    for (QTextBlock b = e->document()->begin(); b.isValid(); b = b.next()) {
        const QRectF r = e->document()->documentLayout()->blockBoundingRect(b);
        const QTextLayout* l = b.layout();
        const int n = LineWalker::linesOf(b);
        for (int i = 0; i < n; ++i) {
            const qreal bottom = l && i < l->lineCount() ? r.top() + l->lineAt(i).rect().bottom() : r.bottom();
            // The half pixel absorbs fractional line heights: scrolled to 20, a line with its
            // bottom at 20.3 counts as gone and the next one is the answer.
            if (bottom > y + 0.5) return line;
            ++line;
        }
    }
    // Reached when the view starts below every line: the last line is the answer.
    return std::max(0, line - 1);
}

void EditField::ScrollPosition(int line)
{
    if (!multiLine_) return;
    auto* e = static_cast<QTextEdit*>(widget());
    LineWalker w(e->document());
    QTextBlock b;
    int inBlock = 0;
    if (line <= 0 || !w.find(line, b, inBlock)) {
        e->verticalScrollBar()->setValue(line <= 0 ? 0 : e->verticalScrollBar()->maximum());
        return;
    }
    const QRectF r = e->document()->documentLayout()->blockBoundingRect(b);
    const QTextLayout* l = b.layout();
    const qreal top = r.top() + (l && inBlock < l->lineCount() ? l->lineAt(inBlock).rect().top() : 0);
    // Rounded to the nearest pixel, 35.6 to 36. The scroll bar limits the value to its maximum, so
    // near the end of the text the getter may report an earlier line than the one set.
    e->verticalScrollBar()->setValue(int(top + 0.5));
}

void EditField::Event_TextChange()
{
    if (TextChange) guarded(TextChange);
}

void EditField::CopyDesignFrom(const Control& other)
{
    Control::CopyDesignFrom(other);
    if (auto* o = dynamic_cast<const EditField*>(&other)) {
        // The colours as the design has them: its own, or the window's, as the original takes them.
        textColor_ = o->textColor_;
        backColor_ = o->backColor_;
        // The attribute marks a palette set on the widget itself; without one, this field keeps
        // its own palette.
        if (o->widget()->testAttribute(Qt::WA_SetPalette)) widget()->setPalette(o->widget()->palette());
        Alignment(o->alignment_);
        ReadOnly(o->ReadOnly());
        WrapLines(o->WrapLines());
        TextChange = o->TextChange;
        // Comes after textColor_, which Text() uses to colour a multi-line text, and after
        // TextChange, so a text that differs runs the copied handler. Colours and bold of single
        // ranges are not copied.
        Text(o->Text());
    }
}

} // namespace plat
