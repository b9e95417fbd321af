#pragma once

#include "platform/RangeControl.h"

namespace plat {

// A slider; see RangeControl.
class Slider : public RangeControl
{
  public:
    Slider(Window* window, std::string name);
    const char* Kind() const override { return "Slider"; }
};

} // namespace plat
