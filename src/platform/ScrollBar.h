#pragma once

#include "platform/RangeControl.h"

namespace plat {

// A scroll bar; see RangeControl.
class ScrollBar : public RangeControl
{
  public:
    ScrollBar(Window* window, std::string name);
    const char* Kind() const override { return "ScrollBar"; }
};

} // namespace plat
