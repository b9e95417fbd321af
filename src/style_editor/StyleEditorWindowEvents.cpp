// The style editor's own mouse and key events, the channel overview's menu and the hand-over of one style
// track to the event list, the piano roll or the staff.
#include "style_editor/StyleEditor.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "core/MenuBar1.h"
#include "core/ScopeGuard.h"
#include "core/StyleTrackEdit.h"
#include "engine/tqseq.h"
#include "event_list/SeqEventList.h"
#include "piano_roll/SeqRoll.h"
#include "platform/Dialogs.h"
#include "playback/Playback.h"
#include "staff/SeqStaff.h"

#include <algorithm>

const char* StyleEditor::AlternateTracksMessage()
{
    return "\"On this channel alternate tracks are played depending on the played chord. Before you can edit the "
           "events you need to switch to advanced view (press button Advanced) or eliminate the alternate tracks "
           "(menu Edit/Simplify Style) .\"\r    ";
}

std::string StyleEditor::TransposeTypeDescription(int32_t type)
{
    static const char* const names[] = {"Bypass", "Melody", "Chord", "Bass", "M.minor", "H'Minor"};
    // A type outside 0 to 5 gives an empty text instead of reading past the table.
    return type >= 0 && type < 6 ? names[type] : "";
}

bool StyleEditor::Event_MouseDown(int, int)
{
    zel::guard("StyleEditor.MouseDown", [this] { SetFocus(); });
    return false;
}

bool StyleEditor::Event_KeyDown(const std::string& key)
{
    bool handled = false;
    zel::guard("StyleEditor.KeyDown", [&] {
        // Set before any test, so the early returns below and keys without a case also report the
        // key as handled.
        handled = true;
        // The simple view leaves the control area outside the window: the keys do nothing there.
        if (Width() < EventList.Left() || key.empty()) return;
        // Only the first byte decides. The cast keeps bytes above 127 from becoming negative
        // codes.
        const int32_t code = static_cast<unsigned char>(key[0]);
        const int32_t seq = GlobalStuff::CurrentStyleId + 100;
        const int32_t first = EventListScrollBar.Value() + 1;
        const bool edit = code == 5 || code == 105 || code == 127 || code == 100;
        if (edit) {
            // A delete needs an event under the cursor. This is tested before the stop, so a
            // delete without a target doesn't interrupt the play.
            if ((code == 127 || code == 100) && EventList.CursorEventId <= 0) return;
            // An edit of the style while it plays: stop first, and make it one undo step.
            GlobalStuff::StopPlayingAndWait();
        }
        StyleSetPart(0);
        // The list and the edits work on part 0; the selected variation is made current again on
        // every way out, an exception included.
        const zel::ScopeExit back([this] { StyleSetPart(SelectedPart()); });
        const int32_t rows = EventList.NumberOfRows;
        switch (code) {
        case 11:
            // A page back is one less than the number of rows: from event 41 with 20 rows the list
            // restarts at 22.
            EventList.ListEvents(first - rows + 1);
            break;
        case 12: {
            // A page forward has the same step but is capped near the end: with 100 events and 20
            // rows the start goes no further than 84. In a short list the cap lies below the
            // current start, and the test that follows keeps the list from jumping back.
            const int32_t target = std::min(first + rows - 1, EventList.EventCount - rows + 4);
            if (EventList.FirstRowEventNr < target) EventList.ListEvents(target);
            break;
        }
        case 30:
            // The cursor moves inside the visible rows first; only from the top row does the list
            // itself scroll.
            if (EventList.CursorRow > 1)
                EventList.SetCursor(EventList.CursorRow - 1);
            else
                EventList.ListEvents(first - 1);
            break;
        case 31:
            if (EventList.CursorRow < rows - 1 && EventList.CursorRow < EventList.LastRowFilled)
                EventList.SetCursor(EventList.CursorRow + 1);
            else if (EventList.FirstRowEventNr + rows <= EventList.EventCount + 4)
                EventList.ListEvents(first + 1);
            break;
        case 5:
        case 105:
        case 127:
        case 100: {
            const bool insert = code == 5 || code == 105;
            const std::string text = insert ? "Insert event" : "Delete event";
            StyleSaveUndoEdit(GlobalStuff::CurrentStyleId, text.c_str(), 1);
            {
                // Ends the undo step opened above, even if the engine call throws. The inner block
                // makes this happen before the lists are redrawn.
                const zel::ScopeExit close(
                    [&text] { StyleSaveUndoEdit(GlobalStuff::CurrentStyleId, text.c_str(), 0); });
                if (insert) {
                    SmfInsertEvent(seq, EventList.CursorEventId, 2, TrackNr + 1, 0);
                } else {
                    // The engine takes a pointer, so it gets a copy and the list's own
                    // CursorEventId isn't written through it.
                    int32_t id = EventList.CursorEventId;
                    SmfDeleteEvent(seq, &id);
                }
            }
            SmfSetDirty(seq);
            // Listing from the same first event keeps the view in place after the edit.
            EventList.ListEvents(EventList.FirstRowEventNr);
            SeqView.Refresh(true);
            break;
        }
        default:
            break;
        }
    });
    return handled;
}

