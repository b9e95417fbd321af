/*
 * Shows one page of a sequence's events as a grid and edits its cells in place or through modal
 * pickers. The engine holds the page: layOut has it built, and drawing, hit tests and edits then
 * fetch cells from it by index, so a layout has to come first. A mouse press ends a running edit,
 * then moves the cursor or, on the cursor's own row, starts an edit there. EditFinish writes the
 * typed text to the sequence and lists the page again from the same first event.
 */
#include "event_list/EventList.h"
#include "multivoice/MultiVoice.h"

#include "core/CWindowWithItems.h"
#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "core/PlayStop.h"
#include "core/SpinWheel.h"
#include "documents/Documents.h"
#include "engine/tqseq.h"
#include "event_list/EventType.h"
#include "event_list/NoteGenerator.h"
#include "patch_chooser/PatchName.h"
#include "platform/Graphics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

// One cell as the engine describes it. An index of -1 means there is no such cell; row 0 is the
// header, so events start at row 1.
struct GridElement
{
    int32_t index = -1, eventId = -1, status = 0, row = -1, column = 0, left = 0, top = 0, width = 0, height = 0;
    std::string text;
};

GridElement gridElement(int32_t index)
{
    // The index goes in by address and may come back changed: callers test the returned e.index to
    // learn whether the cell exists.
    GridElement e;
    e.index = index;
    std::array<char, 1024> text{};
    EventListGetElement(&e.index, &e.eventId, &e.status, &e.row, &e.column, text.data(), &e.left, &e.top, &e.width,
                        &e.height);
    // Ends the text even when the engine fills the whole buffer, so that the copy into the string
    // stops there.
    text.back() = 0;
    e.text = text.data();
    return e;
}

int32_t bareStatus(int32_t status)
{
    // A channel message loses its channel: 147 gives 144. Lower values are meta types or the
    // engine's negative kinds and must pass unchanged; the subtraction would turn -5 into 0.
    return status > 127 ? status - status % 16 : status;
}

bool usesEditorFontFor(int32_t status)
{
    // Asked both for the drawn cell and for the edit field, so that a text keeps its font while it
    // is edited.
    return (status == 1 || status == 5) && !GlobalStuff::Unicode && GlobalStuff::KaraokeFontNameEditor != "Courier New";
}

std::string trimmedText(const std::string& text)
{
    // A text of blanks alone gives an empty string; past that test the second search always finds
    // a character.
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

} // namespace

// --- The edit field ---

int32_t CEventListField::PartAt(const std::string& text, int32_t caret)
{
    // p1 and p2 are the positions just after the colons, 0 for a missing one. In "12:3:096" p1 is
    // 3 and p2 is 5: a caret of 0 to 3 gives part 1, 4 or 5 gives part 2, and 6 onwards part 3. A
    // caret right behind a colon thus still counts for the part before it.
    const auto first = text.find(':');
    const int32_t p1 = first == std::string::npos ? 0 : int32_t(first) + 1;
    const auto second = first == std::string::npos ? std::string::npos : text.find(':', first + 1);
    const int32_t p2 = second == std::string::npos ? 0 : int32_t(second) + 1;
    if (p2 > 0 && p2 < caret) return 3;
    if (p1 > 0 && p1 < caret) return 2;
    return 1;
}

void CEventListField::Event_MouseUp(int x, int y)
{
    zel::guard("CEventListField.MouseUp", [&] {
        MouseX = x;
        MouseY = y;
        // The caret has to be read before HighlightRange moves it; SelectRange works from this
        // stored value.
        MouseCaret = SelStart();
        SelectRange();
        HighlightRange();
    });
}

void CEventListField::SelectRange()
{
    zel::guard("CEventListField.SelectRange", [&] {
        SelectedRange = 0;
        // Only columns 0 and 5 are split at colons. Elsewhere the range stays 0 and HighlightRange
        // selects the whole text.
        if (CursorColumn != 0 && CursorColumn != 5) return;
        SelectedRange = PartAt(Text(), MouseCaret);
    });
}

