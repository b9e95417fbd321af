/*
 * Edits the percussion generator in the engine's slot Slot, which must be set before the window is
 * activated. Activation loads the slot's values into the controls, and every committed change
 * sends the whole set straight back through UpdateDefinitions. OK therefore only closes the
 * dialog, while Cancel has the engine restore the slot.
 */
#include "fourth_edition/VorEditPerc.h"

#include "fourth_edition/VorEditInstr.h"
#include "fourth_edition/VorText.h"

#include "engine/tqseq.h"
#include "instruments/KeyName.h"

#include <algorithm>

namespace {

void vorPercLabel(plat::StaticText& t, int top, const std::string& text)
{
    t.SetBounds(20, top, 124, 14);
    t.Text(text);
}

} // namespace

VorEditPerc::VorEditPerc()
    : StaticText7(this, "StaticText7"), popDrumNote(this, "popDrumNote"), StaticText9(this, "StaticText9"),
      popBarFrequency(this, "popBarFrequency"), StaticText10(this, "StaticText10"),
      popBeatFrequency(this, "popBeatFrequency"), StaticText11(this, "StaticText11"),
      popTickFrequency(this, "popTickFrequency"), StaticText13(this, "StaticText13"), txtVelocity(this, "txtVelocity"),
      btnOK(this, "btnOK"), btnCancel(this, "btnCancel")
{
    Title("Percussion generator definitions");
    Frame(FrameKind::MovableModal);
    Width(382);
    Height(229);
    Resizable(false);
    BackColor(plat::Color(0xE4, 0xE4, 0xE4));
    vorPercLabel(StaticText7, 18, "Drum note:");
    popDrumNote.SetBounds(149, 14, 213, 20);
    vorPercLabel(StaticText9, 50, "Generated at bar:");
    popBarFrequency.SetBounds(149, 46, 97, 20);
    vorPercLabel(StaticText10, 82, "Generated at beat:");
    popBeatFrequency.SetBounds(149, 78, 97, 20);
    vorPercLabel(StaticText11, 114, "Generated at tick:");
    popTickFrequency.SetBounds(149, 110, 97, 20);
    for (PopUpMenuTq* pop : {&popBarFrequency, &popBeatFrequency, &popTickFrequency}) {
        AddFrequencyItems(*pop);
        pop->SetIndexWithoutAction(0);
    }
    // The drum note list gets the handler as well, but not the frequency items above; Event_Open
    // fills it with names.
    for (PopUpMenuTq* pop : {&popDrumNote, &popBarFrequency, &popBeatFrequency, &popTickFrequency})
        pop->Change = [this, pop] { popField_Change(*pop); };
    vorPercLabel(StaticText13, 148, "Velocity:");
    txtVelocity.SetBounds(149, 142, 33, 20);
    txtVelocity.TextSize(13);
    txtVelocity.Alignment(2);
    txtVelocity.LostFocus = [this] { txtVelocity_LostFocus(); };
    txtVelocity.KeyDown = [this](const std::string& key) { return txtVelocity_KeyDown(key); };
    btnOK.SetBounds(79, 187, 80, 22);
    btnOK.Caption("OK");
    btnOK.Action = [this] { btnOK_Action(); };
    btnCancel.SetBounds(201, 187, 80, 22);
    btnCancel.Caption("Cancel");
    btnCancel.Action = [this] { btnCancel_Action(); };
}

void VorEditPerc::Event_Open()
{
    // Raised while the rows are added, so that popField_Change ignores any change this causes and
    // does not write a half-loaded state to the slot. It is a count, so each increment needs its
    // decrement.
    ++popDrumNote.NoAction;
    // One row for each key from 0 to 127: row 36 is key 36, so the index goes to the engine as it
    // is.
    for (int32_t key = 0; key < 128; ++key)
        popDrumNote.AddRow(GlobalStuff::PercussionName(key));
    --popDrumNote.NoAction;
}

void VorEditPerc::Event_Activate()
{
    int32_t tag = -1, drum = 0, bar = 0, beat = 0, tick = 0, velocity = 0;
    VorGetSlotPerc(Slot, &tag, &drum, &bar, &beat, &tick, &velocity);
    // Values outside the lists are clamped, a step of 12 selecting row 8. The rows are set without
    // their action, so loading a slot does not write it back.
    popDrumNote.SetIndexWithoutAction(std::clamp(drum, 0, 127));
    popBarFrequency.SetIndexWithoutAction(std::clamp(bar, 0, 8));
    popBeatFrequency.SetIndexWithoutAction(std::clamp(beat, 0, 8));
    popTickFrequency.SetIndexWithoutAction(std::clamp(tick, 0, 8));
    txtVelocity.Text(std::to_string(velocity));
}

void VorEditPerc::UpdateDefinitions()
{
    // The velocity is corrected before it is sent, so field and engine agree: 300 is shown and
    // stored as 127. The text is replaced only when it differs.
    const std::string checked = zel::vorfields::clampedText(txtVelocity.Text(), 0, 127);
    if (checked != txtVelocity.Text()) txtVelocity.Text(checked);
    // The slot is written as a whole, so a change in one pop-up also commits a velocity that is
    // still being typed.
    VorSetPerc(Slot, popDrumNote.ListIndex(), popBarFrequency.ListIndex(), popBeatFrequency.ListIndex(),
               popTickFrequency.ListIndex(), zel::vorfields::textNumber(txtVelocity.Text()));
}

void VorEditPerc::popField_Change(PopUpMenuTq& pop)
{
    if (pop.NoAction > 0) return;
    UpdateDefinitions();
}

void VorEditPerc::txtVelocity_LostFocus()
{
    UpdateDefinitions();
}

bool VorEditPerc::txtVelocity_KeyDown(const std::string& key)
{
    // Only Return (character 13) commits the velocity; other keys leave the slot alone and give
    // false.
    if (key.empty() || key[0] != 13) return false;
    UpdateDefinitions();
    SetFocus();
    return true;
}

void VorEditPerc::btnOK_Action()
{
    // Nothing is written here, because the pop-ups and the velocity field commit their values
    // themselves.
    Close();
}

void VorEditPerc::btnCancel_Action()
{
    // Needed because changes reach the slot while the dialog is still open; closing alone would
    // keep them.
    VorRestorePerc(Slot);
    Close();
}
