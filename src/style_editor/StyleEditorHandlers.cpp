// The style editor's variation line, the start of the style wizard, the channel overview, patch and bank
// entry, the view switch, and the track parameters and mutes.
#include "style_editor/StyleEditor.h"

#include "core/CSeqChannel.h"
#include "core/ChannelKnob.h"
#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "core/NumberText.h"
#include "core/ScopeGuard.h"
#include "documents/Documents.h"
#include "documents/FileTypes.h"
#include "engine/tqseq.h"
#include "event_list/Timesignature.h"
#include "patch_chooser/PatchName.h"
#include "platform/Dialogs.h"
#include "platform/Graphics.h"
#include "platform/Streams.h"
#include "platform/System.h"
#include "playback/Playback.h"
#include "style_tools/CTemplatePart.h"
#include "style_tools/StyleWizardHooks.h"
#include "style_tools/TemplateStore.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The leading number of a typed text, cut to a 32-bit integer; 0 when the text does not begin with one.
int32_t styleEditorNumber(const std::string& text)
{
    // Text that does not start with a number gives 0, so a caller that must refuse such text has
    // to treat 0 as invalid, as txtBars_LostFocus does with its lower limit of 1.
    return zel::num::wholeOf(text);
}

// A negative row becomes a huge index through the cast, so at() throws for it just as it does for
// a row past the end. Callers that may hold such a row test it first.
CSeqChannel& styleEditorChannel(int32_t row)
{
    return zel::deref(GlobalStuff::SeqChannel.at(size_t(row)).get());
}

// Types 8 to 12 hold a value turned by dragging or by the wheel. The other types that react to a
// click are 3, which opens the patch chooser, and 4 to 6, which are typed into txtEdit. Code that
// asks zel::channelKnob for a type has to pass this test first.
bool styleKnobType(int32_t type)
{
    return type >= 8 && type <= 12;
}

// The patch chooser's view of a style track's program event: a write marks the style changed.
class StylePatchOpener : public SequencePatchOpener
{
  public:
    // SeqId is the style's sequence here, because SeqView_MouseDown fills it with the style id
    // plus 100 before the chooser opens. The base class writes first, so the mark follows a
    // finished write.
    void WritePatch(int32_t patch, int32_t msb, int32_t lsb, bool gm) override
    {
        SequencePatchOpener::WritePatch(patch, msb, lsb, gm);
        SmfSetDirty(SeqId);
    }
};

} // namespace

// Handles Return, character 13, for an entry field: the focus goes back to the window and the key
// counts as consumed. The empty test must come first because key[0] is read right after it. If
// SetFocus throws, consumed is still false.
bool StyleEditor::FocusKey(const std::string& key, const char* place)
{
    bool consumed = false;
    zel::guard(place, [&] {
        if (key.empty() || key[0] != 13) return;
        SetFocus();
        consumed = true;
    });
    return consumed;
}

// --- Variation line ---

void StyleEditor::PopPart_Change()
{
    zel::guard("StyleEditor.PopPart.Change", [this] {
        // A positive NoAction marks a selection made by the program. Without this test, code that
        // refills the pop-up would stop the playback and pull the focus to the window.
        if (PopPart.NoAction > 0) return;
        ShowPartValues();
        GlobalStuff::StopPlayingAndWait();
        SetFocus();
    });
}

