/*
 * Lays the canvas over a control by copying its place, size and help tag, then draws that
 * control's image on every paint and turns a click into a toggle when the control is a check box.
 */
#include "core/RectControlCanvas.h"

#include "core/Errors.h"

#include "platform/CheckBox.h"

void RectControlCanvas::Init(plat::Control* control)
{
    zel::guard("RectControlCanvas.Init", [&] {
        original = control;
        plat::Control& c = zel::deref(control, "control");
        Width(c.Width());
        Height(c.Height());
        Top(c.Top());
        Left(c.Left());
        HelpTag(c.HelpTag());
        // Top was copied above, so moving the control away leaves the cover in its old place.
        c.Top(-100);
        Visible(true);
    });
}

void RectControlCanvas::Event_Paint(plat::Graphics& g)
{
    zel::deref(original, "original").DrawInto(g, 0, 0);
}

bool RectControlCanvas::Event_MouseDown(int x, int y)
{
    (void)x;
    (void)y;
    zel::guard("RectControlCanvas.MouseDown", [&] {
        if (auto* box = dynamic_cast<plat::CheckBox*>(original)) box->Value(!box->Value());
        Refresh(true);
    });
    return false;
}
