// The style editor window: its controls, the two views' layout, and showing the style, variation and track.
#include "style_editor/StyleEditor.h"
#include "documents/Documents.h"
#include "documents/Shots.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "core/MenuBar1.h"
#include "core/ScopeGuard.h"
#include "core/ViewRegistry.h"
#include "engine/tqseq.h"
#include "instruments/KeyName.h"
#include "playback/Playback.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// The engine writes into a zeroed buffer, so if it writes nothing the result is an empty string
// and not leftover memory.
std::string styleEditorChordNote(int32_t i)
{
    char buf[512] = {};
    ChordNoteA(i, buf);
    return buf;
}

std::string styleEditorChordType(int32_t i)
{
    char buf[512] = {};
    ChordTypeA(i, buf);
    return buf;
}

void placeControl(plat::Control& c, int left, int top, int width, int height)
{
    c.SetBounds(left, top, width, height);
}

} // namespace

StyleEditor::StyleEditor()
    : PopPart(this, "PopPart"), StaticText1(this, "StaticText1"), txtBars(this, "txtBars"),
      StaticText17(this, "StaticText17"), StaticText18(this, "StaticText18"), txtTempo(this, "txtTempo"),
      btnTimesig(this, "btnTimesig"), GroupBox2(this, "GroupBox2"), btnPlay(this, "btnPlay"),
      chkAllTracks(this, "chkAllTracks"), chkMetronome(this, "chkMetronome"), chkRecord(this, "chkRecord"),
      lblTimeList(this, "lblTimeList"), StaticText22(this, "StaticText22"), popPlayChordNote(this, "popPlayChordNote"),
      popPlayChordType(this, "popPlayChordType"), SeqView(this, "SeqView"), lblTrackName(this, "lblTrackName"),
      lblTrackNr(this, "lblTrackNr"), lblInfo(this, "lblInfo"), txtEdit(this, "txtEdit"), btnWizard(this, "btnWizard"),
      btnAdvanced(this, "btnAdvanced"), TabPanel1(this, "TabPanel1"), PopApplyParts(this, "PopApplyParts"),
      StaticText23(this, "StaticText23"), StaticText2(this, "StaticText2"), checkDrumTrack(this, "checkDrumTrack"),
      txtTrackName(this, "txtTrackName"), popDestChan(this, "popDestChan"), StaticText3(this, "StaticText3"),
      StaticText4(this, "StaticText4"), popChordNote(this, "popChordNote"), popChordType(this, "popChordType"),
      popTranspositionType(this, "popTranspositionType"), StaticText5(this, "StaticText5"),
      popNoteHigh(this, "popNoteHigh"), popNoteLow(this, "popNoteLow"), StaticText6(this, "StaticText6"),
      popHighKey(this, "popHighKey"), StaticText24(this, "StaticText24"), popRetriggerRule(this, "popRetriggerRule"),
      StaticText7(this, "StaticText7"), popNoteTransposRule(this, "popNoteTransposRule"),
      StaticText8(this, "StaticText8"), popDestChanControlArea(this, "popDestChanControlArea"),
      StaticText19(this, "StaticText19"), PopupButton(this, "PopupButton"), EventList(this, "EventList"),
      EventListScrollBar(this, "EventListScrollBar"), txtEdit1(this, "txtEdit1"),
      checkChordMute(this, "checkChordMute"), StaticText15(this, "StaticText15"), checkNoteMute(this, "checkNoteMute"),
      StaticText14(this, "StaticText14"), btnNoteAll(this, "btnNoteAll"), btnNoteNone(this, "btnNoteNone"),
      btnChordAll(this, "btnChordAll"), btnChordNone(this, "btnChordNone")
{
    Name = "StyleEditor";
    MenuBar(&MenuBar1());
    Title("Style editor");
    Width(850);
    Height(441);
    Resizable(false);
    MaximizeBox(false);
    BackColor(plat::Color(0xA3, 0xA8, 0xD7));
    // completeControls clones the first member of each control array and appends to pop-ups whose
    // row 0 is added in createControls, so the two calls can't change places.
    createControls();
    AddMenuHandlers();
    completeControls();
}

StyleEditor::~StyleEditor() = default;

