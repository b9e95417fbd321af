/*
 * Steps the number in a text field by the wheel's shared delta. The field's text is the only store
 * of the value: it is parsed, changed and written back at each step. SpinWheelSetValue passes the
 * step to the view of the front window and does nothing to a field itself.
 */
#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "core/NumberText.h"

#include "core/SpinWheel.h"
#include "core/ViewRegistry.h"

#include "platform/Application.h"
#include "platform/Window.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace zel::spin {

double valueOf(const plat::EditField& f)
{
    return zel::num::value(f.Text());
}

int32_t wholeOf(const plat::EditField& f)
{
    return zel::num::wholeOf(f.Text());
}

namespace {

// The plain text of a number: digits alone for a whole number.
std::string numberText(double v)
{
    // Below 1e15 the cast to long long is exact, so 5.0 gives "5"; 2.5 goes on to the format
    // below.
    if (v == std::floor(v) && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15g", v);
    return buffer;
}

} // namespace

void step(plat::EditField& f)
{
    f.Text(numberText(valueOf(f) + GlobalStuff::SpinWheelDelta));
}

void clampedStep(plat::EditField& f, int low, int high)
{
    step(f);
    // Limits apply to the stepped text: with low 1, an empty field stepped by -1 becomes -1, then
    // 1.
    const double v = valueOf(f);
    if (v < low)
        f.Text(std::to_string(low));
    else if (v > high)
        f.Text(std::to_string(high));
}

void barStep(plat::EditField& f)
{
    step(f);
    // Stepping "1" by -1 gives 0 and empties the field; the next +1 starts from 0 and gives 1.
    if (valueOf(f) <= 0) f.Text("");
}

const std::string& focusName(plat::Window& w)
{
    return zel::deref(w.Focus(), "focused control").Name();
}

} // namespace zel::spin

namespace GlobalStuff {

void SpinWheelSetValue()
{
    zel::guard("Global.SpinWheelSetValue", [] {
        if (zel::View* front = zel::viewOf(plat::Window::front())) front->SpinWheelStep();
        plat::DoEvents(-1);
    });
}

} // namespace GlobalStuff
