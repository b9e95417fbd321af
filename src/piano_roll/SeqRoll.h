#pragma once

#include "core/CCanvasWithLock.h"
#include "core/CWindowWithItems.h"
#include "core/KeyPollTarget.h"
#include "core/NoActionControls.h"
#include "core/SingleWindow.h"
#include "core/SpinWheel.h"
#include "core/ViewRegistry.h"

#include "platform/BevelButton.h"
#include "platform/ControlArray.h"
#include "platform/EditField.h"
#include "platform/Picture.h"
#include "platform/PushButton.h"
#include "platform/StaticText.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class SeqRoll;

// The note canvas of the piano roll: one channel's notes as the engine lays them out, painted through an
// off-screen buffer shared by every roll canvas.
class PianoRoll : public CCanvasWithLock
{
  public:
    PianoRoll(plat::Window* window, std::string name) : CCanvasWithLock(window, std::move(name)) {}

    int32_t TicksOffset = 0;   // tick at the left edge
    int32_t BeatLength = 20;   // pixels per beat
    int32_t BottomOffset = 24; // note of the bottom row
    int32_t NoteHeight = 5;    // pixels per semitone
    int32_t NotesCount = 0;
    int32_t TimeLabelsCount = 0;
    int32_t OctaveLabelsCount = 0;
    bool IsActive = true;
    bool VelocityWheel = false;
    bool bPainting = false;

    // The window whose view update and note fields the wheel uses.
    SeqRoll* Owner = nullptr;

    // The buffer every roll paints into; it grows to the largest canvas painted. At least the screen's size, it is
    // kept while the window is open and given back when it closes (ReleasePaintBuffer; null until the next paint).
    static plat::Picture* PaintBuffer();
    static void ReleasePaintBuffer();

    void Event_Open() override;
    void Event_Paint(plat::Graphics& g) override;
    bool Event_MouseWheel(int x, int y, int deltaX, int deltaY) override;

  private:
    void paintInto(plat::Graphics& g, int w, int h);
};

class CPianoRollTimeLabel : public plat::StaticText
{
  public:
    CPianoRollTimeLabel(plat::Window* window, std::string name) : plat::StaticText(window, std::move(name)) {}
    int32_t Bar = 0, Beat = 0, Ticks = 0, TicksPerBeat = 0;
};

class CPianoRollOctaveLabel : public plat::StaticText
{
  public:
    CPianoRollOctaveLabel(plat::Window* window, std::string name) : plat::StaticText(window, std::move(name)) {}
};

// The piano-roll window (window code 6).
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
    // The engine's next live change of the roll; none right after a page turn (the new page is laid out later).
    std::optional<int32_t> NextLiveDisplayTick(const zel::PlayStep& step) override;
    void EndOfPlaybackReset(bool recordingEnded) override;
    SeqRoll();
    ~SeqRoll() override;

    // What the keyboard poller reads and sets: the mode pop-up and the velocity wheel.
    class KeyTarget : public CKeyboardPollTarget
    {
      public:
        explicit KeyTarget(SeqRoll& window) : window_(window) {}
        bool IsFrontmost() override;
        bool TextControlActive() override { return window_.TextControlActive; }
        int32_t EditMode() override { return window_.popRollMode.ListIndex(); }
        void SetEditMode(int32_t index) override;
        void SetWheelKey(int32_t keyCode, bool held) override;

      private:
        SeqRoll& window_;
    };

    bool bContextualClick = false;
    bool bFirstAfterMouseDown = false;
    bool bResizePianoRoll = false;
    int32_t OriginalRollMode = 0;
    bool TextControlActive = false;
    bool bNoteTypeActive = false;
    bool bActivating = false;

    plat::ControlArray<CPianoRollTimeLabel> TimeLabel;
    plat::ControlArray<CPianoRollOctaveLabel> OctaveLabel;
    CScrollBar XScrollBar;
    plat::BevelButton btnRollVerticalScaleMin;
    plat::BevelButton btnRollHorizontalScaleMin;
    plat::BevelButton btnRollHorizontalScalePlus;
    CScrollBar YScrollBar;
    PianoRoll Roll;
    plat::BevelButton btnRollVerticalScalePlus;
    plat::StaticText RollNoteVelocity;
    plat::StaticText RollNotePitch;
    plat::StaticText RollNoteLength;
    plat::StaticText RollNoteStart;
    plat::StaticText StaticText1, StaticText2, StaticText3, StaticText4, StaticText5, StaticText6, StaticText7,
        StaticText8;
    plat::StaticText lblChannel;
    PopUpMenuTq popRollGrid;
    plat::EditField RollInsertVelocity;
    PopUpMenuTq popRollLength;
    PopUpMenuTq popRollMode;
    PopUpMenuTq popRollChannel;
    SpinWheel SpinWheel1;
    plat::PushButton btnPlay;
    KeyTarget KeyPollTarget{*this};

    // View update (rebuilds layout, labels and scroll bars); kind goes to the engine.
    void RollDisplayNotes(int32_t kind);
    void RollDisplayNoteValues(int32_t note);
    // Lays the view out again in the engine without the labels, scroll bars or repaint (drags, velocity wheel).
    void PrepareLayout();
    void SetPageStep();
    // Ticks per unit of XScrollBar: a twelfth of a quarter note, at least 1.
    int32_t RollXScrollScale();
    // The length in ticks of an inserted note for the length pop-up and the division.
    int32_t InsertLength(int32_t division);
    // The insert velocity: the field's number, clamped 1..127; a text that is no number gives the last valid one.
    int32_t InsertVelocity();

    void Event_Open() override;
    void Event_Close() override;
    void Event_Activate() override;
    void Event_Deactivate() override;
    void Event_Resized() override;
    void Event_Resizing() override;
    void Event_Paint(plat::Graphics& g) override;
    bool Event_MouseDown(int x, int y) override;

    bool Roll_MouseDown(int x, int y);
    void Roll_MouseDrag(int x, int y);
    void Roll_MouseMove(int x, int y);
    void Roll_MouseUp(int x, int y);
    void Roll_MouseExit();
    void XScrollBar_ValueChanged();
    void YScrollBar_ValueChanged();
    void RollInsertVelocity_LostFocus();

  private:
    int32_t lastVelocity_ = 100;  // the last valid insert velocity
    int32_t liveNote_ = -1;       // the note the live display marked last
    bool livePageTurned_ = false; // the last live step turned the page
    bool pendingUpdate_ = false;  // a scroll came while an update ran: run it once more
};

namespace zel {
// Registers the window's kind with the view registry (the program's assembly, app/Views.cpp).
void registerPianoRollView();
} // namespace zel
