// The bar-range dialogs of the clipboard and of whole bars: cut/copy, paste/import, delete/insert/clear bars.

#include "bar_tools/BarRangeDialogs.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "core/ViewRegistry.h"
#include "documents/Documents.h"

#include "engine/tqseq.h"
#include "platform/Dialogs.h"
#include "platform/PopupMenu.h"
#include "platform/System.h"

#include <optional>

namespace {

// The list index of a pop-up menu of the view of that code while it is the current view.
std::optional<int> currentViewMenuIndex(zel::WindowCode code, const std::string& name)
{
    // An empty result means the view is not the current one, has no window yet or lacks such a
    // menu. seqCopy's open handler relies on this to try one view after another.
    if (!zel::isCurrentWindow(code)) return std::nullopt;
    zel::View* view = zel::existingView(code);
    if (!view) return std::nullopt;
    plat::Window& w = view->ViewWindow();
    // The menu is found by its control name, so renaming the control in its view makes this search
    // come back empty. A control of that name but another type is passed over.
    for (int i = 0; i < w.ControlCount(); ++i) {
        plat::Control* c = w.Control(i);
        if (c && c->Name() == name)
            if (auto* menu = dynamic_cast<plat::PopupMenu*>(c)) return menu->ListIndex();
    }
    return std::nullopt;
}

// The style editor's part while it is the current view.
std::optional<zel::EditedPart> editedStylePart()
{
    // Callers must handle an empty result: they fall back to part 1 and to track 9, counted from
    // 0, which is channel 10.
    const zel::View* editor = zel::existingView(zel::WindowCode::StyleEditor);
    return editor ? editor->EditedStylePart() : std::nullopt;
}

void placeClipLabel(plat::StaticText& label, const char* text, int left, int top, int width)
{
    // The height is fixed at 20, so a label holds one line.
    label.SetBounds(left, top, width, 20);
    label.Text(text);
}

} // namespace

// --- Cut and copy events ---

seqCopy::seqCopy()
    : BarRangeDialog(652, 286), lblInclude(this, "lblInclude"), lblBars(this, "lblBars"), lblThru(this, "lblThru"),
      lblChannels(this, "lblChannels"), btnIncludeAll(this, "btnIncludeAll"), btnIncludeNone(this, "btnIncludeNone"),
      txtFrom(this, "txtFrom"), txtThru(this, "txtThru"), chkChannel(this, "chkChannel"), chkNotes(this, "chkNotes"),
      chkControllers(this, "chkControllers"), chkPatches(this, "chkPatches"), chkWheel(this, "chkWheel"),
      chkLyrics(this, "chkLyrics"), chkChords(this, "chkChords"), chkStyles(this, "chkStyles"),
      chkVoices(this, "chkVoices"), chkSysEx(this, "chkSysEx"), chkTempo(this, "chkTempo"),
      chkAfterTouch(this, "chkAfterTouch"), chkText(this, "chkText"), chkMarkers(this, "chkMarkers"),
      chkParts(this, "chkParts"), chkTimesign(this, "chkTimesign"), chkMelody(this, "chkMelody"),
      popControllerType(this, "popControllerType")
{
    placeClipLabel(lblInclude, "Include:", 20, 20, 66);
    btnIncludeAll.SetBounds(92, 20, 51, 20);
    btnIncludeAll.Caption("All");
    btnIncludeNone.SetBounds(162, 20, 51, 20);
    btnIncludeNone.Caption("None");
    placeClipLabel(lblBars, "Bars:", 20, 60, 45);
    txtFrom.SetBounds(71, 60, 51, 22);
    txtFrom.Text("1");
    // Bars 1 to 9999 are the starting range, meant to take in the whole song unless the user
    // narrows it.
    placeClipLabel(lblThru, "Thru", 132, 60, 40);
    txtThru.SetBounds(178, 59, 51, 22);
    txtThru.Text("9999");
    placeClipLabel(lblChannels, "Channels:", 20, 94, 70);
    // This box is the pattern for the other fifteen, which are placed from its bounds when the
    // dialog opens. With four to a row, channel 5 lands at left 92, top 114.
    chkChannel->SetBounds(92, 94, 42, 20);
    chkChannel->Caption("1");
    chkChannel->Value(true);
    // Tops of the eight rows, 32 apart. The table below names a row by its index here, so
    // Aftertouch with row 4 sits at top 148.
    const int rows[] = {20, 52, 84, 116, 148, 180, 212, 244};
    struct Place
    {
        plat::CheckBox* box;
        const char* caption;
        int left, row, width;
    };
    const Place places[] = {{&chkNotes, "Notes", 298, 0, 100},
                            {&chkControllers, "Controllers", 298, 1, 100},
                            {&chkPatches, "Patches", 298, 2, 100},
                            {&chkWheel, "Wheel", 298, 3, 100},
                            {&chkAfterTouch, "Aftertouch", 298, 4, 100},
                            {&chkLyrics, "Lyrics", 298, 5, 100},
                            {&chkText, "Text", 298, 6, 100},
                            {&chkMarkers, "Markers", 298, 7, 100},
                            {&chkChords, "Chords", 486, 0, 150},
                            {&chkStyles, "Styles", 486, 1, 150},
                            {&chkParts, "Parts", 486, 2, 150},
                            {&chkVoices, "Multivoices", 486, 3, 150},
                            {&chkMelody, "Melody", 486, 4, 150},
                            {&chkSysEx, "System Exclusive", 486, 5, 150},
                            {&chkTempo, "Tempo", 486, 6, 150},
                            {&chkTimesign, "Timesign", 486, 7, 150}};
    // Each kind starts checked; the open handler narrows the choice afterwards.
    for (const Place& p : places) {
        p.box->SetBounds(p.left, rows[p.row], p.width, 20);
        p.box->Caption(p.caption);
        p.box->Value(true);
    }
    // The controller menu belongs to the Controllers box: it stands to its right, on the same row.
    popControllerType.SetBounds(402, 51, 66, 20);
    PlaceButtons(49, 146, 244);
    // Cancel needs no handler here, as the base constructor has already given it one that closes
    // the window.
    btnOK.Action = [this] { btnOK_Action(); };
    btnIncludeAll.Action = [this] { btnIncludeAll_Action(); };
    btnIncludeNone.Action = [this] { btnIncludeNone_Action(); };
}

