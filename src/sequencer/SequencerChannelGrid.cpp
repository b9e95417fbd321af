// The sequencer window's handling of its channel overview: mutes and solos, knobs, patch numbers, the events
// cell's menu, event removal and the hint area.
#include "patch_chooser/PatchName.h"
#include "sequencer/Sequencer.h"

#include "core/CSeqChannel.h"
#include "core/ChannelKnob.h"
#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "core/NumberText.h"
#include "core/ViewRegistry.h"
#include "engine/tqseq.h"
#include "event_list/SeqEventList.h"
#include "piano_roll/SeqRoll.h"
#include "platform/Graphics.h"
#include "platform/Menu.h"
#include "playback/Playback.h"
#include "staff/SeqStaff.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Handles clicks, drags, the wheel, the menu and number entry on the channel overview. A press
// finds the cell under the pointer and acts on its type code: 2 mutes, 3 opens the patch chooser,
// 4 to 6 open a number field and 8 to 12 are knobs. Drags and wheel steps both end in
// ElementSetValue, which sends the controller and stores the value. ElementMouseDown carries the
// pressed cell to the drag and menu handlers, while SelectedChannel and ElementMousedownType tell
// the number field where to write when it loses focus. The channel records link cells to song
// events by id.
CSeqChannel& gridChannel(int32_t channel)
{
    return zel::deref(GlobalStuff::SeqChannel.at(size_t(channel)).get());
}

bool isKnob(const CSeqElement& e)
{
    // The same five codes that RemoveEvent maps to the Mod, Vol, Pan, Reverb and Chorus event ids.
    // ElementSetValue tests this before it asks for the channel's knob.
    return e.type >= 8 && e.type <= 12;
}

void silenceChannel(int32_t c)
{
    // Controller 123 is All Notes Off and 120 is All Sound Off, which also cuts release tails. The
    // pitch bend that follows has data bytes 0 and 64, which is the centre position, 8192.
    MidiPortSendShort(0xB0 + c, 123, 0);
    MidiPortSendShort(0xB0 + c, 120, 0);
    MidiPortSendShort(0xE0 + c, 0, 64);
}

// The whole part of the number a text starts with, when it starts with one.
bool leadingInteger(const std::string& text, int32_t& value)
{
    const auto v = zel::num::leading(text);
    // On failure `value` is left as it was, so the caller has to test the result first.
    if (!v) return false;
    value = zel::num::whole(*v);
    return true;
}

} // namespace

void Sequencer::SetKnob()
{
    zel::guard("SeqView.SetKnob", [this] {
        if (!ElementMouseDown || !isKnob(*ElementMouseDown)) return;
        // Worked out from the press and not from the preceding step, so clamping at an end loses
        // nothing when the pointer comes back. A press at y = 200 on value 64, dragged to y = 190,
        // gives 74.
        const int32_t value = std::clamp(ValueMouseDown + YMouseDown - SeqViewY, 0, 127);
        ElementSetValue(ElementMouseDown, -1, value);
    });
}

