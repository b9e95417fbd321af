#pragma once

#include "core/CWindowWithItems.h"
#include "core/NoActionControls.h"
#include "core/SingleWindow.h"
#include "core/SpinWheel.h"

#include "platform/Canvas.h"
#include "platform/EditField.h"

// The arranger window (window code 8): the parts that the application core uses.
class SeqArranger : public CWindowWithItems, public zel::SingleWindow<SeqArranger>
{
public:
    SeqArranger();

    plat::EditField txtFrom;
    plat::EditField txtThru;
    CScrollBar YScrollBar;
    plat::Canvas ArrangerCanvas;
    SpinWheel SpinWheel1;

    int32_t firstbar = 1;

    // Redraws the bar boxes from firstbar; the boxes themselves arrive with the arranger.
    void ArrangerPaint();

    void Event_Open() override;
    void Event_Close() override;
    void Event_Activate() override;
    void Event_Paint(plat::Graphics& g) override;
};
