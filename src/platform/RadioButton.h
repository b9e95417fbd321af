#pragma once

#include "platform/Control.h"

namespace plat {

// A radio button. The radio buttons of one window with the same Group form a group: setting one selects it and
// clears the others. Action runs when the button becomes selected, by a click or set from code (synchronously).
class RadioButton : public Control
{
  public:
    RadioButton(Window* window, std::string name);
    const char* Kind() const override { return "RadioButton"; }

    std::string Caption() const;
    void Caption(const std::string& caption);
    bool Value() const { return value_; }
    void Value(bool value);
    int Group() const { return group_; }
    void Group(int group) { group_ = group; }

    std::function<void()> Action;
    virtual void Event_Action();

    void CopyDesignFrom(const Control& other) override;

  private:
    void apply(bool value);
    bool value_ = false;
    int group_ = 0;
};

} // namespace plat
