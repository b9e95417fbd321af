#pragma once

#include "core/ViewRegistry.h"
#include "core/CWindowWithItems.h"
#include "core/NoActionControls.h"
#include "core/SingleWindow.h"
#include "core/SpinWheel.h"
#include "event_list/EventList.h"

#include "platform/PushButton.h"

// The event list window (window code 5): the parts that the application core uses.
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
    void EndOfPlaybackReset(bool recordingEnded) override;
    SeqEventList();

    CEditField txtEdit;
    ::SpinWheel SpinWheel;
    PopUpButton PopupButton;
    plat::PushButton btnPlay;
    CScrollBar EventListScrollBar;
    ::EventList EventList;
    PopUpMenuTq popIncludeChannels; // "All", "1" .. "16"

    // Steps the value being edited in txtEdit by delta (+1, -1 or 0) through the engine.
    void EventValueScroll(int32_t delta);
    // The event at the grid's cursor and the column being edited (1 time, 2 channel, 3 first value,
    // 4 second value, 5 length, 0 other); the cell editor sets them.
    int32_t CursorEventId = 0;
    int32_t EditColumn = 0;
    // The tick of the first event listed (the play button plays from its bar).
    int32_t firstTickShown = 0;

    void Event_Open() override;
    void Event_Close() override;
    void Event_Activate() override;
    void Event_Paint(plat::Graphics& g) override;

  private:
    int32_t liveRow_ = -1; // the row the live display marked last
};
