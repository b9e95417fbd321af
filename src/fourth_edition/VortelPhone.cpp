/*
 * Builds the loop and arrangement window and passes what the user does in it to the engine. The
 * constructor lays out the bar and the first row of each control array, and opening the window
 * adds the other rows, fills their lists and shows the arrangement the engine holds. From then on
 * a control's handler sends its row or the whole bar through the Vor functions, while showing_ and
 * the pop-ups' NoAction counters keep values set by code from being sent back. Editing a loop
 * lends the song's file reference and sequence id to the loops until this window is activated
 * again. Registration with the view registry and a picture of the window playing stand at the end.
 */
#include "fourth_edition/VortelPhone.h"
#include "core/PlayStop.h"
#include "documents/Shots.h"

#include "fourth_edition/CVorPlay.h"
#include "fourth_edition/VorEditInstr.h"
#include "fourth_edition/VorEditPerc.h"
#include "fourth_edition/VorText.h"

#include "core/GlobalStuff.h"
#include "core/MenuBar1.h"
#include "core/ProgramThread.h"
#include "engine/tqseq.h"
#include "event_list/SeqEventList.h"

#include "platform/Control.h"
#include "platform/Dialogs.h"
#include "playback/NotHeard.h"

namespace {

const plat::Color kVortelBack(0x4D, 0x4B, 0x4A);
const plat::Color kVortelWhite(0xFF, 0xFF, 0xFF);

// align: 0 left, 1 centred, 2 right. The text is centred on the label's height, which is that of the control
// beside it.
void vortelLabel(plat::StaticText& t, int left, int top, int width, int height, const std::string& text, int align = 0)
{
    t.SetBounds(left, top, width, height);
    t.Text(text);
    t.TextColor(kVortelWhite);
    t.CentredVertically(true);
    t.TextAlign(align);
}

// A loop is being edited in the sequence views: kept apart from the window, which may close and open meanwhile.
bool vortelLoopEditing = false;

bool vortelIsReturn(const std::string& key)
{
    // 13 is the carriage return code. Only the first character of the key text counts, and an
    // empty text is no Return.
    return !key.empty() && key[0] == 13;
}

} // namespace