void StyleEditor::createControls()
{
    // Variation line.
    placeControl(PopPart, 86, 14, 143, 20);
    PopPart.HelpTag("Select a variation in this style.");
    PopPart.Change = [this] { PopPart_Change(); };
    placeControl(StaticText1, 20, 14, 60, 20);
    StaticText1.Text("Variation:");
    placeControl(txtBars, 241, 15, 22, 22);
    txtBars.TextSize(13);
    txtBars.Alignment(2);
    txtBars.HelpTag("Number of bars (measures) in this variation.");
    placeControl(StaticText17, 267, 16, 42, 20);
    StaticText17.Text("bars");
    placeControl(StaticText18, 314, 16, 51, 20);
    StaticText18.Text("Tempo:");
    placeControl(txtTempo, 363, 14, 36, 22);
    txtTempo.TextSize(13);
    txtTempo.Alignment(2);
    txtTempo.HelpTag("Initial tempo, may be overridden by tempo events in the sequence.");
    placeControl(btnTimesig, 413, 14, 57, 20);
    btnTimesig.Caption("4/4");
    btnTimesig.HelpTag("Timesignature.");
    // A click on a caption gives the focus to the window, so an edit field that was being typed in
    // loses it and its LostFocus handler runs. Without this the typed value would stay uncommitted
    // until something else took the focus.
    const auto focusClick = [this](int, int) {
        SetFocus();
        return false;
    };
    StaticText1.MouseDown = focusClick;
    StaticText17.MouseDown = focusClick;
    StaticText18.MouseDown = focusClick;
    txtBars.MouseDown = focusClick;
    txtTempo.MouseDown = focusClick;
    txtBars.KeyDown = [this](const std::string& key) { return FocusKey(key, "StyleEditor.txtBars.KeyDown"); };
    txtTempo.KeyDown = [this](const std::string& key) { return FocusKey(key, "StyleEditor.txtTempo.KeyDown"); };
    txtBars.LostFocus = [this] { txtBars_LostFocus(); };
    txtTempo.LostFocus = [this] { txtTempo_LostFocus(); };
    btnTimesig.Action = [this] { btnTimesig_Action(); };

    // Play group.
    placeControl(GroupBox2, 13, 36, 468, 71);
    GroupBox2.KeyDown = [this](const std::string&) {
        SetFocus();
        return false;
    };
    placeControl(btnPlay, 19, 50, 63, 22);
    btnPlay.Caption("Play");
    btnPlay.HelpTag("Play the selected track in the selected variation. ");
    btnPlay.Action = [this] { btnPlay_Action(); };
    placeControl(chkAllTracks, 164, 47, 86, 20);
    chkAllTracks.Caption("All tracks");
    // Checked from the start, so SetMute leaves all sixteen channels sounding until the user
    // limits playing to the selected track.
    chkAllTracks.Value(true);
    chkAllTracks.HelpTag("Play all tracks in the current variation instead of just the selected track.");
    chkAllTracks.Action = [this] { chkAllTracks_Action(); };
    placeControl(chkMetronome, 342, 47, 117, 20);
    chkMetronome.Caption("Metronome");
    chkMetronome.Visible(false);
    chkMetronome.HelpTag("Sound metronome ticks while recording.");
    chkMetronome.Action = [this] { chkMetronome_Action(); };
    placeControl(chkRecord, 252, 47, 78, 20);
    chkRecord.Caption("Record");
    chkRecord.HelpTag("Record when the play button is pressed. Repeated sequences of the variation length can be "
                      "played, only the last one will be kept.");
    chkRecord.Action = [this] { chkRecord_Action(); };
    placeControl(lblTimeList, 103, 51, 49, 14);
    lblTimeList.TextAlign(1);
    placeControl(StaticText22, 25, 77, 129, 20);
    StaticText22.Text("Play this chord:");
    placeControl(popPlayChordNote, 154, 77, 70, 20);
    popPlayChordNote.HelpTag("Root note of the chord");
    popPlayChordNote.Change = [this] { popPlayChord_Change(); };
    placeControl(popPlayChordType, 226, 77, 99, 20);
    popPlayChordType.HelpTag("Chord type.");
    popPlayChordType.Change = [this] { popPlayChord_Change(); };

    // Channel overview.
    placeControl(SeqView, 25, 110, 456, 304);
    SeqView.ChannelElementHeight = 18;
    // The view keeps no copy of the editor's state: these three callbacks are asked when it needs
    // a value, so a change of bSimple, TrackNr or the variation shows at its next redraw.
    SeqView.styleSimple = [this] { return bSimple; };
    SeqView.styleTrackNr = [this] { return TrackNr; };
    SeqView.styleTrack = [this](int32_t track) {
        CTrack t;
        // Rows of PopPart count from 0 and variations from 1, so row 2 reads part 3. With nothing
        // selected the index is -1 and the read falls on part 0, the control area.
        t.GetTrack(GlobalStuff::CurrentStyleId, PopPart.ListIndex() + 1, track);
        return ::SeqView::StyleTrack{t.DestChan, t.DrumTrack};
    };
    SeqView.MouseDown = [this](int x, int y) { return SeqView_MouseDown(x, y); };
    SeqView.MouseDrag = [this](int x, int y) { SeqView_MouseDrag(x, y); };
    SeqView.MouseUp = [this](int x, int y) { SeqView_MouseUp(x, y); };
    SeqView.MouseMove = [this](int x, int y) { SeqView_MouseMove(x, y); };
    SeqView.MouseExit = [this] { SeqView_MouseExit(); };
    SeqView.MouseWheel = [this](int x, int y, int dx, int dy) { return SeqView_MouseWheel(x, y, dx, dy); };
    SeqView.ConstructContextualMenu = [this](plat::MenuItem& base, int x, int y) {
        return SeqView_ConstructContextualMenu(base, x, y);
    };
    SeqView.ContextualMenuAction = [this](plat::MenuItem& item) { return SeqView_ContextualMenuAction(item); };
    placeControl(lblTrackName, 5, 116, 75, 20);
    lblTrackName.Text("track");
    placeControl(*lblTrackNr, 5, 135, 19, 18);
    lblTrackNr->Text("1");
    lblTrackNr->TextAlign(2);
    lblTrackNr.Bind([this](plat::StaticText& label, int index) {
        // The index is captured by value for each label. It counts from 0, one less than the
        // number the label shows in the advanced view.
        label.MouseDown = [this, index](int, int) { return lblTrackNr_MouseDown(index); };
    });
    placeControl(lblInfo, -1, 423, 225, 18);
    lblInfo.Paint = [this](plat::Graphics&) { lblInfo_Paint(); };
    placeControl(txtEdit, 257, -15, 80, 17);
    txtEdit.Visible(false);
    txtEdit.Bold(true);
    txtEdit.Alignment(2);
    txtEdit.KeyDown = [this](const std::string& key) { return FocusKey(key, "StyleEditor.txtEdit.KeyDown"); };
    txtEdit.LostFocus = [this] { txtEdit_LostFocus(); };
    placeControl(btnWizard, 531, 392, 106, 22);
    btnWizard.Caption("Style Wizard");
    btnWizard.HelpTag("Create a style from a MIDI file");
    btnWizard.Action = [this] { btnWizard_Action(); };
    placeControl(btnAdvanced, 720, 392, 93, 22);
    btnAdvanced.HelpTag("Switch between simple and advanced view.");
    btnAdvanced.Action = [this] { btnAdvanced_Action(); };

    placeControl(TabPanel1, 493, 0, 348, 380);
    // The order of these three calls gives the page numbers passed to AddToPage below: 0 for the
    // parameters, 1 for the control events and 2 for the mutes.
    TabPanel1.AppendTab("Track parameters");
    TabPanel1.AppendTab("Control events");
    TabPanel1.AppendTab("Mute");

    // Page 1: track parameters.
    struct Page1Pop
    {
        PopUpMenuTq* pop;
        int left, top, width;
        const char* help;
        // The number that tells ParameterChanged which setting is meant. The table uses 2 and 4 to
        // 11; 1 is the track name and 3 the drum box, both wired up separately below.
        int32_t code;
    };
    const Page1Pop pops[] = {
        {&popDestChan, 639, 120, 63,
         "Channel where the track will be played. Only channel 9 thru 16 will work in Yamaha keyboards. Usually 10 "
         "is for drums and 11 for bass.",
         2},
        {&popChordNote, 639, 152, 63,
         "Indicates in which chord the notes in this track are played.  E.g. CMaj7 will contain the notes c-e-g-b.", 4},
        {&popChordType, 714, 152, 107, "Source chord type.", 5},
        {&popTranspositionType, 639, 184, 182,
         "Defines how the notes in track are transposed according to the played chords.", 6},
        {&popNoteLow, 639, 216, 77,
         "Specify the lowest note allowed in this track. Lower notes will be raised an octave.", 7},
        {&popNoteHigh, 744, 216, 77,
         "Specify the highest note allowed in this track. Higher notes will be lowered an octave.", 8},
        {&popHighKey, 639, 248, 63,
         "If the base key of the chord played is higher then the high-key then all the notes played will be lowered "
         "an octave.",
         9},
        {&popRetriggerRule, 639, 280, 182,
         "Defines what happens to notes that are still sounding (between note-on and note-off) when a chord change "
         "occurs. ",
         10},
        {&popNoteTransposRule, 639, 312, 182,
         "Indicates wether the notes are transposed or not. Drum tracks should be \"root fixed\" all other tracks "
         "should be \"root trans\" ",
         11},
    };
    // Runs parallel to pops and is paired with it by position through k. A pop-up added, removed
    // or moved in one table needs the same change in the other, or errors are reported under the
    // wrong control.
    static const char* const places[] = {
        "StyleEditor.popDestChan.Change",        "StyleEditor.popChordNote.Change",
        "StyleEditor.popChordType.Change",       "StyleEditor.popTranspositionType.Change",
        "StyleEditor.popNoteLow.Change",         "StyleEditor.popNoteHigh.Change",
        "StyleEditor.popHighKey.Change",         "StyleEditor.popRetriggerRule.Change",
        "StyleEditor.popNoteTransposRule.Change"};
    int k = 0;
    for (const Page1Pop& p : pops) {
        placeControl(*p.pop, p.left, p.top, p.width, 20);
        p.pop->HelpTag(p.help);
        // The handler runs long after this loop and its local table are gone, so it captures
        // copies of the pointer, the code and the place instead of the reference p. The pointer
        // leads to a member of the window and the place to a string literal, which both last long
        // enough.
        PopUpMenuTq* pop = p.pop;
        const int32_t code = p.code;
        const char* place = places[k++];
        pop->Change = [this, pop, code, place] {
            // Only the channel pop-up needs an offset, because its first row is "9", which is
            // channel 8 counted from 0. Row 1, shown as "10", is passed as 9; the other pop-ups
            // pass the row itself. NoAction is read when the handler runs, so it tells whether the
            // program is changing the control at that moment.
            ParameterChanged(code, code == 2 ? pop->ListIndex() + 8 : pop->ListIndex(), "", pop->NoAction, place);
        };
    }
    placeControl(PopApplyParts, 639, 43, 182, 20);
    PopApplyParts.HelpTag(
        "The changes made to the settings below will be applied to all the variations specified here.");
    // Choosing a scope writes no setting by itself; it only gives the focus back to the window.
    PopApplyParts.Change = [this] { SetFocus(); };
    struct Page1Label
    {
        plat::StaticText* label;
        int left, top, width;
        const char* text;
    };
    const Page1Label labels[] = {
        {&StaticText23, 507, 43, 129, "Apply changes to:"},    {&StaticText2, 507, 87, 111, "Track name:"},
        {&StaticText3, 507, 120, 129, "Destination channel:"}, {&StaticText4, 507, 152, 111, "Source chord:"},
        {&StaticText5, 507, 184, 129, "Transposition type:"},  {&StaticText6, 507, 216, 73, "Note range:"},
        {&StaticText24, 507, 248, 111, "High key:"},           {&StaticText7, 507, 280, 135, "Retrigger rule:"},
        {&StaticText8, 507, 312, 135, "Note transpos. rule:"},
    };
    for (const Page1Label& l : labels) {
        placeControl(*l.label, l.left, l.top, l.width, 20);
        l.label->Text(l.text);
        l.label->MouseDown = focusClick;
        l.label->KeyDown = [this](const std::string&) {
            SetFocus();
            return false;
        };
        TabPanel1.AddToPage(*l.label, 0);
    }
    placeControl(checkDrumTrack, 746, 86, 75, 20);
    checkDrumTrack.Caption("Drums");
    checkDrumTrack.HelpTag("Indicates that this is a drum track. ");
    checkDrumTrack.Action = [this] {
        ParameterChanged(3, checkDrumTrack.Value() ? 1 : 0, "", checkDrumTrack.NoAction,
                         "StyleEditor.checkDrumTrack.Action");
    };
    placeControl(txtTrackName, 639, 86, 88, 22);
    txtTrackName.TextSize(13);
    txtTrackName.HelpTag("Name of the track in maximum 8 characters.");
    txtTrackName.KeyDown = [this](const std::string& key) { return FocusKey(key, "StyleEditor.txtTrackName.KeyDown"); };
    txtTrackName.LostFocus = [this] {
        // Trimming comes before ParameterChanged so that the shortened text is what gets passed
        // on. It is skipped while NoAction is raised, when the text was set by the program and not
        // typed.
        if (txtTrackName.NoAction == 0) TrimTrackName();
        ParameterChanged(1, 0, txtTrackName.Text(), txtTrackName.NoAction, "StyleEditor.txtTrackName.TextChange");
    };
    // The row number is the value stored in the track: DisplayTrack selects row Ntt and
    // UpdateTrack writes the row back as Ntt. Reordering the texts would therefore change the
    // meaning of existing styles. The same holds for the retrigger rows and for Ntr in the next
    // two lists.
    for (const char* t : {"Bypass", "Melody", "Chord", "Bass", "M.minor", "H.minor"})
        popTranspositionType.AddRow(t);
    for (const char* t : {"Stop", "Pitch shift", "Pitch shift to root", "Retrigger", "Retrigger to root"})
        popRetriggerRule.AddRow(t);
    for (const char* t : {"Root trans", "Root fixed"})
        popNoteTransposRule.AddRow(t);
    // Row 0 of the three chord lists is fixed here; completeControls appends the rest from the
    // engine's names starting at 1, so a row number equals the engine's number for that note or
    // type.
    popChordNote.AddRow("C");
    popHighKey.AddRow("C");
    popChordType.AddRow(" ");
    for (plat::Control* c : std::initializer_list<plat::Control*>{
             &PopApplyParts, &checkDrumTrack, &txtTrackName, &popDestChan, &popChordNote, &popChordType,
             &popTranspositionType, &popNoteHigh, &popNoteLow, &popHighKey, &popRetriggerRule, &popNoteTransposRule})
        TabPanel1.AddToPage(*c, 0);

    // Page 2: the control area.
    placeControl(popDestChanControlArea, 762, 37, 63, 20);
    popDestChanControlArea.HelpTag(
        "Channel where the instrument settings shown in the eventlist above will be applied. Only channel 9 thru 16 "
        "will work in Yamaha keyboards. Usually 10 is for drums and 11 for bass.");
    popDestChanControlArea.Change = [this] { popDestChanControlArea_Change(); };
    placeControl(StaticText19, 506, 37, 236, 20);
    StaticText19.Text("Destination channel for control area:");
    placeControl(PopupButton, 728, 25, 22, 22);
    PopupButton.Caption("...");
    PopupButton.Visible(false);
    placeControl(EventList, 500, 69, 362, 290);
    EventList.HelpTag("The control area contains the instrument settings for each track.");
    placeControl(EventListScrollBar, 812, 69, 15, 288);
    EventListScrollBar.Minimum(0);
    EventListScrollBar.Maximum(100);
    EventListScrollBar.LineStep(1);
    EventListScrollBar.PageStep(20);
    EventListScrollBar.ValueChanged = [this] { EventListScrollBar_ValueChanged(); };
    EventListScrollBar.MouseDown = [this](int, int) {
        EventListScrollBar.SetFocus();
        return false;
    };
    placeControl(txtEdit1, 564, 35, 77, 22);
    txtEdit1.Visible(false);
    txtEdit1.Bold(true);
    txtEdit1.Alignment(2);
    txtEdit1.KeyDown = [this](const std::string& key) {
        bool consumed = false;
        zel::guard("StyleEditor.txtEdit.KeyDown", [&] {
            // Only Return, character 13, ends the edit; other keys are reported as not consumed
            // and stay with the field.
            if (key.empty() || key[0] != 13) return;
            txtEdit1.Visible(false);
            // Hiding the field commits as its focus loss does; a field that never had the focus commits here.
            EventList.EditFinish();
            // Set last, so if finishing the edit fails the key counts as not consumed.
            consumed = true;
        });
        return consumed;
    };
    txtEdit1.LostFocus = [this] {
        // The event list shows the control area, which is part 0, while the engine's current part
        // is normally the selected variation. The part is switched for the write and then put
        // back, otherwise the edit would be finished against the variation.
        StyleSetPart(0);
        EventList.EditFinish();
        StyleSetPart(SelectedPart());
    };
    EventList.EditWritten = [this](int32_t eventId) {
        // Lets the user hear the event just written, on the channel the control area sends this
        // track to. AuditionDestination may first have to give the track a channel, so this step
        // can change the style as well as play.
        EventList::AuditionEvent(EventList.ActiveSeqId(), eventId, AuditionDestination());
        SeqView.Refresh(true);
    };
    EventList.PatchChooserOpening = [this](int32_t eventId) { PatchEventId = eventId; };
    for (plat::Control* c : std::initializer_list<plat::Control*>{&popDestChanControlArea, &StaticText19, &PopupButton,
                                                                  &EventList, &EventListScrollBar, &txtEdit1})
        TabPanel1.AddToPage(*c, 1);

    // Page 3: mutes.
    placeControl(*checkChordMute, 504, 154, 84, 20);
    checkChordMute->Caption("Maj");
    checkChordMute->HelpTag("You can create separate tracks for different chord types. The track will only be played "
                            "in chord types that are checked here. ");
    checkChordMute.Bind([this](CCheckBox& box, int) {
        // The box is captured by reference, so members of the array must stay at their address
        // once bound. All boxes share one handler, which isn't told which box was clicked.
        box.Action = [this, &box] { MuteChanged(box.NoAction, "StyleEditor.checkChordMute.Action"); };
    });
    placeControl(StaticText15, 504, 128, 83, 20);
    StaticText15.Text("Chord mute:");
    placeControl(*checkNoteMute, 504, 64, 46, 20);
    checkNoteMute->Caption("C");
    checkNoteMute->HelpTag("You can create separate tracks for different chord root notes. The track will only be "
                           "played in chord root notes that are checked here. ");
    checkNoteMute.Bind([this](CCheckBox& box, int) {
        box.Action = [this, &box] { MuteChanged(box.NoAction, "StyleEditor.checkNoteMute.Action"); };
    });
    placeControl(StaticText14, 504, 39, 83, 20);
    StaticText14.Text("Note mute:");
    StaticText14.MouseDown = focusClick;
    StaticText15.MouseDown = focusClick;
    placeControl(btnNoteAll, 599, 38, 89, 22);
    btnNoteAll.Caption("Check All");
    btnNoteAll.Action = [this] { CheckAll(checkNoteMute, true); };
    placeControl(btnNoteNone, 713, 38, 96, 22);
    btnNoteNone.Caption("Check None");
    btnNoteNone.Action = [this] { CheckAll(checkNoteMute, false); };
    placeControl(btnChordAll, 599, 127, 89, 22);
    btnChordAll.Caption("Check All");
    btnChordAll.Action = [this] { CheckAll(checkChordMute, true); };
    placeControl(btnChordNone, 713, 127, 96, 22);
    btnChordNone.Caption("Check None");
    btnChordNone.Action = [this] { CheckAll(checkChordMute, false); };
    // Only the first box of each array exists at this point. The others are put on the page one by
    // one in completeControls as they are made.
    for (plat::Control* c :
         std::initializer_list<plat::Control*>{&*checkChordMute, &StaticText15, &*checkNoteMute, &StaticText14,
                                               &btnNoteAll, &btnNoteNone, &btnChordAll, &btnChordNone})
        TabPanel1.AddToPage(*c, 2);
}

