#pragma once

#include "arranger/CArrangerBar.h"

#include "core/CWindowWithItems.h"
#include "core/NoActionControls.h"
#include "core/SingleWindow.h"
#include "core/SpinWheel.h"
#include "core/ViewRegistry.h"

#include "platform/Canvas.h"
#include "platform/CheckBox.h"
#include "platform/EditField.h"
#include "platform/ListBox.h"
#include "platform/PushButton.h"
#include "platform/StaticText.h"

#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace plat {
class Graphics;
}

// The arranger window (window code 8): the song as bar boxes flowing over a canvas, each with its bar number,
// chords, style, part and multi voice. A click on a box opens the bar editor; Generate has the engine build
// accompaniment and harmony.
class SeqArranger : public CWindowWithItems, public zel::SingleWindow<SeqArranger>, public zel::View
{
  public:
    SeqArranger();

    zel::WindowCode Code() const override { return zel::WindowCode::Arranger; }
    plat::Window& ViewWindow() override { return *this; }
    void DocumentLoaded(bool lyricsToo) override;
    void Redisplay(const std::string& fileSuffix) override;
    void SpinWheelStep() override;
    void ShowPlayButton(bool playing) override;
    void LiveDisplayBar(const zel::PlayStep& step) override;
    // Only the bar is shown live.
    std::optional<int32_t> NextLiveDisplayTick(const zel::PlayStep& step) override
    {
        (void)step;
        return INT32_MAX;
    }
    void EndOfPlaybackReset(bool recordingEnded) override;

    plat::PushButton btnPlay;
    plat::StaticText StaticText2;
    plat::EditField txtFrom;
    plat::StaticText StaticText1;
    plat::EditField txtThru;
    SpinWheel SpinWheel1;
    CCheckBox chkLoop;
    plat::PushButton btnGenerate;
    CCheckBox chkAccomp;
    CCheckBox chkHarmony;
    plat::Canvas ArrangerCanvas;
    CScrollBar YScrollBar;
    plat::ListBox VoiceList;

    static constexpr int32_t kSlots = 1001;
    static constexpr int32_t kRowHeight = 16;

    bool resizing = false;
    std::array<std::unique_ptr<CArrangerBar>, kSlots> barElement;
    int32_t firstbar = 1;
    int32_t numberOfBars = 0;
    bool TextControlActive = false;
    int32_t elementWidth = 0;
    std::string fullStyleName;
    int32_t barEdited = -1;
    std::string fullStyleNameOriginal;
    int32_t styleEventId = 0;
    int32_t partEventId = 0;
    int32_t multivoiceEventId = 0;
    bool eof = false;
    int32_t numberOfElements = 0;
    int32_t eventId = 0;
    bool bActivating = false;

    // Control handlers.
    void YScrollBar_ValueChanged();
    bool Arranger_MouseDown(int x, int y);
    void Arranger_Paint();
    void btnPlay_Action();
    void btnGenerate_Action();
    void txtField_GotFocus(plat::EditField& field, const char* where);
    void txtField_LostFocus(plat::EditField& field, const char* where);
    bool txtField_KeyDown(const std::string& key, const char* where);

    // Frame of box index: dark top and left edge, light bottom and right edge.
    void DrawElementBorder(plat::Graphics& g, int32_t index);
    // Inside of box index with its texts, filled &hBBBBFF when selected; nothing for a negative index or an
    // empty slot.
    void DrawElement(plat::Graphics& g, int32_t index, bool selected);
    // Fills the box of bar n (slot n - firstbar): asks the engine, measures, places it after the box before.
    void CreateElement(int32_t bar);
    // Lays out and draws the page of boxes from firstbar on; sets numberOfBars, page step and maximum.
    void ArrangerPaint();
    // Places canvas and scroll bar for the window's size and remembers the size.
    void SetSize();

    void Event_Open() override;
    bool Event_MouseDown(int x, int y) override;
    void Event_Close() override;
    void Event_Activate() override;
    void Event_Resized() override;
    void Event_Paint(plat::Graphics& g) override;
    void Event_Resizing() override;

    // Page builds run so far (a build that finds a newer one started after it yielded gives way to it).
    uint64_t PageBuilds() const { return pageBuild_; }

  private:
    int32_t liveBar_ = 0;    // the bar the live display highlighted last
    uint64_t pageBuild_ = 0; // counts page builds
    int32_t layouts_ = 0;    // completed layouts
    bool inCanvasPaint_ = false;
    bool opening_ = false;
    int laidOutWidth_ = -1, laidOutHeight_ = -1; // the size of the last layout
};

namespace zel {
// Registers the window's kind with the view registry (the program's assembly, app/Views.cpp).
void registerArrangerView();
} // namespace zel