void Sequencer::ElementSetValue(const std::shared_ptr<CSeqElement>& element, int32_t delta, int32_t value)
{
    zel::guard("SeqView.ElementSetValue", [&] {
        if (!element || element->channel < 0 || !isKnob(*element)) return;
        const int32_t c = element->channel, seq = GlobalStuff::CurrentSeqId;
        zel::ChannelKnob knob = zel::channelKnob(element->type, gridChannel(c));
        // Base for a relative change when the channel has no event for this knob.
        int32_t current = knob.fallback;
        int32_t extra = 0;
        bool chased = *knob.eventId > 0;
        if (chased) {
            // A copy of the id is passed by address, because the call reports a missing event by
            // setting it to -1; the stored id must not be changed by that.
            int32_t id = *knob.eventId, data1 = 0, data2 = 0;
            SmfGetEventDB(seq, &id, &data1, &data2, &extra);
            if (id == -1) {
                // The chased event is gone (edited elsewhere): the value goes into a new event.
                GlobalStuff::LogLine(1, "Invalid eventId in StyleEditor.Sequencer.ElementSetValue");
                chased = false;
                extra = 0;
            } else {
                // In a controller event data1 is the controller number and data2 its value.
                current = data2;
            }
        }
        // A value of 0 or more wins over delta. With value -1 and delta 1, a current 126 becomes
        // 127 and further steps stay there.
        const int32_t next = std::clamp(value >= 0 ? value : current + delta, 0, 127);
        MidiPortSendShort(176 + c, knob.controller, next);
        // While recording, the song's own event is left alone and the value is kept in the
        // channel's recording field, which knobValueAtPress reads back at the next press.
        if (GlobalStuff::SequencerRecording) {
            *knob.recorded = next;
        } else if (chased) {
            // The event's third value is written back as it was read, so that the controller value
            // alone changes.
            SmfSetEventDB(seq, *knob.eventId, knob.controller, next, extra);
        } else {
            *knob.eventId = SmfAddEventNoPointer(seq, 0, 176 + c, knob.controller, next, 0, "");
            SeqView.Refresh(true);
        }
        SeqView.DrawElement(element->index, false, true);
        DisplayInfo(element);
    });
}

void Sequencer::DisplayInfo(const std::shared_ptr<CSeqElement>& element)
{
    zel::guard("Sequencer.DisplayInfo", [&] {
        // Without a cell under the pointer the previous hint stays; SeqView_MouseExit is what
        // wipes it.
        if (!element) return;
        plat::Graphics& g = lblInfo.Graphics();
        g.ForeColor(plat::Color(0xCC, 0xCC, 0xCC));
        // Inset by two pixels so that the border from lblInfo_Paint survives.
        g.FillRect(2, 2, lblInfo.Width() - 4, lblInfo.Height() - 4);
        // True just for the cell being pressed, so hovering over another cell during recording
        // does not ask for its recording text.
        const bool recording =
            GlobalStuff::SequencerRecording && ElementMouseDown && ElementMouseDown->index == element->index;
        g.ForeColor(plat::Color(0, 0, 0));
        g.DrawString(SeqView.GetInfo(element->index, recording, true), 3, g.TextHeight() - 2);
    });
}

void Sequencer::RemoveEvent(const std::shared_ptr<CSeqElement>& element)
{
    zel::guard("SeqView.RemoveEvent", [&] {
        if (!element || element->channel < 0) return;
        const CSeqChannel& r = gridChannel(element->channel);
        const int32_t seq = GlobalStuff::CurrentSeqId;
        bool deleted = false;
        // Takes the id by value because SmfDeleteEvent gets its address. An id below 1 stands for
        // no event and is skipped, so a cell with nothing behind it leaves the song unchanged.
        auto remove = [&](int32_t id) {
            if (id < 1) return;
            SmfDeleteEvent(seq, &id);
            deleted = true;
        };
        switch (element->type) {
        case 3:
        case 4:
            // A patch goes together with its bank events. Without a patch event this cell removes
            // nothing, even when bank events exist; those have their own cells, types 5 and 6.
            if (r.PatchEventId >= 1) {
                remove(r.PatchEventId);
                remove(r.MsbEventId);
                remove(r.LsbEventId);
            }
            break;
        case 5:
            remove(r.MsbEventId);
            break;
        case 6:
            remove(r.LsbEventId);
            break;
        case 8:
            remove(r.ModEventId);
            break;
        case 9:
            remove(r.VolEventId);
            break;
        case 10:
            remove(r.PanEventId);
            break;
        case 11:
            remove(r.ReverbEventId);
            break;
        case 12:
            remove(r.ChorusEventId);
            break;
        default:
            break;
        }
        if (deleted) {
            SeqView.Refresh(true);
            GlobalStuff::SongEdited(this);
        }
        DisplayInfo(element);
        GlobalStuff::SequencerSendChannels();
    });
}

