/*
 * Gives RangeControl a horizontal QScrollBar, which is a QAbstractSlider as required.
 */
#include "platform/ScrollBar.h"

#include <QScrollBar>

namespace plat {

ScrollBar::ScrollBar(Window* window, std::string name)
    : RangeControl(window, std::move(name), new QScrollBar(Qt::Horizontal))
{
}

} // namespace plat