std::array<plat::CheckBox*, 16> seqCopy::KindBoxes()
{
    // The order is a contract with the engine call: a box's place here is its place in the kinds
    // string. It differs from the order on screen, where Aftertouch is fifth in its column but
    // comes eleventh here. Moving an entry would make the engine copy the wrong kind.
    return {&chkNotes, &chkControllers, &chkPatches,    &chkWheel, &chkLyrics,  &chkChords, &chkStyles,   &chkVoices,
            &chkSysEx, &chkTempo,       &chkAfterTouch, &chkText,  &chkMarkers, &chkParts,  &chkTimesign, &chkMelody};
}

void seqCopy::Event_Open()
{
    zel::guard("seqCopy.Open", [this] {
        // This has to come first, because the code below reaches for all sixteen boxes and only
        // the first exists until now.
        MakeChannelBoxes(chkChannel);
        // Row 0 takes every controller, which puts controller c at row c + 1: controller 7 is row
        // 8. The row index itself goes to the engine.
        popControllerType.AddRow("All");
        for (int c = 0; c < 128; ++c)
            popControllerType.AddRow(std::to_string(c));
        popControllerType.ListIndex(0);
        // A style's track has no use for the song's kinds, and its bars and channel follow from
        // the edited part, so those controls are hidden. They keep their values, and Call() still
        // reads them.
        if (StyleMode()) {
            for (plat::Control* c : std::initializer_list<plat::Control*>{
                     &lblInclude, &btnIncludeAll, &btnIncludeNone, &lblChannels, &lblBars, &lblThru, &txtFrom, &txtThru,
                     &popControllerType, &chkLyrics, &chkText, &chkMarkers, &chkChords, &chkStyles, &chkParts,
                     &chkVoices, &chkMelody, &chkTimesign})
                c->Visible(false);
            for (int i = 0; i < 16; ++i)
                chkChannel(i)->Visible(false);
            // These seven kinds occupy rows 0 to 6 across the two columns, so moving them to one
            // left edge stacks them without gaps or overlaps.
            for (plat::CheckBox* b :
                 {&chkNotes, &chkControllers, &chkPatches, &chkWheel, &chkAfterTouch, &chkSysEx, &chkTempo})
                b->Left(20);
            btnOK.Top(btnOK.Top() + 10);
            btnCancel.Top(btnCancel.Top() + 10);
            // The window shrinks to fit around the moved buttons, which must therefore be placed
            // before this.
            Width(btnCancel.Left() + btnCancel.Width() + 20);
            Height(btnCancel.Top() + btnCancel.Height() + 20);
            const auto part = editedStylePart();
            int32_t number = part ? part->part : 1, offset = 0, length = 0;
            // The engine fills in where the part lies within the style's sequence. The offset
            // counts from 0 and the fields from 1, so offset 8 with length 4 gives bars 9 to 12.
            StyleGetPartBars(GlobalStuff::CurrentStyleId, &number, &offset, &length);
            txtFrom.Text(std::to_string(offset + 1));
            txtThru.Text(std::to_string(offset + length));
            const int32_t track = part ? part->track : 9;
            // Exactly one channel stays checked, the track being edited.
            for (int i = 0; i < 16; ++i)
                chkChannel(i)->Value(i == track);
        }
        // Channels as the current view shows them.
        if (const auto x = currentViewMenuIndex(zel::WindowCode::EventList, "popIncludeChannels")) {
            // Row 0 of the event list's menu shows all channels and row n shows channel n, so row
            // 3 checks only the third box.
            for (int i = 0; i < 16; ++i)
                chkChannel(i)->Value(*x == 0 || *x == i + 1);
        } else if (const auto r = currentViewMenuIndex(zel::WindowCode::PianoRoll, "popRollChannel")) {
            // The piano roll's menu has no row for all channels: row 0 is already channel 1.
            for (int i = 0; i < 16; ++i)
                chkChannel(i)->Value(*r == i);
        } else if (const auto s = currentViewMenuIndex(zel::WindowCode::Staff, "popStaffChannel")) {
            // The staff menu has two leading rows, all channels and all but channel 10, so single
            // channels begin at row 2. Row 5 checks index 3, which is channel 4.
            for (int i = 0; i < 16; ++i)
                chkChannel(i)->Value(*s == 0 || (*s == 1 && i != 9) || *s == i + 2);
        }
        // Kinds: as the event list's type filter shows them, else notes alone.
        const auto types = currentViewMenuIndex(zel::WindowCode::EventList, "popIncludeTypes");
        // With the event list unfiltered, the kinds stay as they are.
        if (types && *types == 0) return;
        for (plat::CheckBox* b : KindBoxes())
            b->Value(b == &chkNotes);
        // Outside the event list there is no filter to follow, and notes alone remain checked.
        if (!types) return;
        // One filter row can stand for several kinds: row 7 checks markers, text and lyrics
        // together. The case numbers are rows of the event list's menu and must change along with
        // it.
        switch (*types) {
        case 2:
            chkControllers.Value(true);
            break;
        case 3:
            chkPatches.Value(true);
            break;
        case 4:
            chkWheel.Value(true);
            chkAfterTouch.Value(true);
            break;
        case 5:
            chkTempo.Value(true);
            chkTimesign.Value(true);
            break;
        case 6:
            chkSysEx.Value(true);
            break;
        case 7:
            chkMarkers.Value(true);
            chkText.Value(true);
            chkLyrics.Value(true);
            break;
        case 8:
            chkChords.Value(true);
            break;
        case 9:
            chkStyles.Value(true);
            chkParts.Value(true);
            break;
        case 10:
            chkMelody.Value(true);
            break;
        default:
            break;
        }
    });
}

