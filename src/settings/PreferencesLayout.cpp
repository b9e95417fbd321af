// The settings window's controls: names, places, texts, help tags and handler bindings.

#include "settings/Preferences.h"

namespace {

// Shared by the five controller default fields of the Sound Control tab, which get it in the loop
// that places them.
const char* const kCtrlDefaultHelp = "If a style does not contain an initial value for this controller type, then this "
                                     "value will be used.";

} // namespace

// Each control is given its window and its own name as text; places, captions and handlers follow
// in the body. Members are initialized in the order in which the class declares them, whatever the
// order of this list, so no initializer here should rely on another control.
Preferences::Preferences()
    :

      btnExit(this, "btnExit"), SortList(this, "SortList"), btnLoad(this, "btnLoad"), btnSave(this, "btnSave"),
      TabPanel1(this, "TabPanel1"), StaticText1(this, "StaticText1"),
      lblSynthCompatibility(this, "lblSynthCompatibility"), popSynthCompatibility(this, "popSynthCompatibility"),
      lstMidiIn(this, "lstMidiIn"), popMidiMaster(this, "popMidiMaster"), txtGmMsb(this, "txtGmMsb"),
      txtGmLsb(this, "txtGmLsb"), lblGmBankMsb(this, "lblGmBankMsb"), lblGmBankLsb(this, "lblGmBankLsb"),
      StaticText2(this, "StaticText2"), btnAdvanced(this, "btnAdvanced"), popMidiOut(this, "popMidiOut"),
      lblChannel(this, "lblChannel"), popMidiOutChannel(this, "popMidiOutChannel"), StaticText11(this, "StaticText11"),
      popChordRecognition(this, "popChordRecognition"), StaticText15(this, "StaticText15"),
      popChordFixation(this, "popChordFixation"), StaticText13(this, "StaticText13"),
      popChordChannel(this, "popChordChannel"), StaticText12(this, "StaticText12"), PopSplit(this, "PopSplit"),
      StaticText14(this, "StaticText14"), popHighestChordKey(this, "popHighestChordKey"),
      StaticText52(this, "StaticText52"), popBassChannel(this, "popBassChannel"), Separator1(this, "Separator1"),
      PopUserInterfaceType(this, "PopUserInterfaceType"), lblUI(this, "lblUI"), popUIchannel(this, "popUIchannel"),
      popUIbuttons(this, "popUIbuttons"), popActivation(this, "popActivation"),
      checkConfirmRestart(this, "checkConfirmRestart"),
      checkTouchSensitiveVariations(this, "checkTouchSensitiveVariations"), Separator2(this, "Separator2"),
      StaticText16(this, "StaticText16"), ListSliderActions(this, "ListSliderActions"),
      StaticText17(this, "StaticText17"), popSliderControl(this, "popSliderControl"),
      StaticText18(this, "StaticText18"), popSliderChannel(this, "popSliderChannel"), Separator6(this, "Separator6"),
      StaticText19(this, "StaticText19"), StaticText20(this, "StaticText20"),
      popFunctionControl(this, "popFunctionControl"), listFunctions(this, "listFunctions"),
      StaticText27(this, "StaticText27"), popFunctionChannel(this, "popFunctionChannel"),
      FunctionDescription(this, "FunctionDescription", true), StaticText21(this, "StaticText21"),
      StaticText3(this, "StaticText3"), txtCtrlDefault1(this, "txtCtrlDefault1"), StaticText4(this, "StaticText4"),
      txtCtrlDefault7(this, "txtCtrlDefault7"), StaticText5(this, "StaticText5"),
      txtCtrlDefault10(this, "txtCtrlDefault10"), StaticText10(this, "StaticText10"),
      txtCtrlDefault91(this, "txtCtrlDefault91"), StaticText26(this, "StaticText26"),
      txtCtrlDefault93(this, "txtCtrlDefault93"), Separator4(this, "Separator4"), StaticText30(this, "StaticText30"),
      popLoudnessCorrection(this, "popLoudnessCorrection"), StaticText24(this, "StaticText24"),
      txtLoudnessVolume(this, "txtLoudnessVolume"), StaticText25(this, "StaticText25"),
      txtLoudnessVelocity(this, "txtLoudnessVelocity"), Separator3(this, "Separator3"),
      StaticText31(this, "StaticText31"), txtHarmonyVelocityPercentage(this, "txtHarmonyVelocityPercentage"),
      StaticText32(this, "StaticText32"), popFontName(this, "popFontName"), popFontSize(this, "popFontSize"),
      chkUnicode(this, "chkUnicode"), StaticText65(this, "StaticText65"), StaticText66(this, "StaticText66"),
      popFontNameEditor(this, "popFontNameEditor"), popFontSizeEditor(this, "popFontSizeEditor"),
      StaticText62(this, "StaticText62"), RectColorLyrics(this, "RectColorLyrics"), StaticText64(this, "StaticText64"),
      RectColorBackground(this, "RectColorBackground"), StaticText54(this, "StaticText54"),
      RectColorChords(this, "RectColorChords"), StaticText55(this, "StaticText55"),
      RectColorSung(this, "RectColorSung"), btnLoadPicture(this, "btnLoadPicture"),
      btnRemovePicture(this, "btnRemovePicture"), StaticText56(this, "StaticText56"),
      popOutlineThickness(this, "popOutlineThickness"), StaticText63(this, "StaticText63"),
      popWallpaper(this, "popWallpaper"), chkSubtitles(this, "chkSubtitles"), chkRightToLeft(this, "chkRightToLeft"),
      chkPauseDrumloop(this, "chkPauseDrumloop"), chkStopInBetween(this, "chkStopInBetween"),
      lblSongDelay1(this, "lblSongDelay1"), txtSongDelay(this, "txtSongDelay"), lblSongDelay2(this, "lblSongDelay2"),
      StaticText59(this, "StaticText59"), popLyricsType(this, "popLyricsType"),
      popLinefeedType(this, "popLinefeedType"), StaticText60(this, "StaticText60"), StaticText61(this, "StaticText61"),
      popNewVerse(this, "popNewVerse"), StaticText57(this, "StaticText57"), chkDirectTouch(this, "chkDirectTouch"),
      chkRemote(this, "chkRemote"), chkStyleList(this, "chkStyleList"), txtThisDeviceIp(this, "txtThisDeviceIp"),
      StaticText34(this, "StaticText34"), popMidiFileType(this, "popMidiFileType"),
      popMidiFileSubType(this, "popMidiFileSubType"), Separator5(this, "Separator5"),
      optChordsInXf(this, "optChordsInXf"), optChordsInMarkers(this, "optChordsInMarkers"),
      StaticText42(this, "StaticText42"), StaticText43(this, "StaticText43"), StaticText44(this, "StaticText44"),
      lstBanks(this, "lstBanks"), StaticText38(this, "StaticText38"), txtBankMsb(this, "txtBankMsb"),
      StaticText39(this, "StaticText39"), txtBankLsb(this, "txtBankLsb"), StaticText37(this, "StaticText37"),
      txtBankName(this, "txtBankName"), btnUpdateBank(this, "btnUpdateBank"), btnDeleteBank(this, "btnDeleteBank"),
      StaticText36(this, "StaticText36"), StaticText45(this, "StaticText45"), lstPatches(this, "lstPatches"),
      StaticText40(this, "StaticText40"), txtPatchNumber(this, "txtPatchNumber"), StaticText41(this, "StaticText41"),
      txtPatchName(this, "txtPatchName"), btnUpdatePatch(this, "btnUpdatePatch"),
      btnDeletePatch(this, "btnDeletePatch"), btnImport(this, "btnImport"), btnExport(this, "btnExport"),
      StaticText47(this, "StaticText47"), StaticText46(this, "StaticText46"), KeyCaption(this, "KeyCaption")
{
    Title("Preferences");
    Frame(FrameKind::MovableModal);
    // With no close box, the Exit button is the way out that the window itself offers.
    CloseBox(false);
    Resizable(false);
    BackColor(plat::RGB(0x9F, 0xA2, 0xB0));
    // The sizes follow from the controls: the tab panel runs from 20 to 820 and leaves 18 at the
    // right, and the button row runs from 420 to 440 and leaves 6 at the bottom. A control moved
    // beyond these bounds needs a larger window, as the user cannot resize it.
    Width(838);
    Height(446);
    Visible(false); // shown modally by the caller
    // Has to come before buildOtherTabs, because it appends the tabs to whose pages that method
    // adds its controls.
    buildFrameAndFirstTabs();
    buildOtherTabs();
    // Started when all controls exist and the key buttons have their handler, so that
    // Event_KeyDown can later ask for the last pressed key.
    watchKeyPresses();
}

