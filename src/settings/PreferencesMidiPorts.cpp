// The MIDI Ports tab: MIDI inputs, synchronisation master, compatibility and GM bank, the output port for all
// channels and, in the per-channel view, each channel's output device.

#include "settings/Preferences.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "engine/tqseq.h"
#include "settings/PreferencesEngine.h"
#include "settings/SettingsText.h"

#include <algorithm>
#include <any>
#include <array>
#include <memory>
#include <vector>

using namespace GlobalStuff;

namespace {

// Shows the engine's MIDI port settings in the tab and hands the choices back. fillMidiPorts reads
// the settings, lists the inputs, makes the channel rows and lets PopulateMidiOut list the
// outputs; exitMidiPorts sends the inputs, output, bank numbers and master to the engine. A
// channel's output does not wait for that: its Change handler sets it at once and reads it back.
// The main output popup and the sixteen channel popups hold the same rows in the same order,
// tagged with the engine's port index, so a row number can be carried from one to another.
int32_t rowTag(const PopUpMenuTq& popup, int row)
{
    const std::any tag = popup.RowTag(row);
    // The pointer form of any_cast gives null for an empty tag or another type instead of
    // throwing, so such a row counts as -1.
    const int32_t* value = std::any_cast<int32_t>(&tag);
    return value ? *value : -1;
}

int findRowWithTag(const PopUpMenuTq& popup, int32_t tag)
{
    for (int row = 0; row < popup.ListCount(); ++row)
        if (rowTag(popup, row) == tag) return row;
    return -1;
}

} // namespace

// Member 0 of the channel popups and labels has to exist already, since members 1 and 8 take their
// place from it. The channel rows must be complete before PopulateMidiOut runs, because it
// dereferences all sixteen.
void Preferences::fillMidiPorts()
{
    int32_t output = 0, compatibility = 0, msb = 0, lsb = 0, master = 0, masterIsInput = 0;
    GetPrefMidiDevices(&output, &compatibility, &msb, &lsb, &master, &masterIsInput);
    txtGmMsb.Text(std::to_string(msb));
    txtGmLsb.Text(std::to_string(lsb));
    zel::settings::QuietRows quietCompatibility(popSynthCompatibility);
    zel::settings::QuietRows quietMaster(popMidiMaster);

    popSynthCompatibility.RemoveAllRows();
    for (const char* row : {"GM", "XG", "Identical"})
        popSynthCompatibility.AddRow(row);
    popSynthCompatibility.SetIndexWithoutAction(compatibility);

    lstMidiIn.DeleteAllRows();
    popMidiMaster.RemoveAllRows();
    // None takes row 0, so master n stands for input row n - 1: master 3 is row 2 of lstMidiIn.
    popMidiMaster.AddRow("None");
    // The number of ports is not asked for: the loop ends when the engine turns the index
    // negative.
    for (int32_t i = 0;; ++i) {
        int32_t index = i;
        std::array<char, 512> name{};
        MidiPortGetNameSource(&index, name.data());
        if (index < 0) break;
        name.back() = 0;
        lstMidiIn.AddRow(name.data());
        lstMidiIn.CellCheck(lstMidiIn.LastIndex(), MidiPortGetMidiInOpen(index) != 0);
        popMidiMaster.AddRow(name.data());
    }
    popMidiMaster.SetIndexWithoutAction(master);
    // A master that is not also a chosen input is shown unticked even when its port is open,
    // because exitMidiPorts derives masterIn from this very box.
    if (master > 0 && master <= lstMidiIn.ListCount() && masterIsInput == 0) lstMidiIn.CellCheck(master - 1, false);

    // The per-channel rows: members 1 to 15 are made by the first fill only.
    for (int member = 1; member < 16; ++member) {
        const bool made = popMidiOutChannel(member) != nullptr;
        ChannelPopup& popup = popMidiOutChannel.Add(member);
        ChannelLabel& label = lblChannel.Add(member);
        if (!made) {
            TabPanel1.AddToPage(label, TabMidiPorts);
            TabPanel1.AddToPage(popup, TabMidiPorts);
        }
        label.Text(std::to_string(member + 1) + ":");
        const ChannelPopup& popupBefore = *popMidiOutChannel(member == 8 ? 0 : member - 1);
        const ChannelLabel& labelBefore = *lblChannel(member == 8 ? 0 : member - 1);
        // Eight rows to a column: member 8 starts the second one beside member 0, and the others
        // go below the member before. Member 10 ends up 260 right of and 60 below member 0.
        if (member == 8) {
            popup.Left(popupBefore.Left() + 260);
            popup.Top(popupBefore.Top());
            label.Left(labelBefore.Left() + 260);
            label.Top(labelBefore.Top());
        } else {
            popup.Left(popupBefore.Left());
            popup.Top(popupBefore.Top() + 30);
            label.Left(labelBefore.Left());
            label.Top(labelBefore.Top() + 30);
        }
    }
    if (AdvancedMidi()) SetMidiAdvanced();
    PopulateMidiOut();
    popMidiOut.SetIndexWithoutAction(output);
    shownMidiOut_ = popMidiOut.ListIndex();
}

