// The bar-range dialogs that change events in place: adjust, switch channels, quantize, humanize, slide,
// transpose and process bar triggers.

#include "bar_tools/BarRangeDialogs.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "core/ViewRegistry.h"
#include "instruments/KeyName.h"

#include "engine/tqseq.h"

namespace {

void placeLabel(plat::StaticText& label, const char* text, int left, int top, int width)
{
    label.SetBounds(left, top, width, 20);
    label.Text(text);
}

// A field is 22 high and a label 20, so callers put the field one pixel above its label to keep
// the two centred on one line: a label at top 20 goes with a field at 19.
void placeField(plat::EditField& field, const char* text, int left, int top)
{
    field.SetBounds(left, top, 51, 22);
    field.Text(text);
}

// Sets up box 0 of the array only. The dialogs call MakeChannelBoxes in Event_Open, and only after
// that do they address the boxes 0 to 15.
void placeFirstChannelBox(plat::ControlArray<plat::CheckBox>& boxes, int left, int top)
{
    boxes->SetBounds(left, top, 42, 20);
    boxes->Caption("1");
    boxes->Value(true);
}

// Adds the rows "All", then "0" to "127", and selects "All".
void fillControllerRows(PopUpMenuTq& menu)
{
    // "All" takes row 0, so a controller's row is its number plus one: controller 7 stands in row
    // 8. Callers that pass on the ListIndex pass this shifted number.
    menu.AddRow("All");
    for (int c = 0; c < 128; ++c)
        menu.AddRow(std::to_string(c));
    menu.ListIndex(0);
}

// After an edit of the song: the dialog closes and every song view shows the change.
void closeAndRedisplay(plat::Window& dialog)
{
    dialog.Close();
    GlobalStuff::DisplaySequencerWindow(nullptr);
}

} // namespace

// --- Adjust events ---

seqAdjust::seqAdjust()
    : BarRangeDialog(332, 418), StaticText5(this, "StaticText5"), StaticText6(this, "StaticText6"),
      StaticText3(this, "StaticText3"), StaticText4(this, "StaticText4"), StaticText1(this, "StaticText1"),
      StaticText2(this, "StaticText2"), txtFrom1(this, "txtFrom1"), txtThru1(this, "txtThru1"),
      txtFrom(this, "txtFrom"), txtThru(this, "txtThru"), btnIncludeAll(this, "btnIncludeAll"),
      btnIncludeNone(this, "btnIncludeNone"), chkChannel(this, "chkChannel"), chkNotes(this, "chkNotes"),
      chkControllers(this, "chkControllers"), popControllerType(this, "popControllerType")
{
    // The new value range starts empty and has to be typed, while the bars start at 1 thru 9999, a
    // range meant to cover a whole song.
    placeLabel(StaticText5, "New Value Range", 20, 20, 110);
    placeField(txtFrom1, "", 140, 19);
    placeLabel(StaticText6, "Thru", 200, 20, 40);
    placeField(txtThru1, "", 245, 19);
    placeLabel(StaticText3, "Include:", 20, 62, 80);
    btnIncludeAll.SetBounds(111, 62, 51, 20);
    btnIncludeAll.Caption("All");
    btnIncludeNone.SetBounds(172, 62, 51, 20);
    btnIncludeNone.Caption("None");
    placeLabel(StaticText4, "Bars:", 20, 104, 80);
    placeField(txtFrom, "1", 111, 103);
    placeLabel(StaticText1, "Thru", 172, 104, 40);
    placeField(txtThru, "9999", 216, 103);
    placeLabel(StaticText2, "Channels:", 20, 155, 80);
    placeFirstChannelBox(chkChannel, 111, 155);
    chkNotes.SetBounds(111, 262, 120, 20);
    chkNotes.Caption("Notes");
    chkNotes.Value(true);
    chkControllers.SetBounds(111, 294, 110, 20);
    chkControllers.Caption("Controllers");
    chkControllers.Value(true);
    popControllerType.SetBounds(225, 292, 80, 22);
    PlaceButtons(84, 181, 360);
    btnOK.Action = [this] { btnOK_Action(); };
    btnIncludeAll.Action = [this] { btnIncludeAll_Action(); };
    btnIncludeNone.Action = [this] { btnIncludeNone_Action(); };
}