// Defaulted in the source file and not in the class, so the code that destroys the members is
// produced here and not in each file that includes the header.
Preferences::~Preferences() = default;

// Sets the bounds and, for a page of 0 or more, adds the control to that page of the tab panel. A
// page of -1 leaves it on the window itself, as the bottom buttons and the panel need. The numbers
// are passed on unchanged: no offset is added for the panel's own place at 20, 0, so a control
// that changes page keeps its coordinates.
void Preferences::put(plat::Control& control, int page, int left, int top, int width, int height)
{
    control.SetBounds(left, top, width, height);
    if (page >= 0) TabPanel1.AddToPage(control, page);
}

void Preferences::buildFrameAndFirstTabs()
{
    // Frame.
    put(btnExit, -1, 20, 420, 80, 20);
    btnExit.Caption("Exit");
    // The handlers in this file capture the window by pointer. The controls that hold them are
    // members of the same window and go with it, but the window must stay at its address: a copied
    // or moved one would have handlers that still call the old object.
    btnExit.Action = [this] { btnExit_Action(); };
    // A working list that the user does not see. buildFontList fills it with the installed fonts,
    // sorts it by column 0 and copies the rows into a popup.
    put(SortList, -1, 130, 420, 81, 20);
    SortList.Visible(false);
    SortList.SortedColumn(0);
    put(btnLoad, -1, 257, 420, 146, 20);
    btnLoad.Caption("Load backup file");
    btnLoad.HelpTag("Restore the preferences from a previously saved file.");
    btnLoad.Action = [this] { btnLoad_Action(); };
    put(btnSave, -1, 415, 420, 146, 20);
    btnSave.Caption("Save backup file");
    btnSave.HelpTag("Save all current preferences (except the voicelist) to a file. ");
    btnSave.Action = [this] { btnSave_Action(); };
    put(TabPanel1, -1, 20, 0, 800, 408);
    // The order of the captions is the order of the pages. The Tab constants passed to put are
    // page numbers, so a caption inserted or moved here needs the same change in the constants, or
    // controls end up under the wrong heading.
    for (const char* caption :
         {"MIDI Ports", "Live Control", "Sound Control", "Karaoke", "Remote", "MIDI Files", "Voice List", "Keyboard"})
        TabPanel1.AppendTab(caption);
    // The first tab is selected while the panel is hidden, so the pages stay out of sight until
    // the panel is made visible.
    TabPanel1.Value(0);
    TabPanel1.Visible(false);

    // MIDI Ports.
    put(StaticText1, TabMidiPorts, 27, 31, 60, 20);
    StaticText1.Text("MIDI In:");
    put(lblSynthCompatibility, TabMidiPorts, 567, 31, 106, 20);
    lblSynthCompatibility.Text("Compatibility:");
    put(popSynthCompatibility, TabMidiPorts, 684, 31, 122, 20);
    popSynthCompatibility.HelpTag(
        "Specify how much your synthesizer is compatible with the styles played. Adjustments will be made "
        "automatically to compensate for incompatibility. Select GM (default) for a generic synth, XP for a Yamaha "
        "XP synth and Identical if the styles were made for the current synthesizer.");
    popSynthCompatibility.Change = [this] { popSynthCompatibility_Change(); };
    put(lstMidiIn, TabMidiPorts, 27, 56, 251, 66);
    lstMidiIn.CellAction = [this](int row, int column) { lstMidiIn_CellAction(row, column); };
    put(popMidiMaster, TabMidiPorts, 304, 56, 251, 20);
    popMidiMaster.Visible(false);
    popMidiMaster.HelpTag("Synchronize to clock messages coming from this port.");
    popMidiMaster.Change = [this] { popMidiMaster_Change(); };
    // The two bank fields are set up alike: 34 wide, 22 high and with alignment 2, the value that
    // the Field table of the Sound Control tab uses for its centred fields. Each reports its edits
    // through its own TextChange handler.
    put(txtGmMsb, TabMidiPorts, 684, 58, 34, 22);
    txtGmMsb.TextSize(13);
    txtGmMsb.Alignment(2);
    txtGmMsb.TextChange = [this] { txtGmMsb_TextChange(); };
    put(txtGmLsb, TabMidiPorts, 772, 58, 34, 22);
    txtGmLsb.TextSize(13);
    txtGmLsb.Alignment(2);
    txtGmLsb.TextChange = [this] { txtGmLsb_TextChange(); };
    put(lblGmBankMsb, TabMidiPorts, 573, 61, 104, 20);
    lblGmBankMsb.Text("GM bank msb:");
    put(lblGmBankLsb, TabMidiPorts, 733, 61, 32, 20);
    lblGmBankLsb.Text("lsb:");
    put(StaticText2, TabMidiPorts, 27, 127, 78, 20);
    StaticText2.Text("MIDI Out:");
    // Shares its place with the first popup for a single channel: both start 315 from the left and
    // lie almost at the same height. That popup and its label therefore start hidden, and showing
    // them calls for hiding this button.
    put(btnAdvanced, TabMidiPorts, 315, 152, 255, 22);
    btnAdvanced.Caption("Specify MIDI Out for each channel");
    btnAdvanced.Action = [this] { btnAdvanced_Action(); };
    put(popMidiOut, TabMidiPorts, 27, 153, 251, 20);
    popMidiOut.HelpTag("Selected MIDI Out Port for all channels.");
    popMidiOut.Change = [this] { popMidiOut_Change(); };
    // The label and the popup for one channel are control arrays. The star and the arrow reach the
    // first element, which is set up here with its place, text and hidden state.
    put(*lblChannel, TabMidiPorts, 290, 153, 17, 20);
    lblChannel->Text("1:");
    lblChannel->Visible(false);
    put(*popMidiOutChannel, TabMidiPorts, 315, 153, 228, 20);
    popMidiOutChannel->HelpTag("Selected MIDI Out Port for this channel.");
    popMidiOutChannel->Visible(false);
    // Bind gets a function that hooks up one element, not a finished handler, because each element
    // needs its own number. The index is captured by value, so the handler of element 3 keeps
    // calling popMidiOutChannel_Change(3) after this function has returned.
    popMidiOutChannel.Bind(
        [this](ChannelPopup& popup, int index) { popup.Change = [this, index] { popMidiOutChannel_Change(index); }; });

    // Live Control.
    put(StaticText11, TabLiveControl, 30, 34, 127, 20);
    StaticText11.Text("Chord recognition:");
    put(popChordRecognition, TabLiveControl, 169, 34, 240, 20);
    popChordRecognition.HelpTag("Select the method used to recognize chords played at a MIDI "
                                "keyboard/accordion/guitar controller in live mode.");
    popChordRecognition.Change = [this] { popChordRecognition_Change(); };
    put(StaticText15, TabLiveControl, 421, 34, 71, 20);
    StaticText15.Text("Fixation:");
    // No Change handler is bound, unlike for the chord popups beside it, so the selected row has
    // to be read from the control when the setting is stored.
    put(popChordFixation, TabLiveControl, 498, 34, 72, 20);
    popChordFixation.HelpTag("The controller type of e.g. a MIDI footswitch, that will switch chord fixation on and "
                             "off. When chord fixation is on the current chord will not change. This is useful while "
                             "playing in \"Full Keyboard\" and \"Guitar\" chord recognition mode.");
    put(StaticText13, TabLiveControl, 589, 34, 127, 20);
    StaticText13.Text("Chord channel:");
    put(popChordChannel, TabLiveControl, 717, 34, 83, 20);
    popChordChannel.HelpTag(
        "Select a specific channel to receive chords from. If specified then highest chord key is ignored, all notes "
        "from this channel are regarded as (left hand) chord notes and all notes from other channels are regarded as "
        "(right hand) melody notes. Default is All, notes on all channels up to the highest chord key are regarded as "
        "left hand notes and otherwise as right hand notes.");
    popChordChannel.Change = [this] { popChordChannel_Change(); };
    put(StaticText12, TabLiveControl, 30, 66, 123, 20);
    StaticText12.Text("Keyboard split:");
    put(PopSplit, TabLiveControl, 169, 66, 104, 20);
    PopSplit.HelpTag(
        "Specifies an optional range of the keyboard for a second melody instrument. It uses the same instrument as "
        "the bass channel, which is defined in the multivoice. If none, there is no range of the keyboard assigned to "
        "this. If the value is lower than the highest chordkey then the split area is to the left of the chord area. "
        "If the value is higher than the highest chordkey then the split area is to the right of the melody area.");
    PopSplit.Change = [this] { PopSplit_Change(); };
    put(StaticText14, TabLiveControl, 285, 66, 127, 20);
    StaticText14.Text("Highest chord key:");
    put(popHighestChordKey, TabLiveControl, 422, 66, 104, 20);
    popHighestChordKey.HelpTag(
        "Specifies the split between left hand chord area and right hand melody area of the MIDI keyboard controller "
        "connected to the MIDI In port. Be aware that the numbering of the notes may be not the same as the ones "
        "printed on your keyboard. The C0 listed here is the MIDI Note with databyte1 = 0. If your 61 keys keyboard "
        "lists a C0 as lowest key then this corresponds with the C2 in this software.");
    popHighestChordKey.Change = [this] { popHighestChordKey_Change(); };
    put(StaticText52, TabLiveControl, 551, 66, 127, 20);
    StaticText52.Text("Bass channel:");
    put(popBassChannel, TabLiveControl, 690, 66, 110, 20);
    popBassChannel.HelpTag(
        "Notes played on this channel will be assigned to the bass/split instrument as defined in the multivoice.");
    popBassChannel.Change = [this] { popBassChannel_Change(); };
    // The separators of this tab run from 30 to 800, and the rows above keep to the same right
    // edge: the chord channel popup ends at 717 + 83 and the bass channel popup at 690 + 110. A
    // wider control in the last column would stick out.
    put(Separator1, TabLiveControl, 30, 97, 770, 5);
    put(PopUserInterfaceType, TabLiveControl, 30, 114, 193, 20);
    PopUserInterfaceType.HelpTag("Choose a device to control the live functions: a computer keyboard, a MIDI keyboard "
                                 "controller or a touch screen. De layout of the Live window will be adjusted "
                                 "accordingly.");
    PopUserInterfaceType.Change = [this] { PopUserInterfaceType_Change(); };
    put(lblUI, TabLiveControl, 235, 114, 80, 20);
    lblUI.Text("Channel:");
    // Ends at 374, just before popActivation begins at 383, so these two can be visible side by
    // side.
    put(popUIchannel, TabLiveControl, 319, 114, 55, 20);
    popUIchannel.HelpTag(
        "MIDI channel that controls the live functions. Another channel can be use to play melody and chords.");
    popUIchannel.Change = [this] { popUIchannel_Change(); };
    // Covers 332 to 451 and so lies across popUIchannel, at 319 to 374, and popActivation, at 383
    // to 526. It cannot be used together with them: whatever shows this popup should hide the
    // other two. Its selection has no Change handler here.
    put(popUIbuttons, TabLiveControl, 332, 114, 119, 20);
    popUIbuttons.HelpTag("Select the number of buttons.");
    put(popActivation, TabLiveControl, 383, 114, 143, 20);
    popActivation.HelpTag("The MIDI trigger to activate and deactivate the MIDI keyboard controller for functions. "
                          "While not activated the keyboard can be used to play chords and melody. ");
    popActivation.Change = [this] { popActivation_Change(); };
    TabPanel1.AddToPage(popUIbuttons, TabLiveControl); // raised again: it lies above popUIchannel and popActivation
    // Neither this check box nor the one after it gets an Action handler, so a click only changes
    // the box itself; the value has to be read from the control.
    put(checkConfirmRestart, TabLiveControl, 554, 114, 127, 20);
    checkConfirmRestart.Caption("Confirm restart");
    checkConfirmRestart.HelpTag(
        "When checked the accompaniment will not restart automatically when a chord is pressed. First the \"Pause / "
        "restart\" function must be triggered. This is usefull when chord recognition \"Full Keyboard\" is used to "
        "prevent the autoaccompaniment to restart unwantedly when a chord is recognised (there is no separate "
        "chord/melody area). ");
    put(checkTouchSensitiveVariations, TabLiveControl, 681, 114, 107, 20);
    checkTouchSensitiveVariations.Caption("TS variations");
    checkTouchSensitiveVariations.HelpTag(
        "Touch sensitive variations. When checked the variation Main A - Main D is chosen dependent on the MIDI key "
        "velocity when the chord was pressed. Works only in combination with chord regognition method \"Full "
        "Fingered\".");
    put(Separator2, TabLiveControl, 30, 146, 770, 5);
    put(StaticText16, TabLiveControl, 30, 163, 100, 20);
    StaticText16.Text("Slider actions:");
    put(ListSliderActions, TabLiveControl, 154, 163, 297, 52);
    for (const char* row :
         {"Tempo", "Accompaniment drums loudness", "Accompaniment bass loudness",
          "Accompaniment other instruments loudness", "Accompaniment overall loudness", "Melody loudness"})
        ListSliderActions.AddRow(row);
    // Replaces the height of 52 passed to put above, which is only provisional. It comes after the
    // rows so that the list is already filled when it is measured.
    ListSliderActions.Height(ListSliderActions.HeightForRows(2)); // two whole rows, the others by its scroll bar
    ListSliderActions.HelpTag(
        "Settings that will be adjusted to the position of a slider on your MIDI keyboard controller. Select the "
        "controller type that the slider is sending on the right, e.g. 7 = volume. Be aware that although you "
        "currently only see the assigment of the parameter selected, other parameters may be assigned too.");
    put(StaticText17, TabLiveControl, 498, 163, 113, 20);
    StaticText17.Text("Controlled by:");
    // Bound after the rows were added, so filling the list cannot run the handler while the
    // constructor is still at work.
    ListSliderActions.Change = [this] { ListSliderActions_Change(); };
    // This popup and the channel popup below serve all six slider actions: they belong to the row
    // selected in ListSliderActions, so another selection there has to bring its own values into
    // them.
    put(popSliderControl, TabLiveControl, 623, 163, 108, 20);
    popSliderControl.Change = [this] { popSliderControl_Change(); };
    popSliderControl.HelpTag("The controller type of a slider on your MIDI keyboard controller that is used to "
                             "adjust the setting selected on the left.");
    put(StaticText18, TabLiveControl, 498, 195, 113, 20);
    StaticText18.Text("On channel:");
    put(popSliderChannel, TabLiveControl, 623, 195, 108, 20);
    popSliderChannel.Change = [this] { popSliderChannel_Change(); };
    popSliderChannel.HelpTag("Specify the channel if you only want the slider sending on that specific channel to "
                             "adjust the parameter selected on the left.");
    put(Separator6, TabLiveControl, 30, 234, 770, 5);
    put(StaticText19, TabLiveControl, 30, 251, 338, 20);
    StaticText19.Text("Functions triggered by keys, controllers and patches:");
    put(StaticText20, TabLiveControl, 421, 251, 88, 20);
    StaticText20.Text("Triggered by:");
    // Works like the slider pair above: this popup and the context popup below belong to the
    // function selected in listFunctions and say nothing about the others in the list.
    put(popFunctionControl, TabLiveControl, 589, 251, 165, 20);
    popFunctionControl.Change = [this] { popFunctionControl_Change(); };
    popFunctionControl.HelpTag(
        "MIDI key, controllertype or patchnumber that will trigger the function selected on the left.");
    put(listFunctions, TabLiveControl, 30, 275, 317, 125);
    listFunctions.Change = [this] { listFunctions_Change(); };
    listFunctions.HelpTag(
        "The functions that are assigned to keys in the Live Window can also be triggered by MIDI messages from your "
        "MIDI keyboard controller. Select the function that you want to be triggered by a MIDI message and then "
        "select the MIDI message on the right. Be aware that although you only see the function currently selected, "
        "other functions in the list may have a MIDI trigger too.");
    put(StaticText27, TabLiveControl, 422, 281, 113, 20);
    StaticText27.Text("Trigger context:");
    put(popFunctionChannel, TabLiveControl, 589, 281, 165, 20);
    popFunctionChannel.Change = [this] { popFunctionChannel_Change(); };
    popFunctionChannel.HelpTag(
        "Specify in which situations (e.g. on which channel) the trigger is valid. After attention means that the "
        "trigger is only valid after the attention function is used. That way you can assign functions to the keys "
        "of your MIDI keyboard controller and still be using the keys for playing chord and melody.");
    // Ends at 313 + 87 = 400, level with the function list at 275 + 125, which leaves 8 above the
    // bottom of the panel at 408. The list ends at 347 and this text begins at 373, so a wider
    // list would run into it.
    put(FunctionDescription, TabLiveControl, 373, 313, 436, 87);
    FunctionDescription.GotFocus = [this] { FunctionDescription_GotFocus(); };

    // Sound Control.
    struct Label
    {
        // A reference to the window's own member, so a table row only points at the control and
        // the loop changes the real one. The table itself is gone after the loop; the control and
        // what was set on it remain.
        plat::StaticText& text;
        int left, top, width;
        const char* caption;
    };
    for (const Label& l :
         {Label{StaticText21, 47, 45, 158, "Controller defaults"},
          Label{StaticText3, 317, 45, 158, "Type 1 (modulation):"}, Label{StaticText4, 47, 76, 158, "Type 7 (volume):"},
          Label{StaticText5, 317, 76, 158, "Type 10 (pan):"}, Label{StaticText10, 47, 110, 158, "Type 91 (reverb):"},
          Label{StaticText26, 317, 110, 158, "Type 93 (chorus):"},
          Label{StaticText30, 47, 179, 170, "Style loudness correction:"}, Label{StaticText24, 47, 212, 68, "Volume:"},
          Label{StaticText25, 194, 212, 68, "Velocity:"}, Label{StaticText31, 50, 293, 120, "Harmony velocity:"},
          Label{StaticText32, 227, 294, 271, "(percentage of original melody velocity)"}}) {
        // The row is const, yet its control can be changed, because const does not reach through a
        // reference member. The height is 20 for all labels, which is why the table has no column
        // for it.
        put(l.text, TabSoundControl, l.left, l.top, l.width, 20);
        l.text.Text(l.caption);
    }
    struct Field
    {
        plat::EditField& field;
        int left, top;
        // Marks the five controller default fields. It decides two things at once: alignment 2 and
        // the shared help text. The three fields without the mark get help texts of their own
        // after the loop, so marking one of them would only add a text that is replaced there.
        bool centred;
    };
    // The fields are 22 high and the labels 20, so a field placed one higher than its label shares
    // its middle: the modulation label covers 45 to 65, its field 44 to 66, and both centre on 55.
    // Keep the two tables in step when a row moves.
    for (const Field& f :
         {Field{txtCtrlDefault1, 487, 44, true}, Field{txtCtrlDefault7, 219, 75, true},
          Field{txtCtrlDefault10, 487, 76, true}, Field{txtCtrlDefault91, 219, 108, true},
          Field{txtCtrlDefault93, 487, 109, true}, Field{txtLoudnessVolume, 123, 211, false},
          Field{txtLoudnessVelocity, 262, 211, false}, Field{txtHarmonyVelocityPercentage, 182, 292, false}}) {
        put(f.field, TabSoundControl, f.left, f.top, 43, 22);
        f.field.TextSize(13);
        if (f.centred) {
            f.field.Alignment(2);
            f.field.HelpTag(kCtrlDefaultHelp);
        }
    }
    put(Separator4, TabSoundControl, 32, 158, 529, 9);
    // Only the place and the help are set here. fillSoundControl adds the rows and selects the
    // stored one, and exitSoundControl reads the selection back together with the fields. The
    // controls of this tab have no handlers, so nothing typed here is stored before that.
    put(popLoudnessCorrection, TabSoundControl, 237, 179, 115, 20);
    popLoudnessCorrection.HelpTag(
        "The thousands of styles that you find on the internet may have a lot of variation in sound volume. To "
        "compensate for this select \"Avarage\". If there is also too many volume difference between channels you "
        "can choose (rather drastic) \"Fixed\". The resulting avarage/fixed volume and velocity can be set below.");
    txtLoudnessVolume.HelpTag("The resulting avarage/fixed volume of the accompaniment. This is before adjustments "
                              "to non 100 values listed in the Live window for accompaniment/bass/drums/other.");
    txtLoudnessVelocity.HelpTag("The resulting avarage/fixed note-on velocity of the accompaniment. ");
    // The two escaped bytes are a no-break space in UTF-8. A hex escape runs on as long as hex
    // digits follow; here the n of the next word ends it. A word that begins with a to f in that
    // place would be swallowed, unless the literal is split after the escape.
    txtHarmonyVelocityPercentage.HelpTag("The note-on velocity of generated harmony notes in melody mulitvoices as "
                                         "percentage of the velocity of the original\xC2\xA0notes they were "
                                         "generated from.");
    put(Separator3, TabSoundControl, 32, 253, 529, 9);
}

