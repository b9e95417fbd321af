#pragma once

#include "core/ViewRegistry.h"
#include "core/CWindowWithItems.h"
#include "core/NoActionControls.h"
#include "core/SingleWindow.h"
#include "core/SpinWheel.h"

#include "platform/Canvas.h"
#include "platform/EditField.h"
#include "platform/PushButton.h"

namespace plat {
class Graphics;
}

// The arranger window (window code 8): the parts that the application core uses.
class SeqArranger : public CWindowWithItems, public zel::SingleWindow<SeqArranger>, public zel::View
{
public:
    zel::WindowCode Code() const override { return zel::WindowCode::Arranger; }
    plat::Window& ViewWindow() override { return *this; }
    void DocumentLoaded(bool lyricsToo) override;
    void Redisplay(const std::string& fileSuffix) override;
    void SpinWheelStep() override;
    void ShowPlayButton(bool playing) override;
    void LiveDisplayBar(const zel::PlayStep& step) override;
    void EndOfPlaybackReset(bool recordingEnded) override;
    SeqArranger();

    plat::PushButton btnPlay;
    plat::EditField txtFrom;
    plat::EditField txtThru;
    CScrollBar YScrollBar;
    plat::Canvas ArrangerCanvas;
    SpinWheel SpinWheel1;

    int32_t firstbar = 1;
    int32_t numberOfBars = 8; // bar boxes on the page
    static constexpr int32_t BoxWidth = 40;
    static constexpr int32_t BoxHeight = 24;

    // Draws bar box index (bar firstbar + index), filled &hBBBBFF when selected; nothing for a box that
    // is not on the page.
    void DrawElement(plat::Graphics& g, int32_t index, bool selected);

    // Redraws the bar boxes from firstbar; the boxes themselves arrive with the arranger.
    void ArrangerPaint();

    void Event_Open() override;
    void Event_Close() override;
    void Event_Activate() override;
    void Event_Paint(plat::Graphics& g) override;

  private:
    int32_t liveBar_ = 0; // the bar box the live display highlighted last
};