void seqAdjust::Event_Open()
{
    zel::guard("seqAdjust.Open", [this] {
        // The boxes have to exist before the All and None buttons can be pressed, because their
        // actions go through chkChannel(0) to chkChannel(15).
        MakeChannelBoxes(chkChannel);
        fillControllerRows(popControllerType);
    });
}

// Reads the controls into one Args value without touching the song. The list is positional, so its
// order has to follow the fields of Args; a swapped pair of integers would still compile.
seqAdjust::Args seqAdjust::Call() const
{
    // The check boxes become 1 or 0 for the engine. The controller type is the plain row number,
    // so 0 stands for all controllers and 8 for controller 7.
    return {GlobalStuff::CurrentSeqId,     FieldValue(txtFrom),      FieldValue(txtThru),
            ChannelSelection(chkChannel),  chkNotes.Value() ? 1 : 0, chkControllers.Value() ? 1 : 0,
            popControllerType.ListIndex(), FieldValue(txtFrom1),     FieldValue(txtThru1)};
}

void seqAdjust::btnOK_Action()
{
    zel::guard("seqAdjust.btnOK.action", [this] {
        // The values are read while the dialog is still open, and the local keeps the channel
        // string alive for as long as the engine uses the pointer from c_str.
        const Args a = Call();
        // Playing is stopped before the engine changes events, so this call has to stay ahead of
        // the edit in each of these dialogs.
        StopPlayBeforeEdit();
        SmfEditAdjust(a.seq, a.firstBar, a.lastBar, a.channels.c_str(), a.notes, a.controllers, a.controllerType,
                      a.newFirst, a.newLast);
        closeAndRedisplay(*this);
        // Comes last, so that a message left by the edit appears when the dialog has closed and
        // the views show the result.
        GlobalStuff::DisplayMessageIfAny();
    });
}

// Selects every channel and kind of event, but also empties both bar fields. An OK straight after
// it sends whatever FieldValue gives for empty text, not the 1 and 9999 the dialog opened with.
void seqAdjust::btnIncludeAll_Action()
{
    zel::guard("seqAdjust.btnIncludeAll.Action", [this] {
        txtFrom.Text("");
        txtThru.Text("");
        for (int i = 0; i < 16; ++i)
            chkChannel(i)->Value(true);
        chkNotes.Value(true);
        chkControllers.Value(true);
        popControllerType.ListIndex(0);
    });
}

// The counterpart of btnIncludeAll_Action: it empties the bar fields too and clears all check
// boxes, but leaves the controller menu on its row, so a chosen controller survives.
void seqAdjust::btnIncludeNone_Action()
{
    zel::guard("seqAdjust.btnIncludeNone.Action", [this] {
        txtFrom.Text("");
        txtThru.Text("");
        for (int i = 0; i < 16; ++i)
            chkChannel(i)->Value(false);
        chkNotes.Value(false);
        chkControllers.Value(false);
    });
}

// --- Switch channels ---

seqChannels::seqChannels()
    : BarRangeDialog(200, 560), StaticText1(this, "StaticText1"), StaticText2(this, "StaticText2"),
      StaticText3(this, "StaticText3"), StaticText4(this, "StaticText4"), txtFrom(this, "txtFrom"),
      txtThru(this, "txtThru"), oldChannel(this, "oldChannel"), popNewChannel(this, "popNewChannel")
{
    placeLabel(StaticText1, "Bars:", 20, 20, 40);
    placeField(txtFrom, "1", 60, 19);
    placeLabel(StaticText2, "Thru", 115, 20, 32);
    placeField(txtThru, "9999", 150, 19);
    // The dialog is 200 wide. With the usual width of 51 the field would end at 150 + 51 = 201,
    // past the edge; with 44 it ends at 194.
    txtThru.Width(44);
    placeLabel(StaticText3, "Old", 20, 70, 54);
    StaticText3.TextAlign(2);
    placeLabel(StaticText4, "New channel", 86, 70, 100);
    // Only the row of channel 1 is laid out here. Event_Open adds the other fifteen and places
    // each from the one above it.
    oldChannel->SetBounds(20, 98, 54, 20);
    oldChannel->TextAlign(2);
    oldChannel->Text("1   ->");
    popNewChannel->SetBounds(86, 96, 80, 20);
    PlaceButtons(20, 106, 509);
    btnOK.Action = [this] { btnOK_Action(); };
}

