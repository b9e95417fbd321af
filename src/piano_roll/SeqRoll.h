#pragma once

#include "core/ViewRegistry.h"
#include "core/CWindowWithItems.h"
#include "core/NoActionControls.h"
#include "core/SingleWindow.h"
#include "core/SpinWheel.h"

#include "core/CCanvasWithLock.h"

#include "platform/EditField.h"
#include "platform/PushButton.h"

// The note canvas of the piano roll; its notes arrive with the piano-roll subsystem.
class PianoRoll : public CCanvasWithLock
{
public:
    PianoRoll(plat::Window* window, std::string name) : CCanvasWithLock(window, std::move(name)) {}
    bool IsActive = false;    // the roll is laid out and follows its scroll bar
    int32_t TicksOffset = 0;  // the tick at the roll's left edge
};

// The piano-roll window (window code 6): the parts that the application core uses.
class SeqRoll : public CWindowWithItems, public zel::SingleWindow<SeqRoll>, public zel::View
{
public:
    zel::WindowCode Code() const override { return zel::WindowCode::PianoRoll; }
    plat::Window& ViewWindow() override { return *this; }
    void DocumentLoaded(bool lyricsToo) override;
    void Redisplay(const std::string& fileSuffix) override;
    void SpinWheelStep() override;
    void ShowPlayButton(bool playing) override;
    void LiveDisplayStep(zel::PlayStep& step) override;
    void EndOfPlaybackReset(bool recordingEnded) override;
    SeqRoll();

    plat::PushButton btnPlay;
    PianoRoll Roll;
    plat::EditField RollInsertVelocity;
    CScrollBar XScrollBar;
    CScrollBar YScrollBar;
    SpinWheel SpinWheel1;

    // Recomputes the roll of the current song; the roll itself arrives with the piano-roll subsystem.
    void RollDisplayNotes(int32_t mode);
    // Ticks per unit of XScrollBar: a twelfth of a quarter note, at least 1.
    int32_t RollXScrollScale();

    void Event_Open() override;
    void Event_Close() override;
    void Event_Activate() override;
    void Event_Paint(plat::Graphics& g) override;
};
