/*
 * The text, wrapping and fit size live in the FitLabel, while colour and alignment are also kept
 * here and pushed into it. The two alignment settings go through TextAlign(int), because Qt holds
 * both directions in one value.
 */
#include "platform/StaticText.h"

#include "platform/TextFit.h"
#include "platform/Window.h"

#include <QFontInfo>
#include <QLabel>

namespace plat {

namespace {
FitLabel* label(const Control* c)
{
    return static_cast<FitLabel*>(c->widget());
}
} // namespace

StaticText::StaticText(Window* window, std::string name)
    : Control(window, std::move(name), new FitLabel(window ? window->content() : nullptr))
{
    label(this)->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Without this QLabel guesses the format, and text that looks like markup would be drawn as
    // rich text.
    label(this)->setTextFormat(Qt::PlainText);
}

std::string StaticText::Text() const
{
    return label(this)->text().toStdString();
}

void StaticText::Text(const std::string& text)
{
    label(this)->setText(QString::fromStdString(text));
}

void StaticText::TextColor(Color color)
{
    // Stored before the early return below, so TextColor() reports it in either case.
    textColor_ = color;
    QLabel* l = label(this);
    const QColor c(color.r, color.g, color.b);
    // A label whose own palette holds this colour already keeps it (setting it again would change nothing).
    if (l->testAttribute(Qt::WA_SetPalette)) {
        // All three colour groups must have the brush set explicitly; a colour that is only
        // inherited does not count.
        const QPalette& own = l->palette();
        bool same = true;
        for (const QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            same = same && own.isBrushSet(g, QPalette::WindowText) && own.brush(g, QPalette::WindowText) == QBrush(c);
        if (same) return;
    }
    QPalette p = label(this)->palette();
    p.setColor(QPalette::WindowText, QColor(color.r, color.g, color.b));
    label(this)->setPalette(p);
}

void StaticText::TextAlign(int align)
{
    align_ = align;
    // Values other than 1 and 2 align left, though align_ keeps the number given.
    const Qt::Alignment h = align == 1 ? Qt::AlignHCenter : align == 2 ? Qt::AlignRight : Qt::AlignLeft;
    label(this)->setAlignment(h | (centredVertically_ ? Qt::AlignVCenter : Qt::AlignTop));
}

void StaticText::CentredVertically(bool centred)
{
    centredVertically_ = centred;
    TextAlign(align_);
}

bool StaticText::MultiLine() const
{
    return label(this)->wordWrap();
}
void StaticText::MultiLine(bool multiLine)
{
    label(this)->setWordWrap(multiLine);
}

int StaticText::FitTextSize() const
{
    return label(this)->minSize();
}

void StaticText::FitTextSize(int minSize)
{
    label(this)->setMinSize(minSize);
}

FittedText StaticText::Fitted() const
{
    // A fitting label supplies its own lines. Otherwise the text is split at newline characters
    // alone: "a\nb" gives two lines, and an empty text gives one empty line.
    if (label(this)->minSize() > 0) return label(this)->fitted();
    FittedText f;
    f.size = QFontInfo(label(this)->font()).pixelSize();
    for (const QString& line : label(this)->text().split(QLatin1Char('\n')))
        f.lines.push_back(line.toStdString());
    return f;
}

void StaticText::CopyDesignFrom(const Control& other)
{
    Control::CopyDesignFrom(other);
    // TextColor() would give the label a palette of its own, so it is called only when either
    // label already has one; otherwise just the stored colour is copied.
    if (auto* o = dynamic_cast<const StaticText*>(&other)) {
        Text(o->Text());
        // The colour as the design has it: its own, or the one it takes from the window, as this label does.
        if (o->widget()->testAttribute(Qt::WA_SetPalette) || widget()->testAttribute(Qt::WA_SetPalette))
            TextColor(o->textColor_);
        else
            textColor_ = o->textColor_;
        // Set before TextAlign(), which applies both directions together.
        centredVertically_ = o->centredVertically_;
        TextAlign(o->align_);
        MultiLine(o->MultiLine());
        FitTextSize(o->FitTextSize());
    }
}

} // namespace plat
