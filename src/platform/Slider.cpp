/*
 * Gives RangeControl a horizontal QSlider, which is a QAbstractSlider as required.
 */
#include "platform/Slider.h"

#include <QSlider>

namespace plat {

Slider::Slider(Window* window, std::string name) : RangeControl(window, std::move(name), new QSlider(Qt::Horizontal)) {}

} // namespace plat
