/*
 * Runs a dialog over an event's three data words, turning them into menu rows plus a typed
 * velocity and back again. Edit notes the target event and the callback, then fills the controls
 * through Unpack. The OK handler gathers them through Chosen, checks them, and writes the result
 * of Pack together with the Summary text. Event_Open fills the note menus and sets defaults, so
 * Edit has to come after it or its values would be overwritten. Menu row numbers are the stored
 * numbers, which ties the order of the text tables to the event format.
 */
#include "event_list/NoteGenerator.h"
#include "core/NumberText.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "engine/tqseq.h"
#include "instruments/KeyName.h"
#include "platform/Dialogs.h"

#include <algorithm>

namespace {
// The position in each table is the number kept in the event, so type 2 means "Bass". Reordering
// rows changes what stored events mean, and an added row also needs a higher upper limit in
// Unpack.
const char* const kGeneratorTypes[] = {"Random", "UpDown", "Bass"};
const char* const kGeneratorIntervals[] = {"Bar", "Beat", "1/2 Beat", "1/3 Beat", "1/4 Beat"};
const char* const kGeneratorChances[] = {"3%", "8%", "20%", "50%", "80%", "92%", "97%", "100%"};
const char* const kGeneratorScopes[] = {"This variation", "All variations at this level", "All of this type",
                                        "All variations"};
} // namespace

NoteGenerator::NoteGenerator()
    : StaticText1(this, "StaticText1"), StaticText2(this, "StaticText2"), StaticText5(this, "StaticText5"),
      StaticText4(this, "StaticText4"), StaticText3(this, "StaticText3"), StaticText6(this, "StaticText6"),
      StaticText7(this, "StaticText7"), popType(this, "popType"), popInterval(this, "popInterval"),
      popChance(this, "popChance"), popLowestNote(this, "popLowestNote"), popHighestNote(this, "popHighestNote"),
      EditField1(this, "EditField1"), popHighestNote1(this, "popHighestNote1"), btnOK(this, "btnOK"),
      btnCancel(this, "btnCancel")
{
    Title("Note generator");
    Frame(FrameKind::Document);
    Resizable(true);
    SetBounds(200, 200, 362, 325);
    struct Label
    {
        plat::StaticText& label;
        const char* text;
        int top, width;
    };
    for (const Label& l : {Label{StaticText1, "Type:", 14, 100}, Label{StaticText2, "Highest note:", 142, 100},
                           Label{StaticText5, "Interval:", 46, 100}, Label{StaticText4, "Lowest note:", 110, 100},
                           Label{StaticText3, "Chance:", 78, 100}, Label{StaticText6, "Velocity:", 174, 100},
                           Label{StaticText7, "Apply to variation:", 238, 152}}) {
        l.label.Text(l.text);
        l.label.SetBounds(20, l.top, l.width, 20);
    }
    popType.SetBounds(132, 14, 96, 20);
    for (const char* t : kGeneratorTypes)
        popType.AddRow(t);
    popInterval.SetBounds(132, 46, 96, 20);
    for (const char* t : kGeneratorIntervals)
        popInterval.AddRow(t);
    popChance.SetBounds(132, 78, 96, 20);
    for (const char* t : kGeneratorChances)
        popChance.AddRow(t);
    popLowestNote.SetBounds(132, 110, 96, 20);
    popHighestNote.SetBounds(132, 142, 96, 20);
    EditField1.SetBounds(132, 174, 58, 22);
    EditField1.TextSize(14);
    popHighestNote1.SetBounds(178, 238, 148, 20);
    for (const char* t : kGeneratorScopes)
        popHighestNote1.AddRow(t);
    // The two note menus are left out here because they have no rows until Event_Open.
    for (PopUpMenuTq* p : {&popType, &popInterval, &popChance, &popHighestNote1})
        p->ListIndex(0);
    btnOK.Caption("OK");
    btnOK.SetBounds(20, 285, 80, 22);
    btnOK.Action = [this] { btnOK_Action(); };
    btnCancel.Caption("Cancel");
    btnCancel.SetBounds(262, 285, 80, 22);
    btnCancel.Action = [this] { Close(); };
}

void NoteGenerator::Event_Open()
{
    // Row n names note n, so a row index serves as the note number without conversion.
    for (int32_t n = 0; n < 128; ++n) {
        const std::string name = GlobalStuff::NoteName(n);
        popLowestNote.AddRow(name);
        popHighestNote.AddRow(name);
    }
    Values defaults;
    popType.ListIndex(defaults.type);
    popInterval.ListIndex(defaults.interval);
    popChance.ListIndex(defaults.chance);
    popHighestNote1.ListIndex(defaults.apply);
    popLowestNote.ListIndex(defaults.lowest);
    popHighestNote.ListIndex(defaults.highest);
    EditField1.Text(std::to_string(defaults.velocity));
}