// Gives 17 holders, one for the main popup and one per channel. They last as long as the returned
// vector, so a caller has to keep it in a variable until its rows are done.
std::vector<std::unique_ptr<zel::settings::QuietRows>> Preferences::quietOutputRows()
{
    std::vector<std::unique_ptr<zel::settings::QuietRows>> quiet;
    quiet.push_back(std::make_unique<zel::settings::QuietRows>(popMidiOut));
    for (int channel = 0; channel < 16; ++channel)
        quiet.push_back(std::make_unique<zel::settings::QuietRows>(zel::deref(popMidiOutChannel(channel))));
    return quiet;
}

void Preferences::PopulateMidiOut()
{
    zel::guard("Preferences.PopulateMidiOut", [this] {
        const int remembered = popMidiOut.ListIndex();
        const auto quiet = quietOutputRows();
        popMidiOut.RemoveAllRows();
        for (int channel = 0; channel < 16; ++channel)
            zel::deref(popMidiOutChannel(channel)).RemoveAllRows();
        for (int32_t i = 0;; ++i) {
            int32_t index = i;
            std::array<char, 512> name{};
            MidiPortGetNameDest(&index, name.data());
            if (index < 0) break;
            name.back() = 0;
            AddMidiOutListing(name.data(), index);
        }
        popMidiOut.SetIndexWithoutAction(remembered);
        for (int32_t channel = 0; channel < 16; ++channel) {
            int32_t device = -1;
            MidiPortGetChannelDevice(channel, &device);
            ChannelPopup& popup = zel::deref(popMidiOutChannel(channel));
            popup.SetIndexWithoutAction(findRowWithTag(popup, device));
        }
    });
}

// Adds the port to all 17 popups in one go, which keeps their row numbers equal; popMidiOut_Change
// depends on that.
void Preferences::AddMidiOutListing(const std::string& name, int32_t tag)
{
    zel::guard("Preferences.AddMidiOutListing", [&] {
        const auto quiet = quietOutputRows();
        popMidiOut.AddRow(name);
        popMidiOut.RowTag(popMidiOut.ListCount() - 1, tag);
        for (int channel = 0; channel < 16; ++channel) {
            ChannelPopup& popup = zel::deref(popMidiOutChannel(channel));
            popup.AddRow(name);
            popup.RowTag(popup.ListCount() - 1, tag);
        }
    });
}

// Comparing each channel with the one before is enough to find any difference: with devices 2, 2,
// 5 it stops at channel 2. Channel 0 only sets the first value.
bool Preferences::AdvancedMidi()
{
    bool advanced = false;
    zel::guard("Preferences.AdvancedMidi", [&] {
        int32_t before = -1;
        for (int32_t channel = 0; channel < 16; ++channel) {
            int32_t device = -1;
            MidiPortGetChannelDevice(channel, &device);
            if (channel > 0 && device != before) {
                advanced = true;
                return;
            }
            before = device;
        }
    });
    return advanced;
}

void Preferences::SetMidiAdvanced()
{
    zel::guard("Preferences.SetMidiAdvanced", [this] {
        for (int i = 0; i < 16; ++i) {
            zel::deref(lblChannel(i)).Visible(true);
            zel::deref(popMidiOutChannel(i)).Visible(true);
        }
        btnAdvanced.Visible(false);
    });
}

