// The Live Control tab: chord recognition, keyboard split and the device that drives the live window.

#include "settings/Preferences.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "engine/tqseq.h"
#include "instruments/KeyName.h"
#include "live_view/FunctionList.h"
#include "settings/PreferencesEngine.h"

#include <algorithm>
#include <any>

using namespace GlobalStuff;

namespace {

// Row 0 carries the caller's special choice and rows 1 to 16 carry the channel numbers, so a row
// index is also the stored value: index 10 is channel 10 and 0 means "All" or "None".
void channelRows(PopUpMenuTq& popup, const char* first)
{
    popup.RemoveAllRows();
    popup.AddRow(first);
    for (int c = 1; c <= 16; ++c)
        popup.AddRow(std::to_string(c));
}

} // namespace

// Reads the stored settings, rebuilds the menus and then selects the matching rows. Rows have to
// exist before an index is set, because the stored values are plain row indexes; inserting or
// reordering rows would change the meaning of settings already saved.
void Preferences::fillLiveControl()
{
    int32_t recognition = 0, chordChannel = 0, highestKey = 0, bassChannel = 0, split = 0, unused6 = 0,
            confirmRestart = 0, touchVariations = 0, fixation = 0;
    // The four LiveUI values go straight into members instead of locals, because exitLiveControl
    // later compares the menus with them to detect a changed layout.
    GetPrefLiveControl(&recognition, &chordChannel, &highestKey, &bassChannel, &split, &unused6, &confirmRestart,
                       &touchVariations, &LiveUItype, &LiveUIChannel, &LiveUIActivation, &LiveUIbuttons, &fixation);

    zel::settings::QuietRows quietRecognition(popChordRecognition);
    popChordRecognition.RemoveAllRows();
    for (const char* row : {"Full fingered", "Single finger (Yamaha)", "Single finger (Roland, Korg)",
                            "Fingered on bass", "Full keyboard", "Guitar", "Free form"})
        popChordRecognition.AddRow(row);
    popChordRecognition.SetIndexWithoutAction(recognition);
    channelRows(popChordChannel, "All");
    popChordChannel.SetIndexWithoutAction(chordChannel);
    channelRows(popBassChannel, "None");
    popBassChannel.SetIndexWithoutAction(bassChannel);

    popHighestChordKey.RemoveAllRows();
    PopSplit.RemoveAllRows();
    PopSplit.AddRow("None");
    // The two menus are offset by one, since only PopSplit starts with "None". Index 60 is note 60
    // in popHighestChordKey but note 59 in PopSplit.
    for (int n = 0; n < 128; ++n) {
        const std::string name = NoteName(n);
        popHighestChordKey.AddRow(name);
        PopSplit.AddRow(name);
    }
    popHighestChordKey.SetIndexWithoutAction(highestKey);
    PopSplit.SetIndexWithoutAction(split);

    PopUserInterfaceType.RemoveAllRows();
    for (const char* row : {"Computer keyboard", "MIDI keyboard controller", "Touch screen and remote"})
        PopUserInterfaceType.AddRow(row);
    popUIbuttons.RemoveAllRows();
    for (const char* row : {"3 * 7", "4 * 9", "5 * 11", "6 * 13", "7 * 8 (Remote)"})
        popUIbuttons.AddRow(row);
    channelRows(popUIchannel, "All");
    checkConfirmRestart.Value(confirmRestart == 1);
    checkTouchSensitiveVariations.Value(touchVariations == 1);

    zel::settings::QuietRows quietSlider(popSliderControl), quietSliderChannel(popSliderChannel),
        quietTrigger(popFunctionControl), quietContext(popFunctionChannel);
    popChordFixation.RemoveAllRows();
    popSliderControl.RemoveAllRows();
    for (PopUpMenuTq* p : {&popChordFixation, &popSliderControl})
        p->AddRow("None");
    // "None" already holds row 0, so controller n sits at row n + 1: ctrl-7 is stored as 8.
    for (int n = 0; n < 128; ++n)
        for (PopUpMenuTq* p : {&popChordFixation, &popSliderControl})
            p->AddRow("ctrl-" + std::to_string(n));
    channelRows(popSliderChannel, "All");

    popActivation.RemoveAllRows();
    popFunctionControl.RemoveAllRows();
    popFunctionControl.AddRow("None");
    popActivation.AddRow("Always active");
    for (int n = 0; n < 128; ++n) {
        const std::string name = NoteName(n);
        popFunctionControl.AddRow(name);
        popActivation.AddRow(name);
    }
    // Continues the numbering after row 0 and the notes at 1 to 128: ctrl-0 to ctrl-127 take 129
    // to 256 and patch-0 to patch-127 take 257 to 384. The outer loop runs over the prefix so that
    // each block stays contiguous in both menus.
    for (const char* prefix : {"ctrl-", "patch-"})
        for (int n = 0; n < 128; ++n)
            for (PopUpMenuTq* p : {&popFunctionControl, &popActivation})
                p->AddRow(prefix + std::to_string(n));
    // Clusters of three adjacent notes take rows 385 to 510, in popFunctionControl only. The loop
    // stops at 125 because the third note is n + 2, and 127 is the highest note.
    for (int n = 0; n < 126; ++n)
        popFunctionControl.AddRow(NoteName(n) + " +" + NoteName(n + 1) + " + " + NoteName(n + 2));
    popFunctionChannel.RemoveAllRows();
    popFunctionChannel.AddRow("All channels");
    for (int c = 1; c <= 16; ++c)
        popFunctionChannel.AddRow("Channel " + std::to_string(c));

    PopUserInterfaceType.ListIndex(LiveUItype);
    popUIchannel.ListIndex(LiveUIChannel);
    popActivation.ListIndex(LiveUIActivation);
    popUIbuttons.ListIndex(LiveUIbuttons);
    popChordFixation.ListIndex(fixation);

    listFunctions.DeleteAllRows();
    PopulateFunctionList(listFunctions, true);
    ListSliderActions.ListIndex(0);
    listFunctions.ListIndex(0);
    // Lands at index 17, behind "All channels" at 0 and the channels at 1 to 16.
    popFunctionChannel.AddRow("After attention");
}