void Sequencer::muteChannel(int32_t c)
{
    if (GetChannelMute(c) == 1) {
        SetChannelMute(c, 0);
    } else {
        SetChannelMute(c, 1);
        // The flag is set before the channel is silenced, and unmuting sends no silencing
        // messages.
        silenceChannel(c);
    }
    GlobalStuff::AllNotesOff();
}

void Sequencer::soloChannel(int32_t c)
{
    int32_t others = 0;
    for (int32_t d = 0; d < 16; ++d)
        if (d != c) others += GetChannelMute(d);
    // The channel is already soloed when it is unmuted and the other 15 are muted; a second solo
    // then unmutes all 16. Channels muted before the first solo come back unmuted too, as no
    // earlier state is kept.
    const bool lift = GetChannelMute(c) == 0 && others == 15;
    for (int32_t d = 0; d < 16; ++d) {
        if (lift || d == c) {
            SetChannelMute(d, 0);
        } else {
            SetChannelMute(d, 1);
            silenceChannel(d);
        }
        GlobalStuff::AllNotesOff();
    }
}

int32_t Sequencer::knobValueAtPress(const CSeqElement& e)
{
    zel::ChannelKnob knob = zel::channelKnob(e.type, gridChannel(e.channel));
    // A negative recorded value means that none has been recorded yet, so the song's event or the
    // fallback is used.
    if (GlobalStuff::SequencerRecording && *knob.recorded >= 0) return *knob.recorded;
    if (*knob.eventId < 1) return knob.fallback;
    int32_t id = *knob.eventId, v1 = 0, v2 = 0, v3 = 0;
    SmfGetEventDB(GlobalStuff::CurrentSeqId, &id, &v1, &v2, &v3);
    if (id == -1) GlobalStuff::LogLine(1, std::string("Invalid eventId in Sequencer.SeqView.MouseDown ") + knob.word);
    return v2;
}

void Sequencer::openNumberField(const CSeqElement& e)
{
    // The bank numbers are written through the patch event's id, so types 5 and 6 need such an
    // event. Type 4, the patch number, may be opened without one because committing it can create
    // the event.
    if (e.type != 4 && gridChannel(e.channel).PatchEventId <= 0) return;
    GlobalStuff::StopPlayingAndWait();
    ElementMousedownType = e.type;
    // Cell positions are relative to SeqView, the field's bounds to the window.
    txtEdit.SetBounds(SeqView.Left() + e.left, SeqView.Top() + e.top, e.width, txtEdit.Height());
    txtEdit.Text(e.caption);
    TextControlActive = true;
    txtEdit.SelStart(0);
    txtEdit.SelLength(txtEdit.Length());
    // Tells txtEdit_LostFocus that there is an entry to commit; Escape clears it to discard the
    // text.
    editOpen_ = true;
    txtEdit.Visible(true);
    txtEdit.SetFocus();
}

bool Sequencer::SeqView_MouseDown(int32_t x, int32_t y)
{
    // Stays false for a contextual click, a press on no cell or on one without a channel, and
    // after the patch chooser.
    bool tracked = false;
    zel::guard("SeqView.MouseDown", [&] {
        // Focus is taken before SelectedChannel changes below, since an open number field commits
        // to whichever channel is selected when it loses focus.
        SetFocus();
        YMouseDown = y;
        if (txtEdit.Visible()) txtEdit.Visible(false);
        ElementMouseDown = SeqView.GetElement(x, y, true);
        if (!ElementMouseDown) return;
        // A second owner keeps the cell alive should ElementMouseDown be replaced while a handler
        // runs.
        const auto e = ElementMouseDown;
        if (plat::IsContextualClick()) {
            // A contextual click solos on a mute cell and deletes the events behind any other
            // cell.
            if (e->type == 2) {
                if (e->channel >= 0) soloChannel(e->channel);
                SeqView.Refresh(true);
                DisplayInfo(e);
            } else {
                RemoveEvent(e);
            }
            return;
        }
        GlobalStuff::SelectedChannel = e->channel;
        if (e->channel < 0) return;
        switch (e->type) {
        case 3: {
            GlobalStuff::StopPlayingAndWait();
            SequencePatchOpener opener;
            opener.Window = this;
            opener.SeqId = GlobalStuff::CurrentSeqId;
            opener.EventId = zel::deref(GlobalStuff::SeqChannel.at(size_t(e->channel)).get()).PatchEventId;
            zel::patches::choosePatch(opener);
            SeqView.Refresh(true);
            GlobalStuff::SongEdited(this);
            return;
        }
        case 4:
        case 5:
        case 6:
            openNumberField(*e);
            break;
        case 2:
            muteChannel(e->channel);
            SeqView.DrawElement(e->index, false, true);
            break;
        case 8:
        case 9:
        case 10:
        case 11:
        case 12:
            // Value and position at the press are the base from which SetKnob computes each drag
            // step.
            ValueMouseDown = knobValueAtPress(*e);
            SeqViewX = x;
            SeqViewY = y;
            break;
        default:
            break;
        }
        tracked = true;
    });
    return tracked;
}