void CEventListField::HighlightRange()
{
    zel::guard("CEventListField.HighlightRange", [&] {
        const std::string text = Text();
        const int32_t length = int32_t(text.size());
        if (CursorColumn != 0 && CursorColumn != 5) {
            SelStart(0);
            SelLength(length);
            return;
        }
        const auto first = text.find(':');
        const int32_t p1 = first == std::string::npos ? 0 : int32_t(first) + 1;
        const auto second = first == std::string::npos ? std::string::npos : text.find(':', first + 1);
        const int32_t p2 = second == std::string::npos ? 0 : int32_t(second) + 1;
        if (SelectedRange == 3 && p2 > 0) {
            SelStart(p2);
            SelLength(length - p2);
        } else if (SelectedRange == 2 && p1 > 0) {
            SelStart(p1);
            // The colon itself stays outside the selection: "12:3:096" selects one character from
            // position 3. Without a second colon the part runs to the end.
            SelLength(p2 > 0 ? p2 - 1 - p1 : length - p1);
        } else if (SelectedRange == 1) {
            SelStart(0);
            SelLength(p1 > 0 ? p1 - 1 : length);
        }
    });
}

// --- The grid ---

namespace {
// The list does not own the grids: the constructor adds each one and the destructor takes it out.
// As a local static it is built at first use, whenever the first grid is made.
std::vector<EventList*>& liveEventLists()
{
    static std::vector<EventList*> grids;
    return grids;
}
} // namespace

EventList::EventList(plat::Window* window, std::string name) : CCanvasWithLock(window, std::move(name))
{
    liveEventLists().push_back(this);
}

EventList::~EventList()
{
    auto& grids = liveEventLists();
    // Without this, ForContainer would follow a pointer to a destroyed grid.
    grids.erase(std::remove(grids.begin(), grids.end(), this), grids.end());
}

EventList* EventList::ForContainer(zel::WindowCode containerWindow)
{
    // Searched from the newest grid back, so of two with the same container the one built last
    // wins. A grid without a window, or with a closed one, is passed over.
    const auto& grids = liveEventLists();
    for (auto it = grids.rbegin(); it != grids.rend(); ++it)
        if ((*it)->ContainerWindow == containerWindow && (*it)->ParentWindow() && !(*it)->ParentWindow()->isClosed())
            return *it;
    return nullptr;
}

CWindowWithItems* EventList::host() const
{
    // Null when the grid has no parent or sits in another kind of window, so callers test it
    // before they use the host's controls.
    return dynamic_cast<CWindowWithItems*>(ParentWindow());
}

int32_t EventList::ActiveSeqId() const
{
    // Styles share the engine's sequence ids, shifted by 100: style 3 is sequence 103. Any other
    // container gives 0.
    if (ContainerWindow == zel::WindowCode::EventList) return GlobalStuff::CurrentSeqId;
    if (ContainerWindow == zel::WindowCode::StyleEditor) return GlobalStuff::CurrentStyleId + 100;
    return 0;
}

void EventList::layOut(int32_t firstEventNr, int32_t firstTick)
{
    // Either the event number or the tick places the page, and the caller passes -1 for the other.
    // Both go to the engine by address, so the members hold its answer afterwards.
    FirstRowEventNr = firstEventNr;
    FirstRowTicks = firstTick;
    EventListCreate(ActiveSeqId(), BarOffset, BarLength, &FirstRowEventNr, &FirstRowTicks, Width(), Height(),
                    SelectedChannel, SelectedType, &EventCount, &NumberOfRows);
    // Event numbers start at 1: with 50 events and event 41 in front, 10 rows are filled. The row
    // count caps this.
    LastRowFilled = EventCount - FirstRowEventNr + 1;
    if (NumberOfRows < LastRowFilled) LastRowFilled = NumberOfRows;
}

