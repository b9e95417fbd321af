#include "staff/SeqStaff.h"
#include <array>
#include "playback/EngineViews.h"
#include "core/ViewRegistry.h"
#include "core/StyleTrackEdit.h"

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
    GlobalStuff::bActivatedFromStyleEditor = false;
    zel::finishStyleTrackEdit();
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

void SeqStaff::ShowPlayButton(bool playing)
{
    btnPlay.Caption(playing ? "Stop" : "Play");
}

void SeqStaff::LiveDisplayStep(zel::PlayStep& step)
{
    (void)step;
    int32_t kind = 0, objectIndex = 0, bar = 0;
    zel::views::staffGetLiveDisplay(kind, objectIndex, bar);
    zel::guard("CSequencerPlay.StaffLiveDisplay", [&] {
        if (kind == 1) {
            std::array<char, 512> text{};
            int32_t type = 0, x = 0, y = 0, width = 0, height = 0, number = 0, v1 = 0, v2 = 0, v3 = 0;
            if (!zel::views::staffGetDrawObject(objectIndex, type, x, y, width, height, number, text.data(), v1, v2,
                                                v3))
                return;
            text.back() = 0;
            Staff.DrawObject(Staff.Graphics(), type, x + Staff.LeftMargin, y + Staff.TopMargin, width, height, number,
                             text.data(), v1, v2, v3, true);
        } else if (kind == 3) {
            StaffXScrollBar.Value(bar);
            Staff.Refresh(true);
        }
    });
}

void SeqStaff::EndOfPlaybackReset(bool recordingEnded)
{
    (void)recordingEnded;
    if (!GlobalStuff::OpenWindowStaff) return;
    Staff.Refresh(true);
    btnPlay.Caption("Play");
}
