
/*
 * Hosts an event grid with its filters, scroll bar, in-place edit controls and play button.
 * Filters, keys and edits all end in the grid's listing calls, with the scroll bar holding the
 * zero-based position of the first listed event. Edits go to the sequence engine first and the
 * grid is told afterwards through ListEdited. During playback LiveDisplayStep moves the cursor row
 * and turns pages, while NextLiveDisplayTick gives the tick of the next step. Flags shared by the
 * handlers keep resizing and activation from re-entering themselves.
 */
#include "event_list/SeqEventList.h"
#include "documents/Shots.h"
#include "live_keys/Chord.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "core/KeyPollTarget.h"
#include "core/MenuBar1.h"
#include "core/PlayStop.h"
#include "core/StyleTrackEdit.h"
#include "core/ViewRegistry.h"
#include "engine/tqseq.h"
#include "event_list/Part.h"
#include "event_list/UndefinedVoice.h"
#include "platform/Application.h"
#include "platform/Graphics.h"
#include "platform/System.h"
#include "playback/Playback.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {
// The row index is used as the grid's SelectedType and as the type given to SmfInsertEvent, so the
// order must stay in step with both.
const char* const kEventListTypeRows[] = {"All",
                                          "Notes",
                                          "Controllers",
                                          "Patches",
                                          "Wheel && Aftertouch",
                                          "Tempo && TimeSign",
                                          "System Exclusive",
                                          "Markers, Lyrics, Text",
                                          "Chords",
                                          "Styles && Variations",
                                          "Multivoices"};
} // namespace

SeqEventList::SeqEventList()
    : btnPlay(this, "btnPlay"), lblEventTypes(this, "lblEventTypes"), popIncludeTypes(this, "popIncludeTypes"),
      lblChannel(this, "lblChannel"), popIncludeChannels(this, "popIncludeChannels"), EventList(this, "EventList"),
      txtEdit(this, "txtEdit"), SpinWheel(this, "SpinWheel"), PopupButton(this, "PopupButton"),
      EventListScrollBar(this, "EventListScrollBar")
{
    Name = "SeqEventList";
    Title("Eventlist");
    SetBounds(150, 100, 586, 426);
    BackColor(plat::RGB(0xC1, 0xD1, 0xDD));
    Resizable(true);
    LiveResize(true);
    MinWidth(64);
    MinHeight(64);
    MenuBar(&MenuBar1());

    btnPlay.SetBounds(10, 10, 53, 21);
    btnPlay.Caption("Play");
    btnPlay.HelpTag("Start playing the MIDI file or stop when it is already playing");
    btnPlay.Action = [this] { btnPlay_Action(); };
    lblEventTypes.SetBounds(69, 12, 122, 20);
    lblEventTypes.Text("Show event types:");
    popIncludeTypes.SetBounds(189, 10, 176, 20);
    popIncludeTypes.HelpTag("Select which event types to include.");
    // NoAction works as a counter: the Change handler returns while it is above zero, so each
    // increment needs its matching decrement or the filter stops responding.
    ++popIncludeTypes.NoAction;
    for (const char* row : kEventListTypeRows)
        popIncludeTypes.AddRow(row);
    popIncludeTypes.ListIndex(0);
    --popIncludeTypes.NoAction;
    popIncludeTypes.Change = [this] { popIncludeTypes_Change(); };
    lblChannel.SetBounds(373, 11, 65, 20);
    lblChannel.Text("Channels:");
    popIncludeChannels.SetBounds(438, 10, 78, 20);
    popIncludeChannels.HelpTag("Select which channels to include.");
    ++popIncludeChannels.NoAction;
    // With "All" in row 0, rows 1 to 16 equal the channel numbers and the index needs no
    // conversion.
    popIncludeChannels.AddRow("All");
    for (int channel = 1; channel <= 16; ++channel)
        popIncludeChannels.AddRow(std::to_string(channel));
    popIncludeChannels.ListIndex(0);
    --popIncludeChannels.NoAction;
    popIncludeChannels.Change = [this] { popIncludeChannels_Change(); };

    EventList.SetBounds(10, 54, 536, 342);
    EventList.NumberOfColumns = 6;
    EventList.RowHeight = 18;
    EventList.AcceptFocus(false);
    // Event_Deactivate reads this flag, so that a picker taking the activation does not close the
    // window during a style track edit.
    EventList.ModalPicker = [this](bool showing) { bModalWindowShowing = showing; };

    txtEdit.SetBounds(327, 175, 77, 22);
    txtEdit.Visible(false);
    txtEdit.Bold(true);
    txtEdit.Alignment(2);
    txtEdit.KeyDown = [this](const std::string& key) { return txtEdit_KeyDown(key); };
    txtEdit.LostFocus = [this] { EventList.EditFinish(); };
    SpinWheel.SetBounds(391, 90, 15, 20);
    SpinWheel.Visible(false);
    SpinWheel.AcceptFocus(false);
    PopupButton.SetBounds(206, 164, 22, 22);
    PopupButton.Caption("...");
    PopupButton.Visible(false);
    PopupButton.AcceptFocus(false);
    PopupButton.Action = [this] { PopupButton_Action(); };
    EventListScrollBar.SetBounds(558, 43, 15, 365);
    EventListScrollBar.Minimum(0);
    EventListScrollBar.Maximum(100);
    EventListScrollBar.LineStep(1);
    EventListScrollBar.PageStep(20);
    EventListScrollBar.ValueChanged = [this] { EventListScrollBar_ValueChanged(); };
}

