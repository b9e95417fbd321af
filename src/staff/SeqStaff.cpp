#include "staff/SeqStaff.h"
#include "core/ViewRegistry.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "platform/Graphics.h"
#include "playback/Playback.h"

#include <algorithm>
#include "core/MenuBar1.h"

SeqStaff::SeqStaff()
    : btnPlay(this, "btnPlay"), Staff(this, "Staff"), StaffInsertVelocity(this, "StaffInsertVelocity"), StaffXScrollBar(this, "StaffXScrollBar"),
      StaffYScrollBar(this, "StaffYScrollBar"), SpinWheel1(this, "SpinWheel1")
{
    Name = "SeqStaff";
    Title("Sequencer Staff View - Untitled");
    MenuBar(&MenuBar1());
    StaffXScrollBar.Minimum(1);
    StaffXScrollBar.ValueChanged = [this] { Staff.Refresh(true); };
    SpinWheel1.Visible(false);
    SpinWheel1.AcceptFocus(false);
    SpinWheel1.Serve(StaffInsertVelocity);
    btnPlay.Caption("Play");
    btnPlay.Action = [this] {
        if (GlobalStuff::PlayClickTooSoon())
            return;
        zel::guard("SeqStaff.btnPlay.Action", [this] {
            GlobalStuff::PlayButtonAction(btnPlay, std::max(1, StaffXScrollBar.Value()), 0, false, false);
        });
    };
}

void Staff::DrawObject(plat::Graphics& g, int32_t type, int32_t x, int32_t y, int32_t width, int32_t height,
                       int32_t number, const std::string& text, int32_t value1, int32_t value2, int32_t value3,
                       bool highlighted)
{
    (void)type;
    (void)number;
    (void)value1;
    (void)value2;
    (void)value3;
    g.ForeColor(highlighted ? plat::RGB(255, 0, 0) : plat::RGB(0, 0, 0));
    if (!text.empty())
        g.DrawString(text, x, y + std::max(height, 1));
    else
        g.FillRect(x, y, std::max(width, 1), std::max(height, 1));
}

void SeqStaff::Event_Open()
{
    GlobalStuff::OpenWindowStaff = true;
    GlobalStuff::WindowsOpen(1);
    SetBounds(GlobalStuff::seqStaffLeft, GlobalStuff::seqStaffTop, GlobalStuff::seqStaffWidth,
              GlobalStuff::seqStaffHeight);
    GlobalStuff::CorrectBorders(this);
}

void SeqStaff::Event_Close()
{
    GlobalStuff::OpenWindowStaff = false;
    GlobalStuff::WindowsOpen(-1);
}

void SeqStaff::Event_Activate()
{
    GlobalStuff::SetWindow(zel::WindowCode::Staff);
    GlobalStuff::DisplaySequencerWindow(this);
}

namespace {
const bool seqStaffViewRegistered = zel::registerView<SeqStaff>(zel::WindowCode::Staff, [] { return GlobalStuff::OpenWindowStaff; });
} // namespace

void SeqStaff::Redisplay(const std::string& fileSuffix)
{
    Title("Sequencer Staff View" + fileSuffix);
    Staff.Refresh(true);
}

void SeqStaff::SpinWheelStep()
{
    zel::spin::clampedStep(StaffInsertVelocity, 1, 127);
}

void SeqStaff::DocumentLoaded(bool)
{
    StaffXScrollBar.Value(1);
}
