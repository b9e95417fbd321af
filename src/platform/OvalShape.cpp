/*
 * Stores nothing of its own: colours and border width live in the ShapeWidget that the constructor
 * hands to Control. Getters read them there, and setters write them there and then call Refresh.
 */
#include "platform/OvalShape.h"

#include "platform/ShapeWidget.h"

#include <algorithm>

namespace plat {

namespace {
ShapeWidget* shape(const Control* c)
{
    // The cast is unchecked and relies on the constructor having passed a ShapeWidget.
    return static_cast<ShapeWidget*>(c->widget());
}
} // namespace

OvalShape::OvalShape(Window* window, std::string name) : Control(window, std::move(name), new ShapeWidget(true)) {}

Color OvalShape::FillColor() const
{
    return shape(this)->fill;
}
Color OvalShape::BorderColor() const
{
    return shape(this)->border;
}
int OvalShape::BorderWidth() const
{
    return shape(this)->borderWidth;
}

void OvalShape::FillColor(Color color)
{
    shape(this)->fill = color;
    Refresh();
}

void OvalShape::BorderColor(Color color)
{
    shape(this)->border = color;
    Refresh();
}

void OvalShape::BorderWidth(int width)
{
    // A negative width becomes 0: -3 is stored as 0.
    shape(this)->borderWidth = std::max(0, width);
    Refresh();
}

void OvalShape::CopyDesignFrom(const Control& other)
{
    Control::CopyDesignFrom(other);
    // From another kind of control only the base class's part is copied.
    if (auto* o = dynamic_cast<const OvalShape*>(&other)) {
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