void seqChannels::Event_Open()
{
    zel::guard("seqChannels.Open", [this] {
        // Menu 0 gets its rows before the loop below adds the other menus. Those get no AddRow of
        // their own, yet select row i at once, so the rows have to be in place first.
        for (int c = 1; c <= 16; ++c)
            popNewChannel->AddRow(std::to_string(c));
        popNewChannel->ListIndex(0);
        // Element 0 already exists from the constructor, so the loop starts at 1. Each row reads
        // the Top of the one before it, which is why the rows must be made in ascending order.
        for (int i = 1; i < 16; ++i) {
            PopUpMenuTq& pop = popNewChannel.Add(i);
            // The rows are 24 apart: menu 1 lands at 96 + 24 = 120 and menu 15 at 96 + 360 = 456,
            // which leaves room above the buttons at 509.
            pop.Top(popNewChannel(i - 1)->Top() + 24);
            // Each channel starts out mapped to itself, so pressing OK without a choice asks for
            // no change of channel.
            pop.ListIndex(i);
            pop.Visible(true);
            plat::StaticText& old = oldChannel.Add(i);
            old.Top(oldChannel(i - 1)->Top() + 24);
            old.Text(std::to_string(i + 1) + "   ->");
            old.Visible(true);
        }
    });
}

// Builds the table the engine uses: the index is the old channel and the value the new one, both
// counted from 0. Choosing "10" in the row "1   ->" gives map[0] = 9.
seqChannels::Args seqChannels::Call() const
{
    std::array<uint8_t, 16> map{};
    for (std::size_t i = 0; i < map.size(); ++i) {
        // A menu that is not there leaves its channel mapped to itself.
        const PopUpMenuTq* pop = popNewChannel(int(i));
        // The mask keeps the index within one byte. An index of -1 would become 255, which lies
        // outside the channels 0 to 15.
        map[i] = static_cast<uint8_t>((pop ? pop->ListIndex() : int(i)) & 0xFF);
    }
    return Args{GlobalStuff::CurrentSeqId, FieldValue(txtFrom), FieldValue(txtThru), map};
}

void seqChannels::btnOK_Action()
{
    zel::guard("SeqChannels.btnOK.Action", [this] {
        const Args a = Call();
        StopPlayBeforeEdit();
        // The engine gets a bare pointer to the sixteen bytes with no length, so the table must
        // keep its size and a must live until the call returns.
        SmfEditChannels(a.seq, a.firstBar, a.lastBar, a.map.data());
        closeAndRedisplay(*this);
    });
}

// --- Quantize ---

seqQuantize::seqQuantize()
    : BarRangeDialog(300, 263), lblBars(this, "lblBars"), lblThru(this, "lblThru"),
      lblResolution(this, "lblResolution"), lblChannels(this, "lblChannels"), txtFrom(this, "txtFrom"),
      txtThru(this, "txtThru"), popResolution(this, "popResolution"), chkChannel(this, "chkChannel")
{
    placeLabel(lblBars, "Bars:", 31, 25, 39);
    placeField(txtFrom, "1", 103, 24);
    placeLabel(lblThru, "Thru", 162, 25, 35);
    placeField(txtThru, "9999", 207, 24);
    placeLabel(lblResolution, "Resolution:", 31, 65, 71);
    popResolution.SetBounds(114, 64, 144, 20);
    popResolution.HelpTag("Snap inserted and edited notes to the specified interval.");
    placeLabel(lblChannels, "Channels:", 31, 109, 71);
    placeFirstChannelBox(chkChannel, 103, 109);
    PlaceButtons(53, 149, 216);
    btnOK.Action = [this] { btnOK_Action(); };
    // These rows are filled in the constructor, not on opening. Call passes the row number itself
    // as the resolution, so the order of the names is part of what the engine is told: 0 is
    // Quarter, 7 is 32nd Triplet.
    for (const char* r : {"Quarter", "Quarter Triplet", "Eighth", "Eighth Triplet", "Sixteenth", "Sixteenth Triplet",
                          "32nd", "32nd Triplet"})
        popResolution.AddRow(r);
    // Row 2, Eighth, is the starting choice.
    popResolution.ListIndex(2);
}

