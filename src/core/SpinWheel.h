#pragma once

#include "core/CSpinWheelThread.h"
#include "platform/Canvas.h"
#include "platform/EditField.h"

#include <memory>

// The up/down spinner beside a numeric field. A press records the direction in GlobalStuff::SpinWheelDelta
// and runs the repeat thread, which steps the focused field of the front window (GlobalStuff::SpinWheelSetValue).
class SpinWheel : public plat::Canvas
{
  public:
    SpinWheel(plat::Window* window, std::string name);
    ~SpinWheel() override;

    std::unique_ptr<CSpinWheelThread> SpinWheelThread;

    void Event_Paint(plat::Graphics& g) override;
    void Event_Open() override;
    void Event_MouseMove(int x, int y) override;
    void Event_MouseUp(int x, int y) override;
    bool Event_MouseDown(int x, int y) override;
    void Event_MouseExit() override;
    void Event_Close() override;
    virtual void SpinValue();

    // Makes the wheel serve a numeric field of its window: while the field has the keyboard focus the wheel
    // stands against the field's right edge at its top, visible, and the field's text is selected when it gains
    // the focus; when the field loses it the wheel hides. Handlers the field already has still run.
    void Serve(plat::EditField& field);
    void ShowBeside(plat::EditField& field);

    // Whether a point lies in the lower half (the exact middle belongs to the upper half).
    bool InLowerHalf(int y) const;
    // The direction of the press that started the running repeat (+1 or -1).
    static int PressDelta();
};

namespace zel::spin {

// The field's text read as a number: 0 when it is empty or does not begin with a number.
double valueOf(const plat::EditField& f);
// Its whole part (the fraction dropped), limited to the range of int32_t.
int32_t wholeOf(const plat::EditField& f);
// Adds GlobalStuff::SpinWheelDelta to the field's number.
void step(plat::EditField& f);
// A step kept within low..high.
void clampedStep(plat::EditField& f, int low, int high);
// A step of a bar number: nothing (empty) at 0 and below.
void barStep(plat::EditField& f);
// The name of the window's focused control.
const std::string& focusName(plat::Window& w);

} // namespace zel::spin
