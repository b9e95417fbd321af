#pragma once

// How much of a control's box a line of text takes, by its glyphs' ink, and the line shortened to a box: what the
// controls draw and what the screenshot run's check of cut texts measures agree.

#include <QFontMetrics>
#include <QString>

#include <algorithm>

namespace plat {

// A caption as shown: "&&" is an ampersand, a single "&" marks the mnemonic and takes no room.
inline QString mnemonicShown(const QString& text)
{
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;
        out += text[i];
    }
    return out;
}

// The pixels a line of text inks across its box at the alignment: the glyphs' own extent, not the advance (the
// bearings of the first and last glyph may stand out of the box unseen).
inline int inkWidth(const QFontMetrics& fm, const QString& line, Qt::Alignment alignment)
{
    const QRect ink = fm.tightBoundingRect(line);
    if (ink.isEmpty()) return 0;
    if (alignment & Qt::AlignHCenter) return ink.width();
    if (alignment & Qt::AlignRight) return fm.horizontalAdvance(line) - ink.left();
    return ink.right() + 1 - std::min(ink.left(), 0);
}

// The line as a box of that width shows it: whole when its ink fits, else cut at its end with an ellipsis (a
// pixel clear of the box's edge on either side). `mnemonic`: the line marks a mnemonic with "&" (a caption),
// which keeps its mark.
inline QString fittedLine(const QFontMetrics& fm, const QString& line, int width, Qt::Alignment alignment,
                          bool mnemonic = false)
{
    if (inkWidth(fm, mnemonic ? mnemonicShown(line) : line, alignment) <= width) return line;
    return fm.elidedText(line, Qt::ElideRight, std::max(width - 2, 0), mnemonic ? int(Qt::TextShowMnemonic) : 0);
}

} // namespace plat