// Splits the words by shifting and masking. With d3 = 0x640310 the type is 0, the interval 1, the
// chance 3, the scope 0 and the velocity 0x64, which is 100.
NoteGenerator::Values NoteGenerator::Unpack(int32_t d1, int32_t d2, int32_t d3)
{
    Values v;
    if (d1 == 0 && d2 == 0 && d3 == 0) return v; // a new generator: the defaults
    v.lowest = std::clamp(d1, 0, 127);
    v.highest = std::clamp(d2, 0, 127);
    // Four bits can hold up to 15 but the tables are shorter, so each number is limited to its
    // last row: a stored type of 7 becomes 2. Summary relies on this when it indexes the tables.
    v.type = std::clamp(d3 & 15, 0, 2);
    v.interval = std::clamp((d3 >> 4) & 15, 0, 4);
    v.chance = std::clamp((d3 >> 8) & 15, 0, 7);
    v.apply = std::clamp((d3 >> 12) & 15, 0, 3);
    // A stored velocity of 0 is raised to 1, the lowest value the OK handler accepts.
    v.velocity = std::clamp((d3 >> 16) & 127, 1, 127);
    return v;
}

// Does no range check: a number wider than its bits would spill into the next field, so values
// must already lie within the limits Unpack applies.
void NoteGenerator::Pack(const Values& v, int32_t& d1, int32_t& d2, int32_t& d3)
{
    d1 = v.lowest;
    d2 = v.highest;
    d3 = v.type | (v.interval << 4) | (v.chance << 8) | (v.apply << 12) | (v.velocity << 16);
}

std::string NoteGenerator::Summary(const Values& v)
{
    return std::string(kGeneratorTypes[v.type]) + ", " + kGeneratorIntervals[v.interval] + ", " +
           kGeneratorChances[v.chance] + ", " + GlobalStuff::NoteName(v.lowest) + " to " +
           GlobalStuff::NoteName(v.highest) + ", velocity " + std::to_string(v.velocity) + ", " +
           kGeneratorScopes[v.apply];
}

void NoteGenerator::Edit(int32_t seqId, int32_t eventId, std::function<void()> written)
{
    zel::guard("NoteGenerator.Edit", [&] {
        seqId_ = seqId;
        eventId_ = eventId;
        written_ = std::move(written);
        // The lookup reports an invalid event by setting the id it was given to -1, so it works on
        // a copy and eventId keeps its value.
        int32_t id = eventId, d1 = 0, d2 = 0, d3 = 0;
        SmfGetEventDB(seqId, &id, &d1, &d2, &d3);
        if (id == -1) {
            GlobalStuff::LogLine(1, "Invalid eventId in NoteGenerator.Edit");
            return;
        }
        const Values v = Unpack(d1, d2, d3);
        popType.ListIndex(v.type);
        popInterval.ListIndex(v.interval);
        popChance.ListIndex(v.chance);
        popLowestNote.ListIndex(v.lowest);
        popHighestNote.ListIndex(v.highest);
        popHighestNote1.ListIndex(v.apply);
        EditField1.Text(std::to_string(v.velocity));
    });
}

// A negative row index, meaning no selection, counts as row 0. The velocity is passed on
// unchecked, since the OK handler has to see a bad number to refuse it.
NoteGenerator::Values NoteGenerator::Chosen() const
{
    Values v;
    v.type = std::max(popType.ListIndex(), 0);
    v.interval = std::max(popInterval.ListIndex(), 0);
    v.chance = std::max(popChance.ListIndex(), 0);
    v.lowest = std::max(popLowestNote.ListIndex(), 0);
    v.highest = std::max(popHighestNote.ListIndex(), 0);
    v.apply = std::max(popHighestNote1.ListIndex(), 0);
    v.velocity = zel::num::wholeOf(EditField1.Text());
    return v;
}

void NoteGenerator::btnOK_Action()
{
    zel::guard("NoteGenerator.btnOK.Action", [this] {
        Values v = Chosen();
        // Both checks come before the first write, so a refusal leaves the event as it was and the
        // window open for correction. Equal lowest and highest notes pass, giving a range of one
        // note.
        if (v.velocity < 1 || v.velocity > 127) {
            plat::MsgBox("The velocity must be a number from 1 to 127.");
            return;
        }
        if (v.lowest > v.highest) {
            plat::MsgBox("The lowest note must not be above the highest note.");
            return;
        }
        int32_t d1 = 0, d2 = 0, d3 = 0;
        Pack(v, d1, d2, d3);
        SmfBatchMut(seqId_, "Note generator");
        SmfSetEventDB(seqId_, eventId_, d1, d2, d3);
        SmfSetEventValue1(seqId_, eventId_, Summary(v).c_str());
        SmfBatchMut(seqId_, "Note generator");
        // Runs after both writes, so the callback finds the new data and text in place; an empty
        // callback is skipped.
        if (written_) written_();
        Close();
    });
}