void SeqEventList::Event_Open()
{
    zel::guard("SeqEventList.Open", [this] {
        EventListEditField = &txtEdit;
        EventListSpinWheel = &SpinWheel;
        EventListPopupButton = &PopupButton;
        EventListScroll = &EventListScrollBar;
        GlobalStuff::OpenWindowEventList = true;
        // Setting the bounds can raise resize events; the flag makes Event_Resized ignore them,
        // and one explicit call below does the layout with the final size.
        bResizeEventList = true;
        // At least as wide as the filters above the grid, so that the channel pop-up is whole.
        const int32_t filters = popIncludeChannels.Left() + popIncludeChannels.Width() + 10;
        // The filters need 438 + 78 + 10 = 526, so a remembered width of 400 opens at 526.
        SetBounds(GlobalStuff::seqEventListLeft, GlobalStuff::seqEventListTop,
                  std::max(GlobalStuff::seqEventListWidth, filters), GlobalStuff::seqEventListHeight);
        GlobalStuff::CorrectBorders(this);
        bResizeEventList = false;
        Event_Resized();
        // The window can open while a song is playing. The caption has to show that, because
        // btnPlay_Action reads it to tell starting from stopping.
        if (IsPlaying() == 1) btnPlay.Caption("Stop");
        GlobalStuff::WindowsOpen(1);
    });
}

void SeqEventList::Event_Close()
{
    zel::guard("SeqEventList.Close", [this] {
        GlobalStuff::OpenWindowEventList = false;
        GlobalStuff::bActivatedFromStyleEditor = false;
        zel::finishStyleTrackEdit();
        // Only the position is kept here; the size is recorded by Event_Resized. The
        // WindowsOpen(-1) below balances the WindowsOpen(1) made on opening.
        GlobalStuff::seqEventListTop = Top();
        GlobalStuff::seqEventListLeft = Left();
        EventListSpinWheel = nullptr;
        GlobalStuff::WindowsOpen(-1);
    });
}

void SeqEventList::Event_Activate()
{
    // Moving, sizing and focusing the window below may activate it again, so a nested call returns
    // at once.
    if (bActivating) return;
    bActivating = true;
    zel::guard("SeqEventList.Activate", [this] {
        // Brings a window that was left too far up or left, or made too small, back to a usable
        // place and size before it becomes the current one.
        if (Left() < 10) Left(10);
        if (Top() < 30) Top(30);
        if (Width() < 100) Width(100);
        if (Height() < 100) Height(100);
        GlobalStuff::ActivateWindow(zel::WindowCode::EventList);
        GlobalStuff::DisplaySequencerWindow(this);
        SetForeGroundWindow(zel::WindowCode::EventList);
        GlobalStuff::hWndSeqEventList = GlobalStuff::GetForegroundWin();
        SetFocus();
    });
    bActivating = false;
}

void SeqEventList::Event_Deactivate()
{
    zel::leaveForeGround(zel::WindowCode::EventList);
    GlobalStuff::hWndSeqEventList = 0;
    // While a style track is being edited the window lives only as long as it is active, except
    // when a modal picker has taken the activation.
    if (GlobalStuff::bEditStyleTrack && !bModalWindowShowing) Close();
}

