#pragma once

#include "platform/Control.h"

namespace plat {

// A rectangle with rounded corners.
class RoundRectangle : public Control
{
  public:
    RoundRectangle(Window* window, std::string name);
    const char* Kind() const override { return "RoundRectangle"; }

    Color FillColor() const;
    void FillColor(Color color);
    Color BorderColor() const;
    void BorderColor(Color color);
    int BorderWidth() const;
    void BorderWidth(int width);
    // Size of the corner rounding (the width and height of the corner oval).
    int CornerWidth() const;
    int CornerHeight() const;
    void CornerWidth(int width);
    void CornerHeight(int height);

    void CopyDesignFrom(const Control& other) override;
};

} // namespace plat