void StyleEditor::txtBars_LostFocus()
{
    zel::guard("StyleEditor.txtBars.LostFocus", [this] {
        int32_t part = SelectedPart();
        SetFocus();
        if (part <= 0) return; // no variation: the control area's length is not the user's to change here
        int32_t offset = 0, length = 0;
        StyleGetPartBars(GlobalStuff::CurrentStyleId, &part, &offset, &length);
        const int32_t n = styleEditorNumber(txtBars.Text());
        // Text without a number arrives here as 0 and is refused like a typed 0. With a stored
        // length of 4, typing "abc" shows the message and puts "4" back into the box.
        if (n < 1) {
            plat::MsgBox("The variation must be at least 1 bar long");
            txtBars.Text(std::to_string(length));
            return;
        }
        if (n > kMaxPartBars) {
            plat::MsgBox("The variation can be at most " + std::to_string(kMaxPartBars) + " bars long");
            txtBars.Text(std::to_string(length));
            return;
        }
        // The handler runs whenever the field loses the focus, so an unchanged length has to end
        // here, before the questions and before an undo step is saved.
        if (n == length) return;
        int32_t fill = 0, fromStart = 0;
        // Only one of the two flags can become 1. Going from 4 to 8 bars asks about filling, and
        // Yes sets fill; going from 4 to 2 asks which end to cut, and No sets fromStart.
        if (n > length) {
            fill = plat::MsgBox("Do you want to fill the added bars with repeated sequences of the events that are "
                                "currently present in the variation?",
                                plat::MsgButtons::YesNo, "The new variation length is longer.") == plat::MsgAnswer::Yes
                       ? 1
                       : 0;
        } else {
            fromStart =
                plat::MsgBox("Do you want to remove bars from the end of the variation? Answer No to remove "
                             "bars from the beginning of the variation.",
                             plat::MsgButtons::YesNo, "The new variation length is shorter.") == plat::MsgAnswer::No
                    ? 1
                    : 0;
        }
        // The undo state must be saved before StyleSetPartBars, while the variation still has its
        // old bars. Saved afterwards, it would hold the new length and undo nothing.
        StyleSaveUndo(GlobalStuff::CurrentStyleId, ("Change length variation " + PopPart.Text()).c_str());
        StyleSetPartBars(GlobalStuff::CurrentStyleId, part, n, fill, fromStart);
        SmfSetDirty(GlobalStuff::CurrentStyleId + 100);
        ShowPartValues();
    });
}

void StyleEditor::txtTempo_LostFocus()
{
    zel::guard("StyleEditor.txtTempo.LostFocus", [this] {
        // The events of a style live in the sequence whose id is the style id plus 100, so style 3
        // uses sequence 103. Tempo and changed mark both belong to that sequence, not to the style
        // id.
        const int32_t seq = GlobalStuff::CurrentStyleId + 100;
        SmfSetTempo(seq, styleEditorNumber(txtTempo.Text()));
        SmfSetDirty(seq);
        // The box is refilled from the sequence and not from the typed text, so it shows the tempo
        // that is really stored after the write.
        txtTempo.Text(std::to_string(SmfGetTempo(seq)));
    });
}

void StyleEditor::btnTimesig_Action()
{
    zel::guard("StyleEditor.btnTimesig.Action", [this] {
        // A result other than 0 means the sequence holds at least one event that could be lost.
        // The message only informs: the dialog opens after it, and an empty sequence opens it
        // without a warning.
        if (SmfGetNextEventId(GlobalStuff::CurrentStyleId + 100, 0) != 0)
            plat::MsgBox("Warning, changing the Timesignature will erase all the MIDI events in the sequence.");
        Timesignature& dialog = Timesignature::instance();
        // The dialog is a shared instance, so callbacks left by another place that opened it are
        // cleared before it is shown. Otherwise they would still be set during this use.
        dialog.Applied = nullptr;
        dialog.ReturnFocus = nullptr;
        dialog.ShowModal();
        SetFocus();
    });
}

// --- The style wizard's start ---