void EventList::refreshList()
{
    // While the flag is down, a ListEvents call caused by the repaint or the scroll bar returns at
    // once. Both callers come here only with the flag up, so setting it to true restores it.
    GlobalStuff::bListEvents = false;
    Refresh(true);
    // The extra 5 lets the list scroll past its end: 100 events on 20 rows give a range of 85, so
    // bar values run from 0 to 84.
    EventListSetScrollBar(EventCount - NumberOfRows + 5);
    GlobalStuff::bListEvents = true;
}

void EventList::ListEdited()
{
    ListEvents(FirstRowEventNr);
    GlobalStuff::SongEdited(ParentWindow());
}

void EventList::ListEvents(int32_t firstEventNr)
{
    zel::guard("EventList.ListEvents", [&] {
        if (!GlobalStuff::bListEvents) return;
        layOut(firstEventNr, -1);
        // A page that became shorter than the cursor row pulls the cursor up to its last filled
        // row, before the refresh paints it.
        if (LastRowFilled < CursorRow) SetCursor(LastRowFilled);
        refreshList();
    });
}

void EventList::ListEventsTicksOffset(int32_t ticks)
{
    zel::guard("EventList.ListEventsTicksOffset", [&] {
        // Unlike in ListEvents, the layout runs even with the flag down, so the position and
        // counts stay current; only the repaint and the scroll bar wait.
        layOut(-1, ticks);
        if (GlobalStuff::bListEvents) refreshList();
    });
}

void EventList::EventListSetScrollBar(int32_t range)
{
    zel::guard("EventList.EventListSetScrollBar", [&] {
        CWindowWithItems* w = host();
        CScrollBar* bar = w ? w->EventListScroll : nullptr;
        if (!bar) return;
        // The maximum first, so that the value is not cut to the old one; no change handler runs meanwhile.
        ++bar->NoAction;
        // A list shorter than the page gives a low or negative range, so the maximum stops at 0.
        // The bar counts from 0 where event numbers count from 1.
        bar->Maximum(std::max(range - 1, 0));
        bar->SetValueWithoutAction(FirstRowEventNr - 1);
        bar->PageStep(std::max(NumberOfRows - 1, 1));
        // NoAction is a count, so if a caller had raised it already, it stays raised.
        --bar->NoAction;
    });
}

void EventList::Event_Paint(plat::Graphics& g)
{
    (void)g;
    // A paint that arrives while the rows are drawn is dropped.
    if (bPainting) return;
    bPainting = true;
    for (int32_t row = 0; row < NumberOfRows; ++row)
        DrawRow(row);
    // Also reads the cursor's event and status again from the page as it is now laid out.
    SetCursor(CursorRow);
    bPainting = false;
}

void EventList::DrawRow(int32_t row)
{
    zel::guard("EventList.DrawRow ", [&] {
        // Cells are numbered row by row: with six columns row 2 starts at cell 12. The walk ends
        // at a cell of another row or when no cell is left.
        GridElement e = gridElement(row * NumberOfColumns);
        bool useEditorFont = false;
        while (e.row == row && e.index >= 0) {
            std::string text = e.text;
            if (e.column == 3 && e.eventId >= 0) {
                // A copy, since the call takes the id by reference and reports an unknown event by
                // setting it to -1.
                int32_t id = e.eventId;
                text = GlobalStuff::GetEventValue1(ActiveSeqId(), id).toUtf8();
                if (id == -1) GlobalStuff::LogLine(1, "Invalid eventId in EventList.DrawRow");
                if (usesEditorFontFor(e.status)) useEditorFont = true;
                if (e.status == -3) text = GlobalStuff::CleanFileName(text);
            }
            if (!(ContainerWindow == zel::WindowCode::StyleEditor && e.column == 5))
                DrawElement(text, e.left, e.top, e.width, e.height, e.status,
                            row != 0 && row == CursorRow && e.eventId >= 0, row == 0, useEditorFont);
            e = gridElement(e.index + 1);
        }
    });
}