// Of the control arrays only row 0 is placed here; Event_Open derives the position of the later
// rows from it. Starting values are set before the handlers are attached, so that building the
// window sends nothing to the engine.
VortelPhone::VortelPhone()
    : btnPlay(this, "btnPlay"), chkRecord(this, "chkRecord"), StaticText16(this, "StaticText16"),
      chkAuto(this, "chkAuto"), StaticText17(this, "StaticText17"), StaticText20(this, "StaticText20"),
      sliderGeneratorLoops(this, "sliderGeneratorLoops"), StaticText21(this, "StaticText21"),
      StaticText11(this, "StaticText11"), txtTempo(this, "txtTempo"), StaticText12(this, "StaticText12"),
      popBeats(this, "popBeats"), StaticText13(this, "StaticText13"), popTicks(this, "popTicks"),
      StaticText15(this, "StaticText15"), txtChordsSequence(this, "txtChordsSequence", true),
      StaticText8(this, "StaticText8"), StaticText9(this, "StaticText9"), StaticText18(this, "StaticText18"),
      StaticText7(this, "StaticText7"), btnNewNoteGenerator(this, "btnNewNoteGenerator"),
      chkVolEdit(this, "chkVolEdit"), StaticText10(this, "StaticText10"), txtChannel(this, "txtChannel"),
      chkAutoInstrument(this, "chkAutoInstrument"), chkMute(this, "chkMute"),
      popChannelInstrument(this, "popChannelInstrument"), sliderVolume(this, "sliderVolume"), btnEdit(this, "btnEdit"),
      StaticText19(this, "StaticText19"), btnNewPercussion(this, "btnNewPercussion"),
      popPercussion(this, "popPercussion"), btnEditPercussion(this, "btnEditPercussion"), lstSort(this, "lstSort")
{
    MenuBar(&MenuBar1());
    Title("Vortelan");
    Width(940);
    Height(535);
    Resizable(true);
    MaximizeBox(false);
    MinWidth(64);
    MinHeight(64);
    MaxWidth(32000);
    MaxHeight(32000);
    BackColor(kVortelBack);

    // Arrangement bar and chord sequence.
    btnPlay.SetBounds(20, 14, 62, 22);
    btnPlay.Caption("Play");
    btnPlay.Action = [this] { btnPlay_Action(); };
    chkRecord.SetBounds(105, 16, 16, 20);
    chkRecord.HelpTag("Record MIDI sequence while playing, result can be edited and saved in the Sequencer windows.");
    chkRecord.Action = [this] { chkRecord_Action(); };
    vortelLabel(StaticText16, 122, 16, 50, 20, "record");
    chkAuto.SetBounds(176, 15, 16, 20);
    chkAuto.Value(true);
    chkAuto.HelpTag("Auto-conductor will change chordsequence and tempo automatically if checked.");
    chkAuto.Action = [this] { chkAuto_Action(); };
    vortelLabel(StaticText17, 195, 15, 46, 20, "auto");
    vortelLabel(StaticText20, 253, 18, 67, 20, "generator", 2);
    sliderGeneratorLoops.SetBounds(332, 20, 100, 16);
    sliderGeneratorLoops.Minimum(0);
    sliderGeneratorLoops.Maximum(100);
    sliderGeneratorLoops.Value(50);
    sliderGeneratorLoops.LineStep(1);
    sliderGeneratorLoops.PageStep(20);
    sliderGeneratorLoops.HelpTag("Adjust the choice for more note generators or more MIDI loops.");
    sliderGeneratorLoops.ValueChanged = [this] { sliderGeneratorLoops_ValueChanged(); };
    vortelLabel(StaticText21, 444, 18, 46, 20, "loops");
    vortelLabel(StaticText11, 517, 16, 41, 22, "tempo", 2);
    txtTempo.SetBounds(570, 16, 52, 22);
    txtTempo.Text("120");
    txtTempo.LostFocus = [this] { txtTempo_LostFocus(); };
    txtTempo.KeyDown = [this](const std::string& key) { return txtTempo_KeyDown(key); };
    vortelLabel(StaticText12, 626, 16, 63, 20, "beats/bar", 2); // wide enough for the system font
    popBeats.SetBounds(701, 16, 68, 20);
    for (const char* item : {"2", "3", "4", "5", "6", "7"})
        popBeats.AddRow(item);
    // The rows begin at 2, so the metre is the index plus 2: index 2 shows "4". SetArrangement
    // adds the 2 and ShowArrangement takes it off, so a row put in front of "2" would shift both.
    popBeats.SetIndexWithoutAction(2);
    popBeats.Change = [this] { popBeats_Change(); };
    vortelLabel(StaticText13, 781, 16, 59, 20, "ticks/beat", 2);
    popTicks.SetBounds(852, 16, 68, 20);
    for (const char* item : {"2", "3", "4", "5", "6"})
        popTicks.AddRow(item);
    popTicks.SetIndexWithoutAction(2);
    popTicks.Change = [this] { popTicks_Change(); };
    vortelLabel(StaticText15, 20, 55, 124, 22, "chord sequence: ");
    txtChordsSequence.SetBounds(127, 55, 793, 22);
    txtChordsSequence.KeyDown = [this](const std::string& key) { return txtChordsSequence_KeyDown(key); };
    txtChordsSequence.LostFocus = [this] { txtChordsSequence_LostFocus(); };

    // Column headings and channel row 0.
    vortelLabel(StaticText8, 20, 99, 62, 20, "channel", 1);
    vortelLabel(StaticText9, 83, 99, 37, 20, "auto", 1);
    vortelLabel(StaticText18, 127, 99, 37, 20, "mute", 1);
    vortelLabel(StaticText7, 184, 99, 123, 20, "instrument", 1);
    btnNewNoteGenerator.SetBounds(319, 98, 63, 22);
    btnNewNoteGenerator.Caption("New");
    btnNewNoteGenerator.HelpTag("Add new note generator definition");
    btnNewNoteGenerator.Action = [this] { btnNewNoteGenerator_Action(); };
    chkVolEdit.SetBounds(432, 103, 16, 20);
    chkVolEdit.HelpTag("If checked the volume will be changed in the settings of the MIDI loop or in the instrument "
                       "definitions and thus possibly effect other arrangements.  If not checked the volume will be "
                       "changed in this arrangement only.");
    vortelLabel(StaticText10, 460, 103, 62, 20, "volume");
    vortelLabel(*txtChannel, 20, 131, 62, 20, "1", 1);
    chkAutoInstrument->SetBounds(94, 131, 16, 20);
    chkAutoInstrument->HelpTag("Auto-conductor will change instrument on this channel automatically if checked.");
    // The handler captures its row number by value, which is how one function serves all the rows
    // of an array.
    chkAutoInstrument.Bind([this](plat::CheckBox& c, int i) { c.Action = [this, i] { chkAutoInstrument_Action(i); }; });
    chkMute->SetBounds(132, 131, 16, 20);
    chkMute->HelpTag("Left click to mute/unmute the channel. Right click to solo/unsolo (mute all other channels).");
    chkMute.Bind([this](plat::CheckBox& c, int i) {
        // The plain click and the contextual click come by separate ways: Action sends this row
        // alone, MouseDown may change the mute state of every row.
        c.Action = [this, i] { chkMute_Action(i); };
        c.MouseDown = [this, i](int, int) { return chkMute_MouseDown(i); };
    });
    popChannelInstrument->SetBounds(165, 131, 245, 20);
    popChannelInstrument->HelpTag(
        "Select a note generator (first part of the list) or MIDI-loop (last part of the list) for this channel.");
    popChannelInstrument.Bind(
        [this](PopUpMenuTq& p, int i) { p.Change = [this, i] { popChannelInstrument_Change(i); }; });
    sliderVolume->SetBounds(422, 135, 100, 16);
    sliderVolume->Minimum(0);
    sliderVolume->Maximum(127);
    sliderVolume->Value(80);
    sliderVolume->LineStep(1);
    sliderVolume->PageStep(20);
    sliderVolume.Bind([this](plat::Slider& s, int i) { s.ValueChanged = [this, i] { sliderVolume_ValueChanged(i); }; });
    btnEdit->SetBounds(543, 132, 52, 22);
    btnEdit->Caption("Edit");
    btnEdit->Visible(false);
    btnEdit.Bind([this](plat::PushButton& b, int i) { b.Action = [this, i] { btnEdit_Action(i); }; });

    // Percussion rows and the sorting list.
    vortelLabel(StaticText19, 656, 208, 103, 20, "percussion", 1);
    btnNewPercussion.SetBounds(760, 207, 61, 22);
    btnNewPercussion.Caption("New");
    btnNewPercussion.HelpTag("Add new percussion generator definition");
    btnNewPercussion.Action = [this] { btnNewPercussion_Action(); };
    popPercussion->SetBounds(650, 240, 196, 20);
    popPercussion->HelpTag("Select a percussion instrument.");
    popPercussion.Bind([this](PopUpMenuTq& p, int i) { p.Change = [this, i] { popPercussion_Change(i); }; });
    btnEditPercussion->SetBounds(868, 240, 52, 22);
    btnEditPercussion->Caption("Edit");
    btnEditPercussion->Visible(false);
    btnEditPercussion->HelpTag("Edit the percussion instrument definition.");
    btnEditPercussion.Bind(
        [this](plat::PushButton& b, int i) { b.Action = [this, i] { btnEditPercussion_Action(i); }; });
    // Never shown: PopulateInstruments and PopulatePercussion use it in turn to sort their
    // entries, with each entry's tag attached to its row so that the two move together.
    lstSort.SetBounds(116, 188, 100, 100);
    lstSort.ColumnCount(1);
    lstSort.HasHeading(false);
    lstSort.Visible(false);
}