// For a song the dialog stays as the constructor laid it out. In style mode it is narrowed to the
// part and track being edited: the bars and the channel are filled in from the style, their
// controls are hidden, and the rest moves up into a lower window.
void seqQuantize::Event_Open()
{
    zel::guard("seqQuantize.Open", [this] {
        // Needed in both modes, and before the style branch, which sets and hides all sixteen
        // boxes.
        MakeChannelBoxes(chkChannel);
        if (!StyleMode()) return;
        const zel::View* editor = zel::existingView(zel::WindowCode::StyleEditor);
        const auto part = editor ? editor->EditedStylePart() : std::nullopt;
        // When no style editor is open, or it has no part to give, part 1 is used here and track 9
        // further down.
        int32_t number = part ? part->part : 1, offset = 0, length = 0;
        StyleGetPartBars(GlobalStuff::CurrentStyleId, &number, &offset, &length);
        // The offset counts the bars ahead of the part and the fields count from 1. With an offset
        // of 4 and a length of 2 the range is 5 thru 6.
        txtFrom.Text(std::to_string(offset + 1));
        txtThru.Text(std::to_string(offset + length));
        // Hidden, not emptied: Call still reads the range from these fields, so they must hold the
        // part's bars even though nobody sees them.
        for (plat::Control* c : {static_cast<plat::Control*>(&txtFrom), static_cast<plat::Control*>(&txtThru),
                                 static_cast<plat::Control*>(&lblBars), static_cast<plat::Control*>(&lblThru),
                                 static_cast<plat::Control*>(&lblChannels)})
            c->Visible(false);
        const int32_t track = part ? part->track : 9;
        for (int i = 0; i < 16; ++i) {
            // Exactly one box stays ticked, so ChannelSelection yields just the edited track
            // although the boxes are hidden.
            chkChannel(i)->Value(i == track);
            chkChannel(i)->Visible(false);
        }
        // The buttons must take the place of the resolution row before that row moves up to the
        // bars row. They land at 65 and the row at 25; in the other order both would end up at 25.
        btnOK.Top(lblResolution.Top());
        btnCancel.Top(lblResolution.Top());
        lblResolution.Top(lblBars.Top());
        popResolution.Top(lblBars.Top());
        // The window now ends where the hidden channel row began, at 109.
        Height(lblChannels.Top());
    });
}

// Reads the controls the same way in both modes; only the sequence number differs. A style is
// addressed as its id plus 100, so style 3 becomes sequence 103.
seqQuantize::Args seqQuantize::Call() const
{
    const int32_t seq = StyleMode() ? GlobalStuff::CurrentStyleId + 100 : GlobalStuff::CurrentSeqId;
    return {seq, FieldValue(txtFrom), FieldValue(txtThru), ChannelSelection(chkChannel), popResolution.ListIndex()};
}

// Both modes make the same engine call. In style mode it stands between two undo calls and the
// style editor is told of the change; in song mode the song views are redrawn.
void seqQuantize::btnOK_Action()
{
    zel::guard("seqQuantize.btnOK.action", [this] {
        const Args a = Call();
        StopPlayBeforeEdit();
        if (StyleMode()) {
            // The editor is looked up again at this moment, not remembered from Event_Open, so the
            // undo text names the part and track that are current now.
            const zel::View* editor = zel::existingView(zel::WindowCode::StyleEditor);
            const auto part = editor ? editor->EditedStylePart() : std::nullopt;
            // The track is shown counting from 1: a part named "Intro" with track 9 gives
            // "Quantize (Intro,Track 10)". Without a part the name is empty and the track is also
            // 10.
            const std::string description = "Quantize (" + (part ? part->name : std::string()) + ",Track " +
                                            std::to_string((part ? part->track : 9) + 1) + ")";
            // One undo step holds the style's settings and the quantize.
            StyleSaveUndoEdit(GlobalStuff::CurrentStyleId, description.c_str(), 1);
            SmfEditQuantize(a.seq, a.firstBar, a.lastBar, a.channels.c_str(), a.resolution);
            // Closes the pair begun with 1 before the edit. It uses the same style id and
            // description, and must follow the quantize so that the edit falls between the two
            // calls.
            StyleSaveUndoEdit(GlobalStuff::CurrentStyleId, description.c_str(), 0);
            Close();
            // The pointer is fetched anew after Close and is null when no style editor is open; in
            // that case nothing needs refreshing.
            if (zel::View* shown = zel::existingView(zel::WindowCode::StyleEditor)) shown->StyleContentsChanged();
            // Leaves before the song path, which would otherwise quantize the same bars a second
            // time.
            return;
        }
        SmfEditQuantize(a.seq, a.firstBar, a.lastBar, a.channels.c_str(), a.resolution);
        closeAndRedisplay(*this);
    });
}

// --- Humanize ---