seqCopy::Args seqCopy::Call()
{
    // The values follow the field order of Args. The kinds string starts empty and is built below;
    // mode 2 cuts and 1 copies.
    Args a{StyleMode() ? GlobalStuff::CurrentStyleId + 100 : GlobalStuff::CurrentSeqId,
           FieldValue(txtFrom),
           FieldValue(txtThru),
           ChannelSelection(chkChannel),
           std::string(),
           popControllerType.ListIndex(),
           Type == "cut" ? 2 : 1};
    // A reversed range shrinks to its first bar: 8 thru 3 becomes 8 thru 8. A zero is left alone
    // so that the OK handler can still detect a missing bar.
    if (a.firstBar != 0 && a.lastBar != 0 && a.lastBar < a.firstBar) a.lastBar = a.firstBar;
    // Adds one digit per box, sixteen in all, in the order of KindBoxes().
    for (plat::CheckBox* b : KindBoxes())
        a.kinds += b->Value() ? '1' : '0';
    return a;
}

void seqCopy::btnOK_Action()
{
    zel::guard("seqCopy.btnOK.Action", [this] {
        const Args a = Call();
        // An empty or non-numeric field reads as 0. The check comes before anything is stopped or
        // changed, and the dialog stays open for a correction.
        if (a.firstBar == 0 || a.lastBar == 0) {
            plat::MsgBox("Bar from and bar thru must be specified");
            return;
        }
        StopPlayBeforeEdit();
        // Only a cut changes the style, so a copy gets no undo step and no refresh of the style
        // editor.
        const bool styleCut = StyleMode() && a.mode == 2;
        std::string description;
        if (styleCut) {
            const auto part = editedStylePart();
            description = "Cut events (" + (part ? part->name : std::string()) + ",Track " +
                          std::to_string((part ? part->track : 9) + 1) + ")";
            // One undo step holds the style's settings and the cut.
            StyleSaveUndoEdit(GlobalStuff::CurrentStyleId, description.c_str(), 1);
        }
        plat::SetMouseCursor(plat::AppCursor::Wait);
        SmfEditCopy(a.seq, a.firstBar, a.lastBar, a.channels.c_str(), a.kinds.c_str(), a.controller, a.mode);
        // The paste dialog takes its source sequence from this id.
        GlobalStuff::ClipBoardId = a.seq;
        plat::SetMouseCursor(plat::AppCursor::Arrow);
        // Ends the undo step begun above, with the same description. The two calls must stay
        // paired around the edit.
        if (styleCut) StyleSaveUndoEdit(GlobalStuff::CurrentStyleId, description.c_str(), 0);
        Close();
        GlobalStuff::DisplaySequencerWindow(nullptr);
        if (styleCut)
            if (zel::View* editor = zel::existingView(zel::WindowCode::StyleEditor)) editor->StyleContentsChanged();
    });
}