// Shows the control and channel stored for the selected slider action. Both menus are set without
// action, so merely browsing the list does not write the values back.
void Preferences::ListSliderActions_Change()
{
    zel::guard("Preferences.ListSliderActions.Change", [this] {
        const int action = ListSliderActions.ListIndex();
        if (action < 0) return;
        int32_t control = 0, channel = 0;
        GetPrefSliderControl(action, &control, &channel);
        popSliderControl.SetIndexWithoutAction(control);
        popSliderChannel.SetIndexWithoutAction(channel);
    });
}

// Saves a user's choice at once, without waiting for exitLiveControl. Control and channel are
// stored as a pair, so this handler and the one for the channel each send both current values.
void Preferences::popSliderControl_Change()
{
    if (popSliderControl.NoAction > 0) return;
    zel::guard("Preferences.popSliderControl.Change", [this] {
        const int action = ListSliderActions.ListIndex();
        // An index of -1 means nothing is selected; saving is skipped until action, control and
        // channel all have a row.
        if (action < 0 || popSliderControl.ListIndex() < 0 || popSliderChannel.ListIndex() < 0) return;
        SetPrefSliderControl(action, popSliderControl.ListIndex(), popSliderChannel.ListIndex());
    });
}

void Preferences::popSliderChannel_Change()
{
    if (popSliderChannel.NoAction > 0) return;
    zel::guard("Preferences.popSliderChannel.Change", [this] {
        const int action = ListSliderActions.ListIndex();
        if (action < 0 || popSliderControl.ListIndex() < 0 || popSliderChannel.ListIndex() < 0) return;
        SetPrefSliderControl(action, popSliderControl.ListIndex(), popSliderChannel.ListIndex());
    });
}

namespace {

// The function id travels in the tag of column 0, so it does not depend on the row's position. The
// tag must hold exactly an int32_t, as any_cast throws for any other type.
int32_t selectedFunction(const plat::ListBox& list)
{
    return std::any_cast<int32_t>(list.CellTag(list.ListIndex(), 0));
}

} // namespace

void Preferences::listFunctions_Change()
{
    zel::guard("Preferences.ListFunctions.Change", [this] {
        std::string name, description;
        FunctionTexts(selectedFunction(listFunctions), name, description);
        FunctionDescription.Text(description);
        int32_t trigger = 0, context = 0;
        GetPrefFunctionControl(selectedFunction(listFunctions), &trigger, &context);
        popFunctionControl.SetIndexWithoutAction(trigger);
        popFunctionChannel.SetIndexWithoutAction(context);
    });
}

void Preferences::popFunctionControl_Change()
{
    // 384 is patch-127, the last single trigger. From 385 on the trigger is a three-note cluster
    // and the channel menu is disabled. This stands before the NoAction test so that the enabled
    // state is also updated during silent changes.
    popFunctionChannel.Enabled(popFunctionControl.ListIndex() <= 384);
    if (popFunctionControl.NoAction > 0) return;
    zel::guard("Preferences.popFunctionControl.Change", [this] {
        if (listFunctions.ListIndex() < 0 || popFunctionChannel.ListIndex() < 0 || popFunctionControl.ListIndex() < 0)
            return;
        const int32_t id = selectedFunction(listFunctions);
        // Rows tagged -1 have no function to assign, so nothing is stored for them.
        if (id == -1) return;
        SetPrefFunctionControl(id, popFunctionControl.ListIndex(), popFunctionChannel.ListIndex());
    });
}