void VortelPhone::Event_Open()
{
    // Rows are added in rising order because each takes its top from the row before it. With row 0
    // at 131 and steps of 24, row 1 stands at 155 and row 15 at 491.
    for (int32_t i = 1; i < kChannelRows; ++i) {
        PopUpMenuTq& pop = popChannelInstrument.Add(i);
        pop.Top(popChannelInstrument(i - 1)->Top() + 24);
        pop.Visible(true);
        const int top = pop.Top();
        plat::StaticText& label = txtChannel.Add(i);
        label.Top(top);
        // Rows count from 0 and the labels from 1, so row 0 reads "1". Rows 9 and 10 are named
        // instead, and PopulateInstruments offers them drum and bass entries only.
        label.Text(i == 9 ? "drums" : (i == 10 ? "bass" : std::to_string(i + 1)));
        label.Visible(true);
        for (plat::Control* c :
             {static_cast<plat::Control*>(&chkAutoInstrument.Add(i)), static_cast<plat::Control*>(&chkMute.Add(i)),
              static_cast<plat::Control*>(&sliderVolume.Add(i))}) {
            c->Top(top);
            c->Visible(true);
        }
        plat::PushButton& edit = btnEdit.Add(i);
        edit.Top(top);
        edit.Visible(false);
    }
    // The same chain from row 0 at 240, which puts the last percussion row, 7, at 408.
    for (int32_t j = 1; j < kPercussionRows; ++j) {
        PopUpMenuTq& pop = popPercussion.Add(j);
        pop.Top(popPercussion(j - 1)->Top() + 24);
        pop.Visible(true);
        plat::PushButton& edit = btnEditPercussion.Add(j);
        edit.Top(pop.Top());
        edit.Visible(false);
    }
    // The lists have to be filled before ShowArrangement, which finds each row's selection by
    // looking for the engine's tag among the items.
    PopulateInstruments();
    PopulatePercussion();
    // The arrangement as the last session left it (the configuration keeps it). The auto-conductor, when on,
    // rewrites the tempo, metre and chord fields while it plays: they are not for typing then.
    ShowArrangement();
    // Counted up here and down again in Event_Close, so the two calls must stay paired.
    GlobalStuff::WindowsOpen(1);
}