void StyleEditor::btnWizard_Action()
{
    // Both the style and sequence 0 are offered for saving before anything is loaded, since the
    // wizard's sources replace them. Each Cancel, and each Yes whose save did not go through,
    // leaves the handler with nothing touched but the playback.
    zel::guard("StyleEditor.FileStyleWizard", [this] {
        using namespace GlobalStuff;
        StopPlayingAndWait();
        if (SmfIsDirty(CurrentStyleId + 100) == 1) {
            const plat::MsgAnswer a = plat::MsgBox("Style has been changed, do you want to save it?",
                                                   plat::MsgButtons::YesNoCancel, "Style changed");
            if (a == plat::MsgAnswer::Cancel) return;
            // A cancelled save dialog stops here: nothing is loaded over the unsaved style.
            if (a == plat::MsgAnswer::Yes && !SaveFileAs(2)) return;
        }
        if (SmfIsDirty(0) == 1) {
            const plat::MsgAnswer a = plat::MsgBox("Sequence has been changed, do you want to save it?",
                                                   plat::MsgButtons::YesNoCancel, "Sequence changed");
            if (a == plat::MsgAnswer::Cancel) return;
            if (a == plat::MsgAnswer::Yes && !SaveFileAs(1)) return;
        }
        if (!zel::styleWizardHooks().choose) {
            plat::MsgBox("The style wizard is not available in this version.");
            return;
        }
        // The choice steers the rest: 0 ends the start, 1 asks for a MIDI file, and 2 reads a
        // template, which names its own MIDI file. A template that cannot be read ends the start
        // as well.
        StyleWizardAction = zel::styleWizardHooks().choose();
        if (StyleWizardAction == 2) {
            plat::OpenFileDialog dlg;
            dlg.Title = "Load Template";
            dlg.Filter = {FileTypes::Template()};
            const std::optional<plat::FolderItem> file = dlg.ShowModal();
            if (!file || !FileExists(FileRef(file))) return;
            if (!ReadTemplate(*file)) return;
        }
        if (StyleWizardAction == 0) return;
        if (StyleWizardAction == 1) {
            // The reference is emptied first so that the test after OpenMidiFile can tell a chosen
            // file from a cancelled dialog. Without the reset, a file opened earlier would pass
            // for a new choice.
            OpenedMidiFile.reset();
            OpenMidiFile();
            if (!OpenedMidiFile) return;
        } else {
            const FileRef ref = plat::FolderItem::FromPath(TemplateMidiFile);
            if (ref && FileExists(ref)) {
                LoadMidiFile(ref, CurrentSeqId);
                OpenedMidiFile = ref;
                DisplaySequencerWindow(nullptr);
            } else {
                plat::MsgBox("MIDI file " + (ref ? ref->AbsolutePath() : TemplateMidiFile) + " does not exist.");
            }
        }
        if (zel::styleWizardHooks().run) zel::styleWizardHooks().run();
        ShowStyle();
    });
}

// The reason for a failure is both logged and shown here, so the caller only has to stop on false
// and needs no message of its own.
bool StyleEditor::ReadTemplate(const plat::FolderItem& file)
{
    std::string error;
    if (!zel::tmpl::readTemplateFile(file.AbsolutePath(), error)) {
        GlobalStuff::LogLine(1, "StyleEditor.ReadTemplate: " + error);
        plat::MsgBox(error);
        return false;
    }
    return true;
}

// --- Channel overview ---

void StyleEditor::soloRow(int32_t row, bool allNotesOff)
{
    // Every channel except row is muted and also silenced, because a mute alone does not end notes
    // that already sound. Controller 123 releases the notes, 120 cuts the remaining sound, and the
    // 0xE0 message centres the pitch bend: 64 * 128 + 0 = 8192. For channel 3 the status bytes are
    // 0xB3 and 0xE3.
    for (int32_t i = 0; i < 16; ++i) {
        if (i == row) {
            SetChannelMute(i, 0);
        } else {
            SetChannelMute(i, 1);
            MidiPortSendShort(0xB0 + i, 123, 0);
            MidiPortSendShort(0xB0 + i, 120, 0);
            MidiPortSendShort(0xE0 + i, 0, 64);
        }
        if (allNotesOff) GlobalStuff::AllNotesOff();
    }
}

// Finds the value a drag starts from, in this order: the value recorded so far while recording,
// the value of the stored event, and the knob's fallback when there is no event. A recorded value
// below 0 means that nothing has been recorded for the knob yet.
int32_t StyleEditor::knobStartValue(const CSeqElement& e)
{
    zel::ChannelKnob knob = zel::channelKnob(e.type, styleEditorChannel(e.channel));
    if (GlobalStuff::SequencerRecording && *knob.recorded >= 0) return *knob.recorded;
    if (*knob.eventId >= 1) {
        int32_t id = *knob.eventId, d1 = 0, d2 = 0, d3 = 0;
        // The id goes in by address, and an event that cannot be found comes back as -1. For a
        // controller event d1 is the controller number and d2 its value, which is why d2 is
        // returned.
        SmfGetEventDB(GlobalStuff::DefinedSeqId(), &id, &d1, &d2, &d3);
        if (id == -1)
            GlobalStuff::LogLine(1, std::string("Invalid eventId in StyleEditor.SeqView.MouseDown ") + knob.word);
        return d2;
    }
    return knob.fallback;
}

