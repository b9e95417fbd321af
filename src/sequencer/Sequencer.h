#pragma once

#include "channel_view/SeqView.h"
#include "core/CWindowWithItems.h"
#include "core/NoActionControls.h"
#include "core/SingleWindow.h"
#include "core/SpinWheel.h"

#include "platform/Canvas.h"
#include "platform/EditField.h"
#include "platform/PushButton.h"
#include "platform/ScrollBar.h"

// The sequencer window (window code 1): the parts that the application core uses.
class Sequencer : public CWindowWithItems, public zel::SingleWindow<Sequencer>
{
public:
    Sequencer();

    plat::EditField txtTempo;
    plat::EditField txtFrom;
    plat::EditField txtThru;
    plat::EditField txtMChannel;
    plat::EditField txtCChannel;
    plat::EditField txtMVelocity;
    plat::EditField txtCVelocity;
    plat::PushButton btnTimesig;
    plat::Canvas BarView;
    ::SeqView SeqView;
    plat::ScrollBar BarViewScrollBar;
    SpinWheel SpinWheel1;

    int32_t BarViewFirstBar = 0;

    void DisplayTempoAndTimesig();
    void SetTempo(int32_t tempo);

    void Event_Open() override;
    void Event_Close() override;
    void Event_Activate() override;
    void Event_Paint(plat::Graphics& g) override;
};
