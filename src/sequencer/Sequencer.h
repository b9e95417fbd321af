#pragma once

#include "core/ViewRegistry.h"
#include "channel_view/SeqView.h"
#include "core/CCanvasWithLock.h"
#include "core/CWindowWithItems.h"
#include "core/NoActionControls.h"
#include "core/SingleWindow.h"
#include "core/SpinWheel.h"

#include "platform/Canvas.h"
#include "platform/CheckBox.h"
#include "platform/EditField.h"
#include "platform/PushButton.h"
#include "platform/ScrollBar.h"
#include "platform/StaticText.h"

#include <array>

namespace plat {
class Graphics;
}

// The sequencer window (window code 1): the parts that the application core and playback use.
class Sequencer : public CWindowWithItems, public zel::SingleWindow<Sequencer>, public zel::View
{
  public:
    zel::WindowCode Code() const override { return zel::WindowCode::Sequencer; }
    plat::Window& ViewWindow() override { return *this; }
    void DocumentLoaded(bool lyricsToo) override;
    void Redisplay(const std::string& fileSuffix) override;
    void SpinWheelStep() override;
    void ShowPlayButton(bool playing) override;
    bool TakePlayOptions(zel::PlayOptions& options) override;
    void PlayPassStarting() override;
    void LiveDisplayStep(zel::PlayStep& step) override;
    void LiveDisplayBar(const zel::PlayStep& step) override;
    void EndOfPlaybackReset(bool recordingEnded) override;
    Sequencer();

    plat::PushButton btnPlay;
    plat::StaticText lblTimeList;
    plat::CheckBox chkMetronome;
    plat::CheckBox chkLoop;
    plat::CheckBox chkRecord;
    PopUpMenuTq popChannelDirection;
    plat::EditField txtTempo;
    plat::EditField txtFrom;
    plat::EditField txtThru;
    plat::EditField txtMChannel;
    plat::EditField txtCChannel;
    plat::EditField txtMVelocity;
    plat::EditField txtCVelocity;
    plat::PushButton btnTimesig;
    CCanvasWithLock BarView;
    ::SeqView SeqView;
    plat::ScrollBar BarViewScrollBar;
    SpinWheel SpinWheel1;
    plat::Canvas Piano;

    int32_t BarViewFirstBar = 1;
    int32_t BarViewNumberOfBars = 0;
    int32_t BarViewSquareSize = 18;
    int32_t BarViewTopMargin = 25;
    int32_t BarViewLeftMargin = 17;

    // Piano keys 0 to 87 (notes 21 to 108) as last drawn: pressed or not.
    std::array<bool, 88> PianoKeyPressed{};

    void DisplayTempoAndTimesig();
    void SetTempo(int32_t tempo);
    // Draws the number of bar BarViewFirstBar + column as a vertical label above its column, highlighted in
    // blue or in the column's plain colour; nothing for a negative column.
    void BarViewDrawBarNumber(plat::Graphics& g, int32_t column, bool highlighted);
    // Draws piano key 0 to 87 pressed or released.
    void DrawKey(int32_t key, bool pressed);
    // Releases every key of the piano.
    void PianoClear();
    // Lays the bar grid out for the window's width.
    void SetSize();

    void Event_Open() override;
    void Event_Close() override;
    void Event_Activate() override;
    void Event_Resized() override;
    void Event_Paint(plat::Graphics& g) override;

    // A plain click on the channel overview selects the row's channel; on a channel's instrument cell it opens
    // the patch chooser for the channel's program event.
    bool SeqView_MouseDown(int x, int y);

  private:
    void btnPlay_Action();
    // While the song plays: the bar grid follows the play bar a page at a time; the channel knobs and the
    // piano follow the song's events up to the play position.
    void followBarGrid(zel::PlayStep& step);
    void followChannelEvents(int32_t playTick);
    void showPlayedEvent(int32_t id, int32_t status, int32_t data1, int32_t data2);

    int32_t savedBarScroll_ = 0;
    // The channel event follower's pending event: its data and the id they belong to.
    int32_t pendingId_ = 0;
    int32_t pendingTick_ = 0;
    int32_t pendingStatus_ = 0;
    int32_t pendingData1_ = 0;
    int32_t pendingData2_ = 0;
    int32_t pendingData3_ = 0;
};
