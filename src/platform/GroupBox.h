#pragma once

#include "platform/Control.h"

namespace plat {

// A framed box with a caption that groups controls visually.
class GroupBox : public Control
{
  public:
    GroupBox(Window* window, std::string name);
    const char* Kind() const override { return "GroupBox"; }

    std::string Caption() const;
    void Caption(const std::string& caption);

    void CopyDesignFrom(const Control& other) override;
};

} // namespace plat
