#include "event_list/SeqEventList.h"
#include <array>
#include "platform/Graphics.h"
#include "playback/EngineViews.h"
#include "core/ViewRegistry.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "core/MenuBar1.h"
#include "documents/Documents.h"
#include "engine/tqseq.h"
#include "event_list/UndefinedVoice.h"
#include "platform/Application.h"
#include "playback/Playback.h"

#include <cstring>

SeqEventList::SeqEventList()
    : txtEdit(this, "txtEdit"), SpinWheel(this, "SpinWheel"), PopupButton(this, "PopupButton"), btnPlay(this, "btnPlay"),
      EventListScrollBar(this, "EventListScrollBar"), EventList(this, "EventList"),
      popIncludeChannels(this, "popIncludeChannels")
{
    Name = "SeqEventList";
    Title("Sequencer Eventlist View - Untitled");
    MenuBar(&MenuBar1());
    SpinWheel.Visible(false);
    SpinWheel.AcceptFocus(false);
    SpinWheel.Serve(txtEdit);
    PopupButton.SetBounds(0, 0, 22, 22);
    PopupButton.Caption("...");
    PopupButton.Visible(false);
    btnPlay.Caption("Play");
    popIncludeChannels.AddRow("All");
    for (int32_t channel = 1; channel <= 16; ++channel)
        popIncludeChannels.AddRow(std::to_string(channel));
    popIncludeChannels.SetIndexWithoutAction(0);
    btnPlay.Action = [this] {
        if (GlobalStuff::PlayClickTooSoon())
            return;
        zel::guard("SeqEventList.btnPlay.Action", [this] {
            const int32_t bar = SmfTicksToBars(GlobalStuff::CurrentSeqId, firstTickShown);
            GlobalStuff::PlayButtonAction(btnPlay, bar > 0 ? bar : 1, 0, false, false);
        });
    };
}

void SeqEventList::EventValueScroll(int32_t delta)
{
    zel::guard("SeqEventList.EventValueScroll", [&] {
        const std::string text = txtEdit.Text();
        int32_t part = 0;
        if (EditColumn == 1 || EditColumn == 5) {
            const int caret = txtEdit.SelStart();
            const auto first = text.find(':');
            const auto second = first == std::string::npos ? std::string::npos : text.find(':', first + 1);
            if (first == std::string::npos || std::size_t(caret) <= first)
                part = 1;
            else if (second == std::string::npos || std::size_t(caret) <= second)
                part = 2;
            else
                part = 3;
        }
        char buffer[512] = {};
        std::strncpy(buffer, text.c_str(), sizeof buffer - 1);
        SmfEventValueScroll(GlobalStuff::CurrentSeqId, CursorEventId, EditColumn, part, delta, buffer);
        buffer[sizeof buffer - 1] = 0;
        txtEdit.Text(buffer);
        plat::DoEvents(-1);
    });
}

void SeqEventList::Event_Open()
{
    GlobalStuff::OpenWindowEventList = true;
    GlobalStuff::WindowsOpen(1);
    SetBounds(GlobalStuff::seqEventListLeft, GlobalStuff::seqEventListTop, GlobalStuff::seqEventListWidth,
              GlobalStuff::seqEventListHeight);
    GlobalStuff::CorrectBorders(this);
    EventListEditField = &txtEdit;
    EventListSpinWheel = &SpinWheel;
    EventListPopupButton = &PopupButton;
    EventListScroll = &EventListScrollBar;
}

void SeqEventList::Event_Close()
{
    GlobalStuff::OpenWindowEventList = false;
    GlobalStuff::WindowsOpen(-1);
    EventListSpinWheel = nullptr;
}

void SeqEventList::Event_Activate()
{
    GlobalStuff::SetWindow(zel::WindowCode::EventList);
    GlobalStuff::DisplaySequencerWindow(this);
}

void SeqEventList::Event_Paint(plat::Graphics& g)
{
    (void)g;
    GlobalStuff::PaintWallPaper(this);
}

namespace {
const bool seqEventListViewRegistered = zel::registerView<SeqEventList>(zel::WindowCode::EventList, [] { return GlobalStuff::OpenWindowEventList; }, true);
// A MIDI load asks with the undefined-voice dialog (registered here, where the program always links it).
const bool undefinedVoiceAskerRegistered = GlobalStuff::SetUndefinedVoiceAsker(&UndefinedVoice::AskForReplacement);
} // namespace

void SeqEventList::Selected()
{
    EventList.ContainerWindow = zel::codeOf(zel::WindowCode::EventList);
}

void SeqEventList::Redisplay(const std::string& fileSuffix)
{
    Title("Sequencer Eventlist View" + fileSuffix);
    EventList.ListEvents(EventList.FirstRowEventNr);
}

void SeqEventList::SpinWheelStep()
{
    EventValueScroll(GlobalStuff::SpinWheelDelta);
}

void SeqEventList::DocumentLoaded(bool)
{
    EventList.FirstRowEventNr = 0;
}

void SeqEventList::ShowPlayButton(bool playing)
{
    btnPlay.Caption(playing ? "Stop" : "Play");
}

void SeqEventList::LiveDisplayStep(zel::PlayStep& step)
{
    (void)step;
    zel::guard("CSequencerPlay.EventListLiveDisplay", [this] {
        ::EventList& list = EventList;
        const int32_t row = zel::views::eventListGetLiveDisplay();
        if (row != liveRow_ && row >= 0) {
            list.CursorRow = row;
            if (liveRow_ >= 0 && liveRow_ < list.NumberOfRows) list.DrawRow(liveRow_);
            if (row < list.NumberOfRows) list.DrawRow(row);
            liveRow_ = row;
        }
        // A row that is none (negative) never turns the page, also while the list has no rows.
        if (row >= 0 && row >= list.NumberOfRows - 1) {
            list.CursorRow = 0;
            liveRow_ = -1;
            EventListScrollBar.Value(EventListScrollBar.Value() + EventListScrollBar.PageStep());
        }
    });
}

void SeqEventList::EndOfPlaybackReset(bool recordingEnded)
{
    (void)recordingEnded;
    if (!GlobalStuff::OpenWindowEventList) return;
    btnPlay.Caption("Play");
}
