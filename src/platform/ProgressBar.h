#pragma once

#include "platform/Control.h"

namespace plat {

// A progress bar from 0 to Maximum.
class ProgressBar : public Control
{
  public:
    ProgressBar(Window* window, std::string name);
    const char* Kind() const override { return "ProgressBar"; }

    int Maximum() const;
    void Maximum(int maximum);
    int Value() const;
    void Value(int value);

    void CopyDesignFrom(const Control& other) override;
};

} // namespace plat
