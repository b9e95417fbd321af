#pragma once

#include "platform/Control.h"

namespace plat {

// A push button. Action runs when it is clicked and when the program pushes it.
class PushButton : public Control
{
  public:
    PushButton(Window* window, std::string name);
    const char* Kind() const override { return "PushButton"; }

    std::string Caption() const;
    void Caption(const std::string& caption);
    // Pushes the button from code: Action runs at once.
    void Push();

    std::function<void()> Action;
    virtual void Event_Action();

    void CopyDesignFrom(const Control& other) override;
};

} // namespace plat
