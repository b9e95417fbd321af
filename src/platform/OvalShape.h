/*
 * Declares an oval control whose look is set through paired getters and setters, and can be copied
 * from another control with CopyDesignFrom.
 */
#pragma once

#include "platform/Control.h"

namespace plat {

// An oval drawn in the control's rectangle.
class OvalShape : public Control
{
  public:
    OvalShape(Window* window, std::string name);
    const char* Kind() const override { return "OvalShape"; }

    Color FillColor() const;
    void FillColor(Color color);
    Color BorderColor() const;
    void BorderColor(Color color);
    int BorderWidth() const;
    void BorderWidth(int width);

    void CopyDesignFrom(const Control& other) override;
};

} // namespace plat