uint32_t EventList::TextColourFor(int32_t status, bool isHeader)
{
    // With the channel removed, controllers on every channel share one colour: 179 becomes 176 and
    // gives blue. Kinds not named below, texts and lyrics among them, get purple.
    const int32_t s = bareStatus(status);
    if (isHeader) return 0x000000;
    if (s == 176 || s == 192) return 0x0000C8;
    if (s == 144 || s == -6) return 0x000000;
    if (s == 81 || s == 88 || s == 6 || s == -2 || s == -3 || s == -4 || s == -5) return 0x7F0000;
    return 0x7F007F;
}

void EventList::DrawElement(const std::string& text, int32_t left, int32_t top, int32_t width, int32_t height,
                            int32_t status, bool isCursorRow, bool isHeader, bool useEditorFont)
{
    zel::guard("EventList.DrawElement ", [&] {
        plat::Graphics& g = Graphics();
        g.ForeColor(isCursorRow ? plat::RGB(164, 255, 255)
                    : isHeader  ? plat::RGB(200, 200, 200)
                                : plat::RGB(255, 255, 255));
        // The fill comes first because the lines and the text lie on top of it. Dark lines at the
        // top and left and light ones opposite make the cell look sunken.
        g.FillRect(left, top, width, height);
        g.ForeColor(plat::RGB(63, 63, 63));
        g.DrawLine(left, top, left + width - 2, top);
        g.DrawLine(left, top, left, top + height - 1);
        g.ForeColor(plat::RGB(191, 191, 191));
        g.DrawLine(left, top + height - 1, left + width - 2, top + height - 1);
        g.DrawLine(left + width - 1, top, left + width - 1, top + height - 1);
        const uint32_t rgb = TextColourFor(status, isHeader);
        // Takes the packed colour apart: 0x7F0000 becomes 127, 0, 0.
        g.ForeColor(plat::RGB(int(rgb >> 16), int((rgb >> 8) & 255), int(rgb & 255)));
        g.Bold(!isHeader);
        g.TextFont(useEditorFont ? GlobalStuff::KaraokeFontNameEditor : "System");
        GlobalStuff::DrawStringCentered(text, g, left + 2, top + height - 3, width - 4);
    });
}

void EventList::SetCursor(int32_t row)
{
    zel::guard("EventList.SetCursor", [&] {
        GridElement e = gridElement(row * NumberOfColumns);
        int32_t r = e.index == -1 ? 1 : e.row;
        // A row without a cell falls back to row 1, and the cell is read again so that event and
        // status belong to that row.
        if (e.index == -1) e = gridElement(NumberOfColumns);
        if (r >= NumberOfRows) r = NumberOfRows;
        // The header cannot take the cursor; the old row, event and status are kept.
        if (r < 1) return;
        const int32_t old = CursorRow;
        CursorRow = r;
        CursorEventId = e.eventId;
        CursorStatus = e.status;
        // CursorRow is already the new row, so this draws the old one without its highlight. An
        // old row outside the present page is skipped.
        if (old >= 1 && old <= NumberOfRows && old != r) DrawRow(old);
        DrawRow(r);
    });
}