void SeqEventList::Event_Resizing()
{
    GlobalStuff::StopPlayingAndWait();
}

void SeqEventList::Event_Resized()
{
    if (bResizeEventList) return;
    bResizeEventList = true;
    zel::guard("SeqEventList.Resized", [this] {
        // The grid is sized first because the scroll bar takes its place and height from it. A 586
        // by 426 window gives a grid 586 - 10 - 15 - 10 = 551 wide and 426 - 54 - 10 = 362 high;
        // the lower limits keep one row and a width of 60 in a tiny window.
        EventList.Height(std::max(Height() - EventList.Top() - 10, EventList.RowHeight));
        EventList.Width(std::max(Width() - EventList.Left() - EventListScrollBar.Width() - 10, 60));
        EventList.ListEvents(EventList.FirstRowEventNr);
        EventListScrollBar.Top(EventList.Top());
        EventListScrollBar.Height(std::max(EventList.NumberOfRows * EventList.RowHeight, 20));
        EventListScrollBar.Left(EventList.Left() + EventList.Width());
    });
    bResizeEventList = false;
    // A full-screen window, or one about as large as the main screen, is not recorded, so the next
    // opening uses the last ordinary size.
    if (Width() < plat::MainScreenWidth() && Height() < plat::MainScreenHeight() - 50 && !FullScreen()) {
        GlobalStuff::seqEventListWidth = Width();
        GlobalStuff::seqEventListHeight = Height();
    }
    EventListScrollBar.Refresh();
}

void SeqEventList::Event_Paint(plat::Graphics& g)
{
    (void)g;
    GlobalStuff::PaintWallPaper(this);
}

bool SeqEventList::Event_MouseDown(int x, int y)
{
    (void)x;
    (void)y;
    SetFocus();
    return false;
}

bool SeqEventList::Event_MouseWheel(int x, int y, int deltaX, int deltaY)
{
    (void)x;
    (void)y;
    (void)deltaX;
    bool handled = false;
    zel::guard("SeqEventList.MouseWheel", [&] {
        if (deltaY == 0 || !EventListScrollBar.Visible()) return;
        // One wheel unit moves three events: from 10, a delta of -2 gives 4, while from 2 a delta
        // of -1 stops at the minimum of 0. Listing is left to the scroll bar's ValueChanged
        // handler, and the wheel counts as handled even at either end.
        const int32_t v = std::clamp(EventListScrollBar.Value() + 3 * deltaY, EventListScrollBar.Minimum(),
                                     EventListScrollBar.Maximum());
        if (v != EventListScrollBar.Value()) EventListScrollBar.Value(v);
        handled = true;
    });
    return handled;
}

void SeqEventList::popIncludeChannels_Change()
{
    if (popIncludeChannels.NoAction > 0) return;
    zel::guard("SeqEventList.popIncludeChannels.Change", [this] {
        EventList.SelectedChannel = popIncludeChannels.ListIndex();
        // Lists again from the tick of the present first row, so the view stays at the same place
        // in the song although the event numbers change with the filter.
        EventList.ListEventsTicksOffset(EventList.FirstRowTicks);
        // Pulls the start back when too few events follow it. With 50 events, 20 rows and a start
        // of 45 only 6 remain, so the start becomes 50 - 20 + 1 = 31; a list shorter than the page
        // starts at 1.
        if (EventList.EventCount - EventList.FirstRowEventNr + 1 < EventList.NumberOfRows)
            EventList.FirstRowEventNr = std::max(EventList.EventCount - EventList.NumberOfRows + 1, 1);
        EventList.ListEvents(EventList.FirstRowEventNr);
        SetFocus();
    });
}

void SeqEventList::popIncludeTypes_Change()
{
    if (popIncludeTypes.NoAction > 0) return;
    zel::guard("SeqEventList.popIncludeTypes.Change", [this] {
        // Takes the same route as the channel filter: keep the tick, correct the start near the
        // end, then list.
        EventList.SelectedType = popIncludeTypes.ListIndex();
        EventList.ListEventsTicksOffset(EventList.FirstRowTicks);
        if (EventList.EventCount - EventList.FirstRowEventNr + 1 < EventList.NumberOfRows)
            EventList.FirstRowEventNr = std::max(EventList.EventCount - EventList.NumberOfRows + 1, 1);
        EventList.ListEvents(EventList.FirstRowEventNr);
        SetFocus();
    });
}