void Sequencer::SeqView_MouseDrag(int32_t x, int32_t y)
{
    zel::guard("Sequencer.SeqView.MouseDrag", [&] {
        // A drag event at an unchanged position is ignored, so the controller is not sent again.
        // The position is stored before SetKnob, which reads it.
        if (ElementMouseDown && (x != SeqViewX || y != SeqViewY)) {
            SeqViewX = x;
            SeqViewY = y;
            SetKnob();
        }
    });
}

void Sequencer::SeqView_MouseUp(int32_t x, int32_t y)
{
    (void)x;
    (void)y;
    // A knob drag reports the edit once, at release, and not at each step; the wheel has no
    // release and reports at each step.
    if (ElementMouseDown && isKnob(*ElementMouseDown) && !plat::IsContextualClick()) GlobalStuff::SongEdited(this);
    ElementMouseDown = nullptr;
    SeqViewX = -1;
    SeqViewY = -1;
}

void Sequencer::SeqView_MouseMove(int32_t x, int32_t y)
{
    zel::guard("SeqView.MouseMove", [&] { DisplayInfo(SeqView.GetElement(x, y, true)); });
}

void Sequencer::SeqView_MouseExit()
{
    zel::guard("Sequencer.SeqView.MouseExit", [this] {
        plat::Graphics& g = lblInfo.Graphics();
        g.ForeColor(plat::Color(0xCC, 0xCC, 0xCC));
        g.FillRect(2, 2, lblInfo.Width() - 4, lblInfo.Height() - 4);
    });
}

bool Sequencer::SeqView_MouseWheel(int32_t x, int32_t y, int32_t deltaX, int32_t deltaY)
{
    (void)deltaX;
    bool stepped = false;
    zel::guard("Sequencer.SeqView.MouseWheel", [&] {
        const auto e = SeqView.GetElement(x, y, true);
        if (!e || !isKnob(*e)) return;
        // Set before deltaY is looked at, so a purely sideways wheel move over a knob is also
        // taken, without changing the value.
        stepped = true;
        if (deltaY != 0) {
            // Value -1 selects the relative change, one step per wheel event whatever the size of
            // deltaY.
            ElementSetValue(e, deltaY > 0 ? 1 : -1, -1);
            GlobalStuff::SongEdited(this);
        }
    });
    return stepped;
}

bool Sequencer::SeqView_ConstructContextualMenu(plat::MenuItem& base, int32_t x, int32_t y)
{
    // The cell is kept for SeqView_ContextualMenuAction, which takes the channel from it. Cells of
    // other types than 7 get no items.
    ElementMouseDown = SeqView.GetElement(x, y, true);
    if (ElementMouseDown && ElementMouseDown->type == 7)
        for (const char* text : {"Event List", "Piano Roll", "Staff"})
            base.Append(text);
    return true;
}

