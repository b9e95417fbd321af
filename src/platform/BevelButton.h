#pragma once

#include "platform/Control.h"

#include <memory>

namespace plat {

class Picture;

// A bevel button: a caption and/or a picture. Action runs when it is clicked and when the program pushes it.
class BevelButton : public Control
{
  public:
    BevelButton(Window* window, std::string name);
    const char* Kind() const override { return "BevelButton"; }

    std::string Caption() const;
    void Caption(const std::string& caption);
    std::shared_ptr<Picture> Icon() const { return icon_; }
    void Icon(std::shared_ptr<Picture> picture);
    void Push();

    std::function<void()> Action;
    virtual void Event_Action();

    void CopyDesignFrom(const Control& other) override;

  private:
    std::shared_ptr<Picture> icon_;
};

} // namespace plat
