#pragma once

#include "channel_view/SeqView.h"
#include "core/CCanvasWithLock.h"
#include "core/CWindowWithItems.h"
#include "core/NoActionControls.h"
#include "core/SingleWindow.h"
#include "core/SpinWheel.h"
#include "core/ViewRegistry.h"
#include "sequencer/CPianoKey.h"

#include "platform/Canvas.h"
#include "platform/CheckBox.h"
#include "platform/EditField.h"
#include "platform/PushButton.h"
#include "platform/ScrollBar.h"
#include "platform/StaticText.h"

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace plat {
class Graphics;
class Picture;
class MenuItem;
} // namespace plat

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
    std::optional<int32_t> NextLiveDisplayTick(const zel::PlayStep& step) override;
    void EndOfPlaybackReset(bool recordingEnded) override;
    Sequencer();

    plat::StaticText StaticText1;
    plat::EditField txtThru;
    plat::EditField txtFrom;
    plat::PushButton btnPlay;
    plat::StaticText StaticText2;
    plat::PushButton btnSilence;
    plat::StaticText StaticText3;
    plat::StaticText lblTimeList;
    plat::CheckBox chkMetronome;
    plat::CheckBox chkLoop;
    plat::CheckBox chkRecord;
    PopUpMenuTq popChannelDirection;
    plat::EditField txtTempo;
    plat::EditField txtMChannel;
    plat::EditField txtCChannel;
    plat::EditField txtMVelocity;
    plat::EditField txtCVelocity;
    plat::PushButton btnTimesig;
    CCanvasWithLock BarView;
    ::SeqView SeqView;
    plat::ScrollBar BarViewScrollBar;
    SpinWheel SpinWheel1;
    plat::Canvas lblInfo;
    plat::EditField txtEdit;
    plat::Canvas Piano;
    plat::PushButton btnLeft;
    plat::PushButton btnRight;
    plat::StaticText lblMelody;
    plat::StaticText lblChannel;
    plat::StaticText lblChords;
    plat::StaticText lblVelocity;

    bool TextControlActive = false;
    bool bResizing = false;
    bool bActivating = false;
    int32_t PianoShift = 0;
    int32_t PianoKeyMouseDown = -1;
    std::shared_ptr<CSeqElement> ElementMouseDown;
    int32_t ValueMouseDown = 0;
    int32_t SeqViewX = 0;
    int32_t SeqViewY = 0;
    int32_t YMouseDown = 0;
    int32_t ElementMousedownType = 0;

    int32_t BarViewFirstBar = 1;
    int32_t BarViewNumberOfBars = 0;
    int32_t BarViewSquareSize = 18;
    int32_t BarViewTopMargin = 25;
    int32_t BarViewLeftMargin = 17;

    // The on-screen piano's keys 0 to 87 (key k plays note k + 21); the slots above stay empty.
    std::array<std::shared_ptr<CPianoKey>, 101> PianoKey{};
    // Piano keys 0 to 87 as last drawn: pressed or not.
    std::array<bool, 88> PianoKeyPressed{};

    void DisplayTempoAndTimesig();
    void SetTempo(int32_t tempo);
    // Draws the number of bar BarViewFirstBar + column as a vertical label above its column, highlighted in
    // blue or in the column's plain colour; nothing for a negative column.
    void BarViewDrawBarNumber(plat::Graphics& g, int32_t column, bool highlighted);
    // Draws piano key 0 to 87 pressed or released, straight onto the piano.
    void DrawKey(int32_t key, bool pressed);
    // Draws every key of the piano released; sends nothing.
    void PianoClear();
    // Gives the piano keys the computer keys of the keyboard layout, from PianoShift white keys off G2.
    void MapPianoCharacters();
    // A computer key went down or up: melody keys (codes below 96) play on the melody channel, chord keys on
    // the chord channel.
    void ProcessKey(int32_t keyCode, bool down);
    // True when a held chord key holds piano key `key`.
    bool ChordKeyPlaying(int32_t key);
    // Lays the bar grid out for the window's width.
    void SetSize();
    void ResetWindow();
    // A knob drag step: the pressed knob's value moves one step per pixel of upward movement.
    void SetKnob();
    // Sets a knob's controller to value (0..127), or with value -1 changes it by delta; sends it, and keeps
    // it in the song (or in the channel's recording value while recording).
    void ElementSetValue(const std::shared_ptr<CSeqElement>& element, int32_t delta, int32_t value);
    // Writes a cell's hint into the hint area.
    void DisplayInfo(const std::shared_ptr<CSeqElement>& element);
    // Deletes the chased event or events behind a cell.
    void RemoveEvent(const std::shared_ptr<CSeqElement>& element);

    // Handlers of the window's controls.
    bool Label_MouseDown();
    void Piano_Open();
    void Piano_Paint(plat::Graphics& g);
    bool Piano_MouseDown(int32_t x, int32_t y);
    void Piano_MouseUp(int32_t x, int32_t y);
    void btnLeft_Action();
    void btnRight_Action();
    // The melody and chord channel and velocity fields.
    void PlayField_GotFocus(plat::EditField& field);
    void PlayField_LostFocus(plat::EditField& field);
    bool PlayField_KeyDown(plat::EditField& field, const std::string& key);
    void NumberField_GotFocus(plat::EditField& field);
    bool NumberField_KeyDown(const std::string& key);
    void txtThru_LostFocus();
    void txtFrom_LostFocus();
    void txtTempo_LostFocus();
    bool Button_MouseDown(plat::Control& control);
    void btnSilence_Action();
    void popChannelDirection_Change();
    void btnTimesig_Action();
    void BarViewScrollBar_ValueChanged();
    void BarView_Paint();
    bool BarView_ConstructContextualMenu(plat::MenuItem& base, int32_t x, int32_t y);
    bool BarView_ContextualMenuAction(plat::MenuItem& item);
    bool SeqView_MouseDown(int32_t x, int32_t y);
    void SeqView_MouseDrag(int32_t x, int32_t y);
    void SeqView_MouseUp(int32_t x, int32_t y);
    void SeqView_MouseMove(int32_t x, int32_t y);
    void SeqView_MouseExit();
    bool SeqView_MouseWheel(int32_t x, int32_t y, int32_t deltaX, int32_t deltaY);
    bool SeqView_ConstructContextualMenu(plat::MenuItem& base, int32_t x, int32_t y);
    bool SeqView_ContextualMenuAction(plat::MenuItem& item);
    void lblInfo_Paint(plat::Graphics& g);
    bool txtEdit_KeyDown(const std::string& key);
    void txtEdit_LostFocus();

    void Event_Open() override;
    void Event_Close() override;
    void Event_Activate() override;
    void Event_Resized() override;
    void Event_Paint(plat::Graphics& g) override;
    void Event_Deactivate() override;
    bool Event_MouseDown(int x, int y) override;
    void Event_MouseDrag(int x, int y) override;
    void Event_MouseUp(int x, int y) override;
    bool Event_MouseWheel(int x, int y, int deltaX, int deltaY) override;

    void btnPlay_Action();

  private:
    void muteChannel(int32_t channel);
    void soloChannel(int32_t channel);
    int32_t knobValueAtPress(const CSeqElement& e);
    void openNumberField(const CSeqElement& e);
    bool editOpen_ = false;
    // While the song plays: the bar grid follows the play bar a page at a time; the channel knobs and the
    // piano follow the song's events up to the play position.
    void followBarGrid(zel::PlayStep& step);
    void followChannelEvents(int32_t playTick);
    void showPlayedEvent(int32_t id, int32_t status, int32_t data1, int32_t data2);
    // Whether a played event changes a knob, an instrument or the piano.
    static bool showsPlayedEvent(int32_t status, int32_t data1);

    int32_t savedBarScroll_ = 0;
    // Turned bar-number pictures by bar, look and text size.
    std::map<std::tuple<int32_t, int32_t, bool, double>, std::shared_ptr<plat::Picture>> barNumbers_;
    // The labels of the bar grid's cells: the General MIDI instruments and the drum kits, shaped ahead.
    static std::vector<std::string> barViewLabels();
    // A bar grid cell where the channel plays, drawn once for the cells' size: most cells of a song are.
    const std::shared_ptr<plat::Picture>& playedCell(int32_t w, int32_t h);
    std::shared_ptr<plat::Picture> playedCell_;
    // The channel event follower's pending event: its data and the id they belong to.
    int32_t pendingId_ = 0;
    int32_t pendingTick_ = 0;
    int32_t pendingStatus_ = 0;
    int32_t pendingData1_ = 0;
    int32_t pendingData2_ = 0;
    int32_t pendingData3_ = 0;
};

namespace zel {
// Registers the window's kind with the view registry (the program's assembly, app/Views.cpp).
void registerSequencerView();
} // namespace zel
