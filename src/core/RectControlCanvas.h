#pragma once

#include "platform/Canvas.h"

// A cover that stands in for a check box or radio button over a window background: it takes the control's
// place and draws the control's image. This platform's check boxes draw on any background, so the windows
// make no covers; the class stays for platforms that need them.
class RectControlCanvas : public plat::Canvas
{
  public:
    RectControlCanvas(plat::Window* window, std::string name) : plat::Canvas(window, std::move(name)) {}

    plat::Control* original = nullptr;

    void Event_Paint(plat::Graphics& g) override;
    bool Event_MouseDown(int x, int y) override;
    virtual void Init(plat::Control* control);
};
