#pragma once

#include "platform/Control.h"

namespace plat {

// A check box. Action runs whenever its value changes, by a click or set from code (synchronously).
class CheckBox : public Control
{
  public:
    CheckBox(Window* window, std::string name);
    const char* Kind() const override { return "CheckBox"; }

    std::string Caption() const;
    void Caption(const std::string& caption);
    bool Value() const { return value_; }
    void Value(bool value);

    std::function<void()> Action;
    virtual void Event_Action();

    void CopyDesignFrom(const Control& other) override;

  private:
    bool value_ = false;
};

} // namespace plat