// The opening steps that complete the controls: the run-time members of the arrays and the engine's names.
void StyleEditor::completeControls()
{
    SeqView.ContainingWindow = zel::WindowCode::StyleEditor;
    EventList.ContainerWindow = zel::WindowCode::StyleEditor;
    // Replaces the top of 36 and height of 71 given in createControls. The frame now runs from 46
    // to 108 and ends just above the channel overview at 110.
    GroupBox2.Top(46);
    GroupBox2.Height(62);
    SeqView.CreateElements(true);
    // The info line hangs directly under the overview and starts 20 further left, below the track
    // numbers. With the bounds from createControls that is left 5, top 414 and width 476.
    // ShowPartValues later moves it up in the simple view.
    lblInfo.Left(SeqView.Left() - 20);
    lblInfo.Width(SeqView.Width() + 20);
    lblInfo.Top(SeqView.Top() + SeqView.Height());
    for (int i = 1; i < 16; ++i) {
        plat::StaticText& label = lblTrackNr.Add(i);
        // The step of 18 has to equal SeqView.ChannelElementHeight, or the numbers drift away from
        // their rows. From a top of 135 the last label, i = 15, sits at 405.
        label.SetBounds(lblTrackNr->Left(), lblTrackNr->Top() + 18 * i, lblTrackNr->Width(), lblTrackNr->Height());
        label.Text(std::to_string(i + 1));
        label.Visible(true);
    }
    // Row 0 is channel 9 to the user and 8 to the engine. The offset of 8 used in DisplayTrack,
    // UpdateTrack and the destination methods depends on this first row.
    for (int c = 9; c <= 16; ++c) {
        popDestChan.AddRow(std::to_string(c));
        popDestChanControlArea.AddRow(std::to_string(c));
    }
    // One row for each MIDI note number, so the row can be stored directly as the low or high note
    // limit.
    for (int n = 0; n < 128; ++n) {
        popNoteLow.AddRow(GlobalStuff::NoteName(n));
        popNoteHigh.AddRow(GlobalStuff::NoteName(n));
    }
    // Row rule of the mute arrays: left to right, a new row where the right edge would pass 865.
    const auto rowRule = [](plat::ControlArray<CCheckBox>& boxes, int i) -> CCheckBox& {
        CCheckBox& prev = *boxes(i - 1);
        CCheckBox& box = boxes.Add(i);
        int left = prev.Left() + box.Width();
        int top = prev.Top();
        // Chord boxes are 84 wide and start at 504, so the fourth ends at 840 and the fifth would
        // end at 924: it wraps to left 504, 20 lower. Note boxes of 46 fit seven to a row, the
        // seventh ending at 826. The sum uses the new box's width for the previous one too, so all
        // boxes of an array need the same width.
        if (left + box.Width() > 865) {
            left = boxes->Left();
            top = prev.Top() + 20;
        }
        box.SetBounds(left, top, box.Width(), box.Height());
        box.Visible(true);
        return box;
    };
    popPlayChordNote.AddRow("C");
    // Starts at 1 because "C" is already row 0 and box 0. Each name goes to the mute box and the
    // three pop-ups in the same pass, which keeps one index valid for all four.
    for (int i = 1; i <= 11; ++i) {
        const std::string name = styleEditorChordNote(i);
        rowRule(checkNoteMute, i).Caption(name);
        TabPanel1.AddToPage(*checkNoteMute(i), 2);
        popChordNote.AddRow(name);
        popHighKey.AddRow(name);
        popPlayChordNote.AddRow(name);
    }
    popPlayChordType.AddRow("(Major)");
    // Together with the entry for type 0 this makes 34 types, the size of CTrack::ChordMute. Type
    // 0 is captioned by hand and differs by control: "Maj" on the box, a blank in the source chord
    // list and "(Major)" in the play list.
    for (int i = 1; i <= 33; ++i) {
        const std::string name = styleEditorChordType(i);
        rowRule(checkChordMute, i).Caption(name);
        TabPanel1.AddToPage(*checkChordMute(i), 2);
        popChordType.AddRow(name);
        popPlayChordType.AddRow(name);
    }
    // The starting chord, root 0 and type 0, is chosen without running popPlayChord_Change. The
    // engine receives it when the window is activated.
    popPlayChordNote.SetIndexWithoutAction(0);
    popPlayChordType.SetIndexWithoutAction(0);
    // The three check boxes draw themselves here: no covers are needed.
    rcCount = 0;
    bSimple = false;
    // Running the button's own action with bSimple cleared produces the first layout through the
    // same code as a click, so there is no second copy of the layout steps to keep in line.
    btnAdvanced_Action();
}

