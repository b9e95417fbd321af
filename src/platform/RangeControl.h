#pragma once

#include "platform/Control.h"

namespace plat {

// The base of the scroll bar and the slider; horizontal when it is wider than high. ValueChanged runs when the
// user moves it, and at once, inside the setting call, when the program sets a value other than the current one;
// a value outside the range is kept inside it (the handler still runs).
class RangeControl : public Control
{
  public:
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

  protected:
    // widget must be a QAbstractSlider.
    RangeControl(Window* window, std::string name, QWidget* widget);

  private:
    void setRange(int minimum, int maximum);
    bool setting_ = false;
};

} // namespace plat