bool Sequencer::SeqView_ContextualMenuAction(plat::MenuItem& item)
{
    if (!ElementMouseDown) return false;
    const std::string& text = item.Text();
    const int32_t c = ElementMouseDown->channel;
    const bool channel = c >= 0 && c < 16;
    if (text == "Event List") {
        GlobalStuff::SetWindow(zel::WindowCode::EventList);
        SeqEventList& view = SeqEventList::instance();
        // The channel's place differs by list: index c + 1 here, c in the piano roll and c + 2 in
        // the staff.
        if (channel) view.popIncludeChannels.ListIndex(c + 1);
        view.EventListScrollBar.Value(0);
        view.Show();
    } else if (text == "Piano Roll") {
        GlobalStuff::SetWindow(zel::WindowCode::PianoRoll);
        if (channel) SeqRoll::instance().popRollChannel.ListIndex(c);
        SeqRoll::instance().Show();
    } else if (text == "Staff") {
        GlobalStuff::SetWindow(zel::WindowCode::Staff);
        SeqStaff& view = SeqStaff::instance();
        if (channel) view.popStaffChannel.ListIndex(c + 2);
        view.Show();
    }
    return false;
}

void Sequencer::lblInfo_Paint(plat::Graphics& g)
{
    GlobalStuff::DrawRect(g, 0, 0, lblInfo.Width(), lblInfo.Height(), plat::Color(0xDD, 0xDD, 0xDD));
}

bool Sequencer::txtEdit_KeyDown(const std::string& key)
{
    bool consumed = false;
    zel::guard("Sequencer.txtEdit.KeyDown", [&] {
        if (key.empty()) return;
        if (key[0] == 27) {
            // Cleared before the field is hidden and loses focus, because txtEdit_LostFocus would
            // otherwise commit the text.
            editOpen_ = false;
            txtEdit.Visible(false);
            TextControlActive = false;
            SetFocus();
            consumed = true;
        } else if (key[0] == 13) {
            // Return leaves editOpen_ set, so the loss of focus that follows commits the entry.
            txtEdit.Visible(false);
            SetFocus();
            consumed = true;
        }
    });
    return consumed;
}

void Sequencer::txtEdit_LostFocus()
{
    zel::guard("Sequencer.txtEdit.LostFocus", [this] {
        txtEdit.Visible(false);
        TextControlActive = false;
        // Also keeps a second loss of focus from committing the same entry twice.
        if (!editOpen_) return;
        editOpen_ = false;
        int32_t value = 0;
        // Text without a leading number, or a number outside 0 to 127, is dropped and the song
        // stays as it is.
        if (!leadingInteger(txtEdit.Text(), value) || value < 0 || value > 127) return;
        const int32_t c = GlobalStuff::SelectedChannel, seq = GlobalStuff::CurrentSeqId;
        const CSeqChannel& r = gridChannel(c);
        // Without bank events the patch number can be changed alone, or a new program change
        // (status 0xC0 plus the channel) is added.
        if (ElementMousedownType == 4 && r.MsbEventId == 0 && r.LsbEventId == 0) {
            if (r.PatchEventId > 0)
                SmfSetEventValue1(seq, r.PatchEventId, std::to_string(value).c_str());
            else
                SmfAddEventNoPointer(seq, 0, 0xC0 + c, value, 0, 0, "");
        } else if (r.PatchEventId > 0) {
            int32_t patch = 0, msb = 0, lsb = 0;
            // The three numbers are written together, so all are read first and one is replaced.
            // Patch 5 with bank 1 and 0, edited to 8 in the type 5 cell, is written as 5, 8 and 0.
            SmfGetPatchMsbLsb(seq, r.PatchEventId, &patch, &msb, &lsb);
            if (ElementMousedownType == 4) patch = value;
            if (ElementMousedownType == 5) msb = value;
            if (ElementMousedownType == 6) lsb = value;
            SmfSetPatchMsbLsb(seq, r.PatchEventId, patch, msb, lsb);
        }
        SeqView.Refresh(true);
        GlobalStuff::SongEdited(this);
        GlobalStuff::SequencerSendChannels();
    });
}
