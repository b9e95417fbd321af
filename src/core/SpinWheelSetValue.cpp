#include "core/Errors.h"
#include "core/GlobalStuff.h"

#include "arranger/SeqArranger.h"
#include "event_list/SeqEventList.h"
#include "karaoke/SeqKaraoke.h"
#include "piano_roll/SeqRoll.h"
#include "sequencer/Sequencer.h"
#include "staff/SeqStaff.h"

#include "platform/Application.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// The field's text read as a number: 0 when it is empty or does not begin with a number.
double valueOf(const plat::EditField& f)
{
    const double v = std::strtod(f.Text().c_str(), nullptr);
    return std::isfinite(v) ? v : 0.0;
}

// The plain text of a number: digits alone for a whole number.
std::string numberText(double v)
{
    if (v == std::floor(v) && std::fabs(v) < 1e15)
        return std::to_string(static_cast<long long>(v));
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15g", v);
    return buffer;
}

void step(plat::EditField& f)
{
    f.Text(numberText(valueOf(f) + GlobalStuff::SpinWheelDelta));
}

void clampedStep(plat::EditField& f, int low, int high)
{
    step(f);
    const double v = valueOf(f);
    if (v < low)
        f.Text(std::to_string(low));
    else if (v > high)
        f.Text(std::to_string(high));
}

void barStep(plat::EditField& f)
{
    step(f);
    if (valueOf(f) <= 0)
        f.Text("");
}

const std::string& focusName(plat::Window& w)
{
    return zel::deref(w.Focus(), "focused control").Name();
}

} // namespace

namespace GlobalStuff {

void SpinWheelSetValue()
{
    zel::guard("Global.SpinWheelSetValue", [] {
        plat::Window* front = plat::Window::front();
        if (auto* s = dynamic_cast<Sequencer*>(front)) {
            const std::string& f = focusName(*s);
            if (f == "txtTempo") {
                clampedStep(s->txtTempo, 10, 1000);
                s->SetTempo(int32_t(valueOf(s->txtTempo)));
            } else if (f == "txtFrom") {
                barStep(s->txtFrom);
            } else if (f == "txtThru") {
                barStep(s->txtThru);
            } else if (f == "txtMChannel") {
                clampedStep(s->txtMChannel, 1, 16);
            } else if (f == "txtCChannel") {
                clampedStep(s->txtCChannel, 1, 16);
            } else if (f == "txtMVelocity") {
                clampedStep(s->txtMVelocity, 1, 127);
            } else if (f == "txtCVelocity") {
                clampedStep(s->txtCVelocity, 1, 127);
            }
        } else if (auto* a = dynamic_cast<SeqArranger*>(front)) {
            const std::string& f = focusName(*a);
            if (f == "txtFrom")
                barStep(a->txtFrom);
            else if (f == "txtThru")
                barStep(a->txtThru);
        } else if (auto* e = dynamic_cast<SeqEventList*>(front)) {
            e->EventValueScroll(SpinWheelDelta);
        } else if (auto* k = dynamic_cast<SeqKaraoke*>(front)) {
            if (focusName(*k) == "txtFrom")
                barStep(k->txtFrom);
        } else if (auto* r = dynamic_cast<SeqRoll*>(front)) {
            clampedStep(r->RollInsertVelocity, 1, 127);
        } else if (auto* st = dynamic_cast<SeqStaff*>(front)) {
            clampedStep(st->StaffInsertVelocity, 1, 127);
        }
        plat::DoEvents(-1);
    });
}

} // namespace GlobalStuff