void VortelPhone::Event_Activate()
{
    // Coming back from loop editing: the loops' file and the song's take their places again. Tested before the
    // window is made current, which sets the sequence id back to 0.
    if (vortelLoopEditing || GlobalStuff::CurrentSeqId == 96) EndLoopEditing();
    const bool otherView = GlobalStuff::CurrentWindow != zel::codeOf(zel::WindowCode::VortelPhone);
    if (otherView) {
        PopulateInstruments();
        // Making the view current stops any play: only when another view was current, so that returning from
        // this window's own editors keeps the arrangement playing.
        GlobalStuff::SetWindow(zel::WindowCode::VortelPhone);
    }
    // Done on every activation, also when the lists were not rebuilt: the engine's tags decide
    // what the rows show, not the selection left in the pop-ups.
    ShowInstruments();
    ShowPercussion();
}

bool VortelPhone::LoopEditing()
{
    return vortelLoopEditing;
}

// Undoes the exchange made in btnEdit_Action. With song A and loops file L, editing runs with A
// saved and L opened; afterwards L is back as the loops' file, A is opened and nothing is saved.
// Call it only while a loop is being edited, for a second call would put the song in the loops'
// place and leave no song opened.
void VortelPhone::LeaveLoopEditing()
{
    vortelLoopEditing = false;
    // The order matters: the opened reference is read here before the next line overwrites it, and
    // the saved one is read there before it is emptied.
    GlobalStuff::OpenedMidiLoops = GlobalStuff::OpenedMidiFile;
    GlobalStuff::OpenedMidiFile = GlobalStuff::OpenedMidiFileSaved;
    GlobalStuff::OpenedMidiFileSaved = std::nullopt;
    GlobalStuff::CurrentSeqId = 0;
}