bool EventList::Event_MouseDown(int x, int y)
{
    zel::guard("EventList.MouseDown", [&] {
        CWindowWithItems* w = host();
        // The open edit is finished before the hit test: writing it lists the events again, which
        // can put another event under the mouse.
        if (w && w->EventListEditField) {
            w->EventListEditField->Visible(false);
            EditFinish();
        }
        const int32_t element = EventListGetElementAt(x, y);
        const GridElement e = gridElement(element);
        // A press that hits no event leaves cursor and focus alone.
        if (e.eventId <= 0) return;
        bool focusHost = true;
        if (plat::IsContextualClick()) {
            // A contextual click on a note-on (144 to 159) sounds the note. Its data stay in
            // members because Event_MouseUp has to end that same note.
            if (e.status >= 144 && e.status <= 159) {
                MouseNoteStatus = e.status;
                int32_t id = e.eventId, spare = 0;
                SmfGetEventDB(ActiveSeqId(), &id, &MouseNotePitch, &MouseNoteVelocity, &spare);
                if (id == -1) GlobalStuff::LogLine(1, "Invalid eventId in EventList.MouseDown");
                MidiPortSendShort(MouseNoteStatus, MouseNotePitch, MouseNoteVelocity);
            }
        } else {
            // Element 14 of a six-column grid lies in row 2. The first click on a row only selects
            // it; a click on the selected row edits the cell, and the focus then stays with the
            // edit.
            const int32_t row = element < 0 ? -1 : element / NumberOfColumns;
            if (row > 0 && row != CursorRow) {
                SetCursor(row);
            } else if (row > 0) {
                EditStart(element);
                focusHost = false;
            }
        }
        if (focusHost) {
            if (FocusHost)
                FocusHost();
            else if (ParentWindow())
                ParentWindow()->SetFocus();
        }
    });
    return true;
}

void EventList::Event_MouseUp(int x, int y)
{
    (void)x;
    (void)y;
    zel::guard("EventList.MouseDoUp", [&] {
        // The velocity doubles as the sign that a note is sounding, and clearing it makes one
        // release send one end. In MIDI a note-on with velocity 0 is a note-off.
        if (MouseNoteVelocity > 0) {
            MouseNoteVelocity = 0;
            MidiPortSendShort(MouseNoteStatus, MouseNotePitch, 0);
        }
    });
}

void EventList::openPicker(const std::function<void()>& show)
{
    if (GlobalStuff::bEditStyleTrack && ModalPicker) ModalPicker(true);
    show();
    if (GlobalStuff::bEditStyleTrack && ModalPicker) ModalPicker(false);
}

void EventList::chooseStyleFile(int32_t eventId, int32_t row)
{
    const std::string path = GlobalStuff::PickStyleName();
    if (path.empty() || !GlobalStuff::PickedStyle) return;
    int32_t styleId = -1;
    GlobalStuff::LoadStyle(*GlobalStuff::PickedStyle, styleId, 0, eventId, std::string());
    // A cancelled choice or a failed load, which leaves the id negative, keeps the event's old
    // style.
    if (styleId < 0) return;
    SmfSetEventValue1(ActiveSeqId(), eventId, path.c_str());
    DrawRow(row);
    GlobalStuff::SongEdited(ParentWindow());
}