// Keeps a name that has just grown past eight characters in bounds by taking out the one before
// the insertion point. "Basslines" with the insertion point at 9 loses its final s and becomes
// "Bassline"; with the insertion point at 0 the first eight characters are kept.
void StyleEditor::TrimTrackName()
{
    std::string text = txtTrackName.Text();
    if (text.size() <= 8) return;
    // The character typed last, before the insertion point, goes; at the very start the end is cut instead.
    const int p = txtTrackName.SelStart();
    if (p >= 1 && size_t(p) <= text.size()) {
        text.erase(size_t(p) - 1, 1);
        txtTrackName.Text(text);
        // Replacing the text may move the insertion point, so it is put where the removed
        // character stood and typing can go on from there.
        txtTrackName.SelStart(p - 1);
    } else {
        txtTrackName.Text(text.substr(0, 8));
    }
}

// Builds the four scopes offered under "Apply changes to", from the narrowest to the widest. "Main
// A" gives "Variation Main A", "All variations at level A", "All Main variations" and "All
// variations". ShowPartValues adds them in this order, so the row number identifies the scope.
std::vector<std::string> StyleEditor::ScopeRows(const std::string& name)
{
    std::string folded = name;
    std::transform(folded.begin(), folded.end(), folded.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    const bool fill = folded.find("fill") != std::string::npos;
    std::string level;
    if (!name.empty()) {
        // The level letter is normally the last character, but a fill ends in two letters and is
        // grouped by the first of them. "Fill In BA" therefore belongs to level B, while "Ending
        // C" belongs to level C. An empty name has no character to take, and level stays empty.
        const size_t at = fill && name.size() >= 2 ? name.size() - 2 : name.size() - 1;
        level = name.substr(at, 1);
    }
    // A name of no known kind is grouped by its level letter.
    std::string group = level;
    for (const char* g : {"Fill", "Main", "Intro", "Ending"}) {
        // This match respects case and the first hit wins. "Break C" holds none of the four words,
        // so its group stays the level letter and the row reads "All C variations".
        if (name.find(g) != std::string::npos) {
            group = std::string(g) == "Fill" ? "Fill In" : g;
            break;
        }
    }
    return {"Variation " + name, "All variations at level " + level, "All " + group + " variations", "All variations"};
}

// Refreshes the whole window from the engine: tempo and time signature, then the list of
// variations, then the selected variation with its track. It runs on opening and again on each
// activation, so changes made elsewhere appear when the user returns.
void StyleEditor::ShowStyle()
{
    zel::guard("StyleEditor.ShowStyle", [this] {
        // A call that arrives while another is still filling the controls returns at once. The
        // flag is cleared by a scope guard, so an error on the way can't leave the window refusing
        // to refresh.
        if (painting_) return;
        painting_ = true;
        const zel::ScopeExit done([this] { painting_ = false; });
        // The engine addresses a style's sequence by the style number plus 100, so style 2 is read
        // as sequence 102.
        const int32_t seq = GlobalStuff::CurrentStyleId + 100;
        txtTempo.Text(std::to_string(SmfGetTempo(seq)));
        int32_t num = 4, den = 4, tpq = 0;
        SmfGetTimesig(seq, &num, &den, &tpq);
        btnTimesig.Caption(std::to_string(num) + "/" + std::to_string(den));
        // A zero means no usable resolution came back, and the program-wide value is then left as
        // it was.
        if (tpq > 0) GlobalStuff::TicksPerQuarterNote = tpq;
        PopulateParts();
        const GlobalStuff::FileRef& file = GlobalStuff::OpenedStyleFile;
        Title("Style Editor - " + (file ? file->Name() : std::string("Untitled")));
        // The selection again, as an ordinary change: the variation and its track are shown once.
        if (PopPart.ListIndex() >= 0) {
            // PopulateParts reselects the variation with NoAction raised, so the change has to be
            // carried out here explicitly. With no variation to select, ShowPartValues alone
            // resets the display.
            PopPart_Change();
        } else {
            ShowPartValues();
        }
    });
}

void StyleEditor::PopulateParts()
{
    zel::guard("StyleEditor.PopulateParts", [this] {
        // The name must be taken before the rows are removed. It is compared by name and not by
        // row because variations may have been added or deleted since the list was last filled.
        const std::string previous = PopPart.ListIndex() >= 0 ? PopPart.Text() : std::string();
        // The raised counter marks the row changes below as the program's own. The scope guard
        // lowers it again even when an engine call fails.
        ++PopPart.NoAction;
        const zel::ScopeExit lower([this] { --PopPart.NoAction; });
        PopPart.RemoveAllRows();
        for (int32_t p = 1; p < 1000; ++p) {
            int32_t part = p;
            char name[32] = {};
            // The part number goes in and comes back through the same variable; zero or less means
            // there is no such variation and ends the list. Because the loop stops at the first
            // gap, row r always stands for part r + 1.
            StyleGetPartName(GlobalStuff::CurrentStyleId, &part, name);
            if (part <= 0) break;
            PopPart.AddRow(std::string(name, strnlen(name, sizeof name)));
        }
        PopPart.ListIndex(PopPart.ListCount() > 0 ? 0 : -1);
        // The previous variation again by name, case aside; of two equal names the later one.
        const auto caseless = [](std::string t) {
            std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return char(std::tolower(c)); });
            return t;
        };
        for (int i = 0; i < PopPart.ListCount(); ++i)
            if (!previous.empty() && caseless(PopPart.List(i)) == caseless(previous)) PopPart.ListIndex(i);
    });
}

