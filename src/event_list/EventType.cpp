/*
 * Changes the type of the event at the list's cursor through a modal set of radio buttons. One
 * table drives it: the constructor builds the buttons from it, Event_Open marks the present type
 * through OptionFor, and a click runs SetType, which turns the marked button back into a status,
 * writes it and hides the dialog. The grid is found through the current window, both at opening
 * and at the click, so the dialog serves the event list window and the style editor alike. The
 * opener sets the channel before showing it.
 */
#include "event_list/EventType.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "documents/Documents.h"
#include "engine/tqseq.h"
#include "event_list/EventList.h"
#include "platform/Application.h"

namespace {

// Points to a member and not to a button, so that the constant table needs no dialog to exist. A
// status from 128 up is a channel message without its channel; lower ones are meta types or the
// engine's own kinds.
struct EventTypeOption
{
    plat::RadioButton EventType::*member;
    const char* caption;
    int left, top, width;
    int32_t status;
};

// In the order in which SetType tests them.
const EventTypeOption kEventTypeOptions[] = {
    {&EventType::optNoteGenerator, "Note Generator", 335, 206, 112, -11},
    {&EventType::optMelody, "Melody", 335, 142, 112, -7},
    {&EventType::optVoice, "Multi Voice", 335, 110, 112, -5},
    {&EventType::optPart, "Style Variation", 335, 78, 118, -4},
    {&EventType::optStyle, "Style", 335, 46, 112, -3},
    {&EventType::optChord, "Chord", 335, 14, 112, -2},
    {&EventType::optSysex, "System Exclusive", 181, 14, 142, -1},
    {&EventType::optText, "Text", 181, 142, 142, 1},
    {&EventType::optCopyright, "Copyright", 181, 206, 142, 2},
    {&EventType::optLyrics, "Lyrics", 181, 110, 142, 5},
    {&EventType::optMarker, "Marker", 181, 174, 142, 6},
    {&EventType::optTempo, "Tempo", 181, 46, 142, 81},
    {&EventType::OptTimesig, "Timesignature", 181, 78, 142, 88},
    {&EventType::optWheel, "Pitch Wheel", 20, 110, 100, 224},
    {&EventType::optChanAft, "Channel AfterTouch", 20, 174, 149, 208},
    {&EventType::optPatch, "Patch", 20, 46, 100, 192},
    {&EventType::optController, "Controller", 20, 78, 100, 176},
    {&EventType::optKeyAft, "Key Aftertouch", 20, 142, 124, 160},
    {&EventType::optNote, "Note", 20, 14, 100, 144},
};

// Null when another window is current or when the current one has no open grid; callers must allow
// for both.
EventList* eventTypeGrid()
{
    if (zel::isCurrentWindow(zel::WindowCode::EventList) || zel::isCurrentWindow(zel::WindowCode::StyleEditor))
        return EventList::ForContainer(zel::WindowCode(GlobalStuff::CurrentWindow));
    return nullptr;
}

} // namespace

EventType::EventType()
    : optNote(this, "optNote"), optPatch(this, "optPatch"), optController(this, "optController"),
      optWheel(this, "optWheel"), optKeyAft(this, "optKeyAft"), optChanAft(this, "optChanAft"),
      optSysex(this, "optSysex"), optTempo(this, "optTempo"), OptTimesig(this, "OptTimesig"),
      optLyrics(this, "optLyrics"), optText(this, "optText"), optMarker(this, "optMarker"),
      optCopyright(this, "optCopyright"), optChord(this, "optChord"), optStyle(this, "optStyle"),
      optPart(this, "optPart"), optVoice(this, "optVoice"), optMelody(this, "optMelody"),
      optNoteGenerator(this, "optNoteGenerator"), btnCancel(this, "btnCancel")
{
    Title("Select Event Type");
    Frame(FrameKind::MovableModal);
    Resizable(false);
    SetBounds(200, 200, 467, 246);
    // There is no button to confirm: choosing an option applies it at once.
    for (const EventTypeOption& o : kEventTypeOptions) {
        plat::RadioButton& b = this->*o.member;
        b.Caption(o.caption);
        b.SetBounds(o.left, o.top, o.width, 20);
        if (o.status == 208)
            b.Action = [this] { zel::guard("EventType.optChan.Action", [this] { SetType(); }); };
        else
            b.Action = [this] { SetType(); };
    }
    btnCancel.Caption("Cancel");
    btnCancel.SetBounds(20, 206, 80, 20);
    btnCancel.Action = [this] { btnCancel_Action(); };
}