void EventList::EditStart(int32_t element)
{
    zel::guard("EventList.EditStart", [&] {
        CWindowWithItems* w = host();
        auto* field = w ? dynamic_cast<CEventListField*>(w->EventListEditField) : nullptr;
        GlobalStuff::StopPlayingAndWait();
        const GridElement e = gridElement(element);
        // The cursor row's event as listed now: a relist since the cursor was set may have changed it.
        if (e.eventId > 0) {
            CursorEventId = e.eventId;
            CursorStatus = e.status;
        }
        if (ContainerWindow == zel::WindowCode::StyleEditor && (e.column == 0 || e.column == 1)) return;
        // EditFinish later chooses the engine call by this column.
        CursorColumn = e.column;
        const std::string text = e.text;
        if (field)
            field->TextFont(e.column == 3 && usesEditorFontFor(e.status) ? GlobalStuff::KaraokeFontNameEditor
                                                                         : "System");
        const int32_t status = bareStatus(e.status);
        // While the multi-voice window is current, channels cannot be edited, nor can the type of
        // kinds -5 and -6.
        if (zel::isCurrentWindow(zel::WindowCode::MultiVoices) &&
            (e.column == 1 || (e.column == 2 && (status == -5 || status == -6))))
            return;
        if (e.column == 2) {
            // The dialog writes the new type itself, so no field is opened. It may be gone once
            // ShowModal returns, hence the test before Close.
            openPicker([&] {
                EventType& dialog = EventType::instance();
                dialog.channel = SelectedChannel;
                dialog.ShowModal();
                if (EventType* open = EventType::existing()) open->Close();
            });
            return;
        }
        if (e.column == 3 && status == 192) {
            if (PatchChooserOpening) PatchChooserOpening(CursorEventId);
            openPicker([&] {
                SequencePatchOpener opener;
                opener.Window = ParentWindow();
                opener.SeqId = ActiveSeqId();
                opener.EventId = CursorEventId;
                // Only the copy in status lost its channel; e.status still has it: 197 gives
                // channel 5.
                opener.AuditionChannel = [s = e.status] { return s % 16; };
                opener.AfterWrite = [this] { ListEdited(); };
                zel::patches::choosePatch(opener);
            });
            return;
        }
        if (e.column == 3 && status == -5) {
            // The picker writes the sequence this list shows: the song's, or the style's in the style editor.
            const int32_t seqId = ActiveSeqId();
            // A copy, because the lookup may set it to -1; the picker is given CursorEventId
            // itself.
            int32_t eventId = CursorEventId;
            const std::string current = GlobalStuff::GetEventValue1(seqId, eventId).toUtf8();
            if (eventId == -1) GlobalStuff::LogLine(1, "Invalid eventId in EventList.EditStart");
            openPicker([&] {
                MultiVoice::pick({seqId, CursorEventId,
                                  [this, row = e.row] {
                                      DrawRow(row);
                                      GlobalStuff::SongEdited(ParentWindow());
                                  }},
                                 current);
            });
            return;
        }
        if (e.column == 3 && status == -3) {
            openPicker([&] { chooseStyleFile(e.eventId, e.row); });
            return;
        }
        if (e.column == 3 && status == -11) {
            openPicker([&] {
                NoteGenerator& dialog = NoteGenerator::instance();
                dialog.Edit(ActiveSeqId(), e.eventId, [this] { ListEdited(); });
                dialog.ShowModal();
            });
            return;
        }
        // Of kind -7 only the type, handled above, can be changed.
        if (status == -7) return;
        // An empty cell offers nothing to edit, except a value: an empty text must still accept
        // typing.
        if (text.empty() && e.column != 3) return;
        if (!field) return;

        // Cell positions count from the grid's corner, so the grid's own position in the window is
        // added.
        field->Left(Left() + e.left);
        field->Top(Top() + e.top);
        field->Width(e.width);
        // A value keeps its full text (a controller's or program's too): nothing is cut that the engine shows.
        const std::string shown = e.column == 3 ? GlobalStuff::Encode(text).toUtf8() : trimmedText(text);
        field->Text(shown);
        // Holds the text as shown, after trimming or encoding, since EditFinish compares the field
        // with it. The raw text could make an untouched cell look edited.
        field->StartText = shown;

        const bool styleEditor = w->Name == "StyleEditor";
        const bool wheel = e.column == 0 || e.column == 1 || e.column == 4 || e.column == 5 ||
                           (e.column == 3 && (status > 128 || status == 81 || status == 88));
        if (wheel) {
            if (!styleEditor && w->EventListSpinWheel) {
                ::SpinWheel& spin = *w->EventListSpinWheel;
                // Centres the wheel on the field: a field at 100, 18 high, and a wheel 30 high
                // give a top of 94.
                spin.Top(int(std::trunc(field->Top() - (spin.Height() - field->Height()) / 2.0)));
                spin.Left(field->Left() + field->Width() + 3);
                spin.Visible(true);
            }
        } else if (e.column == 3 && w->EventListPopupButton &&
                   (status == -2 || status == -4 ||
                    (status == 6 && zel::isCurrentWindow(zel::WindowCode::StyleEditor)))) {
            PopUpButton& button = *w->EventListPopupButton;
            button.PopUpWindowName = status == -2 ? "Chord" : "Part";
            button.SetBounds(field->Left() + field->Width(), field->Top(), e.height, e.height);
            button.Visible(true);
        }
        // The column goes first because both calls below decide by it. The part they select comes
        // from the last caret a click left in the field.
        field->CursorColumn = CursorColumn;
        field->SelectRange();
        field->HighlightRange();
        field->Editing = true;
        field->Visible(true);
        field->SetFocus();
    });
}