void Preferences::btnAdvanced_Action()
{
    SetMidiAdvanced();
}

void Preferences::popMidiOut_Change()
{
    if (popMidiOut.NoAction > 0) return;
    MidiChanged = true;
    const int row = popMidiOut.ListIndex();
    for (int channel = 0; channel < 16; ++channel) {
        ChannelPopup& popup = zel::deref(popMidiOutChannel(channel));
        // Set with its action, so that popMidiOutChannel_Change passes the port to the engine.
        // That handler puts the popup back on the old device when the port is refused, so a
        // different row afterwards means failure.
        popup.ListIndex(row);
        if (row >= 0 && popup.ListIndex() != row) {
            // The port cannot be opened (the message is shown): the output stays as it was.
            popMidiOut.SetIndexWithoutAction(shownMidiOut_);
            return;
        }
    }
    shownMidiOut_ = row;
}

void Preferences::popMidiOutChannel_Change(int index)
{
    zel::guard("Preferences.popMidiOutChannel.Change", [&] {
        ChannelPopup& popup = zel::deref(popMidiOutChannel(index));
        if (popup.NoAction > 0) return;
        MidiChanged = true;
        const int row = popup.ListIndex();
        if (row < 0) return;
        const int32_t device = rowTag(popup, row);
        MidiPortSetChannelDevice(index, device);
        // A port that cannot be opened leaves the channel on its device: show the engine's message and the
        // device the channel keeps.
        int32_t now = -1;
        MidiPortGetChannelDevice(index, &now);
        if (now != device) {
            // Without action, or this handler would run again for a device that is merely shown
            // again.
            popup.SetIndexWithoutAction(findRowWithTag(popup, now));
            DisplayMessageIfAny();
        }
    });
}

void Preferences::popMidiMaster_Change()
{
    if (popMidiMaster.NoAction > 0) return;
    MidiChanged = true;
}

void Preferences::popSynthCompatibility_Change()
{
    if (popSynthCompatibility.NoAction > 0) return;
    MidiChanged = true;
    // Row 2 is Identical; it also moves the loudness correction to its row 2. Going back to GM or
    // XG leaves that as it is.
    if (popSynthCompatibility.ListIndex() == 2) popLoudnessCorrection.ListIndex(2);
}

void Preferences::txtGmMsb_TextChange()
{
    MidiChanged = true;
}

void Preferences::txtGmLsb_TextChange()
{
    MidiChanged = true;
}

void Preferences::lstMidiIn_CellAction(int row, int column)
{
    (void)row;
    (void)column;
    MidiChanged = true;
}

void Preferences::exitMidiPorts()
{
    zel::settings::ExitEngineCalls& engine = zel::settings::exitEngineCalls();
    for (int row = 0; row < lstMidiIn.ListCount(); ++row)
        engine.MidiPortSetMidiInOpen(row, lstMidiIn.CellCheck(row) ? 1 : 0);

    // An output or master without a selected row (its port is gone) keeps the engine's value.
    int32_t engineOutput = 0, c = 0, m = 0, l = 0, engineMaster = 0, mi = 0;
    GetPrefMidiDevices(&engineOutput, &c, &m, &l, &engineMaster, &mi);
    const int32_t output = popMidiOut.ListIndex() >= 0 ? popMidiOut.ListIndex() : engineOutput;
    const int32_t compatibility = std::max(0, popSynthCompatibility.ListIndex());
    // Numbers out of range are pulled in rather than refused: 200 is sent as 127.
    const int32_t msb = std::clamp(zel::settings::leadingNumber(txtGmMsb.Text()), 0, 127);
    const int32_t lsb = std::clamp(zel::settings::leadingNumber(txtGmLsb.Text()), 0, 127);
    const int32_t master = popMidiMaster.ListIndex() >= 0 ? popMidiMaster.ListIndex() : engineMaster;
    // The master counts as an input only if its own box is ticked. The first two tests keep None
    // and a master beyond the list away from CellCheck.
    const int32_t masterIn =
        master > 0 && master - 1 < lstMidiIn.ListCount() && lstMidiIn.CellCheck(master - 1) ? 1 : 0;
    engine.SetPrefMidiDevices(output, compatibility, msb, lsb, master, masterIn);
}