void Preferences::popFunctionChannel_Change()
{
    if (popFunctionChannel.NoAction > 0) return;
    zel::guard("Preferences.popFunctionChannel.Change", [this] {
        if (listFunctions.ListIndex() < 0 || popFunctionChannel.ListIndex() < 0 || popFunctionControl.ListIndex() < 0)
            return;
        const int32_t id = selectedFunction(listFunctions);
        if (id == -1) return;
        SetPrefFunctionControl(id, popFunctionControl.ListIndex(), popFunctionChannel.ListIndex());
    });
}

// Hands the focus back to the list, so the description does not keep it.
void Preferences::FunctionDescription_GotFocus()
{
    listFunctions.SetFocus();
}

void Preferences::popChordRecognition_Change()
{
    if (popChordRecognition.NoAction > 0) return;
    const int index = popChordRecognition.ListIndex();
    // Rows 4 and 5 are "Full keyboard" and "Guitar", the modes for which no highest chord key can
    // be chosen.
    popHighestChordKey.Enabled(index != 4 && index != 5);
}

void Preferences::popChordChannel_Change()
{
    // The key limit can be edited only with "All" (row 0) or no selection (-1); a specific chord
    // channel disables it.
    popHighestChordKey.Enabled(popChordChannel.ListIndex() <= 0);
}

void Preferences::popBassChannel_Change()
{
    // Likewise, the split point is available only while no separate bass channel is chosen.
    PopSplit.Enabled(popBassChannel.ListIndex() <= 0);
}

void Preferences::popHighestChordKey_Change() {}

void Preferences::PopSplit_Change() {}

void Preferences::popUIchannel_Change() {}

void Preferences::popActivation_Change() {}

// lblUI is shared by the channel and button menus, so its text has to change together with their
// visibility. The last branch takes every index other than 0 and 1, including -1.
void Preferences::PopUserInterfaceType_Change()
{
    const int index = PopUserInterfaceType.ListIndex();
    if (index == 0) {
        lblUI.Text("");
        popUIchannel.Visible(false);
        popActivation.Visible(false);
        popUIbuttons.Visible(false);
    } else if (index == 1) {
        lblUI.Text("channel:");
        popUIchannel.Visible(true);
        popActivation.Visible(true);
        popUIbuttons.Visible(false);
    } else {
        lblUI.Text("buttons:");
        popUIchannel.Visible(false);
        popActivation.Visible(false);
        popUIbuttons.Visible(true);
    }
}

// Stores the tab's settings and returns true when the caller has to rebuild the live window.
// Slider and function assignments are absent here because their own handlers have already saved
// them.
bool Preferences::exitLiveControl()
{
    // ListIndex gives -1 without a selection; max turns that into row 0, so no negative value is
    // stored for these menus.
    const int32_t recognition = std::max(0, popChordRecognition.ListIndex());
    const int32_t chordChannel = std::max(0, popChordChannel.ListIndex());
    const int32_t highestKey = std::max(0, popHighestChordKey.ListIndex());
    const int32_t bassChannel = std::max(0, popBassChannel.ListIndex());
    const int32_t fixation = std::max(0, popChordFixation.ListIndex());
    const int32_t split = std::max(0, PopSplit.ListIndex());
    const int32_t confirmRestart = checkConfirmRestart.Value() ? 1 : 0;
    const int32_t touchVariations = checkTouchSensitiveVariations.Value() ? 1 : 0;

    // Must be evaluated before the members are overwritten below, or the comparison would always
    // find them equal. A new channel or activation alone does not count as a layout change.
    const bool layoutChanged =
        PopUserInterfaceType.ListIndex() != LiveUItype || popUIbuttons.ListIndex() != LiveUIbuttons;
    const bool rebuild = layoutChanged && OpenWindowLive;
    LiveUItype = PopUserInterfaceType.ListIndex();
    LiveUIChannel = popUIchannel.ListIndex();
    LiveUIActivation = popActivation.ListIndex();
    LiveUIbuttons = popUIbuttons.ListIndex();
    zel::settings::exitEngineCalls().SetPrefLiveControl(recognition, chordChannel, highestKey, bassChannel, split, 0,
                                                        confirmRestart, touchVariations, LiveUItype, LiveUIChannel,
                                                        LiveUIActivation, LiveUIbuttons, fixation);
    return rebuild;
}