seqHumanize::seqHumanize()
    : BarRangeDialog(304, 355), lblBars(this, "lblBars"), lblThru(this, "lblThru"), StaticText4(this, "StaticText4"),
      StaticText5(this, "StaticText5"), StaticText1(this, "StaticText1"), StaticText2(this, "StaticText2"),
      StaticText3(this, "StaticText3"), lblChannels(this, "lblChannels"), txtFrom(this, "txtFrom"),
      txtThru(this, "txtThru"), popBass(this, "popBass"), popPitch(this, "popPitch"), popVelocity(this, "popVelocity"),
      popStart(this, "popStart"), popLength(this, "popLength"), chkChannel(this, "chkChannel")
{
    placeLabel(lblBars, "Bars:", 30, 20, 60);
    placeField(txtFrom, "1", 109, 19);
    placeLabel(lblThru, "Thru", 168, 20, 35);
    placeField(txtThru, "9999", 211, 19);
    // Three lists run in step: entry i of the labels, texts and menus makes one row. The text
    // controls are not in the order of their numbers, so a new row has to go in at the same place
    // in all three.
    const char* labels[] = {"Basspatch variety", "Pitch variety", "Velocity variety", "Notestart variety",
                            "Notelength variety"};
    plat::StaticText* texts[] = {&StaticText4, &StaticText5, &StaticText1, &StaticText2, &StaticText3};
    PopUpMenuTq* pops[] = {&popBass, &popPitch, &popVelocity, &popStart, &popLength};
    for (int i = 0; i < 5; ++i) {
        // Rows are 29 apart, with each menu two pixels above its label. The fifth label stands at
        // 56 + 116 = 172, clear of the channels at 208.
        placeLabel(*texts[i], labels[i], 30, 56 + 29 * i, 130);
        pops[i]->SetBounds(170, 54 + 29 * i, 70, 22);
    }
    placeLabel(lblChannels, "Channels:", 30, 208, 75);
    placeFirstChannelBox(chkChannel, 109, 208);
    PlaceButtons(70, 167, 310);
    btnOK.Action = [this] { btnOK_Action(); };
}

void seqHumanize::Event_Open()
{
    zel::guard("SeqHumanize.Open", [this] {
        // The rows run from 0 to 10 in order, so a row's index is also its amount and Call can
        // pass it on without converting.
        for (PopUpMenuTq* pop : {&popBass, &popPitch, &popVelocity, &popStart, &popLength})
            for (int v = 0; v <= 10; ++v)
                pop->AddRow(std::to_string(v));
        // All five start at 0, so an OK without a choice asks for no variety.
        for (PopUpMenuTq* pop : {&popBass, &popPitch, &popVelocity, &popStart, &popLength})
            pop->ListIndex(0);
        MakeChannelBoxes(chkChannel);
    });
}

// Five integers of the same type stand side by side here, so their order has to match Args
// exactly: bass patch, pitch, velocity, note start, note length.
seqHumanize::Args seqHumanize::Call() const
{
    return {GlobalStuff::CurrentSeqId,    FieldValue(txtFrom),  FieldValue(txtThru),
            ChannelSelection(chkChannel), popBass.ListIndex(),  popPitch.ListIndex(),
            popVelocity.ListIndex(),      popStart.ListIndex(), popLength.ListIndex()};
}

void seqHumanize::btnOK_Action()
{
    zel::guard("SeqHumanize.btnOK.Action", [this] {
        const Args a = Call();
        StopPlayBeforeEdit();
        SmfEditHumanize(a.seq, a.firstBar, a.lastBar, a.channels.c_str(), a.bassPatch, a.pitch, a.velocity, a.noteStart,
                        a.noteLength);
        closeAndRedisplay(*this);
    });
}

// --- Slide events ---

seqSlide::seqSlide()
    : BarRangeDialog(366, 248), label11(this, "label11"), label1(this, "label1"), label21(this, "label21"),
      label211(this, "label211"), label2(this, "label2"), txtFrom(this, "txtFrom"), txtThru(this, "txtThru"),
      txtTicks(this, "txtTicks"), PopChannel(this, "PopChannel"), PopType(this, "PopType")
{
    placeLabel(label11, "From Bar", 30, 20, 100);
    placeField(txtFrom, "1", 140, 19);
    placeLabel(label1, "Thru Bar", 30, 52, 100);
    placeField(txtThru, "9999", 140, 51);
    placeLabel(label21, "Channel", 30, 84, 100);
    PopChannel.SetBounds(140, 82, 80, 22);
    placeLabel(label211, "Type", 30, 116, 100);
    PopType.SetBounds(140, 114, 190, 22);
    placeLabel(label2, "Slide Ticks", 30, 148, 100);
    // The number of ticks starts empty, as there is no natural default for it.
    placeField(txtTicks, "", 140, 147);
    PlaceButtons(110, 207, 198);
    btnOK.Action = [this] { btnOK_Action(); };
}

