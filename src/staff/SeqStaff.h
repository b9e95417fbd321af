#pragma once

#include "core/ViewRegistry.h"
#include "core/CCanvasWithLock.h"
#include "core/CWindowWithItems.h"
#include "core/NoActionControls.h"
#include "core/SingleWindow.h"
#include "core/SpinWheel.h"

#include "platform/EditField.h"
#include "platform/PushButton.h"

// The notation view; its drawing arrives with the staff subsystem.
class Staff : public CCanvasWithLock
{
public:
    Staff(plat::Window* window, std::string name) : CCanvasWithLock(window, std::move(name)) {}

    int32_t LeftMargin = 10; // offsets of the engine's staff coordinates on the canvas
    int32_t TopMargin = 10;

    // Draws one staff object of the engine's layout at (x, y): its text when it has one, else its box; red
    // when highlighted.
    void DrawObject(plat::Graphics& g, int32_t type, int32_t x, int32_t y, int32_t width, int32_t height,
                    int32_t number, const std::string& text, int32_t value1, int32_t value2, int32_t value3,
                    bool highlighted);
};

// The staff window (window code 7): the parts that the application core uses.
class SeqStaff : public CWindowWithItems, public zel::SingleWindow<SeqStaff>, public zel::View
{
public:
    zel::WindowCode Code() const override { return zel::WindowCode::Staff; }
    plat::Window& ViewWindow() override { return *this; }
    void DocumentLoaded(bool lyricsToo) override;
    void Redisplay(const std::string& fileSuffix) override;
    void SpinWheelStep() override;
    void ShowPlayButton(bool playing) override;
    void LiveDisplayStep(zel::PlayStep& step) override;
    void EndOfPlaybackReset(bool recordingEnded) override;
    SeqStaff();

    plat::PushButton btnPlay;
    ::Staff Staff;
    plat::EditField StaffInsertVelocity;
    CScrollBar StaffXScrollBar;
    CScrollBar StaffYScrollBar;
    SpinWheel SpinWheel1;

    void Event_Open() override;
    void Event_Close() override;
    void Event_Activate() override;
};