void seqCopy::btnIncludeAll_Action()
{
    zel::guard("seqCopy.btnIncludeAll.Action", [this] {
        // Works on hidden boxes too, and also puts the controller menu back to its row for all
        // controllers.
        for (int i = 0; i < 16; ++i)
            chkChannel(i)->Value(true);
        for (plat::CheckBox* b : KindBoxes())
            b->Value(true);
        popControllerType.ListIndex(0);
    });
}

void seqCopy::btnIncludeNone_Action()
{
    zel::guard("seqCopy.btnIncludeNone.Action", [this] {
        // The controller menu keeps its row, which matters again once Controllers is checked.
        for (int i = 0; i < 16; ++i)
            chkChannel(i)->Value(false);
        for (plat::CheckBox* b : KindBoxes())
            b->Value(false);
    });
}

// --- Paste and import ---

seqPaste::seqPaste()
    : BarRangeDialog(300, 158), StaticText1(this, "StaticText1"), lblChannel(this, "lblChannel"),
      txtBar(this, "txtBar"), popChannel(this, "popChannel")
{
    placeClipLabel(StaticText1, "Insert at bar:", 20, 22, 100);
    txtBar.SetBounds(130, 21, 51, 22);
    placeClipLabel(lblChannel, "Channel:", 20, 58, 100);
    popChannel.SetBounds(130, 56, 110, 22);
    PlaceButtons(63, 160, 112);
    btnOK.Action = [this] { btnOK_Action(); };
}

void seqPaste::Event_Open()
{
    zel::guard("seqPaste.Open", [this] {
        // With this row at index 0, the index of every other row is its channel number, and Call()
        // can pass it on unconverted.
        popChannel.AddRow("Unchanged");
        for (int c = 1; c <= 16; ++c)
            popChannel.AddRow(std::to_string(c));
        popChannel.ListIndex(0);
        if (StyleMode()) {
            // In a style the bar counts from the start of the variation, so 1 is its first bar.
            txtBar.Text("1");
            lblChannel.Visible(false);
            popChannel.Visible(false);
            // The buttons take the channel row's place.
            const int rise = lblChannel.Top() - StaticText1.Top();
            btnOK.Top(btnOK.Top() - rise);
            btnCancel.Top(btnCancel.Top() - rise);
            Height(Height() - rise);
            const auto part = editedStylePart();
            // The hidden menu still supplies the channel. Tracks count from 0 and rows from 1, so
            // track 9 selects row 10.
            popChannel.ListIndex((part ? part->track : 9) + 1);
        }
    });
}

seqPaste::Args seqPaste::Call() const
{
    // The target depends on the current view, while the source is whatever sequence the clipboard
    // id names. Mode 2 imports and 1 pastes.
    return {StyleMode() ? GlobalStuff::CurrentStyleId + 100 : GlobalStuff::CurrentSeqId, GlobalStuff::ClipBoardId,
            FieldValue(txtBar), popChannel.ListIndex(), Type == "import" ? 2 : 1};
}