// Selects the row under the mouse and then acts by element type. The result is true only when the
// press runs to the end; a miss, a contextual click that removes events, and a press that opened
// the patch chooser all return false.
bool StyleEditor::SeqView_MouseDown(int32_t x, int32_t y)
{
    bool tracked = false;
    zel::guard("StyleEditor.SeqView.MouseDown", [&] {
        SetFocus();
        YMouseDown = y;
        // txtEdit_LostFocus ignores a hidden field, so a typed value can be stored only if the
        // field is still visible when the focus leaves it. That is why SetFocus comes before the
        // hiding.
        if (txtEdit.Visible()) txtEdit.Visible(false);
        ElementMouseDown = SeqView.GetElement(x, y, true);
        if (!ElementMouseDown || ElementMouseDown->channel < 0) return;
        // This copy shares ownership of the element, so it stays valid to the end of the handler
        // even if SeqView_MouseUp resets ElementMouseDown in the meantime.
        const auto e = ElementMouseDown;
        const int32_t r = e->channel;
        if (r != TrackNr) {
            if (!chkAllTracks.Value()) soloRow(r, true);
            SetTrack(r);
            SeqView.DrawType(2);
            if (e->type < 8) DisplayTrack();
        }
        if (plat::IsContextualClick()) {
            RemoveEvent(e);
            return;
        }
        // txtEdit_LostFocus reads this later to learn which row the typed number belongs to, so it
        // must be set before the field is shown.
        GlobalStuff::SelectedChannel = r;
        CSeqChannel& channel = styleEditorChannel(r);
        switch (e->type) {
        case 3: {
            GlobalStuff::StopPlayingAndWait();
            PatchEventId = channel.PatchEventId;
            StylePatchOpener opener;
            opener.Window = this;
            opener.SeqId = GlobalStuff::CurrentStyleId + 100;
            opener.EventId = PatchEventId;
            // In the simple view a row is a channel, not a track, so a new event first needs a
            // track, which AssignToTrack finds or takes into use. It returns -1 when there is
            // none. In the advanced view row and track have the same number.
            opener.NewEventChannel = [this, r] { return bSimple ? AssignToTrack(r) : r; };
            opener.EventAdded = [this] {
                if (bSimple) StyleSimplifyPrepare(GlobalStuff::CurrentStyleId, 1);
            };
            // The simple view hears the channel itself; the advanced view the track's destination.
            opener.AuditionChannel = [this, r] { return bSimple ? r : TrackDestination(r); };
            opener.AfterWrite = [this, r] {
                if (bSimple) StyleSyncAlternateControls(GlobalStuff::CurrentStyleId, r);
            };
            zel::patches::choosePatch(opener);
            SeqView.Refresh(true);
            return;
        }
        case 4:
        case 5:
        case 6:
            // A program number can be typed without an existing event, because txtEdit_LostFocus
            // then adds one. The bank numbers, types 5 and 6, are written through the program
            // event, so without it the field does not open.
            if (e->type == 4 || channel.PatchEventId > 0) {
                GlobalStuff::StopPlayingAndWait();
                ElementMousedownType = e->type;
                txtEdit.Left(SeqView.Left() + e->left);
                txtEdit.Top(SeqView.Top() + e->top - (bSimple ? 144 : 0));
                txtEdit.Width(e->width);
                txtEdit.Text(e->caption);
                // The whole caption is selected, so the first typed digit replaces the old number
                // instead of being added to it.
                txtEdit.SelStart(0);
                txtEdit.SelLength(int(e->caption.size()));
                txtEdit.Visible(true);
                txtEdit.SetFocus();
            }
            break;
        default:
            if (styleKnobType(e->type)) {
                // Together with YMouseDown this fixes the starting point of the drag. SetKnob
                // works out each new value from these two and not from the previous step.
                ValueMouseDown = knobStartValue(*e);
                SeqViewX = x;
                SeqViewY = y;
            }
            break;
        }
        tracked = true;
    });
    return tracked;
}

void StyleEditor::SeqView_MouseDrag(int32_t x, int32_t y)
{
    zel::guard("Sequencer.SeqView.MouseDrag", [&] {
        // The press stored its own point for a knob, so a drag event without real movement writes
        // nothing and does not mark the style changed.
        if (!ElementMouseDown || (x == SeqViewX && y == SeqViewY)) return;
        SeqViewX = x;
        SeqViewY = y;
        SetKnob();
    });
}