void VortelPhone::EndLoopEditing()
{
    LeaveLoopEditing(); // before the views close: their closing may activate this window again
    struct Flagged
    {
        bool open;
        zel::WindowCode code;
    };
    // The open flags are copied into this list before the first view closes, so flags that change
    // during the closing do not alter which views are visited. A view that no longer exists is
    // passed over.
    for (const Flagged& v : {Flagged{GlobalStuff::OpenWindowEventList, zel::WindowCode::EventList},
                             Flagged{GlobalStuff::OpenWindowRoll, zel::WindowCode::PianoRoll},
                             Flagged{GlobalStuff::OpenWindowSequencer, zel::WindowCode::Sequencer},
                             Flagged{GlobalStuff::OpenWindowStaff, zel::WindowCode::Staff}})
        if (v.open)
            if (zel::View* view = zel::existingView(v.code)) view->ViewWindow().Close();
}

void VortelPhone::Event_Paint(plat::Graphics& g)
{
    (void)g;
    GlobalStuff::PaintWallPaper(this);
}

void VortelPhone::Event_Close()
{
    GlobalStuff::WindowsOpen(-1);
}

// ---- Handlers -------------------------------------------------------------------------------------------------------

void VortelPhone::popChannelInstrument_Change(int32_t row)
{
    PopUpMenuTq* pop = popChannelInstrument(row);
    // NoAction is above 0 while code fills or sets the pop-up. Without this test a rebuilt list
    // could replace the engine's choice by None.
    if (!pop || pop->NoAction > 0 || pop->ListIndex() < 0) return;
    const int32_t tag = SelectedTag(*pop);
    // The tag goes to the engine for None too, as -1. This comes before the volume is set below,
    // so that the slider's handler finds the new loop already in the row.
    VorActivateMidiLoop(row, tag);
    plat::PushButton& edit = *btnEdit(row);
    // Three kinds of tag share one number range: -1 is None, loops carry their list position from
    // 0, and generators carry their id plus 100000. Loop 12 has tag 12 and generator 3 has tag
    // 100003, so the bound of 9999 tells them apart as long as loop positions stay below it.
    if (tag > 9999) {
        edit.HelpTag("Edit the note generator definitions");
        edit.Visible(true);
    } else if (tag < 0) {
        edit.Visible(false);
    } else {
        edit.HelpTag("Edit the MIDI loop in the sequencer windows.");
        edit.Visible(true);
        int32_t id = 0, channel = 0, program = 0, msb = 0, lsb = 0, volume = 0;
        char name[512] = {};
        VorGetLoop(tag, &id, &channel, &program, &msb, &lsb, &volume, name);
        sliderVolume(row)->Value(volume); // its handler sends the row with that volume
    }
}

void VortelPhone::btnPlay_Action()
{
    // The caption doubles as the state of the button: the screenshot code below reads it as well,
    // so a changed wording has to be changed in every comparison.
    if (btnPlay.Caption() == "Play") {
        const bool started = VorPlayStart() == 0;
        btnPlay.Caption("Stop");
        auto& play = zel::programThread<CVorPlay>();
        // A play thread that is still alive from an earlier play is not run a second time; it goes
        // on with the new one.
        if (play && play->State() == plat::Thread::NotRunning) play->Run();
        if (started) zel::playback::tellOnceWhenNotHeard();
    } else {
        // The engine is stopped before the thread is woken, so that a sleeping thread meets the
        // stopped state when it runs on.
        VorPlayStop();
        btnPlay.Caption("Play");
        if (auto& play = zel::programThread<CVorPlay>()) play->Wake();
    }
}