// Shows everything that depends on the selected variation and ends with DisplayTrack for the
// selected track. With no variation selected it still runs, emptying the scope list and showing a
// length of 0 bars.
void StyleEditor::ShowPartValues()
{
    zel::guard("StyleEditor.ShowPartValues", [this] {
        const int32_t part = SelectedPart();
        StyleSimplifyPrepare(GlobalStuff::CurrentStyleId, bSimple ? 1 : 0);
        lblTrackName.Text(bSimple ? "channel" : "track");
        for (int i = 0; i < 16; ++i) {
            plat::StaticText* label = lblTrackNr(i);
            if (!label) continue;
            if (bSimple)
                label->Text(i < 8 ? std::to_string(i + 9) : "");
            else
                label->Text(std::to_string(i + 1));
        }
        // 144 is eight rows of 18, the half of the overview that the simple view leaves empty, so
        // the info line moves up under the eighth row.
        lblInfo.Top(SeqView.Top() + SeqView.Height() - (bSimple ? 144 : 0));
        // The scope rows contain the variation's name, so they are rebuilt at each change of
        // variation and the choice returns to the narrowest scope, row 0. The counter is raised
        // because this isn't a choice by the user.
        ++PopApplyParts.NoAction;
        PopApplyParts.RemoveAllRows();
        if (part > 0)
            for (const std::string& row : ScopeRows(PopPart.Text()))
                PopApplyParts.AddRow(row);
        PopApplyParts.ListIndex(part > 0 ? 0 : -1);
        --PopApplyParts.NoAction;
        // The engine's current part is set before the overview is refreshed and the track shown.
        // ListEvents switches it to 0 for a moment and then returns to this same part.
        StyleSetPart(part);
        int32_t p = part, offset = 0, length = 0;
        // The engine gets a copy of the part number because it takes the address. Without a
        // variation the call is skipped and offset and length stay 0.
        if (part > 0) StyleGetPartBars(GlobalStuff::CurrentStyleId, &p, &offset, &length);
        PartOffset = offset;
        PartLength = length;
        txtBars.Text(std::to_string(PartLength));
        SeqView.Refresh(true);
        DisplayTrack();
        SetFocus();
    });
}