// Fills the remaining pages, so the tabs must have been appended already. The tabs differ in when
// they store: most Karaoke handlers write their setting at once, while the MIDI Files choices are
// read from the controls by exitMidiFiles.
void Preferences::buildOtherTabs()
{
    // Karaoke.
    put(popFontName, TabKaraoke, 203, 38, 184, 20);
    popFontName.HelpTag("Font name");
    popFontName.Change = [this] { popFontName_Change(); };
    // The result of the method goes back to the popup, so the lambda has to return it. The press
    // handler replaces the rows only while the popup holds a single one.
    popFontName.MouseDown = [this](int x, int y) { return popFontName_MouseDown(x, y); };
    put(popFontSize, TabKaraoke, 399, 38, 58, 20);
    popFontSize.HelpTag("Font size");
    popFontSize.Change = [this] { popFontSize_Change(); };
    put(chkUnicode, TabKaraoke, 478, 38, 97, 20);
    chkUnicode.Caption("Unicode");
    chkUnicode.Action = [this] { chkUnicode_Action(); };
    put(StaticText65, TabKaraoke, 49, 39, 139, 20);
    StaticText65.Text("Karaoke font:\r");
    put(StaticText66, TabKaraoke, 49, 71, 139, 20);
    StaticText66.Text("Editor font:\r");
    put(popFontNameEditor, TabKaraoke, 203, 71, 184, 20);
    popFontNameEditor.HelpTag("Select a fixed width font like Courier");
    popFontNameEditor.Change = [this] { popFontNameEditor_Change(); };
    popFontNameEditor.MouseDown = [this](int x, int y) { return popFontNameEditor_MouseDown(x, y); };
    put(popFontSizeEditor, TabKaraoke, 399, 71, 58, 20);
    popFontSizeEditor.HelpTag("Font size");
    popFontSizeEditor.Change = [this] { popFontSizeEditor_Change(); };
    put(StaticText62, TabKaraoke, 49, 121, 100, 20);
    StaticText62.Text("Lyrics color:");
    // A swatch shows a colour setting and opens the colour picker when pressed. It has no colour
    // yet: fillKaraoke gives all four their stored colours, and pickColor changes one after a
    // choice.
    put(RectColorLyrics, TabKaraoke, 156, 121, 28, 20);
    RectColorLyrics.MouseDown = [this](int x, int y) { return RectColorLyrics_MouseDown(x, y); };
    put(StaticText64, TabKaraoke, 203, 121, 153, 20);
    StaticText64.Text("Background color:");
    put(RectColorBackground, TabKaraoke, 368, 121, 28, 20);
    RectColorBackground.HelpTag("Background color will not be visible when a wallpaper or picture is selected.");
    RectColorBackground.MouseDown = [this](int x, int y) { return RectColorBackground_MouseDown(x, y); };
    put(StaticText54, TabKaraoke, 424, 121, 100, 20);
    StaticText54.Text("Chords color:");
    put(RectColorChords, TabKaraoke, 531, 121, 28, 20);
    RectColorChords.MouseDown = [this](int x, int y) { return RectColorChords_MouseDown(x, y); };
    put(StaticText55, TabKaraoke, 598, 121, 95, 20);
    StaticText55.Text("Sung color:");
    put(RectColorSung, TabKaraoke, 705, 121, 28, 20);
    RectColorSung.MouseDown = [this](int x, int y) { return RectColorSung_MouseDown(x, y); };
    put(btnLoadPicture, TabKaraoke, 557, 151, 102, 22);
    btnLoadPicture.Caption("Load Picture");
    btnLoadPicture.HelpTag("Load a background picture");
    btnLoadPicture.Action = [this] { btnLoadPicture_Action(); };
    put(btnRemovePicture, TabKaraoke, 680, 151, 120, 22);
    btnRemovePicture.Caption("Remove picture");
    btnRemovePicture.HelpTag("Remove the background picture");
    btnRemovePicture.Action = [this] { btnRemovePicture_Action(); };
    put(StaticText56, TabKaraoke, 49, 153, 139, 20);
    StaticText56.Text("Outline thickness:");
    // The rows 0, 1 and 2 come from fillKaraoke, which clears the popup each time before it fills
    // it.
    put(popOutlineThickness, TabKaraoke, 196, 153, 58, 20);
    popOutlineThickness.Change = [this] { popOutlineThickness_Change(); };
    put(StaticText63, TabKaraoke, 266, 153, 100, 20);
    StaticText63.Text("Wallpaper:");
    put(popWallpaper, TabKaraoke, 391, 153, 133, 20);
    // The position of a row is the stored wallpaper number, because popWallpaper_Change keeps the
    // index: 0 is none, 1 is light rock and 8 is metal. A new wallpaper belongs at the end;
    // inserted earlier, it would shift the meaning of settings already stored.
    for (const char* row : {"none", "light rock", "blue", "paper", "beige", "music", "pearl", "marble", "metal"})
        popWallpaper.AddRow(row);
    popWallpaper.HelpTag("Wallpaper will not be visible when a picture is selected.");
    // A first selection without action, made before the handler is bound, so building the window
    // changes no setting. fillKaraoke later selects the stored wallpaper.
    popWallpaper.SetIndexWithoutAction(0);
    popWallpaper.Change = [this] { popWallpaper_Change(); };
    put(chkSubtitles, TabKaraoke, 49, 185, 100, 20);
    chkSubtitles.Caption("Subtitles");
    chkSubtitles.HelpTag("Display only one line of lyrics at the bottom of the screen.");
    chkSubtitles.Action = [this] { chkSubtitles_Action(); };
    put(chkRightToLeft, TabKaraoke, 149, 185, 167, 20);
    chkRightToLeft.Caption("Right to left (Arabic)");
    chkRightToLeft.Action = [this] { chkRightToLeft_Action(); };
    put(chkPauseDrumloop, TabKaraoke, 315, 185, 192, 20);
    chkPauseDrumloop.Caption("Play drums while paused");
    chkPauseDrumloop.Action = [this] { chkPauseDrumloop_Action(); };
    put(chkStopInBetween, TabKaraoke, 528, 185, 165, 20);
    chkStopInBetween.Caption("Stop at end of song");
    chkStopInBetween.HelpTag("Stop at end of song and use play button to continue playlist");
    // Starts hidden, as do the delay field and its two labels below. In the KaraokePlayer edition
    // fillKaraoke shows those three, unless the stored delay is -1, and chkStopInBetween_Action
    // switches them with the box.
    chkStopInBetween.Visible(false);
    chkStopInBetween.Action = [this] { chkStopInBetween_Action(); };
    put(lblSongDelay1, TabKaraoke, 49, 219, 229, 20);
    lblSongDelay1.Text("Delay between songs in playlist:");
    lblSongDelay1.Visible(false);
    // No handler is bound, so typing a delay stores nothing by itself. exitKaraoke takes the
    // number from the text, provided the stop box is unchecked.
    put(txtSongDelay, TabKaraoke, 315, 219, 80, 22);
    txtSongDelay.TextSize(13);
    txtSongDelay.Visible(false);
    put(lblSongDelay2, TabKaraoke, 407, 219, 86, 20);
    lblSongDelay2.Text("seconds");
    lblSongDelay2.Visible(false);
    put(StaticText59, TabKaraoke, 49, 251, 229, 20);
    StaticText59.Text("Inserted text type:");
    // Gets its rows from fillKaraoke, which clears them first. The two popups below get fixed rows
    // here, once for each window, and fillKaraoke only selects in them; adding rows there as well
    // would double them.
    put(popLyricsType, TabKaraoke, 315, 252, 260, 20);
    popLyricsType.HelpTag("Lyrics can be inserted in the MIDI file as lyrics (prefered) or text. Lyrics already "
                          "present in the MIDI file remain unchanged.");
    popLyricsType.Change = [this] { popLyricsType_Change(); };
    put(popLinefeedType, TabKaraoke, 315, 283, 260, 20);
    // KaraokeLinefeedType holds the position of the row: 0 is the carriage return, 1 and 2 are the
    // slash at the beginning and end of a line, 3 and 4 the backslash. Changing the order would
    // change what a stored number means.
    for (const char* row :
         {"Cariage return character (ascii 13)", "Slash (/) at beginning of line", "Slash (/) at end of line",
          "Backslash (\\) at beginning of line", "Backslash (\\) at end of line"})
        popLinefeedType.AddRow(row);
    // Row 1, the slash at the beginning of a line, is only the starting state; fillKaraoke
    // replaces it with the stored type.
    popLinefeedType.SetIndexWithoutAction(1);
    popLinefeedType.HelpTag("Linefeeds that are inserted in the MIDI file can be coded as a cariage return character "
                            "(prefered) or a slash. Linefeeds that are already present in the MIDI file remain "
                            "unchanged.");
    popLinefeedType.Change = [this] { popLinefeedType_Change(); };
    put(StaticText60, TabKaraoke, 49, 284, 229, 20);
    StaticText60.Text("Inserted linefeed:");
    put(StaticText61, TabKaraoke, 49, 315, 229, 20);
    StaticText61.Text("Code for new verse:");
    put(popNewVerse, TabKaraoke, 315, 315, 260, 20);
    // The position is stored in KaraokeNewVerseType: 0 for none, 1 for the backslash and 2 for the
    // slash, so this order has to stay as well.
    for (const char* row : {"None", "Backslash (\\)", "Slash (/)"})
        popNewVerse.AddRow(row);
    popNewVerse.SetIndexWithoutAction(1);
    popNewVerse.HelpTag(
        "A slash or backslash can be used to divide the lyrics into versus, showing only one verse at a time.");
    popNewVerse.Change = [this] { popNewVerse_Change(); };

    // Remote.
    put(StaticText57, TabRemote, 34, 43, 542, 71);
    StaticText57.MultiLine(true);
    StaticText57.Text("Enable remote control then start the TqRemote app on your Android device, type the IP address "
                      "of this device listed below and press the connect button.");
    // The three check boxes are not set up in the order seen on screen: remote control stands at
    // the left at 71, direct touch at 339 and the style list at 492.
    put(chkDirectTouch, TabRemote, 339, 125, 115, 20);
    chkDirectTouch.Caption("Direct touch");
    chkDirectTouch.HelpTag(
        "Direct Touch will result in faster button actions and will allow you to play notes on the touch screen. But "
        "be careful when you swipe the buttons up to show the style list. The button that you touch while swiping "
        "will be activated. Use an empty button as handle when you swipe in Direct Touch mode.");
    chkDirectTouch.Action = [this] { chkDirectTouch_Action(); };
    put(chkRemote, TabRemote, 71, 126, 193, 20);
    chkRemote.Caption("Remote control");
    chkRemote.HelpTag("Enable remote control with TqRemote app.");
    chkRemote.Action = [this] { chkRemote_Action(); };
    put(chkStyleList, TabRemote, 492, 126, 115, 20);
    chkStyleList.Caption("Style List");
    chkStyleList.HelpTag(
        "You can include the style list on the remote control. Then you can swipe up and down between the button "
        "panel and the style list and select styles. But there is the risk that you scroll the button panel "
        "unintendly. Therefor it is advised to not include the style list but to use preset buttons to switch "
        "styles.");
    chkStyleList.Action = [this] { chkStyleList_Action(); };
    // Gets no text here. The explanation at the top of the tab sends the user to this field for
    // the address of the device, so it has to be filled before the tab is of use.
    put(txtThisDeviceIp, TabRemote, 71, 164, 369, 20);

    // MIDI Files.
    put(StaticText34, TabMidiFiles, 49, 62, 154, 20);
    StaticText34.Text("Save MIDI files as type: ");
    // Wide enough for the subtype's longer row.
    put(popMidiFileType, TabMidiFiles, 207, 62, 500, 20);
    // Bound while the popup is still empty. fillMidiFiles adds the two type rows later, and the
    // handler then decides whether the subtype popup is visible.
    popMidiFileType.Change = [this] { popMidiFileType_Change(); };
    put(popMidiFileSubType, TabMidiFiles, 207, 111, 500, 20);
    // These rows stay for the life of the window; fillMidiFiles only selects one. The position is
    // what exitMidiFiles stores in midiFileSubType, and popMidiFileType_Change selects row 1, the
    // one that maintains tracks, by its number, so the order matters in three places.
    popMidiFileSubType.AddRow("One track for each channel");
    popMidiFileSubType.AddRow("Maintain tracks from loaded file, place added events in new tracks ");
    popMidiFileSubType.SetIndexWithoutAction(0);
    // Hidden until a type other than 0 is selected; in the SongPlayer edition
    // popMidiFileType_Change does not show it at all.
    popMidiFileSubType.Visible(false);
    put(Separator5, TabMidiFiles, 49, 172, 658, 11);
    put(optChordsInXf, TabMidiFiles, 63, 209, 366, 20);
    optChordsInXf.Caption("Save chords in XF meta events");
    optChordsInXf.HelpTag("Chord will be saved in a MIDI file in XF meta events instead of markers. This will ensure "
                          "that the chords will be visible on a Yamaha keyboard when the MIDI file is loaded and "
                          "played on such a keyboard. ");
    put(optChordsInMarkers, TabMidiFiles, 63, 241, 366, 20);
    optChordsInMarkers.Caption("Save chords in marker events");
    optChordsInMarkers.HelpTag(
        "All data that is specific for this application (chord/style/variation/multivoice etc.) will be saves in a "
        "MIDI file in markers. This ensures that this data will survive loading and saving in another sequencer.");
    // A starting state, so that one of the two options is on before fillMidiFiles applies the
    // stored choice. exitMidiFiles looks at this option alone and takes off as the choice for
    // markers.
    optChordsInXf.Value(true);

    // Voice List.
    struct Label
    {
        // The same row shape as in buildFrameAndFirstTabs. A struct declared inside a function is
        // unknown outside it, so each of the two methods has its own.
        plat::StaticText& text;
        int left, top, width;
        const char* caption;
    };
    for (const Label& l : {Label{StaticText42, 85, 42, 47, "Msb"}, Label{StaticText43, 138, 42, 47, "Lsb"},
                           Label{StaticText44, 186, 42, 47, "Bank"}, Label{StaticText38, 502, 63, 56, "Msb:"},
                           Label{StaticText39, 502, 97, 56, "Lsb:"}, Label{StaticText37, 502, 130, 56, "Name:"},
                           Label{StaticText36, 85, 212, 47, "Nr"}, Label{StaticText45, 138, 212, 88, "Patchname"},
                           Label{StaticText40, 502, 233, 56, "Number:"}, Label{StaticText41, 502, 265, 56, "Name:"}}) {
        put(l.text, TabVoiceList, l.left, l.top, l.width, 20);
        l.text.Text(l.caption);
    }
    put(lstBanks, TabVoiceList, 85, 62, 385, 131);
    lstBanks.ColumnCount(5);
    // The first two columns have width 0: they can hold data for a row without the user seeing it.
    // The visible columns thus start at 85, 135 and 185, under the headings Msb, Lsb and Bank at
    // 85, 138 and 186. Code that reads a cell must count the hidden columns too.
    lstBanks.ColumnWidths("0,0,50,50");
    lstBanks.GridLines(true);
    put(lstPatches, TabVoiceList, 85, 232, 385, 107);
    lstPatches.ColumnCount(4);
    // Columns 0 and 2 are hidden in the same way. The visible ones start at 85 and 135, under the
    // headings Nr at 85 and Patchname at 138.
    lstPatches.ColumnWidths("0,50,0");
    lstPatches.GridLines(true);
    struct Edit
    {
        plat::EditField& field;
        int left, top, width;
    };
    // The width varies by row here, unlike in the table for the Sound Control fields: 80 for
    // numbers and 225 for names. The widest field ends at 570 + 225 = 795, inside the panel's
    // right edge at 820. None of these fields gets a handler; the buttons beside them do.
    for (const Edit& e :
         {Edit{txtBankMsb, 570, 62, 80}, Edit{txtBankLsb, 570, 95, 80}, Edit{txtBankName, 570, 129, 225},
          Edit{txtPatchNumber, 570, 232, 80}, Edit{txtPatchName, 570, 265, 225}}) {
        put(e.field, TabVoiceList, e.left, e.top, e.width, 22);
        e.field.TextSize(13);
    }
    struct Button
    {
        plat::PushButton& button;
        int left, top;
        const char* caption;
    };
    // All six buttons are 80 by 22, so the table holds only places and captions. Update ends at
    // 502 + 80 = 582, which leaves 12 before Delete at 594. The handlers are bound one by one
    // after the loop, since each button calls a different method.
    for (const Button& b : {Button{btnUpdateBank, 502, 171, "Update"}, Button{btnDeleteBank, 594, 171, "Delete"},
                            Button{btnUpdatePatch, 502, 306, "Update"}, Button{btnDeletePatch, 594, 306, "Delete"},
                            Button{btnImport, 85, 368, "Load"}, Button{btnExport, 184, 368, "Save"}}) {
        put(b.button, TabVoiceList, b.left, b.top, 80, 22);
        b.button.Caption(b.caption);
    }
    btnImport.HelpTag("Load the voicelist contained in a (Cakewalk compatible) *.ins file.");
    btnExport.HelpTag("Save a voicelist.");
    lstBanks.Open = [this] { lstBanks_Open(); };
    lstBanks.Change = [this] { lstBanks_Change(); };
    lstPatches.Change = [this] { lstPatches_Change(); };
    btnUpdateBank.Action = [this] { btnUpdateBank_Action(); };
    btnDeleteBank.Action = [this] { btnDeleteBank_Action(); };
    btnUpdatePatch.Action = [this] { btnUpdatePatch_Action(); };
    btnDeletePatch.Action = [this] { btnDeletePatch_Action(); };
    btnImport.Action = [this] { btnImport_Action(); };
    btnExport.Action = [this] { btnExport_Action(); };

    // Keyboard.
    put(StaticText47, TabKeyboard, 53, 72, 488, 20);
    StaticText47.Text("National keyboard-layout adjustment (qwerty, azerty and others).");
    put(StaticText46, TabKeyboard, 53, 104, 475, 57);
    StaticText46.MultiLine(true);
    StaticText46.Text("Click on one of the keys in the keyboard-layout below, then press the key on your keyboard "
                      "that is on the same location. Restart the application after all changes are made.");
    // The first element is the starting point of the whole key layout. fillKeyboard widens it from
    // 24 to 32 and derives the other 77 places from it. With height 22 and gap 5 the rows start at
    // 166, 193, 220, 247, 274 and 301, so moving this one control moves them all.
    put(*KeyCaption, TabKeyboard, 53, 166, 24, 22);
    // A placeholder text: fillKeyboard writes the real key name over it. Key 0 itself stays
    // hidden, because that method shows only keys numbered from 14 to 65.
    KeyCaption->Caption("X");
    KeyCaption->Visible(false);
    // Bound before fillKeyboard adds the other keys. Each key gets a handler with its own number,
    // which KeyCaption_Action uses both to mark the button and to remember which position the next
    // key press belongs to.
    KeyCaption.Bind([this](KeyButton& key, int index) { key.Action = [this, index] { KeyCaption_Action(index); }; });
}