void seqSlide::Event_Open()
{
    zel::guard("seqSlide.Open", [this] {
        // "All" comes first, so the channels 1 to 16 stand in the rows 1 to 16; Call takes one off
        // again.
        PopChannel.AddRow("All");
        for (int c = 1; c <= 16; ++c)
            PopChannel.AddRow(std::to_string(c));
        PopChannel.ListIndex(0);
        // Call sends the row number as the kind of event, so these three names must keep their
        // order: 0, 1 and 2.
        for (const char* t : {"Notes, Controllers etc.", "Lyrics", "Text"})
            PopType.AddRow(t);
        PopType.ListIndex(0);
    });
}

// The channel is sent counting from 0, with -1 for all: row 0 gives -1, and row 10, which reads
// "10", gives 9.
seqSlide::Args seqSlide::Call() const
{
    return {GlobalStuff::CurrentSeqId,  FieldValue(txtFrom), FieldValue(txtThru),
            PopChannel.ListIndex() - 1, PopType.ListIndex(), FieldValue(txtTicks)};
}

void seqSlide::btnOK_Action()
{
    zel::guard("seqSlide.btnOK.Action", [this] {
        const Args a = Call();
        StopPlayBeforeEdit();
        SmfEditSlide(a.seq, a.firstBar, a.lastBar, a.channel, a.kind, a.ticks);
        closeAndRedisplay(*this);
        // Shown after the dialog has closed, so that a message from the engine does not appear
        // behind or on top of it.
        GlobalStuff::DisplayMessageIfAny();
    });
}

// --- Transpose ---

seqTranspose::seqTranspose()
    : BarRangeDialog(300, 279), StaticText1(this, "StaticText1"), StaticText2(this, "StaticText2"),
      StaticText4(this, "StaticText4"), StaticText3(this, "StaticText3"), txtFrom(this, "txtFrom"),
      txtThru(this, "txtThru"), popSemitones(this, "popSemitones"), chkChannel(this, "chkChannel"),
      chkChords(this, "chkChords")
{
    placeLabel(StaticText1, "Bars:", 29, 25, 60);
    placeField(txtFrom, "1", 101, 24);
    placeLabel(StaticText2, "Thru", 160, 25, 35);
    placeField(txtThru, "9999", 205, 24);
    placeLabel(StaticText4, "Semitones", 29, 65, 70);
    popSemitones.SetBounds(101, 63, 80, 22);
    placeLabel(StaticText3, "Channels:", 29, 106, 70);
    placeFirstChannelBox(chkChannel, 101, 106);
    chkChords.SetBounds(101, 196, 100, 20);
    chkChords.Caption("Chords");
    chkChords.Value(true);
    PlaceButtons(63, 160, 234);
    btnOK.Action = [this] { btnOK_Action(); };
    // Fills 25 rows from -12 to 12. Row 12 holds 0, so the menu starts at no change and Call gets
    // the interval back by taking 12 off the index.
    for (int v = -12; v <= 12; ++v)
        popSemitones.AddRow(std::to_string(v));
    popSemitones.ListIndex(12);
}

void seqTranspose::Event_Open()
{
    zel::guard("seqTranspose.Open", [this] {
        // Has to come before the next line, which needs box 9 to exist.
        MakeChannelBoxes(chkChannel);
        chkChannel(9)->Value(false); // the drums keep their notes unless chosen
    });
}

// Turns the row back into semitones: row 0 is -12, row 12 is 0 and row 24 is 12. A menu without a
// selection, at index -1, would give -13, which is why btnOK_Action tests the index before it uses
// the value.
seqTranspose::Args seqTranspose::Call() const
{
    return {GlobalStuff::CurrentSeqId,    FieldValue(txtFrom),           FieldValue(txtThru),
            ChannelSelection(chkChannel), popSemitones.ListIndex() - 12, chkChords.Value() ? 1 : 0};
}