// Makes a track current: it is remembered, its record is read into Track, and the engine is told
// the track with its destination channel. The range check throws before anything is changed, and
// there is no guard here, so the caller has to expect the exception.
void StyleEditor::SetTrack(int32_t track)
{
    if (track < 0 || track > 15) throw zel::OutOfBoundsException("track " + std::to_string(track));
    TrackNr = track;
    Track.GetTrack(GlobalStuff::CurrentStyleId, SelectedPart(), track);
    SetStyleEditorTrack(track, Track.DestChan);
}

// Fills the controls of all three tabs from the engine's record, read afresh and not taken from
// Track. A track the variation doesn't define shows empty controls, yet its row in the control
// area is still listed, since that part exists apart from the variations.
void StyleEditor::DisplayTrack()
{
    zel::guard("StyleEditor.DisplayTrack", [this] {
        const int32_t part = SelectedPart();
        const bool exists = part > 0 && TrackNr >= 0 && TrackNr <= 15;
        CTrack t;
        if (exists) t.GetTrack(GlobalStuff::CurrentStyleId, part, TrackNr);
        const bool has = exists && t.Exists();
        // From here to the mute boxes, values are set through the calls that run no action. Merely
        // showing a track would otherwise be taken for an edit of it.
        txtTrackName.SetTextNoAction(has ? t.Name : "");
        const auto show = [has](PopUpMenuTq& pop, int32_t index) {
            // A value without a row leaves the pop-up empty instead of showing a wrong choice.
            // Channel 9 selects row 1, "10", while channel 3 gives row -5 and shows nothing.
            // UpdateTrack relies on this: an empty pop-up leaves the engine's value alone.
            pop.SetIndexWithoutAction(has && index >= 0 && index < pop.ListCount() ? index : -1);
        };
        show(popDestChan, t.DestChan - 8);
        show(popChordNote, t.ChordNote);
        show(popChordType, t.ChordType);
        show(popTranspositionType, t.Ntt);
        show(popNoteLow, t.NoteLowLimit);
        show(popNoteHigh, t.NoteHighLimit);
        show(popHighKey, t.HighKey);
        show(popRetriggerRule, t.RetriggerRule);
        show(popNoteTransposRule, t.Ntr);
        checkDrumTrack.SetValueNoAction(has && t.DrumTrack != 0);
        for (int i = 0; i < 12; ++i)
            if (CCheckBox* b = checkNoteMute(i)) b->SetValueNoAction(has && t.NoteMute[size_t(i)]);
        for (int i = 0; i < 34; ++i)
            if (CCheckBox* b = checkChordMute(i)) b->SetValueNoAction(has && t.ChordMute[size_t(i)]);
        CTrack area;
        // For part 0 GetTrack resets name, rules and mutes, because Exists is false there, but
        // DestChan holds what the engine returned. That is the only field used from area.
        if (TrackNr >= 0 && TrackNr <= 15) area.GetTrack(GlobalStuff::CurrentStyleId, 0, TrackNr);
        const int32_t row = area.DestChan - 8;
        popDestChanControlArea.SetIndexWithoutAction(area.DestChan >= 0 && row >= 0 && row < 8 ? row : -1);
        // The controls that need a variation are usable only while one is selected.
        for (plat::Control* c : std::initializer_list<plat::Control*>{
                 &btnPlay, &txtBars, &PopApplyParts, &checkDrumTrack, &txtTrackName, &popDestChan, &popChordNote,
                 &popChordType, &popTranspositionType, &popNoteHigh, &popNoteLow, &popHighKey, &popRetriggerRule,
                 &popNoteTransposRule})
            c->Enabled(part > 0);
        // The mutes belong to a track the variation defines.
        for (plat::Control* c :
             std::initializer_list<plat::Control*>{&btnNoteAll, &btnNoteNone, &btnChordAll, &btnChordNone})
            c->Enabled(has);
        for (auto& b : checkNoteMute)
            b->Enabled(has);
        for (auto& b : checkChordMute)
            b->Enabled(has);
        // The control area's list from its top.
        EventList.CursorRow = 1;
        EventList.FirstRowTicks = 0;
        // With -1 here ListEvents starts from FirstRowTicks, set to 0 above, and not from an event
        // that may belong to the track shown before.
        EventList.FirstRowEventNr = -1;
        ListEvents();
    });
}

