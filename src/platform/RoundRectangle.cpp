/*
 * Keeps no drawing state of its own: the getters read and the setters write the public fields of
 * the ShapeWidget made in the constructor, which paints from them. Refresh() follows each write,
 * because assigning a plain field does not by itself make a widget repaint.
 */
#include "platform/RoundRectangle.h"

#include "platform/ShapeWidget.h"

#include <algorithm>

namespace plat {

namespace {
// The cast is unchecked; it holds because the callers here pass only RoundRectangle objects, whose
// constructor made the widget.
ShapeWidget* shape(const Control* c)
{
    return static_cast<ShapeWidget*>(c->widget());
}
} // namespace

RoundRectangle::RoundRectangle(Window* window, std::string name)
    : Control(window, std::move(name), new ShapeWidget(false))
{
}

Color RoundRectangle::FillColor() const
{
    return shape(this)->fill;
}
Color RoundRectangle::BorderColor() const
{
    return shape(this)->border;
}
int RoundRectangle::BorderWidth() const
{
    return shape(this)->borderWidth;
}

void RoundRectangle::FillColor(Color color)
{
    shape(this)->fill = color;
    Refresh();
}

void RoundRectangle::BorderColor(Color color)
{
    shape(this)->border = color;
    Refresh();
}

void RoundRectangle::BorderWidth(int width)
{
    // A negative width is stored as 0, which paints no border at all: -3 becomes 0.
    shape(this)->borderWidth = std::max(0, width);
    Refresh();
}

int RoundRectangle::CornerWidth() const
{
    return shape(this)->cornerWidth;
}
int RoundRectangle::CornerHeight() const
{
    return shape(this)->cornerHeight;
}

void RoundRectangle::CornerWidth(int width)
{
    shape(this)->cornerWidth = std::max(0, width);
    Refresh();
}

void RoundRectangle::CornerHeight(int height)
{
    shape(this)->cornerHeight = std::max(0, height);
    Refresh();
}

void RoundRectangle::CopyDesignFrom(const Control& other)
{
    Control::CopyDesignFrom(other);
    // A control of another kind gives only what the base copies. The fields are written directly,
    // so one Refresh() serves all five.
    if (auto* o = dynamic_cast<const RoundRectangle*>(&other)) {
        auto* s = shape(this);
        auto* os = shape(o);
        s->fill = os->fill;
        s->border = os->border;
        s->borderWidth = os->borderWidth;
        s->cornerWidth = os->cornerWidth;
        s->cornerHeight = os->cornerHeight;
        Refresh();
    }
}

} // namespace plat
