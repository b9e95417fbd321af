// The Live Control tab: chord recognition, keyboard split and the device that drives the live window.

#include "settings/Preferences.h"

#include "core/GlobalStuff.h"
#include "engine/tqseq.h"
#include "instruments/KeyName.h"
#include "settings/PreferencesEngine.h"

#include <algorithm>

using namespace GlobalStuff;

namespace {

void channelRows(PopUpMenuTq& popup, const char* first)
{
    popup.RemoveAllRows();
    popup.AddRow(first);
    for (int c = 1; c <= 16; ++c)
        popup.AddRow(std::to_string(c));
}

} // namespace

void Preferences::fillLiveControl()
{
    int32_t recognition = 0, chordChannel = 0, highestKey = 0, bassChannel = 0, split = 0, unused6 = 0,
            confirmRestart = 0, touchVariations = 0, fixation = 0;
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

    popChordFixation.RemoveAllRows();
    popChordFixation.AddRow("None");
    for (int n = 0; n < 128; ++n)
        popChordFixation.AddRow("ctrl-" + std::to_string(n));
    popActivation.RemoveAllRows();
    popActivation.AddRow("Always active");
    for (int n = 0; n < 128; ++n)
        popActivation.AddRow(NoteName(n));
    for (int n = 0; n < 128; ++n)
        popActivation.AddRow("ctrl-" + std::to_string(n));
    for (int n = 0; n < 128; ++n)
        popActivation.AddRow("patch-" + std::to_string(n));

    PopUserInterfaceType.ListIndex(LiveUItype);
    popUIchannel.ListIndex(LiveUIChannel);
    popActivation.ListIndex(LiveUIActivation);
    popUIbuttons.ListIndex(LiveUIbuttons);
    popChordFixation.ListIndex(fixation);
}

void Preferences::popChordRecognition_Change()
{
    if (popChordRecognition.NoAction > 0) return;
    const int index = popChordRecognition.ListIndex();
    popHighestChordKey.Enabled(index != 4 && index != 5);
}

void Preferences::popChordChannel_Change() { popHighestChordKey.Enabled(popChordChannel.ListIndex() <= 0); }

void Preferences::popBassChannel_Change() { PopSplit.Enabled(popBassChannel.ListIndex() <= 0); }

void Preferences::popHighestChordKey_Change() {}

void Preferences::PopSplit_Change() {}

void Preferences::popUIchannel_Change() {}

void Preferences::popActivation_Change() {}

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

bool Preferences::exitLiveControl()
{
    const int32_t recognition = std::max(0, popChordRecognition.ListIndex());
    const int32_t chordChannel = std::max(0, popChordChannel.ListIndex());
    const int32_t highestKey = std::max(0, popHighestChordKey.ListIndex());
    const int32_t bassChannel = std::max(0, popBassChannel.ListIndex());
    const int32_t fixation = std::max(0, popChordFixation.ListIndex());
    const int32_t split = std::max(0, PopSplit.ListIndex());
    const int32_t confirmRestart = checkConfirmRestart.Value() ? 1 : 0;
    const int32_t touchVariations = checkTouchSensitiveVariations.Value() ? 1 : 0;

    const bool layoutChanged = PopUserInterfaceType.ListIndex() != LiveUItype || popUIbuttons.ListIndex() != LiveUIbuttons;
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