void StyleEditor::SeqView_MouseUp(int32_t, int32_t)
{
    // Dropping the element ends the drag, since SeqView_MouseDrag and SetKnob both return without
    // one. The event list is rebuilt once here instead of at every step of the drag.
    ElementMouseDown.reset();
    SeqViewX = SeqViewY = -1;
    ListEvents();
}

void StyleEditor::SeqView_MouseMove(int32_t x, int32_t y)
{
    zel::guard("Sequencer.SeqView.MouseMove", [&] { DisplayInfo(SeqView.GetElement(x, y, true)); });
}

void StyleEditor::SeqView_MouseExit()
{
    zel::guard("Sequencer.SeqView.MouseExit", [this] {
        plat::Graphics& g = lblInfo.Graphics();
        g.ForeColor(plat::Color(0xCC, 0xCC, 0xCC));
        // The fill stays 2 pixels inside each edge, so the frame drawn by lblInfo_Paint survives.
        // A label 100 wide is filled from 2 to 98.
        g.FillRect(2, 2, lblInfo.Width() - 4, lblInfo.Height() - 4);
    });
}

bool StyleEditor::SeqView_MouseWheel(int32_t x, int32_t y, int32_t, int32_t deltaY)
{
    bool consumed = true;
    zel::guard("StyleEditor.SeqView.MouseWheel", [&] {
        const auto e = SeqView.GetElement(x, y, true);
        if (!e) return;
        consumed = false;
        // Only the direction of the wheel counts, so a deltaY of 5 still moves the knob by 1. The
        // value -1 in the call below tells ElementSetValue to use the step.
        const int32_t step = deltaY > 0 ? 1 : deltaY < 0 ? -1 : 0;
        if (styleKnobType(e->type)) ElementSetValue(e, step, -1);
    });
    return consumed;
}

bool StyleEditor::lblTrackNr_MouseDown(int32_t index)
{
    zel::guard("StyleEditor.lblTrackNr.MouseDown", [&] {
        // The simple view shows only rows 8 to 15, so label 2 selects row 10, while label 8 would
        // give 16 and is refused below.
        const int32_t r = bSimple ? index + 8 : index;
        if (r < 0 || r > 15) return; // the blank labels of the simple view select nothing
        if (!chkAllTracks.Value()) soloRow(r, false);
        TrackNr = r;
        SeqView.DrawType(2);
        DisplayTrack();
    });
    return false;
}

void StyleEditor::lblInfo_Paint()
{
    GlobalStuff::DrawRect(lblInfo.Graphics(), 0, 0, lblInfo.Width(), lblInfo.Height(), plat::Color(0xDD, 0xDD, 0xDD));
}

void StyleEditor::DisplayInfo(const std::shared_ptr<CSeqElement>& element)
{
    zel::guard("StyleEditor.DisplayInfo", [&] {
        if (!element) return;
        plat::Graphics& g = lblInfo.Graphics();
        g.ForeColor(plat::Color(0xCC, 0xCC, 0xCC));
        g.FillRect(2, 2, lblInfo.Width() - 4, lblInfo.Height() - 4);
        // The recorded value is asked for only for the element being dragged. The comparison uses
        // the index, because the element under the mouse may be another object for the same place.
        const bool recording =
            GlobalStuff::SequencerRecording && ElementMouseDown && ElementMouseDown->index == element->index;
        g.ForeColor(plat::Color(0, 0, 0));
        g.DrawString(SeqView.GetInfo(element->index, recording, true), 3, g.TextHeight() - 2);
    });
}

void StyleEditor::SetKnob()
{
    zel::guard("SeqView.SetKnob", [this] {
        if (!ElementMouseDown || !styleKnobType(ElementMouseDown->type)) return;
        // Screen positions grow downwards, so moving up raises the value: a start of 64 pressed at
        // y 200 and dragged to 190 gives 64 + 200 - 190 = 74. As the sum starts from the press
        // each time, going back to that point restores the old value, even after the clamp held it
        // at 0 or 127.
        ElementSetValue(ElementMouseDown, -1, std::clamp(ValueMouseDown + YMouseDown - SeqViewY, 0, 127));
    });
}