void VortelPhone::sliderVolume_ValueChanged(int32_t row)
{
    // ShowArrangement sets a row's controls one after another. Sending in the middle of that would
    // mix values already taken from the engine with old ones still on the window.
    if (showing_ > 0) return;
    SetArrangementChannel(row, sliderVolume(row)->Value());
}

void VortelPhone::chkMute_Action(int32_t row)
{
    if (showing_ > 0) return;
    // Only a switch changed, so -1 goes in place of a volume. ShowArrangement reads a negative
    // volume in the same sense, as none given.
    SetArrangementChannel(row, -1);
}

bool VortelPhone::chkMute_MouseDown(int32_t row)
{
    // An ordinary click is answered with false and left to the check box, whose Action then sends
    // the row.
    if (!plat::IsContextualClick()) return false;
    // Solo: this channel alone sounds; the same click on a soloed channel unmutes every channel.
    bool soloed = !chkMute(row)->Value();
    // The row counts as soloed only when it is unmuted and every other row is muted; one other
    // sounding row is enough to end the search.
    for (int32_t i = 0; i < kChannelRows && soloed; ++i)
        if (i != row && !chkMute(i)->Value()) soloed = false;
    // If row 3 is clicked while others sound, all rows but 3 become muted; if 3 already sounds
    // alone, all become unmuted. Rows that already have the wanted state are not touched, so they
    // are not sent again.
    for (int32_t i = 0; i < kChannelRows; ++i) {
        const bool mute = soloed ? false : i != row;
        if (chkMute(i)->Value() != mute) chkMute(i)->Value(mute); // its Action sends the row
    }
    return true;
}

void VortelPhone::chkAutoInstrument_Action(int32_t row)
{
    if (showing_ > 0) return;
    SetArrangementChannel(row, -1);
}

void VortelPhone::btnEdit_Action(int32_t row)
{
    // The instrument editor is one shared window and learns its row from here;
    // btnNewNoteGenerator_Action passes -1 for no row.
    GlobalStuff::SelectedChannel = row;
    const int32_t tag = SelectedTag(*popChannelInstrument(row));
    if (tag > 9999) {
        // Saved before the editor opens, just as VorSavePerc is called ahead of the percussion
        // editor.
        VorSaveInstrument(row);
        VorEditInstr::instance().ShowModal();
        // The rows list the generator as it now stands (or no more, when it was deleted).
        PopulateInstruments();
        ShowInstruments();
        // The engine is asked rather than the pop-up: a negative answer means the row has no
        // generator left, and the button goes.
        btnEdit(row)->Visible(VorGetChannelIdent(row) >= 0);
        return;
    }
    if (tag < 0) // the row shows no instrument (its button stayed from before): nothing to edit
        return;
    // The references are exchanged only when coming from the song. With sequence 96 already
    // current a second exchange would save the loops' file as if it were the song, and the song's
    // reference would be lost.
    if (GlobalStuff::CurrentSeqId == 0) {
        GlobalStuff::OpenedMidiFileSaved = GlobalStuff::OpenedMidiFile;
        GlobalStuff::OpenedMidiFile = GlobalStuff::OpenedMidiLoops;
    }
    vortelLoopEditing = true;
    GlobalStuff::CurrentSeqId = 96;
    GlobalStuff::SetWindow(zel::WindowCode::EventList);
    // Set again after SetWindow, because making a window current can change the sequence id and
    // the event list has to open on sequence 96.
    GlobalStuff::CurrentSeqId = 96;
    int32_t channel = 0, tick = 0;
    VorGetChannelLoop(row, &channel, &tick);
    SeqEventList& list = SeqEventList::instance();
    // The engine's channel is raised by one both for the list's selection and for the pop-up, so 9
    // becomes 10 in each; the two have to agree.
    list.EventList.SelectedChannel = channel + 1;
    list.EventList.ListEventsTicksOffset(tick);
    list.popIncludeChannels.SetIndexWithoutAction(channel + 1);
    list.Show();
}