void seqPaste::btnOK_Action()
{
    zel::guard("seqPaste.btnOK.Action", [this] {
        // The controls are read once, before playback stops, and the rest works from this copy.
        const Args a = Call();
        StopPlayBeforeEdit();
        if (StyleMode()) {
            const auto part = editedStylePart();
            const std::string description = "Paste Track (Variation " + (part ? part->name : std::string()) +
                                            ", Track " + std::to_string(a.channel - 1) + ")";
            // One undo step holds the style's settings and the paste.
            StyleSaveUndoEdit(GlobalStuff::CurrentStyleId, description.c_str(), 1);
            int32_t variation = part ? part->part : 1, offset = 0, length = 0;
            // Gives the variation's place in the style's sequence, needed both to check the bar
            // and to convert it.
            StyleGetPartBars(GlobalStuff::CurrentStyleId, &variation, &offset, &length);
            // A bar outside the variation would land in a neighbouring one, so with a length of 4
            // only bars 1 to 4 are accepted.
            if (a.bar >= 1 && a.bar <= length) {
                // The paste takes the clipboard's first `length` bars; the clipboard keeps all of them.
                SmfEditDelete(a.source, length + 1, 99999, 4);
                // Converts the variation's bar to one of the whole sequence: offset 8 and bar 2
                // paste at bar 10.
                SmfEditPaste(a.target, a.source, offset + a.bar, a.channel, 1);
                // The engine counts tracks from 0 here, whereas the paste above takes a channel
                // from 1.
                StyleTrackUpdate(GlobalStuff::CurrentStyleId, variation, a.channel - 1, -2, 0, 0, "");
            } else {
                // A refused bar is only logged; the dialog closes as it does after a paste.
                GlobalStuff::LogLine(1, "Paste: bar " + std::to_string(a.bar) + " is not within the variation's " +
                                            std::to_string(length) + " bars");
            }
            // Runs on both paths, since the step was opened before the bar was checked.
            StyleSaveUndoEdit(GlobalStuff::CurrentStyleId, description.c_str(), 0);
            Close();
            if (zel::View* editor = zel::existingView(zel::WindowCode::StyleEditor)) editor->StyleContentsChanged();
            // What follows concerns the song alone.
            return;
        }
        SmfEditPaste(a.target, a.source, a.bar, a.channel, a.mode);
        // Comes after the paste so that it works on the sequence with the new events in it.
        GlobalStuff::LoadSequenceStyles(GlobalStuff::CurrentSeqId);
        Close();
        GlobalStuff::DisplaySequencerWindow(nullptr);
        GlobalStuff::DisplayMessageIfAny();
    });
}

// --- Delete, insert and clear bars ---

seqDelete::seqDelete()
    : BarRangeDialog(300, 178), label1(this, "label1"), label2(this, "label2"), txtBar1(this, "txtBar1"),
      txtBar2(this, "txtBar2")
{
    Title("Delete events");
    // The labels stay blank here because one instance serves three modes; their wording is set on
    // activation, when Type is known.
    placeClipLabel(label1, "", 20, 22, 127);
    label1.TextAlign(2);
    txtBar1.SetBounds(159, 21, 53, 22);
    placeClipLabel(label2, "", 20, 58, 127);
    label2.TextAlign(2);
    txtBar2.SetBounds(159, 57, 53, 22);
    PlaceButtons(63, 160, 128);
    btnOK.Action = [this] { btnOK_Action(); };
}

std::string seqDelete::TitleForType() const
{
    // Any Type other than insert and clear gets the delete title.
    if (Type == "insert") return "Insert Bars";
    if (Type == "clear") return "Clear Bars";
    return "Delete Bars";
}

void seqDelete::Event_Activate()
{
    // Replaces the base handler, so it has to set the title itself. It runs before the window
    // shows and again on each activation, which keeps the wording in step with Type.
    zel::guard("seqDelete.Activate", [this] {
        Title(TitleForType());
        const bool insert = Type == "insert";
        label1.Text(insert ? "Insert At Bar:" : "From:");
        label2.Text(insert ? "Number Of Bars:" : "Thru:");
    });
}

seqDelete::Args seqDelete::Call() const
{
    // An unknown Type gives mode 0. The second field changes meaning with the mode: 5 and 3 on
    // insert mean three bars at bar 5, while on delete and clear the second number is the last
    // bar.
    const int32_t mode = Type == "delete" ? 1 : Type == "insert" ? 2 : Type == "clear" ? 3 : 0;
    return {GlobalStuff::CurrentSeqId, FieldValue(txtBar1), FieldValue(txtBar2), mode};
}

void seqDelete::btnOK_Action()
{
    zel::guard("seqDelete.btnOK.Action", [this] {
        const Args a = Call();
        // Playback has to end before the bars shift under it; the views are redrawn only once the
        // edit is done and the dialog closed.
        StopPlayBeforeEdit();
        SmfEditDelete(a.seq, a.bar1, a.bar2, a.mode);
        Close();
        GlobalStuff::DisplaySequencerWindow(nullptr);
        GlobalStuff::DisplayMessageIfAny();
    });
}