// Sets a knob to value, or moves it by step when value is negative. The new value is sent to the
// destination channel at once, and then it is either kept as a recorded value or stored in the
// row's event, which is added if there is none.
void StyleEditor::ElementSetValue(const std::shared_ptr<CSeqElement>& element, int32_t step, int32_t value)
{
    zel::guard("SeqView.ElementSetValue", [&] {
        if (!element || element->channel < 0 || element->channel > 15 || !styleKnobType(element->type)) return;
        const int32_t row = element->channel;
        int32_t track = row;
        if (bSimple) {
            // A negative track means that the channel has none in use yet. AssignToTrack then
            // tries to take one, and if that fails too, nothing is sent or stored.
            track = GlobalStuff::SimpleChanToTrack(0, row);
            if (track < 0) track = AssignToTrack(row);
            if (track < 0) return;
        }
        const int32_t seq = GlobalStuff::DefinedSeqId();
        zel::ChannelKnob knob = zel::channelKnob(element->type, styleEditorChannel(row));
        int32_t id = *knob.eventId, controller = knob.controller, current = knob.fallback, extra = 0, tick = 0;
        if (id > 0) {
            SmfGetEventDB(seq, &id, &controller, &current, &extra);
            if (id == -1) {
                GlobalStuff::LogLine(1, "Invalid eventId in GlobalStuff.ElementSetValue");
                // The call above may have written over these variables, so the knob's own values
                // are put back. As id is now -1, the code further down adds a fresh event in place
                // of the lost one.
                controller = knob.controller;
                current = knob.fallback;
                extra = 0;
            } else {
                tick = SmfGetEventTicks(seq, id);
            }
        }
        // An event in the first bar belongs to the control area, a later one to the selected variation.
        const int32_t part = SmfTicksToBars(seq, tick) <= 1 ? 0 : SelectedPart();
        Track.GetTrack(GlobalStuff::CurrentStyleId, part, row);
        if (Track.DestChan < 0) {
            // Without a chosen destination it is derived from the row: 0 becomes 8, 1 becomes 15,
            // 2 becomes 10, and rows 8 to 15 keep their number. The result is always 8 to 15,
            // which the pop-up lists from index 0, so 15 selects entry 7.
            int32_t d = row;
            if (d == 1)
                d = 15;
            else if (d < 8)
                d += 8;
            Track.DestChan = d;
            popDestChanControlArea.ListIndex(d - 8);
        }
        // MIDI data bytes end at 127, so the clamp must come before both the send and the store. A
        // step of 1 from 127 stays at 127.
        const int32_t next = std::clamp(value >= 0 ? value : current + step, 0, 127);
        MidiPortSendShort(176 + Track.DestChan, controller, next);
        // While recording, the value goes only into the channel's recorded field, which
        // knobStartValue reads first. Outside recording, the id of a new event is written back
        // through knob.eventId, so the next turn changes that event instead of adding a second
        // one.
        if (GlobalStuff::SequencerRecording) {
            *knob.recorded = next;
        } else if (id < 1) {
            *knob.eventId = SmfAddEventNoPointer(seq, 0, 176 + track, controller, next, extra, "");
            if (bSimple) StyleSimplifyPrepare(GlobalStuff::CurrentStyleId, 1);
            SmfSetDirty(GlobalStuff::CurrentStyleId + 100);
            SeqView.Refresh(true);
        } else {
            SmfSetEventDB(seq, id, controller, next, extra);
            SmfSetDirty(GlobalStuff::CurrentStyleId + 100);
        }
        if (bSimple) StyleSyncAlternateControls(GlobalStuff::CurrentStyleId, row);
        SeqView.DrawElement(element->index, false, true);
        DisplayInfo(element);
    });
}

void StyleEditor::RemoveEvent(const std::shared_ptr<CSeqElement>& element)
{
    zel::guard("SeqView.RemoveEvent", [&] {
        if (!element || element->channel < 0) return;
        const int32_t row = element->channel;
        CSeqChannel& r = styleEditorChannel(row);
        const int32_t seq = GlobalStuff::DefinedSeqId();
        bool deleted = false;
        // The id is taken by value because SmfDeleteEvent gets its address, so whatever it writes
        // there cannot reach the channel's own fields. Ids below 1 stand for no event and are
        // skipped.
        const auto remove = [&](int32_t id) {
            if (id < 1) return;
            SmfDeleteEvent(seq, &id);
            deleted = true;
        };
        if (styleKnobType(element->type)) {
            remove(*zel::channelKnob(element->type, r).eventId);
        } else if (element->type == 3 || element->type == 4) {
            // Removing the program also removes both bank events, since a MIDI bank select only
            // takes effect with a following program change. An element of type 5 or 6 removes just
            // its own bank event.
            remove(r.PatchEventId);
            remove(r.MsbEventId);
            remove(r.LsbEventId);
        } else if (element->type == 5) {
            remove(r.MsbEventId);
        } else if (element->type == 6) {
            remove(r.LsbEventId);
        }
        // When the row had no such event, the style is left unmarked and the display is not
        // rebuilt.
        if (!deleted) return;
        SmfSetDirty(GlobalStuff::CurrentStyleId + 100);
        if (bSimple) StyleSyncAlternateControls(GlobalStuff::CurrentStyleId, row);
        ShowPartValues();
        DisplayInfo(element);
        GlobalStuff::SequencerSendChannels();
    });
}