void VortelPhone::ShowAutoConductor()
{
    const bool manual = !chkAuto.Value();
    txtTempo.Enabled(manual);
    popBeats.Enabled(manual);
    popTicks.Enabled(manual);
    txtChordsSequence.Enabled(manual);
}

void VortelPhone::chkAuto_Action()
{
    // Comes before the showing_ test so that the fields are enabled or disabled even when the box
    // is set by ShowArrangement.
    ShowAutoConductor();
    if (showing_ > 0) return;
    SetArrangement();
}

void VortelPhone::txtTempo_LostFocus()
{
    // Leaving the field sends the whole bar, not the tempo alone, since SetArrangement reads all
    // of its controls. This happens whether or not the text was changed.
    SetArrangement();
}

bool VortelPhone::txtTempo_KeyDown(const std::string& key)
{
    // Return sends the bar and is reported as handled; any other key is reported as not handled
    // and stays with the field.
    if (!vortelIsReturn(key)) return false;
    SetArrangement();
    return true;
}

void VortelPhone::popBeats_Change()
{
    // Pop-ups have a NoAction counter of their own, which covers values set by code, so showing_
    // is not needed here.
    if (popBeats.NoAction > 0) return;
    SetArrangement();
}

void VortelPhone::popTicks_Change()
{
    if (popTicks.NoAction > 0) return;
    SetArrangement();
}

void VortelPhone::chkRecord_Action()
{
    if (showing_ > 0) return;
    SetArrangement();
}

bool VortelPhone::txtChordsSequence_KeyDown(const std::string& key)
{
    if (!vortelIsReturn(key)) return false;
    SetArrangement();
    return true;
}

void VortelPhone::txtChordsSequence_LostFocus()
{
    SetArrangement();
}

void VortelPhone::popPercussion_Change(int32_t row)
{
    PopUpMenuTq* pop = popPercussion(row);
    if (!pop || pop->NoAction > 0 || pop->ListIndex() < 0) return;
    // Percussion tags have no second range as the channel rows do: -1 is None and anything from 0
    // up is a definition that can be edited.
    const int32_t tag = SelectedTag(*pop);
    VorActivatePercussion(row, tag);
    btnEditPercussion(row)->Visible(tag >= 0);
}

void VortelPhone::btnEditPercussion_Action(int32_t row)
{
    // The copy must be kept before the editor opens. The editor sends each change at once, so a
    // copy taken later would already hold changes that Cancel is meant to undo.
    VorSavePerc(row);
    VorEditPerc& editor = VorEditPerc::instance();
    // The editor is a single instance and may still hold the row of its last use, so the slot is
    // set before each showing.
    editor.Slot = row;
    editor.ShowModal();
    // The item texts contain the drum name, the timing and the velocity, all of which may have
    // changed. Rebuilding leaves every row on None, and ShowPercussion then puts the selections
    // back.
    PopulatePercussion();
    ShowPercussion();
}

void VortelPhone::sliderGeneratorLoops_ValueChanged()
{
    if (showing_ > 0) return;
    SetArrangement();
}

void VortelPhone::btnNewNoteGenerator_Action()
{
    GlobalStuff::SelectedChannel = -1;
    VorEditInstr::instance().ShowModal();
    // The new generator is only listed, not chosen for a row. The rows keep their selections
    // because PopulateInstruments remembers them by text.
    PopulateInstruments();
}

