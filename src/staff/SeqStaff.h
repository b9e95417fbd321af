#pragma once

#include "core/CCanvasWithLock.h"
#include "core/CWindowWithItems.h"
#include "core/KeyPollTarget.h"
#include "core/NoActionControls.h"
#include "core/SingleWindow.h"
#include "core/SpinWheel.h"
#include "core/ViewRegistry.h"

#include "platform/BevelButton.h"
#include "platform/EditField.h"
#include "platform/Picture.h"
#include "platform/PushButton.h"
#include "platform/StaticText.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class SeqStaff;

// The notation canvas: the engine's staff layout drawn object by object through an off-screen picture, the
// insert mark and drag feedback over it, and the mouse editing.
class Staff : public CCanvasWithLock
{
  public:
    Staff(plat::Window* window, std::string name) : CCanvasWithLock(window, std::move(name)) {}

    int32_t StaffLineHeight = 8;
    bool IsActive = true;
    int32_t EventIdDragging = -1;
    int32_t DragTicks = -1;
    int32_t DragPitch = -1;
    bool VelocityWheel = false;
    bool LengthWheel = false;
    int32_t EventIdStaffNotePlay = -1;
    int32_t DragChannel = 0;
    int32_t DragType = 1;
    int32_t BottomMargin = 0;
    int32_t TopMargin = 0;
    int32_t LeftMargin = 0;
    int32_t RightMargin = 0;
    bool bPainting = false;

    // The window whose controls the staff reads.
    SeqStaff* Owner = nullptr;

    bool Event_MouseDown(int x, int y) override;
    void Event_MouseDrag(int x, int y) override;
    void Event_MouseUp(int x, int y) override;
    void Event_MouseMove(int x, int y) override;
    bool Event_MouseWheel(int x, int y, int deltaX, int deltaY) override;
    void Event_MouseExit() override;
    void Event_Paint(plat::Graphics& g) override;

    void DrawBow(plat::Graphics& g, int32_t x, int32_t y, int32_t width);
    void DrawInsert(plat::Graphics& g, int32_t mark);
    // Draws one staff object of the engine's layout at (x, y); red when highlighted.
    void DrawObject(plat::Graphics& g, int32_t type, int32_t x, int32_t y, int32_t width, int32_t height,
                    int32_t number, const std::string& text, int32_t value1, int32_t value2, int32_t value3,
                    bool highlighted);
    void EndDrag();
    // right 0: the whole staff from a fresh layout's objects; else the remembered area restored and a new one kept.
    // The off-screen picture is the screen's width and twice its height; it is kept from the first draw until the
    // window closes (ReleasePicture), and made again at the next draw.
    void DrawStaff(plat::Graphics& g, int32_t left, int32_t right, int32_t top, int32_t bottom);
    void DragNote(int32_t x, int32_t y);
    // Lays the staff out for g (and draws it when draw is true); firstRow and firstBar come back from the engine.
    void PaintStaff(plat::Graphics& g, int32_t printFlag, int32_t& firstRow, int32_t& firstBar, bool draw);

    static void ReleasePicture();
    // Whether the off-screen picture is held (tests).
    static bool HoldsPicture();

  private:
    void insertAt();
    void noteInsert(int32_t ticks, int32_t pitch, int32_t channel);
};

// The staff window (window code 7).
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
    // The engine's next live change of the staff; none right after a page turn (the new page is laid out later).
    std::optional<int32_t> NextLiveDisplayTick(const zel::PlayStep& step) override;
    void EndOfPlaybackReset(bool recordingEnded) override;
    SeqStaff();
    ~SeqStaff() override;

    // What the keyboard poller reads and sets: the mode pop-up and the two wheel keys.
    class KeyTarget : public CKeyboardPollTarget
    {
      public:
        explicit KeyTarget(SeqStaff& window) : window_(window) {}
        bool IsFrontmost() override;
        bool TextControlActive() override { return window_.TextControlActive || window_.bInsertDialogShown; }
        int32_t EditMode() override { return window_.popStaffMode.ListIndex(); }
        void SetEditMode(int32_t index) override;
        void SetWheelKey(int32_t keyCode, bool held) override;

      private:
        SeqStaff& window_;
    };

    bool bResizeStaff = false;
    int32_t StaffNextBar = 0;
    int32_t OriginalStaffMode = 0;
    bool TextControlActive = false;
    bool bInsertDialogShown = false; // the poller leaves the keys alone while the insert dialog is open
    bool bActivating = false;

    CScrollBar StaffXScrollBar;
    plat::BevelButton btnStaffScalePlus;
    plat::BevelButton btnStaffScaleMin;
    ::Staff Staff;
    CScrollBar StaffYScrollBar;
    plat::StaticText StaffNoteStart;
    plat::StaticText lblVelocity;
    plat::StaticText StaffNoteLength;
    plat::StaticText lblLength;
    plat::StaticText lblStart;
    plat::StaticText StaticText1;
    PopUpMenuTq popStaffResolution;
    plat::StaticText StaticText2;
    PopUpMenuTq popStaffGrid;
    plat::StaticText StaticText3;
    plat::EditField StaffInsertVelocity;
    plat::StaticText StaticText4;
    PopUpMenuTq popStaffLength;
    plat::StaticText StaticText5;
    PopUpMenuTq popStaffMode;
    plat::StaticText lblChannel;
    PopUpMenuTq popStaffChannel;
    plat::StaticText StaffNotePitch;
    SpinWheel SpinWheel1;
    plat::StaticText lblPitch;
    plat::StaticText StaffNoteVelocity;
    plat::PushButton btnPlay;
    KeyTarget KeyPollTarget{*this};

    // The insert velocity: the field's leading number (0 when none).
    int32_t InsertVelocity();
    void SetSize();

    void Event_Open() override;
    void Event_Close() override;
    void Event_Activate() override;
    void Event_Deactivate() override;
    void Event_Resized() override;
    void Event_Resizing() override;
    bool Event_KeyDown(const std::string& key) override;
    // The wheel over the staff scrolls it (rows while all channels are shown, else bars) unless it steps a note.
    bool Event_MouseWheel(int x, int y, int deltaX, int deltaY) override;

  private:
    int32_t liveObject_ = -1;     // the object the live display marked last
    bool livePageTurned_ = false; // the last live step turned the page
};

namespace zel::staff {
// File > Print Staff: prints the staff from bar 1 through the print dialog; false when an error ended it.
bool printStaff();
// The title printed on the first page: the song file's name cut at its first ".", or "Untitled".
std::string printTitle(const std::string& fileName);
} // namespace zel::staff

namespace zel {
// Registers the window's kind with the view registry (the program's assembly, app/Views.cpp).
void registerStaffView();
} // namespace zel
