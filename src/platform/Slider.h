#pragma once

#include "platform/Control.h"

namespace plat {

// A slider; horizontal when it is wider than high. ValueChanged runs when the user moves it, and at once, inside
// the setting call, when the program sets a value other than the current one; a value outside the range is
// kept inside it (the handler still runs).
class Slider : public Control
{
  public:
    Slider(Window* window, std::string name);
    const char* Kind() const override { return "Slider"; }

    int Minimum() const;
    int Maximum() const;
    int Value() const;
    int LineStep() const;
    int PageStep() const;
    void Minimum(int minimum);
    void Maximum(int maximum);
    void Value(int value);
    void LineStep(int step);
    void PageStep(int step);

    std::function<void()> ValueChanged;
    virtual void Event_ValueChanged();

    void CopyDesignFrom(const Control& other) override;

  protected:
    bool usesWheel() const override { return true; }

  private:
    void setRange(int minimum, int maximum);
    bool setting_ = false;
};

} // namespace plat