void VortelPhone::btnNewPercussion_Action()
{
    // A new definition goes into the first percussion row without one; the editor shapes it, Cancel takes it away.
    int32_t slot = -1;
    // Stops at the first row whose tag is negative, that is, one without a definition; slot stays
    // -1 when all eight are taken.
    for (int32_t j = 0; j < kPercussionRows && slot < 0; ++j) {
        int32_t tag = -1, drum = 0, bar = 0, beat = 0, tick = 0, velocity = 0;
        VorGetSlotPerc(j, &tag, &drum, &bar, &beat, &tick, &velocity);
        if (tag < 0) slot = j;
    }
    if (slot < 0) {
        plat::MsgBox("Every percussion row plays a definition: set one row to None for a new one.");
        return;
    }
    // The empty row is saved first and filled afterwards. In the other order Cancel would bring
    // back the starting values below instead of an empty row.
    VorSavePerc(slot);
    // The values follow the order in which VorGetSlotPerc returns them: drum 42, bar 0, beat 8,
    // tick 0, velocity 90. PopulatePercussion lists such a definition as the drum's name followed
    // by "[080,90]".
    VorSetPerc(slot, 42, 0, 8, 0, 90);
    btnEditPercussion(slot)->Visible(true);
    VorEditPerc& editor = VorEditPerc::instance();
    editor.Slot = slot;
    editor.ShowModal();
    PopulatePercussion();
    ShowPercussion();
    // Asked again because Cancel may have emptied the row, and then the button shown above has to
    // be hidden.
    int32_t tag = -1, drum = 0, bar = 0, beat = 0, tick = 0, velocity = 0;
    VorGetSlotPerc(slot, &tag, &drum, &bar, &beat, &tick, &velocity);
    btnEditPercussion(slot)->Visible(tag >= 0);
}

namespace {

// The rows whose first loop the screenshot plays.
constexpr int32_t shotLoopRows[] = {0, 9, 10};

// The loop window playing loops of a few rows; stopped and the rows put back to none afterwards.
zel::shots::Shot loopWindowPlaying()
{
    zel::shots::Shot shot = zel::shots::view("VortelPhone-Playing", "WindowVortelan", zel::WindowCode::VortelPhone);
    // The two callbacks are copied out before they are replaced, so that the new ones can call
    // them.
    auto show = shot.show;
    auto done = shot.done;
    shot.show = [show]() -> plat::Window* {
        plat::Window* w = show();
        if (VortelPhone* phone = VortelPhone::existing()) {
            // The first loop of the piano, drums and bass rows and the first percussion row, chosen as a user
            // chooses them.
            for (int32_t row : shotLoopRows)
                if (PopUpMenuTq* pop = phone->popChannelInstrument(row); pop && pop->ListCount() > 1) pop->ListIndex(1);
            // Item 0 is None, so a count above 1 means there is something to choose. ListIndex is
            // used, not SetIndexWithoutAction, because the change handler has to run and tell the
            // engine.
            if (PopUpMenuTq* pop = phone->popPercussion(0); pop && pop->ListCount() > 1) pop->ListIndex(1);
            if (phone->btnPlay.Caption() == "Play") phone->btnPlay_Action();
            // A bar and a half of playing, so that the window shows where the play is.
            for (int i = 0; i < 150; ++i)
                plat::DoEvents(10);
        }
        return w;
    };
    shot.done = [done](plat::Window& w) {
        if (VortelPhone* phone = VortelPhone::existing()) {
            // Playing is stopped before the rows go back to None, and below the play is waited for
            // before the standard closing step runs.
            if (phone->btnPlay.Caption() != "Play") phone->btnPlay_Action();
            for (int32_t row : shotLoopRows)
                if (PopUpMenuTq* pop = phone->popChannelInstrument(row)) pop->ListIndex(0);
            if (PopUpMenuTq* pop = phone->popPercussion(0)) pop->ListIndex(0);
        }
        GlobalStuff::StopPlayingAndWait();
        if (done) done(w);
    };
    return shot;
}

} // namespace

void zel::registerLoopView()
{
    ViewKind kind = viewKindOf<VortelPhone>(WindowCode::VortelPhone);
    kind.windowItems = {{"WindowVortelan", {Edition::Loops}}};
    // The shots are built only when this function is called, so registering the view opens no
    // window and plays nothing.
    kind.addShots = [](std::vector<shots::Shot>& list) {
        list.push_back(shots::view("VortelPhone", "WindowVortelan", WindowCode::VortelPhone));
        list.push_back(loopWindowPlaying());
    };
    registerViewKind(std::move(kind));
}
