/*
 * Shows progress in a Qt progress bar without its percentage text, on a range that starts at 0 and
 * clamps each value set.
 */
#include "platform/ProgressBar.h"

#include <QProgressBar>

#include <algorithm>

namespace plat {

namespace {
QProgressBar* bar(const Control* c)
{
    return static_cast<QProgressBar*>(c->widget());
}
} // namespace

ProgressBar::ProgressBar(Window* window, std::string name) : Control(window, std::move(name), new QProgressBar)
{
    bar(this)->setRange(0, 100);
    bar(this)->setValue(0);
    bar(this)->setTextVisible(false);
}

int ProgressBar::Maximum() const
{
    return bar(this)->maximum();
}
void ProgressBar::Maximum(int maximum)
{
    bar(this)->setMaximum(std::max(0, maximum));
}
int ProgressBar::Value() const
{
    return bar(this)->value();
}
void ProgressBar::Value(int value)
{
    // Qt ignores a value outside the range; clamped, 130 on a maximum of 100 is set as 100.
    bar(this)->setValue(std::clamp(value, 0, Maximum()));
}

void ProgressBar::CopyDesignFrom(const Control& other)
{
    Control::CopyDesignFrom(other);
    if (auto* o = dynamic_cast<const ProgressBar*>(&other)) {
        // The maximum goes first because Value clamps to it: 150 of 200 would otherwise become 100
        // on a new bar.
        Maximum(o->Maximum());
        Value(o->Value());
    }
}

} // namespace plat