void SeqEventList::EventListScrollBar_ValueChanged()
{
    // Lets code set the bar's value without causing another listing.
    if (EventListScrollBar.NoAction > 0) return;
    zel::guard("SeqEventList.EventListScrollBar.ValueChanged", [this] {
        // The open edit is ended before the rows move, since it belongs to the event at the old
        // position.
        txtEdit.Visible(false);
        EventList.EditFinish();
        // The bar counts from 0 and events from 1, so value 0 lists from event 1.
        EventList.ListEvents(EventListScrollBar.Value() + 1);
    });
}

bool SeqEventList::Event_KeyDown(const std::string& key)
{
    zel::guard("SeqEventList.KeyDown", [&] {
        if (key.empty()) return;
        ::EventList& grid = EventList;
        const int32_t v = EventListScrollBar.Value();
        switch (static_cast<unsigned char>(key[0])) {
        case 11:
            // The present first event is v + 1, so this goes back one less than the number of
            // rows: with v = 40 and 20 rows it moves from 41 to 22.
            grid.ListEvents(v + 2 - grid.NumberOfRows);
            break;
        case 12: {
            // Goes forward by the same amount, from 41 to 60 in that example, but no further than
            // a limit near the end: 70 events give 70 - 20 + 4 = 54. The test below keeps that
            // limit from moving the list backwards when it already starts later.
            const int32_t target = std::min(v + grid.NumberOfRows, grid.EventCount - grid.NumberOfRows + 4);
            if (grid.FirstRowEventNr < target) grid.ListEvents(target);
            break;
        }
        case 30:
            // The cursor moves within the page first; at the top the list itself goes back by one
            // event, as v is one less than the present first event.
            if (grid.CursorRow > 1)
                grid.SetCursor(grid.CursorRow - 1);
            else
                grid.ListEvents(v);
            break;
        case 31:
            // Moves down only onto filled rows. At the bottom the list advances by one event
            // instead, until it has run slightly past the last one.
            if (grid.CursorRow < grid.NumberOfRows - 1 && grid.CursorRow < grid.LastRowFilled)
                grid.SetCursor(grid.CursorRow + 1);
            else if (grid.FirstRowEventNr + grid.NumberOfRows <= grid.EventCount + 4)
                grid.ListEvents(v + 2);
            break;
        case 5:
        case 'i':
            // In the multi-voices window an event of status -5 blocks insertion, and statuses -5
            // and -6 block deletion further down.
            if (zel::isCurrentWindow(zel::WindowCode::MultiVoices) && grid.CursorStatus == -5) break;
            GlobalStuff::StopPlayingAndWait();
            // The filter rows double as the new event's type and channel, so "All" passes 0.
            SmfInsertEvent(GlobalStuff::CurrentSeqId, grid.CursorEventId, popIncludeTypes.ListIndex(),
                           popIncludeChannels.ListIndex(), 0);
            grid.ListEdited();
            break;
        case 127:
        case 'd': {
            if (grid.CursorEventId <= 0) break;
            if (zel::isCurrentWindow(zel::WindowCode::MultiVoices) &&
                (grid.CursorStatus == -5 || grid.CursorStatus == -6))
                break;
            GlobalStuff::StopPlayingAndWait();
            // The engine takes the id by address, so it gets a copy and cannot alter the grid's
            // cursor id directly.
            int32_t id = grid.CursorEventId;
            SmfDeleteEvent(GlobalStuff::CurrentSeqId, &id);
            grid.ListEdited();
            break;
        }
        default:
            break;
        }
    });
    // Reports true for keys without an action too, and also when a blocked insertion or deletion
    // did nothing.
    return true;
}

// Return closes the field and finishes the edit; other keys yield false and stay with the field.
bool SeqEventList::txtEdit_KeyDown(const std::string& key)
{
    if (!key.empty() && key[0] == 13) {
        txtEdit.Visible(false);
        EventList.EditFinish();
        return true;
    }
    return false;
}