// Writes what the controls show into the engine's record of the selected track. A dest other than
// 0 is used as the channel in place of the pop-up's; 0 means the pop-up decides, so channel 0
// can't be asked for through this argument.
void StyleEditor::UpdateTrack(int32_t dest)
{
    zel::guard("StyleEditor.UpdateTrack", [this, dest] {
        const int32_t part = SelectedPart();
        if (part <= 0 || TrackNr < 0 || TrackNr > 15) return;
        // Only a track the variation defines is written, and a setting whose control shows no value keeps the
        // engine's: an undefined track would otherwise become one on channel 8 with an empty note range.
        CTrack t;
        // Starting from the engine's current record is what preserves the settings whose pop-up is
        // empty: they go back exactly as they were read.
        t.GetTrack(GlobalStuff::CurrentStyleId, part, TrackNr);
        if (!t.Exists()) return;
        for (int i = 0; i < 12; ++i)
            if (CCheckBox* b = checkNoteMute(i)) t.NoteMute[size_t(i)] = b->Value();
        for (int i = 0; i < 34; ++i)
            if (CCheckBox* b = checkChordMute(i)) t.ChordMute[size_t(i)] = b->Value();
        const auto shown = [](const PopUpMenuTq& pop, int32_t& value, int32_t offset = 0) {
            // Row 2 of the channel pop-up with offset 8 stores 10. An index of -1 leaves value
            // untouched, so no -1 or 7 ends up in the record.
            if (pop.ListIndex() >= 0) value = pop.ListIndex() + offset;
        };
        if (dest != 0)
            t.DestChan = dest;
        else
            shown(popDestChan, t.DestChan, 8);
        t.Name = txtTrackName.Text();
        t.DrumTrack = checkDrumTrack.Value();
        shown(popChordNote, t.ChordNote);
        shown(popChordType, t.ChordType);
        shown(popNoteTransposRule, t.Ntr);
        shown(popTranspositionType, t.Ntt);
        shown(popHighKey, t.HighKey);
        shown(popNoteLow, t.NoteLowLimit);
        shown(popNoteHigh, t.NoteHighLimit);
        shown(popRetriggerRule, t.RetriggerRule);
        // One write carries all the changes, so the engine doesn't see a half-updated track.
        t.SetTrack();
    });
}

// Asks the engine instead of looking at Track, which holds the state of the last SetTrack and may
// be out of date after an edit.
bool StyleEditor::TrackDefined() const
{
    const int32_t part = SelectedPart();
    if (part <= 0 || TrackNr < 0 || TrackNr > 15) return false;
    CTrack t;
    t.GetTrack(GlobalStuff::CurrentStyleId, part, TrackNr);
    return t.Exists();
}

void StyleEditor::SetMute()
{
    // 0 lets a channel sound and 1 silences it. The two conditions are joined before the choice is
    // made: with track 3 selected and "All tracks" off, channel 3 gets 0 and the other fifteen get
    // 1.
    for (int32_t t = 0; t < 16; ++t)
        SetChannelMute(t, t == TrackNr || chkAllTracks.Value() ? 0 : 1);
}

// Lists the control area's events for the selected track. The engine's current part has to be 0
// while the list is filled, and it goes back to the selected variation at the end because the rest
// of the window works on that.
void StyleEditor::ListEvents()
{
    zel::guard("StyleEditor.ListEvents", [this] {
        StyleSetPart(0);
        int32_t part = 0;
        StyleGetPartBars(GlobalStuff::CurrentStyleId, &part, &EventList.BarOffset, &EventList.BarLength);
        // The list counts channels from 1, tracks count from 0. AuditionDestination subtracts the
        // 1 again.
        EventList.SelectedChannel = TrackNr + 1;
        // A remembered event number wins over the tick position, so a refresh keeps the same first
        // row; a negative number means only the position is known.
        if (EventList.FirstRowEventNr >= 0)
            EventList.ListEvents(EventList.FirstRowEventNr);
        else
            EventList.ListEventsTicksOffset(EventList.FirstRowTicks);
        StyleSetPart(SelectedPart());
    });
}