// Returns the track that carries a channel of the simple view and selects it, taking a new one
// into use when the channel has none. A number outside 0 to 15 counts as a failure and gives -1,
// which callers must test before they add it to a status byte.
int32_t StyleEditor::AssignToTrack(int32_t channel)
{
    int32_t t = -1;
    zel::guard("StyleEditor.AssignToTrack", [&] {
        t = GlobalStuff::SimpleChanToTrack(0, channel);
        if (t < 0) {
            t = StyleGetSimpleTrackNrNew(GlobalStuff::CurrentStyleId, channel);
            if (t < 0 || t > 15) {
                t = -1;
                return;
            }
            SetTrack(t);
            StyleTrackUpdate(GlobalStuff::CurrentStyleId, SelectedPart(), t, -2, 0, 0, "");
        } else {
            SetTrack(t);
        }
    });
    return t;
}

// --- Patch and bank entry, the view switch ---

void StyleEditor::txtEdit_LostFocus()
{
    zel::guard("StyleEditor.txtEdit.LostFocus", [this] {
        // A hidden field has nothing to store. This also ends a second call that hiding the field
        // on the next line may cause.
        if (!txtEdit.Visible()) return;
        txtEdit.Visible(false);
        const int32_t row = GlobalStuff::SelectedChannel;
        if (row < 0 || row > 15) return;
        const int32_t v = styleEditorNumber(txtEdit.Text());
        if (v < 0 || v > 127) return;
        const int32_t seq = GlobalStuff::DefinedSeqId();
        CSeqChannel& c = styleEditorChannel(row);
        int32_t program = 0, msb = 0, lsb = 0;
        // Without bank events, a typed program is written on its own. Otherwise the program and
        // both bank numbers are read, one of them is replaced and all three are written back: 10,
        // 8, 0 with 20 typed as type 5 becomes 10, 20, 0.
        if (ElementMousedownType == 4 && c.MsbEventId == 0 && c.LsbEventId == 0) {
            if (c.PatchEventId > 0) {
                SmfSetEventValue1(seq, c.PatchEventId, std::to_string(v).c_str());
            } else if (bSimple) {
                const int32_t t = AssignToTrack(row);
                if (t < 0) return;
                SetTrack(t);
                SmfAddEventNoPointer(seq, 0, 192 + t, v, 0, 0, "");
                StyleSimplifyPrepare(GlobalStuff::CurrentStyleId, 1);
            } else {
                SmfAddEventNoPointer(seq, 0, 192 + row, v, 0, 0, "");
            }
            program = v;
        } else {
            if (c.PatchEventId <= 0) return;
            SmfGetPatchMsbLsb(seq, c.PatchEventId, &program, &msb, &lsb);
            if (ElementMousedownType == 4) program = v;
            if (ElementMousedownType == 5) msb = v;
            if (ElementMousedownType == 6) lsb = v;
            SmfSetPatchMsbLsb(seq, c.PatchEventId, program, msb, lsb);
        }
        // A typed patch or bank is a change of the style like any other.
        SmfSetDirty(GlobalStuff::CurrentStyleId + 100);
        // The destination comes from the control area's pop-up, then from the variation's pop-up,
        // and last from the row number, where 1 becomes 15 and 3 becomes 11. If the control area
        // had none, the result is also stored there as part 0, so the next entry finds it.
        int32_t d = 0;
        if (popDestChanControlArea.ListIndex() >= 0) {
            d = popDestChanControlArea.ListIndex() + 8;
        } else {
            if (popDestChan.ListIndex() >= 0)
                d = popDestChan.ListIndex() + 8;
            else if (row == 1)
                d = 15;
            else if (row < 8)
                d = row + 8;
            else
                d = row;
            StyleTrackUpdate(GlobalStuff::CurrentStyleId, 0, row, 2, d, 0, "");
            popDestChanControlArea.ListIndex(d - 8);
        }
        // The order matters: a synthesizer takes the two bank numbers, controllers 0 and 32, into
        // account when the program change arrives. Sent first, the program change would pick the
        // sound from the old bank.
        MidiPortSendShort(176 + d, 0, std::clamp(msb, 0, 127));
        MidiPortSendShort(176 + d, 32, std::clamp(lsb, 0, 127));
        MidiPortSendShort(192 + d, std::clamp(program, 0, 127), 0);
        if (bSimple) StyleSyncAlternateControls(GlobalStuff::CurrentStyleId, row);
        SeqView.Refresh(true);
        ListEvents();
    });
}