void SeqEventList::PopupButton_Action()
{
    // The button serves several kinds of events; the window name it carries picks the dialog, and
    // a name not listed here does nothing.
    if (PopupButton.PopUpWindowName == "Part") {
        Part::instance().ShowModal();
    } else if (PopupButton.PopUpWindowName == "Chord") {
        Chord& chord = Chord::instance();
        chord.CallingWindow = this;
        // Clears the three numbers before the lookup, so an invalid event is logged and the dialog
        // still gets defined values.
        chord.caller.read = [this](int32_t& root, int32_t& type, int32_t& bass) {
            int32_t id = EventList.CursorEventId;
            root = type = bass = 0;
            SmfGetEventDB(GlobalStuff::CurrentSeqId, &id, &root, &type, &bass);
            if (id == -1) GlobalStuff::LogLine(1, "Invalid eventId in Chord.Activate");
            return true;
        };
        // The event under the cursor when OK is pressed; one that is no longer valid is left alone.
        chord.caller.write = [this](int32_t root, int32_t type, int32_t bass) {
            // This read only tests whether the event still exists; the old chord data in r, t and
            // b is not used.
            int32_t id = EventList.CursorEventId, r = 0, t = 0, b = 0;
            SmfGetEventDB(GlobalStuff::CurrentSeqId, &id, &r, &t, &b);
            if (id == -1) {
                GlobalStuff::LogLine(1, "Chord.btnOK: the event under the cursor is not valid; no chord is written");
                return true;
            }
            SmfSetEventDB(GlobalStuff::CurrentSeqId, EventList.CursorEventId, root, type, bass);
            EventList.ListEdited();
            return true;
        };
        chord.ShowModal();
    }
}

void SeqEventList::btnPlay_Action()
{
    if (GlobalStuff::PlayClickTooSoon()) return;
    zel::guard("SeqEventList.btnPlay.Action", [this] {
        ::EventList& grid = EventList;
        int32_t row = 0;
        // Before playback starts, the cursor row is drawn once with no cursor set, which removes
        // its marking, and then the cursor is restored. When stopping, the row stays 0.
        if (btnPlay.Caption() == "Play") {
            row = grid.CursorRow;
            grid.CursorRow = -1;
            grid.DrawRow(row);
            grid.CursorRow = row;
        }
        // Elements are numbered row by row, so with 6 columns row 7 begins at element 42. The call
        // then fills in the id of the event shown there.
        int32_t element = row * grid.NumberOfColumns, eventId = 0, status = 0, r = 0, column = 0, left = 0, top = 0,
                width = 0, height = 0;
        std::array<char, 1024> text{};
        EventListGetElement(&element, &eventId, &status, &r, &column, text.data(), &left, &top, &width, &height);
        // Ids below 100 are not looked up in the sequence; playing then starts from the tick of
        // the first listed row.
        const int32_t tick = eventId < 100 ? grid.FirstRowTicks : SmfGetEventTicks(GlobalStuff::CurrentSeqId, eventId);
        GlobalStuff::PlayButtonAction(btnPlay, SmfTicksToBars(GlobalStuff::CurrentSeqId, tick), 0, false, false);
        SetFocus();
    });
}

// Changes the value being edited by delta: the cursor column selects the engine's field, the
// engine rewrites the text in a buffer, and the result goes back into the edit field.
void SeqEventList::EventValueScroll(int32_t delta)
{
    zel::guard("SeqEventList.EventValueScroll", [&] {
        const int32_t event = EventList.CursorEventId;
        const int32_t column = EventList.CursorColumn;
        // Columns 0 and 5 hold texts made of several parts. Without a selection the part at the
        // caret is chosen, and that part is what the step changes.
        if ((column == 0 || column == 5) && txtEdit.SelLength() == 0) {
            txtEdit.SelectedRange = CEventListField::PartAt(txtEdit.Text(), txtEdit.SelStart());
            txtEdit.HighlightRange();
        }
        // Columns and engine fields are numbered differently: 0 becomes 1 and 1 becomes 2, but 3,
        // 4 and 5 keep their numbers. Column 2 has no field and gives 0.
        int32_t field = 0, part = 0;
        switch (column) {
        case 0:
            field = 1;
            part = txtEdit.SelectedRange;
            break;
        case 1:
            field = 2;
            break;
        case 3:
            field = 3;
            break;
        case 4:
            field = 4;
            break;
        case 5:
            field = 5;
            part = txtEdit.SelectedRange;
            break;
        default:
            field = 0;
            break;
        }
        std::array<char, 512> buffer{};
        const std::string text = txtEdit.Text();
        // Copies at most 511 characters into the zeroed buffer, which leaves a terminating zero;
        // it is set again after the engine has written there.
        std::strncpy(buffer.data(), text.c_str(), buffer.size() - 1);
        SmfEventValueScroll(GlobalStuff::CurrentSeqId, event, field, part, delta, buffer.data());
        buffer.back() = 0;
        txtEdit.Text(buffer.data());
        txtEdit.HighlightRange();
        plat::DoEvents(-1);
    });
}

