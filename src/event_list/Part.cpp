/*
 * Offers a fixed list of part names and stores the clicked one as the text value of the event
 * under the event list's cursor. Opening selects the row that matches the event's present text; a
 * click writes the row's text, notifies the grid and closes the window, so no separate
 * confirmation exists.
 */
#include "event_list/Part.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "engine/tqseq.h"
#include "event_list/EventList.h"

// The text itself is stored in the event and compared on opening, so events holding an old
// spelling would no longer match a renamed entry.
const char* const Part::kPartNames[19] = {"none",       "Main A",     "Main B",     "Main C",     "Main D",
                                          "Fill In AA", "Fill In BB", "Fill In CC", "Fill In DD", "Intro A",
                                          "Intro B",    "Intro C",    "Ending A",   "Ending B",   "Ending C",
                                          "Fill In AB", "Fill In BA", "Break AA",   "Break BB"};

Part::Part() : PartList(this, "PartList"), btnCancel(this, "btnCancel")
{
    Title("Select Style Variation");
    Frame(FrameKind::MovableModal);
    Resizable(false);
    SetBounds(200, 200, 300, 374);
    PartList.SetBounds(20, 15, 264, 307);
    PartList.ColumnCount(1);
    btnCancel.Caption("Cancel");
    btnCancel.SetBounds(204, 334, 80, 20);
    btnCancel.Action = [this] { btnCancel_Action(); };
    PartList.CellClick = [this](int row, int column, int, int) {
        PartList_CellClick(row, column);
        return false;
    };
}

void Part::Event_Open()
{
    zel::guard("Part.Open", [this] {
        for (const char* name : kPartNames)
            PartList.AddRow(name);
        EventList* grid = EventList::ForContainer(zel::WindowCode::EventList);
        // Without a grid the lookup uses id 0.
        int32_t id = grid ? grid->CursorEventId : 0;
        const std::string value = GlobalStuff::GetEventValue1(GlobalStuff::CurrentSeqId, id).toUtf8();
        if (id == -1) GlobalStuff::LogLine(1, "Invalid eventId in Part.Open");
        // A value that equals no name leaves the selection untouched.
        for (int row = 0; row < PartList.ListCount(); ++row)
            if (PartList.List(row) == value) PartList.ListIndex(row);
    });
}

void Part::PartList_CellClick(int32_t row, int32_t column)
{
    (void)column;
    zel::guard("Part.PartList.CellClick", [&] {
        // A click outside the filled rows writes nothing and keeps the window open.
        if (row < 0 || row >= PartList.ListCount()) return;
        const std::string text = PartList.List(row);
        EventList* grid = EventList::ForContainer(zel::WindowCode::EventList);
        if (!grid) return;
        SmfSetEventValue1(GlobalStuff::CurrentSeqId, grid->CursorEventId, text.c_str());
        grid->ListEdited();
        Close();
    });
}

void Part::btnCancel_Action()
{
    Close();
}