plat::RadioButton* EventType::OptionFor(int32_t s)
{
    // Statuses below 128 must match exactly. Higher ones carry a channel and are sorted by range,
    // tested from the top down: 197 is below 208 but not below 192, so it is a patch. Note-offs
    // (128 to 143) count as notes. A kind without a button, such as -6, gives null.
    for (const EventTypeOption& o : kEventTypeOptions)
        if (o.status < 128 && o.status == s) return &(this->*o.member);
    if (s >= 224) return &optWheel;
    if (s >= 208) return &optChanAft;
    if (s >= 192) return &optPatch;
    if (s >= 176) return &optController;
    if (s >= 160) return &optKeyAft;
    if (s >= 128) return &optNote;
    return nullptr;
}

int32_t EventType::ChosenStatus() const
{
    // The result has no channel, which SetType hands to the engine separately. 0 means no button
    // is marked, as no option has that status.
    for (const EventTypeOption& o : kEventTypeOptions)
        if ((this->*o.member).Value()) return o.status;
    return 0;
}

void EventType::Event_Open()
{
    zel::guard("EventType.Open", [this] {
        // Marking the present type below may run that button's action; with this flag up SetType
        // returns at once, so opening the dialog changes no event.
        bIgnoreClicks = true;
        if (GlobalStuff::ProductCode == 3 || GlobalStuff::ProductCode == 4)
            for (plat::RadioButton* b : {&optStyle, &optPart, &optVoice, &optMelody, &optNoteGenerator})
                b->Visible(false);
        int32_t s = 0;
        EventList* grid = eventTypeGrid();
        if (zel::isCurrentWindow(zel::WindowCode::StyleEditor)) {
            s = grid ? grid->CursorStatus : 0;
            // Patch, controller, pitch wheel, system exclusive and note generator remain. The loop
            // only hides, so a button hidden above for the product stays hidden.
            for (const EventTypeOption& o : kEventTypeOptions) {
                plat::RadioButton& b = this->*o.member;
                if (&b != &optPatch && &b != &optController && &b != &optWheel && &b != &optSysex &&
                    &b != &optNoteGenerator)
                    b.Visible(false);
            }
        } else if (zel::isCurrentWindow(zel::WindowCode::EventList)) {
            s = grid ? grid->CursorStatus : 0;
            if (GlobalStuff::bEditStyleTrack)
                for (plat::RadioButton* b : {&optMelody, &optVoice, &optPart, &optStyle, &optChord, &optText,
                                             &optCopyright, &optLyrics, &optMarker, &OptTimesig})
                    b->Visible(false);
        }
        // A status without a button marks none here.
        if (plat::RadioButton* b = OptionFor(s)) b->Value(true);
        bIgnoreClicks = false;
    });
}

void EventType::SetType()
{
    if (bIgnoreClicks) return;
    zel::guard("EventType.SetType", [this] {
        EventList* grid = eventTypeGrid();
        // The same numbering as EventList::ActiveSeqId, but chosen by the current window: style 3
        // is sequence 103. Without a grid the event stays 0.
        int32_t seq = 0, event = 0;
        if (zel::isCurrentWindow(zel::WindowCode::EventList))
            seq = GlobalStuff::CurrentSeqId;
        else if (zel::isCurrentWindow(zel::WindowCode::StyleEditor))
            seq = GlobalStuff::CurrentStyleId + 100;
        if (grid) event = grid->CursorEventId;
        // Read before DoEvents, because the pending events it runs could change which button is
        // marked.
        const int32_t status = ChosenStatus();
        plat::DoEvents(-1);
        if (status == -3) {
            // A style event always names a file: the kind changes only once a style has been chosen and loaded.
            const std::string path = GlobalStuff::PickStyleName();
            if (!path.empty() && GlobalStuff::PickedStyle) {
                int32_t styleId = -1;
                GlobalStuff::LoadStyle(*GlobalStuff::PickedStyle, styleId, 0, event, std::string());
                if (styleId >= 0) {
                    // The type goes first, so that the path is stored as the value of a style
                    // event. A failed load leaves styleId negative and the event untouched.
                    SmfSetEventType(seq, event, status, channel);
                    SmfSetEventValue1(seq, event, path.c_str());
                }
            }
        } else {
            SmfSetEventType(seq, event, status, channel);
        }
        if (grid) grid->ListEdited();
        // Only hidden here; the grid that opened the dialog closes it once ShowModal has returned.
        Hide();
    });
}

void EventType::btnCancel_Action()
{
    zel::guard("EventType.btnCancel.Action", [this] { Close(); });
}

bool EventType::Event_KeyDown(const std::string& key)
{
    // Escape acts like the Cancel button, and it is the only key reported as handled.
    if (key == "\x1b") {
        btnCancel_Action();
        return true;
    }
    return false;
}