// Gives the channel, counted from 0, on which a control area event is to be heard. If the pop-up
// shows none, a default is worked out and also stored in the style, so the call isn't a pure
// query.
int32_t StyleEditor::AuditionDestination()
{
    const int32_t row = popDestChanControlArea.ListIndex();
    if (row >= 0) return row + 8;
    const int32_t track = EventList.SelectedChannel - 1;
    // Tracks 0 to 7 move up into the range 8 to 15 and higher ones keep their number: track 3 goes
    // to 11 and track 9 stays 9. Track 1 would land on 9, which is reached by track 9 as well, and
    // goes to 15 instead.
    const int32_t destination = track == 1 ? 15 : track < 8 ? track + 8 : track;
    // Part 0 is the control area and 2 is the code of the destination channel, the same one the
    // pop-up on the first page uses.
    StyleTrackUpdate(GlobalStuff::CurrentStyleId, 0, track, 2, destination, 0, "");
    return destination;
}

// Looks for the channel in three steps: the control area's pop-up, then the variation's own
// channel, then the default by track number. Both pop-ups show the displayed track, so the
// argument should be that track whenever one of them has a selection.
int32_t StyleEditor::TrackDestination(int32_t track)
{
    if (popDestChanControlArea.ListIndex() >= 0) return popDestChanControlArea.ListIndex() + 8;
    const int32_t destination = popDestChan.ListIndex() >= 0 ? popDestChan.ListIndex() + 8
                                : track == 1                 ? 15
                                : track < 8                  ? track + 8
                                                             : track;
    // Reached only when the control area had no channel. The one found is stored there, so that
    // instrument settings and notes of the track go to the same channel.
    StyleTrackUpdate(GlobalStuff::CurrentStyleId, 0, track, 2, destination, 0, "");
    return destination;
}

void StyleEditor::Event_Open()
{
    zel::guard("StyleEditor.Open", [this] {
        // These pointers lend this window's edit field, button and scroll bar to the event list.
        // They are set before ShowStyle, because showing a track already fills that list.
        EventListEditField = &txtEdit1;
        EventListPopupButton = &PopupButton;
        EventListScroll = &EventListScrollBar;
        GlobalStuff::CorrectBorders(this);
        ShowStyle();
        DisplayTrack();
        // Counts this window as open. Event_Close takes the 1 off again, so the two calls must
        // stay paired.
        GlobalStuff::WindowsOpen(1);
    });
}

void StyleEditor::Event_Close()
{
    zel::guard("StyleEditor.Close", [this] {
        EventListSpinWheel = nullptr;
        GlobalStuff::WindowsOpen(-1);
    });
}

void StyleEditor::Event_Activate()
{
    zel::guard("StyleEditor.Activate", [this] {
        GlobalStuff::SetWindow(zel::WindowCode::StyleEditor);
        // The style may have changed while another window was in front, so everything is read
        // again. The mutes and the chord are then sent to the engine once more from this window's
        // controls, as SetMute depends on the track and check box shown here.
        ShowStyle();
        SetMute();
        StyleEditorSetChord(popPlayChordNote.ListIndex(), popPlayChordType.ListIndex(), 0);
    });
}

void StyleEditor::Event_Paint(plat::Graphics& g)
{
    (void)g;
    GlobalStuff::PaintWallPaper(this);
}

void zel::registerStyleEditorView()
{
    ViewKind kind = viewKindOf<StyleEditor>(WindowCode::StyleEditor);
    kind.madeWhenSelected = true;
    // The menu item that opens this window is offered in the Arranger edition only.
    kind.windowItems = {{"WindowStyle", {Edition::Arranger}}};
    kind.menus = [] {
        GlobalStuff::SetMenuStyle(true);
        showMenuItems({"EditUndo", "VariationAdd", "VariationDelete", "VariationImport", "VariationMultiCopy",
                       "VariationVelocity", "TrackClear", "TrackInit", "TrackCopyEvents", "TrackCutEvents",
                       "TrackImport", "TrackPasteEvents", "TrackVelocity", "TrackDrumNotes", "EditTweak",
                       "EditSimplifyStyle", "TrackQuantize"});
    };
    kind.addShots = [](std::vector<shots::Shot>& list) {
        // The advanced view on a style (the first of the bundle when none is loaded yet).
        shots::Shot advanced = shots::view("StyleEditor-Advanced", "WindowStyle", WindowCode::StyleEditor);
        // The capture copies the present show before the assignment replaces it, so the new
        // function wraps the old one. Calling advanced.show from inside would make it call itself.
        advanced.show = [show = advanced.show]() -> plat::Window* {
            int32_t part = 1;
            char name[32] = {};
            StyleGetPartName(GlobalStuff::CurrentStyleId, &part, name);
            // No first variation means no style is loaded, so one is loaded before the window
            // opens. If the bundle has no style file either, the window is shown empty.
            if (part <= 0) {
                int32_t id = GlobalStuff::CurrentStyleId;
                if (const std::string style = shots::firstBundleFile(".sty"); !style.empty())
                    GlobalStuff::LoadStyle(plat::FolderItem::FromPath(style), id, 0, 0, "");
            }
            plat::Window* w = show();
            // The button can be pushed only after show, since existing() has no window to return
            // before that. It is pushed only in the simple view, because in the advanced one it
            // would switch away from what is wanted.
            if (StyleEditor* e = StyleEditor::existing(); e && e->bSimple) e->btnAdvanced.Push();
            return w;
        };
        list.push_back(advanced);
        list.push_back(
            shots::withStyle(shots::view("StyleEditor", "WindowStyle", WindowCode::StyleEditor), shots::kStyle));
    };
    registerViewKind(std::move(kind));
}

void StyleEditor::Selected()
{
    EventList.ContainerWindow = zel::WindowCode::StyleEditor;
}

// Brings only the title up to date, using the same wording as ShowStyle; the variations and tracks
// aren't read again here.
void StyleEditor::StyleFileChanged()
{
    const auto& file = GlobalStuff::OpenedStyleFile;
    Title("Style Editor - " + (file ? file->Name() : std::string("Untitled")));
}