void seqTranspose::btnOK_Action()
{
    zel::guard("seqTranspose.btnOK.Action", [this] {
        const Args a = Call();
        StopPlayBeforeEdit();
        // Without a chosen interval the edit is left out, but the dialog still closes and the
        // views are redrawn.
        if (popSemitones.ListIndex() >= 0)
            SmfEditTranspose(a.seq, a.firstBar, a.lastBar, a.channels.c_str(), a.semitones, a.chords);
        closeAndRedisplay(*this);
        // Notes that would leave the notes 0 to 127 stay; the engine's message says how many.
        GlobalStuff::DisplayMessageIfAny();
    });
}

// --- Process bar triggers ---

seqProcessBarTriggers::seqProcessBarTriggers()
    : BarRangeDialog(339, 300), StaticText1(this, "StaticText1"), StaticText2(this, "StaticText2"),
      StaticText4(this, "StaticText4"), StaticText3(this, "StaticText3"), popChannel(this, "popChannel"),
      popNote(this, "popNote"), popSnapChannel(this, "popSnapChannel"), popSnapResolution(this, "popSnapResolution"),
      chkSnap(this, "chkSnap"), chkCreate(this, "chkCreate")
{
    Resizable(true);
    placeLabel(StaticText1, "Bar trigger channel:", 20, 22, 170);
    popChannel.SetBounds(200, 20, 110, 22);
    placeLabel(StaticText2, "Bar trigger note:", 20, 56, 170);
    popNote.SetBounds(200, 54, 110, 22);
    placeLabel(StaticText4, "Snap to notes on channel:", 20, 90, 170);
    popSnapChannel.SetBounds(200, 88, 110, 22);
    placeLabel(StaticText3, "Snap to notes resolution:", 20, 124, 170);
    popSnapResolution.SetBounds(200, 122, 110, 22);
    chkSnap.SetBounds(20, 164, 260, 20);
    chkSnap.Caption("Snap bar triggers to notes");
    chkSnap.Value(true);
    chkCreate.SetBounds(20, 194, 260, 20);
    chkCreate.Caption("Create bars");
    chkCreate.Value(true);
    PlaceButtons(90, 187, 250);
    btnOK.Action = [this] { btnOK_Action(); };
}

// Fills the menus on opening. The trigger starts on channel 10, the General MIDI drum channel,
// with any note; the notes to snap to start on channel 1 in sixteenths.
void seqProcessBarTriggers::Event_Open()
{
    zel::guard("seqProcessBarTriggers.Open", [this] {
        for (int c = 1; c <= 16; ++c) {
            popChannel.AddRow(std::to_string(c));
            popSnapChannel.AddRow(std::to_string(c));
        }
        popChannel.ListIndex(9);
        popSnapChannel.ListIndex(0);
        // "All" takes row 0 and pushes each note down one row, so note 36 stands in row 37.
        popNote.AddRow("All");
        for (int n = 0; n < 128; ++n)
            popNote.AddRow(GlobalStuff::NoteName(n));
        popNote.ListIndex(0);
        // The resolution is sent as a row number, so 0, 1 and 2 must go on meaning eighth,
        // sixteenth and 32nd.
        for (const char* r : {"eighth", "sixteenth", "32nd"})
            popSnapResolution.AddRow(r);
        popSnapResolution.ListIndex(1);
    });
}

// Both channel menus have no "All" row, so their index is already the channel counted from 0. The
// note menu has one, so one is taken off: -1 means any note and row 37 gives note 36.
seqProcessBarTriggers::Args seqProcessBarTriggers::Call() const
{
    return {GlobalStuff::CurrentSeqId,  popChannel.ListIndex(),        popNote.ListIndex() - 1,
            popSnapChannel.ListIndex(), popSnapResolution.ListIndex(), chkSnap.Value() ? 1 : 0,
            chkCreate.Value() ? 1 : 0};
}

void seqProcessBarTriggers::btnOK_Action()
{
    zel::guard("seqProcesBarTriggers.btnOK.Action", [this] {
        const Args a = Call();
        StopPlayBeforeEdit();
        SmfEditProcessBarTriggers(a.seq, a.triggerChannel, a.triggerNote, a.snapChannel, a.snapResolution, a.snap,
                                  a.createBars);
        // The views are redrawn while this dialog is still open, and it closes afterwards; the
        // other dialogs do it the other way round.
        GlobalStuff::DisplaySequencerWindow(nullptr);
        Close();
    });
}