bool StyleEditor::SeqView_ConstructContextualMenu(plat::MenuItem& base, int32_t x, int32_t y)
{
    // Without an element there is no menu. Elements of a type other than 7 return true but add no
    // entries here.
    ElementMouseDown = SeqView.GetElement(x, y, true);
    if (!ElementMouseDown) return false;
    if (ElementMouseDown->type == 7) {
        if (GlobalStuff::IsAlternate(ElementMouseDown->channel)) {
            plat::MsgBox(AlternateTracksMessage());
            return false;
        }
        // These texts are also the commands: SeqView_ContextualMenuAction compares them literally,
        // so both places must change together.
        for (const char* text : {"Event List", "Piano Roll", "Staff"})
            base.Append(text);
    }
    return true;
}

bool StyleEditor::SeqView_ContextualMenuAction(plat::MenuItem& item)
{
    const std::string text = item.Text();
    if (text != "Event List" && text != "Piano Roll" && text != "Staff") return false;
    const int32_t part = SelectedPart();
    if (part <= 0) return false; // no variation: there is no track to hand over
    int32_t track = GlobalStuff::SimpleChanToTrack(part, TrackNr);
    // A channel without a track gets one here. Anything outside 0 to 15 after that ends the action
    // before the style is touched by EventEditInit.
    if (track < 0) track = AssignToTrack(TrackNr);
    if (track < 0 || track > 15) return false;
    EventEditInit(GlobalStuff::CurrentStyleId, part, track, text);
    // EventEditInit raises this flag as its last step, so finding it down means that the setup
    // broke off and no view may open.
    if (!GlobalStuff::bEditStyleTrack) return false;
    // EventEditInit has just filled Track. The clamp keeps the row indexes below valid for a
    // negative destination. The lists differ in their leading rows: channel 9 is row 10 in the
    // event list, 9 in the piano roll and 11 in the staff.
    const int32_t d = std::clamp(Track.DestChan, 0, 15);
    if (text == "Event List") {
        GlobalStuff::SetWindow(zel::WindowCode::EventList);
        SeqEventList& view = SeqEventList::instance();
        view.MenuBar(&MenuBarEmpty());
        view.popIncludeChannels.ListIndex(d + 1);
        // The channel is chosen first and its list then hidden, because the view is to stay on the
        // one channel of the extracted track.
        view.popIncludeChannels.Visible(false);
        view.EventListScrollBar.Value(0);
        view.lblChannel.Visible(false);
        view.lblEventTypes.Visible(false);
        view.popIncludeTypes.ListIndex(0);
        view.popIncludeTypes.Visible(false);
        GlobalStuff::bActivatedFromStyleEditor = true;
        view.Show();
    } else if (text == "Piano Roll") {
        GlobalStuff::SetWindow(zel::WindowCode::PianoRoll);
        SeqRoll& view = SeqRoll::instance();
        view.MenuBar(&MenuBarEmpty());
        view.popRollChannel.ListIndex(d);
        view.popRollChannel.Visible(false);
        view.lblChannel.Visible(false);
        GlobalStuff::bActivatedFromStyleEditor = true;
        view.Show();
    } else {
        GlobalStuff::SetWindow(zel::WindowCode::Staff);
        SeqStaff& view = SeqStaff::instance();
        view.MenuBar(&MenuBarEmpty());
        view.popStaffChannel.ListIndex(d + 2); // rows 0 and 1 are "All but 10" and "All"
        view.popStaffChannel.Visible(false);
        view.lblChannel.Visible(false);
        GlobalStuff::bActivatedFromStyleEditor = true;
        view.Show();
    }
    return false;
}

namespace {

// Puts sequence 94 back into the track of the style it was taken from and ends the edit.
void styleTrackHandBack(int32_t style)
{
    // Declared ahead of the engine calls, so the edit state is cleared even if one of them throws.
    // The style number came by value and outlives the function object that is emptied here.
    const zel::ScopeExit idle([] {
        GlobalStuff::CurrentSeqId = 0;
        GlobalStuff::bEditStyleTrack = false;
        zel::styleTrackEditFinish() = nullptr;
    });
    StyleInsertTrack(style);
    SmfSetDirty(style + 100);
}

} // namespace

void StyleEditor::EventEditInit(int32_t style, int32_t part, int32_t track, const std::string& name)
{
    zel::guard("StyleEditor.EventEditInit", [&] {
        GlobalStuff::StopPlayingAndWait();
        // Comes before GetTrack and the extraction, so that both find a track with settings even
        // where the variation had none.
        GlobalStuff::StyleTrackDefault(style, part, track);
        SendControlData();
        Track.GetTrack(style, part, track);
        GlobalStuff::EditStyleTrackBars = StyleExtractTrack(style, part, track, name.c_str());
        // The hand-back goes to this style, whatever style is current when the view closes.
        zel::styleTrackEditFinish() = [style] { styleTrackHandBack(style); };
        // From here on the views work on sequence 94, the extracted copy, until the hand-back sets
        // the number to 0.
        GlobalStuff::CurrentSeqId = 94;
        GlobalStuff::bEditStyleTrack = true;
    });
}

void StyleEditor::EventEditFinish()
{
    zel::guard("StyleEditor.EventEditFinish", [] { zel::finishStyleTrackEdit(); });
}