void EventList::EditFinish()
{
    zel::guard("EventList.EditFinish", [&] {
        CWindowWithItems* w = host();
        auto* field = w ? dynamic_cast<CEventListField*>(w->EventListEditField) : nullptr;
        // One finish per edit: the field's focus loss and an explicit finish may both ask.
        if (!field || !field->Editing) return;
        // Lowered before the field is hidden, as the focus loss could otherwise enter here again
        // and write twice.
        field->Editing = false;
        const std::string started = field->StartText;
        if (w->Name != "StyleEditor" && w->EventListSpinWheel) w->EventListSpinWheel->Visible(false);
        if (w->EventListPopupButton) w->EventListPopupButton->Visible(false);
        field->Visible(false);
        int32_t eventId = CursorEventId;
        const std::string typed = field->Text();
        if (typed == started) return; // an unchanged cell is not written back
        const int32_t seq = ActiveSeqId();
        bool written = true;
        // Column 2 has no case, because types are changed through the dialog. The value in column
        // 3 was shown through Encode and goes back through Convert; the others are written as
        // typed.
        switch (CursorColumn) {
        case 0:
            SmfSetEventTicks(seq, &eventId, typed.c_str());
            break;
        case 1:
            SmfSetEventChannel(seq, eventId, typed.c_str());
            break;
        case 3:
            SmfSetEventValue1(seq, eventId, GlobalStuff::Convert(typed).c_str());
            break;
        case 4:
            SmfSetEventValue2(seq, eventId, typed.c_str());
            break;
        case 5:
            SmfSetEventLength(seq, eventId, typed.c_str());
            break;
        default:
            written = false;
            break;
        }
        if (written)
            ListEdited();
        else
            ListEvents(FirstRowEventNr);
        // Called last, when the new value is stored and the page is listed again.
        if (written && EditWritten) EditWritten(CursorEventId);
    });
}

void EventList::AuditionEvent(int32_t seqId, int32_t eventId, int32_t destination)
{
    zel::guard("EventList.EditFinish", [&] {
        const int32_t status = SmfGetEventStatus(seqId, eventId);
        int32_t id = eventId, data1 = 0, data2 = 0, data3 = 0;
        SmfGetEventDB(seqId, &id, &data1, &data2, &data3);
        if (id == -1) {
            GlobalStuff::LogLine(1, "Invalid eventId in EventList.EditFinish");
            return;
        }
        // Meta events and the engine's own kinds are no MIDI messages: nothing is sent for them.
        if (status < 128 || status > 239 || destination < 0 || destination > 15) return;
        // The engine's bend is centred on 0, the message's 14 bits on 8192, low seven bits first.
        // A bend of 100 gives 8292, sent as 100 and 64; the clamp keeps larger bends within 14
        // bits.
        if (status - status % 16 == 224) {
            const int32_t bend = std::clamp(data1 + 8192, 0, 16383);
            data1 = bend & 127;
            data2 = bend >> 7;
        }
        // The destination replaces the event's own channel: status 179 for destination 9 goes out
        // as 185. The masks keep the data bytes within 0 to 127.
        MidiPortSendShort(status - status % 16 + destination, data1 & 127, data2 & 127);
    });
}
