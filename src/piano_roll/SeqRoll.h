#pragma once

#include "core/CWindowWithItems.h"
#include "core/NoActionControls.h"
#include "core/SingleWindow.h"
#include "core/SpinWheel.h"

#include "platform/EditField.h"

// The piano-roll window (window code 6): the parts that the application core uses.
class SeqRoll : public CWindowWithItems, public zel::SingleWindow<SeqRoll>
{
public:
    SeqRoll();

    plat::EditField RollInsertVelocity;
    CScrollBar XScrollBar;
    CScrollBar YScrollBar;
    SpinWheel SpinWheel1;

    // Recomputes the roll of the current song; the roll itself arrives with the piano-roll subsystem.
    void RollDisplayNotes(int32_t mode);

    void Event_Open() override;
    void Event_Close() override;
    void Event_Activate() override;
    void Event_Paint(plat::Graphics& g) override;
};
