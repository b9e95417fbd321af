/*
 * Fits text into a box by trying pixel sizes from the font's own downwards and taking the first
 * whose wrapped lines fit. At each size a paragraph is cut into pieces, the pieces are gathered
 * into lines, and the widths and total height are measured with that size's metrics, so nothing
 * carries over between sizes. If even the smallest size fails, the text that has no room is joined
 * onto the last line and cut there. The label keeps its last result and paints the lines at the
 * spacing the height was reckoned with.
 */
#include "platform/TextFit.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace plat {

namespace {

// A piece of a line: a word, or the part of a too-wide word from a "/" or "(" on (glued: no blank before it).
struct TextFitAtom
{
    QString text;
    bool glued = false;
};

// The index of the first piece lets fitText rebuild everything from this line on when the rest has
// to be cut.
struct TextFitLine
{
    QString text;
    // Where the line starts in the paragraph's pieces.
    size_t first = 0;
};

// The pieces depend on the metrics, since a word is cut only if it is too wide at this size. A
// piece can still be wider than the width.
std::vector<TextFitAtom> textFitAtoms(const QString& paragraph, const QFontMetrics& fm, int width)
{
    std::vector<TextFitAtom> atoms;
    for (const QString& word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (fm.horizontalAdvance(word) <= width) {
            atoms.push_back({word, false});
            continue;
        }
        // A chord's name "Ebmaj7(#11)/Bb" breaks as "Ebmaj7", "(#11)", "/Bb".
        int from = 0;
        // Starts at 1 so that a word beginning with "/" or "(" gives no empty first piece.
        for (int at = 1; at < word.size(); ++at) {
            if (word[at] != QLatin1Char('/') && word[at] != QLatin1Char('(')) continue;
            atoms.push_back({word.mid(from, at - from), from > 0});
            from = at;
        }
        atoms.push_back({word.mid(from), from > 0});
    }
    return atoms;
}

// The unwrapped rest of a paragraph from one piece on. The first piece gets no blank, glued or
// not.
QString textFitJoin(const std::vector<TextFitAtom>& atoms, size_t from)
{
    QString s;
    for (size_t i = from; i < atoms.size(); ++i)
        s += (i == from || atoms[i].glued ? QString() : QStringLiteral(" ")) + atoms[i].text;
    return s;
}

// Greedy lines: each takes the pieces that fit beside each other; a piece wider than the width has a line alone.
std::vector<TextFitLine> textFitWrap(const std::vector<TextFitAtom>& atoms, const QFontMetrics& fm, int width)
{
    std::vector<TextFitLine> lines;
    for (size_t i = 0; i < atoms.size(); ++i) {
        if (!lines.empty()) {
            TextFitLine& last = lines.back();
            // The joined line is measured whole, blank included, rather than adding up the widths
            // of its pieces.
            const QString joined = last.text + (atoms[i].glued ? QString() : QStringLiteral(" ")) + atoms[i].text;
            if (fm.horizontalAdvance(joined) <= width) {
                last.text = joined;
                continue;
            }
        }
        lines.push_back({atoms[i].text, i});
    }
    return lines;
}

// The last line adds no leading: with a height of 16 and a line spacing of 18, three lines take 16
// + 2 * 18 = 52.
int textFitHeight(const QFontMetrics& fm, size_t lines)
{
    return lines == 0 ? 0 : fm.height() + int(lines - 1) * fm.lineSpacing();
}

} // namespace