void StyleEditor::btnAdvanced_Action()
{
    if (bSimple) {
        bSimple = false;
        Width(847);
        Height(460);
        btnWizard.Top(420);
        btnWizard.Left(533);
        btnAdvanced.Top(420);
        btnAdvanced.Left(722);
        btnAdvanced.Caption("Simple");
    } else {
        bSimple = true;
        Width(490);
        Height(356);
        btnWizard.Top(320);
        btnWizard.Left(25);
        btnAdvanced.Top(320);
        btnAdvanced.Left(353);
        btnAdvanced.Caption("Advanced");
        // The simple view has no rows below 8, so a selection there would point at a track that
        // cannot be seen. SetTrack needs a variation, so without one only the number changes.
        if (TrackNr < 8) {
            TrackNr = 9;
            if (PopPart.ListIndex() >= 0) SetTrack(TrackNr);
        }
    }
    // Controls right of or below 486 pixels belong to the advanced view.
    for (int i = 0; i < ControlCount(); ++i) {
        plat::Control* c = Control(i);
        // The two named controls are left out because their visibility does not depend on the
        // view; the loop would otherwise show or hide them by their position.
        if (!c || c == &PopupButton || c == &txtEdit1) continue;
        if (c->Left() > 486 || c->Top() > 486) c->Visible(!bSimple);
    }
    if (PopPart.ListIndex() >= 0) ShowPartValues();
}

// --- Track parameters and mutes ---

void StyleEditor::ParameterChanged(int32_t code, int32_t value, const std::string& text, int32_t noAction,
                                   const char* place)
{
    zel::guard(place, [&] {
        // The pop-ups and the drum box hand the focus back to the window, also after a change by the program.
        const zel::ScopeExit focus([this, code] {
            if (code != 1) SetFocus();
        });
        // A value set by the program must not be written back into the style. The focus guard
        // above still runs on this return and on the next one.
        if (noAction > 0) return;
        const int32_t part = SelectedPart();
        if (part <= 0) return;
        SmfSetDirty(GlobalStuff::CurrentStyleId + 100);
        // A pop-up without a selection reports -1, which max turns into 0, its first entry.
        StyleTrackUpdate(GlobalStuff::CurrentStyleId, part, TrackNr, code, value,
                         std::max(PopApplyParts.ListIndex(), 0), text.c_str());
        if (code == 2) {
            // The new destination shows in the whole editor; a change the display makes refreshes nothing, so
            // the refresh ends after one round.
            SetTrack(TrackNr);
            ShowStyle();
        }
    });
}

void StyleEditor::MuteChanged(int32_t noAction, const char* place)
{
    zel::guard(place, [&] {
        if (noAction > 0) return;
        // The box has already changed on the screen at this point, so DisplayTrack is needed to
        // take back a click that cannot be stored.
        if (!TrackDefined()) {
            // Nothing to write into: the boxes show the track as it stands again.
            DisplayTrack();
            return;
        }
        SmfSetDirty(GlobalStuff::CurrentStyleId + 100);
        UpdateTrack(0);
    });
}

void StyleEditor::CheckAll(plat::ControlArray<CCheckBox>& boxes, bool value)
{
    // The boxes change without firing their own handlers, so the track is written once, after the
    // last box, and not once for each box with the set half changed.
    for (auto& b : boxes)
        b->SetValueNoAction(value);
    MuteChanged(0, "StyleEditor.CheckAll");
}