void zel::registerEventListView()
{
    using namespace GlobalStuff;
    ViewKind kind = viewKindOf<SeqEventList>(WindowCode::EventList);
    kind.openFlag = &OpenWindowEventList;
    kind.madeWhenSelected = true;
    kind.windowItems = {{"WindowSeqEventlist", allEditions()}};
    kind.menus = showSequenceViewMenus;
    // These are the same variables that Event_Open reads and that Event_Close and Event_Resized
    // update.
    kind.geometry = {2, &seqEventListTop, &seqEventListLeft, &seqEventListWidth, &seqEventListHeight};
    // A MIDI load asks with the undefined-voice dialog.
    SetUndefinedVoiceAsker(&UndefinedVoice::AskForReplacement);
    kind.addShots = [](std::vector<shots::Shot>& list) {
        list.push_back(
            shots::withSong(shots::view("SeqEventList", "WindowSeqEventlist", WindowCode::EventList), shots::kSong));
    };
    registerViewKind(std::move(kind));
}

void SeqEventList::Selected()
{
    // Part passes this same code to EventList::ForContainer when it looks for the grid to edit.
    EventList.ContainerWindow = zel::WindowCode::EventList;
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
    // Drops the old document's position, so the next Redisplay does not start at an event number
    // that belonged to another song.
    EventList.FirstRowEventNr = 0;
}

void SeqEventList::ShowPlayButton(bool playing)
{
    // The exact word "Play" matters, because btnPlay_Action compares the caption with it.
    btnPlay.Caption(playing ? "Stop" : "Play");
}

void SeqEventList::LiveDisplayStep(zel::PlayStep& step)
{
    (void)step;
    livePageTurned_ = false;
    zel::guard("CSequencerPlay.EventListLiveDisplay", [this] {
        ::EventList& list = EventList;
        const int32_t row = EventListGetLiveDisplay();
        // A negative row means there is nothing to mark, and an unchanged row needs no redrawing.
        if (row < 0 || row == liveRow_) return;
        if (row >= list.NumberOfRows - 1) {
            // The page's last event plays: the next page starts with it.
            liveRow_ = -1;
            // Tells NextLiveDisplayTick that the rows have just changed; it holds until the next
            // step clears it. With 20 rows, row 19 turns the page and a page step of 20 takes the
            // bar from 0 to 20.
            livePageTurned_ = true;
            EventListScrollBar.Value(EventListScrollBar.Value() + EventListScrollBar.PageStep());
            return;
        }
        // The cursor is moved before either row is drawn, so the previous row loses its marking
        // and the new one gains it. The range test covers a row count that has shrunk since the
        // last step.
        const int32_t previous = liveRow_;
        list.CursorRow = row;
        liveRow_ = row;
        if (previous >= 0 && previous < list.NumberOfRows) list.DrawRow(previous);
        list.DrawRow(row);
    });
}

std::optional<int32_t> SeqEventList::NextLiveDisplayTick(const zel::PlayStep& step)
{
    (void)step;
    const int32_t tick = EventListGetNextLiveTick();
    // No tick is given right after a page turn or when the engine reports a negative one.
    if (livePageTurned_ || tick < 0) return std::nullopt;
    return tick;
}

void SeqEventList::EndOfPlaybackReset(bool recordingEnded)
{
    (void)recordingEnded;
    // Reset even when the window is closed, so that the next playback marks its first row whatever
    // row was last shown.
    liveRow_ = -1;
    if (!GlobalStuff::OpenWindowEventList) return;
    btnPlay.Caption("Play");
}
