#pragma once

#include "core/CCanvasWithLock.h"
#include "core/NoActionControls.h"
#include "core/ViewRegistry.h"

#include <cstdint>
#include <functional>
#include <string>

class CWindowWithItems;

// The in-place edit field of the event list: selects the bar, beat or tick part of a time text.
class CEventListField : public CEditField
{
  public:
    CEventListField(plat::Window* window, std::string name) : CEditField(window, std::move(name)) {}

    int32_t row = 0;
    int32_t status = 0;
    int32_t SelectedRange = 0; // 0 none, 1 bar, 2 beat, 3 tick
    int32_t MouseX = 0;
    int32_t MouseY = 0;
    int32_t MouseCaret = 0; // the character position of the last mouse point (the caret the click left)
    int32_t CursorColumn = 0;
    // The text the edit started with: a cell left unchanged is not written back.
    std::string StartText;
    bool Editing = false; // from the field's showing to the end of the edit

    void Event_MouseUp(int x, int y) override;
    virtual void HighlightRange();
    virtual void SelectRange();
    // The part (1 bar, 2 beat, 3 tick) that holds character position `caret` of a time text.
    static int32_t PartAt(const std::string& text, int32_t caret);
};

// The event-list grid: the engine lays out one page of a sequence's events (EventListCreate); the grid keeps the
// position and the cursor, draws the cells, moves the cursor, drives its host's scroll bar and edits cells in
// place through its host's edit field, spin wheel and pop-up button (CWindowWithItems).
class EventList : public CCanvasWithLock
{
  public:
    EventList(plat::Window* window, std::string name);
    ~EventList() override;
    // The grid whose host is the container (5 the event list window, 2 the style editor), nullptr when none is.
    static EventList* ForContainer(zel::WindowCode containerWindow);

    int32_t CursorRow = 1;
    int32_t CursorColumn = 0;
    int32_t CursorEventId = 0;
    int32_t CursorStatus = 0;
    int32_t FirstRowEventNr = 0;
    int32_t FirstRowTicks = 0;
    int32_t NumberOfRows = 0;
    int32_t NumberOfColumns = 6;
    int32_t MouseNotePitch = 0;
    int32_t MouseNoteStatus = 0;
    int32_t MouseNoteVelocity = 0;
    int32_t SelectedChannel = 0;
    int32_t SelectedType = 0;
    int32_t RowHeight = 18;
    zel::WindowCode ContainerWindow = zel::WindowCode::None; // the event list window (the song) or the style editor
    int32_t BarOffset = 0;
    int32_t BarLength = 0;
    int32_t LastRowFilled = 0;
    int32_t EventCount = 0;
    bool bPainting = false;

    // What a host adds to the grid's own behaviour.
    // Gives the keyboard focus back to the host window (default: the window itself).
    std::function<void()> FocusHost;
    // After an edit was written: the style editor auditions the event on its track's destination.
    std::function<void(int32_t eventId)> EditWritten;
    // Before the patch chooser opens on a program event (the style editor notes the event).
    std::function<void(int32_t eventId)> PatchChooserOpening;
    // The event list window raises its modal flag around the pickers of a style-track edit.
    std::function<void(bool showing)> ModalPicker;

    void Event_Paint(plat::Graphics& g) override;
    bool Event_MouseDown(int x, int y) override;
    void Event_MouseUp(int x, int y) override;

    void DrawRow(int32_t row);
    void DrawElement(const std::string& text, int32_t left, int32_t top, int32_t width, int32_t height, int32_t status,
                     bool isCursorRow, bool isHeader, bool useEditorFont);
    void SetCursor(int32_t row);
    void EditStart(int32_t element);
    void EditFinish();
    void ListEvents(int32_t firstEventNr);
    // Lists the events again after an edit of the shown sequence, and shows the edit in the other open views.
    void ListEdited();
    void ListEventsTicksOffset(int32_t ticks);
    void EventListSetScrollBar(int32_t range);
    int32_t ActiveSeqId() const;

    // Plays the event on a destination channel (0..15) as its MIDI message; only channel messages are sent.
    static void AuditionEvent(int32_t seqId, int32_t eventId, int32_t destination);
    // The colour of a cell's text for its status (channel bits ignored), as 0xRRGGBB.
    static uint32_t TextColourFor(int32_t status, bool isHeader);

  private:
    CWindowWithItems* host() const;
    void layOut(int32_t firstEventNr, int32_t firstTick);
    void refreshList();
    void openPicker(const std::function<void()>& show);
    void chooseStyleFile(int32_t eventId, int32_t row);
};
