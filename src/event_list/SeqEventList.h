#pragma once

#include "core/CWindowWithItems.h"
#include "core/NoActionControls.h"
#include "core/SingleWindow.h"
#include "core/SpinWheel.h"
#include "core/ViewRegistry.h"
#include "event_list/EventList.h"

#include "platform/PushButton.h"
#include "platform/StaticText.h"

#include <cstdint>
#include <optional>
#include <string>

// The event list window (window code 5): every event of the current song in the event list grid, filtered by
// channel and kind, edited in place, with insert, delete, paging and play from the cursor's bar.
class SeqEventList : public CWindowWithItems, public zel::SingleWindow<SeqEventList>, public zel::View
{
  public:
    zel::WindowCode Code() const override { return zel::WindowCode::EventList; }
    plat::Window& ViewWindow() override { return *this; }
    void DocumentLoaded(bool lyricsToo) override;
    void Selected() override;
    void Redisplay(const std::string& fileSuffix) override;
    void SpinWheelStep() override;
    void ShowPlayButton(bool playing) override;
    void LiveDisplayStep(zel::PlayStep& step) override;
    // The engine's next live change of the list; none right after a page turn (the new page is laid out later).
    std::optional<int32_t> NextLiveDisplayTick(const zel::PlayStep& step) override;
    void EndOfPlaybackReset(bool recordingEnded) override;
    SeqEventList();

    plat::PushButton btnPlay;
    plat::StaticText lblEventTypes;
    PopUpMenuTq popIncludeTypes;
    plat::StaticText lblChannel;
    PopUpMenuTq popIncludeChannels;
    ::EventList EventList;
    CEventListField txtEdit;
    ::SpinWheel SpinWheel;
    PopUpButton PopupButton;
    CScrollBar EventListScrollBar;

    bool bResizeEventList = false;
    bool bModalWindowShowing = false;
    bool bActivating = false;

    // Steps the value being edited in txtEdit by delta through the engine.
    void EventValueScroll(int32_t delta);

    void Event_Open() override;
    void Event_Close() override;
    void Event_Activate() override;
    void Event_Deactivate() override;
    void Event_Resized() override;
    void Event_Resizing() override;
    void Event_Paint(plat::Graphics& g) override;
    bool Event_KeyDown(const std::string& key) override;
    bool Event_MouseDown(int x, int y) override;
    // The wheel over the list scrolls it, three rows a notch.
    bool Event_MouseWheel(int x, int y, int deltaX, int deltaY) override;

    void popIncludeChannels_Change();
    void popIncludeTypes_Change();
    void EventListScrollBar_ValueChanged();
    void btnPlay_Action();
    void PopupButton_Action();
    bool txtEdit_KeyDown(const std::string& key);

  private:
    int32_t liveRow_ = -1;        // the row the live display marked last
    bool livePageTurned_ = false; // the last live step turned the page
};

namespace zel {
// Registers the window's kind with the view registry (the program's assembly, app/Views.cpp).
void registerEventListView();
} // namespace zel