FittedText fitText(const QString& text, const QFont& font, int width, int height, int minSize)
{
    FittedText out;
    QFont f = font;
    // QFontInfo gives a pixel size even for a font set in points, where QFont::pixelSize() is -1.
    const int start = QFontInfo(font).pixelSize();
    // The inner max keeps the clamp's bounds in order. A minSize above the font's own size counts
    // as that size, so the text is never enlarged.
    const int floor = std::clamp(minSize, 1, std::max(start, 1));
    out.size = start;
    if (text.isEmpty()) return out;
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (int size = start; size >= floor; --size) {
        f.setPixelSize(size);
        const QFontMetrics fm(f);
        std::vector<std::vector<TextFitAtom>> atoms;
        std::vector<std::vector<TextFitLine>> wrapped;
        size_t count = 0;
        bool wide = false;
        for (const QString& p : paragraphs) {
            atoms.push_back(textFitAtoms(p, fm, width));
            wrapped.push_back(textFitWrap(atoms.back(), fm, width));
            // An empty paragraph still takes a line, so blank lines keep their height.
            if (wrapped.back().empty()) wrapped.back().push_back({QString(), 0});
            count += wrapped.back().size();
            for (const TextFitLine& l : wrapped.back())
                wide = wide || fm.horizontalAdvance(l.text) > width;
        }
        const bool fits = !wide && textFitHeight(fm, count) <= height;
        // At the floor the loop goes on with a text that does not fit, and the code below shortens
        // it.
        if (!fits && size > floor) continue;
        out.size = size;
        // At the smallest size: as many lines as the height holds (at least one), the last holding the rest.
        size_t room = 1;
        // With a height of 16, a spacing of 18 and a box of 40, two lines take 34 and three would
        // take 52, so room stays 2. When everything fits, room reaches count and no text is left
        // over.
        while (room < count && textFitHeight(fm, room + 1) <= height)
            ++room;
        for (size_t p = 0; p < wrapped.size() && out.lines.size() < room; ++p) {
            for (size_t l = 0; l < wrapped[p].size() && out.lines.size() < room; ++l) {
                QString line = wrapped[p][l].text;
                const bool more = l + 1 < wrapped[p].size() || p + 1 < wrapped.size();
                if (out.lines.size() + 1 == room && more) {
                    // The rest of the text in the last line, cut at its end.
                    line = textFitJoin(atoms[p], wrapped[p][l].first);
                    // Later paragraphs follow after a blank, as their line breaks have no room.
                    for (size_t q = p + 1; q < paragraphs.size(); ++q)
                        line += QStringLiteral(" ") + paragraphs[int(q)];
                    // Added by hand because elidedText puts an ellipsis only on a line that is too
                    // wide, and this one may fit though text is missing.
                    line += QChar(0x2026);
                    out.shortened = true;
                }
                if (fm.horizontalAdvance(line) > width) {
                    line = fm.elidedText(line, Qt::ElideRight, width);
                    out.shortened = true;
                }
                out.lines.push_back(line.toStdString());
            }
        }
        break;
    }
    return out;
}

void FitLabel::setMinSize(int size)
{
    // A negative size is stored as 0, which leaves the drawing to Qt.
    if (size == minSize_) return;
    minSize_ = std::max(size, 0);
    update();
}

FittedText FitLabel::fitted() const
{
    const QRect box = contentsRect();
    // fitMin_ starts at -1, a value minSize_ never takes, so the first call always computes the
    // fit.
    if (fitMin_ != minSize_ || fitText_ != text() || fitFont_ != font() || fitBox_ != box.size()) {
        fit_ = fitText(text(), font(), box.width(), box.height(), minSize_);
        fitText_ = text();
        fitFont_ = font();
        fitBox_ = box.size();
        fitMin_ = minSize_;
    }
    return fit_;
}

void FitLabel::paintEvent(QPaintEvent* event)
{
    if (minSize_ <= 0) {
        QLabel::paintEvent(event);
        return;
    }
    const FittedText fit = fitted();
    QPainter p(this);
    QFont f = font();
    f.setPixelSize(fit.size);
    p.setFont(f);
    const QFontMetrics fm(f);
    const QRect box = contentsRect();
    // Only the horizontal alignment is kept; the lines run down from the top of the box.
    const Qt::Alignment h = alignment() & Qt::AlignHorizontal_Mask;
    int y = box.top();
    for (const std::string& line : fit.lines) {
        style()->drawItemText(&p, QRect(box.left(), y, box.width(), fm.height()), int(h | Qt::AlignTop), palette(),
                              isEnabled(), QString::fromStdString(line), foregroundRole());
        y += fm.lineSpacing();
    }
}

} // namespace plat
