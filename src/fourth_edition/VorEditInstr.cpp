/*
 * Edits one note generator, that of GlobalStuff::SelectedChannel, or collects the values for a new
 * one when that is -1. For an existing channel, activation loads the engine's values into the
 * controls, and each committed change goes through UpdateDefinitions, which sends the whole set
 * back. For a new generator the engine hears nothing until OK adds it. The patch chooser works on
 * the same three number fields through a small opener object.
 */
#include "fourth_edition/VorEditInstr.h"

#include "fourth_edition/VorText.h"

#include "core/GlobalStuff.h"
#include "engine/tqseq.h"
#include "instruments/Instruments.h"
#include "instruments/KeyName.h"
#include "patch_chooser/PatchName.h"

#include "platform/Application.h"

#include <algorithm>

namespace {

const plat::Color kVorEditBack(0xE4, 0xE4, 0xE4);

// The patch chooser's exchange with the editor: the three number fields.
class VorEditInstrPatchOpener : public PatchOpener
{
  public:
    // Keeps only a reference, so the opener must not outlive the window.
    explicit VorEditInstrPatchOpener(VorEditInstr& w) : w_(w) {}
    plat::Window& CallingWindow() override { return w_; }
    void ReadPatch(int32_t& patch, int32_t& msb, int32_t& lsb) override
    {
        // Takes the text as it stands in the fields, including numbers typed but not yet
        // committed.
        patch = zel::vorfields::textNumber(w_.txtPatch.Text());
        msb = zel::vorfields::textNumber(w_.txtMsb.Text());
        lsb = zel::vorfields::textNumber(w_.txtLsb.Text());
    }
    // The fields always name a bank, also when one of them reads no number.
    bool BankWithoutTest() const override { return true; }
    void WritePatch(int32_t patch, int32_t msb, int32_t lsb, bool gm) override
    {
        (void)gm;
        // Negative numbers are raised to 0 before they are shown, so a bank of -1 appears as 0.
        w_.txtPatch.Text(std::to_string(std::max(0, patch)));
        w_.txtMsb.Text(std::to_string(std::max(0, msb)));
        w_.txtLsb.Text(std::to_string(std::max(0, lsb)));
        // Commits the choice at once for an existing generator, without waiting for a field to
        // lose the focus.
        w_.UpdateDefinitions();
    }

  private:
    VorEditInstr& w_;
};

void vorEditLabel(plat::StaticText& t, int left, int top, int width, int height, const std::string& text, int align = 0)
{
    t.SetBounds(left, top, width, height);
    t.Text(text);
    t.TextAlign(align);
}

} // namespace

void AddFrequencyItems(PopUpMenuTq& pop)
{
    for (const char* item :
         {"0 (0%)", "1 (3%)", "2 (8%)", "3 (20%)", "4 (50%)", "5 (80%)", "6 (92%)", "7 (97%)", "8 (100%)"})
        pop.AddRow(item);
}

VorEditInstr::VorEditInstr()
    : StaticText5(this, "StaticText5"), Rectangle1(this, "Rectangle1"), lblVoice(this, "lblVoice"),
      StaticText3(this, "StaticText3"), txtPatch(this, "txtPatch"), StaticText2(this, "StaticText2"),
      txtMsb(this, "txtMsb"), StaticText1(this, "StaticText1"), txtLsb(this, "txtLsb"),
      StaticText14(this, "StaticText14"), popType(this, "popType"), lblSubtype(this, "lblSubtype"),
      popSubtype(this, "popSubtype"), StaticText9(this, "StaticText9"), popBarFrequency(this, "popBarFrequency"),
      StaticText10(this, "StaticText10"), popBeatFrequency(this, "popBeatFrequency"),
      StaticText11(this, "StaticText11"), popTickFrequency(this, "popTickFrequency"), StaticText7(this, "StaticText7"),
      popLowestNote(this, "popLowestNote"), StaticText8(this, "StaticText8"), popHighestNote(this, "popHighestNote"),
      StaticText12(this, "StaticText12"), txtVolume(this, "txtVolume"), StaticText13(this, "StaticText13"),
      txtVelocity(this, "txtVelocity"), btnOK(this, "btnOK"), btnCancel(this, "btnCancel"), btnDelete(this, "btnDelete")
{
    Title("Note generator definitions");
    Frame(FrameKind::MovableModal);
    Width(480);
    Height(405);
    Resizable(true);
    BackColor(kVorEditBack);

    vorEditLabel(StaticText5, 20, 37, 124, 14, "Instrument:");
    Rectangle1.SetBounds(149, 34, 200, 20);
    Rectangle1.FillColor(plat::Color(0xFF, 0xFF, 0xFF));
    Rectangle1.BorderColor(plat::Color(0x80, 0x80, 0x80));
    Rectangle1.BorderWidth(1);
    Rectangle1.CornerWidth(0);
    Rectangle1.CornerHeight(0);
    // The instrument at the dialog's text size: the box is as wide as the longest instrument names.
    vorEditLabel(lblVoice, 149, 34, 200, 20, "Voice", 1);
    lblVoice.CentredVertically(true);
    lblVoice.MouseDown = [this](int, int) { return lblVoice_MouseDown(); };
    vorEditLabel(StaticText3, 348, 14, 40, 14, "patch", 1);
    vorEditLabel(StaticText2, 391, 14, 33, 14, "msb", 1);
    vorEditLabel(StaticText1, 427, 14, 33, 14, "lsb", 1);
    struct FieldPlace
    {
        plat::EditField* field;
        int left, top;
        const char* text;
    };
    for (const FieldPlace& f :
         {FieldPlace{&txtPatch, 355, 34, "0"}, FieldPlace{&txtMsb, 391, 34, "0"}, FieldPlace{&txtLsb, 427, 34, "0"},
          FieldPlace{&txtVolume, 149, 290, "90"}, FieldPlace{&txtVelocity, 149, 322, "90"}}) {
        plat::EditField& field = *f.field;
        field.SetBounds(f.left, f.top, 33, 20);
        field.Text(f.text);
        field.TextSize(13);
        field.Alignment(2);
        // The captured reference names the window's own field, not the loop's table entry, so it
        // stays valid after the loop has ended.
        field.LostFocus = [this, &field] { txtField_LostFocus(field); };
        field.KeyDown = [this, &field](const std::string& key) { return txtField_KeyDown(field, key); };
    }
    vorEditLabel(StaticText14, 20, 70, 124, 14, "Type:");
    popType.SetBounds(149, 66, 108, 20);
    // The order is fixed by the engine's numbering, which is the row plus one: chord is 1,
    // arpeggio 2, bass 3. The subtypes below follow the same rule, so a new item belongs at the
    // end and also needs the range check in Event_Activate widened.
    for (const char* item : {"chord", "arpeggio", "bass"})
        popType.AddRow(item);
    vorEditLabel(lblSubtype, 20, 102, 124, 14, "Subtype:");
    popSubtype.SetBounds(149, 98, 108, 20);
    for (const char* item : {"random", "up & down", "single pitch"})
        popSubtype.AddRow(item);
    vorEditLabel(StaticText9, 20, 134, 124, 14, "Generated at bar:");
    popBarFrequency.SetBounds(149, 130, 80, 20);
    vorEditLabel(StaticText10, 20, 166, 124, 14, "Generated at beat:");
    popBeatFrequency.SetBounds(149, 162, 80, 20);
    vorEditLabel(StaticText11, 20, 198, 124, 14, "Generated at tick:");
    popTickFrequency.SetBounds(149, 194, 80, 20);
    for (PopUpMenuTq* pop : {&popBarFrequency, &popBeatFrequency, &popTickFrequency})
        AddFrequencyItems(*pop);
    vorEditLabel(StaticText7, 20, 230, 124, 14, "Lowest note:");
    popLowestNote.SetBounds(149, 226, 80, 20);
    vorEditLabel(StaticText8, 20, 262, 124, 14, "Highest note:");
    popHighestNote.SetBounds(149, 258, 80, 20);
    vorEditLabel(StaticText12, 20, 296, 124, 14, "Volume:");
    vorEditLabel(StaticText13, 20, 328, 124, 14, "Velocity:");
    for (PopUpMenuTq* pop : {&popType, &popSubtype, &popBarFrequency, &popBeatFrequency, &popTickFrequency,
                             &popLowestNote, &popHighestNote}) {
        // The start row is set before Change is attached, so building the window commits nothing.
        // The two note lists are still empty here; Event_Open fills them.
        pop->SetIndexWithoutAction(0);
        pop->Change = [this, pop] { popField_Change(*pop); };
    }
    // A new generator starts at step 5 for the beat, the item "5 (80%)", while bar and tick stay
    // at step 0.
    popBeatFrequency.SetIndexWithoutAction(5);
    btnOK.SetBounds(97, 363, 80, 22);
    btnOK.Caption("OK");
    btnOK.Action = [this] { btnOK_Action(); };
    btnCancel.SetBounds(203, 363, 80, 22);
    btnCancel.Caption("Cancel");
    btnCancel.Action = [this] { btnCancel_Action(); };
    btnDelete.SetBounds(305, 363, 80, 22);
    btnDelete.Caption("Delete");
    btnDelete.Action = [this] { btnDelete_Action(); };
}

void VorEditInstr::Event_Open()
{
    // One row for each MIDI note from 0 to 127, so the row index is the note number and needs no
    // conversion. The lists must be filled before Event_Activate selects rows in them.
    for (int32_t n = 0; n < 128; ++n) {
        const std::string name = GlobalStuff::NoteName(n);
        popLowestNote.AddRow(name);
        popHighestNote.AddRow(name);
    }
    // Starting values for a new generator: notes 36 to 72 and row 1, arpeggio. For an existing
    // channel Event_Activate replaces them.
    popLowestNote.SetIndexWithoutAction(36);
    popHighestNote.SetIndexWithoutAction(72);
    popType.SetIndexWithoutAction(1);
}

void VorEditInstr::Event_Activate()
{
    const int32_t channel = GlobalStuff::SelectedChannel;
    // A new generator (-1) has nothing to load, so the defaults, or what the user has entered so
    // far, stay. For an existing one every activation reads the engine again and overwrites text
    // that was not committed.
    if (channel >= 0) {
        Values v{};
        VorGetChannelInstr(channel, &v.patch, &v.msb, &v.lsb, &v.type, &v.subtype, &v.lowest, &v.highest, &v.bar,
                           &v.beat, &v.tick, &v.volume, &v.velocity);
        txtPatch.Text(std::to_string(v.patch));
        txtMsb.Text(std::to_string(v.msb));
        txtLsb.Text(std::to_string(v.lsb));
        // Types and subtypes the pop-ups do not hold leave them as they are.
        if (v.type >= 1 && v.type <= 3) popType.SetIndexWithoutAction(v.type - 1);
        // The engine counts from 1 and the rows from 0: subtype 2 selects row 1, "up & down", and
        // Read adds the 1 back.
        if (v.subtype >= 1 && v.subtype <= 3) popSubtype.SetIndexWithoutAction(v.subtype - 1);
        // Clamped to the rows the lists hold: a note of 130 selects row 127, and a frequency step
        // of 9 selects row 8.
        popLowestNote.SetIndexWithoutAction(std::clamp(v.lowest, 0, 127));
        popHighestNote.SetIndexWithoutAction(std::clamp(v.highest, 0, 127));
        popBarFrequency.SetIndexWithoutAction(std::clamp(v.bar, 0, 8));
        popBeatFrequency.SetIndexWithoutAction(std::clamp(v.beat, 0, 8));
        popTickFrequency.SetIndexWithoutAction(std::clamp(v.tick, 0, 8));
        txtVolume.Text(std::to_string(v.volume));
        txtVelocity.Text(std::to_string(v.velocity));
    }
    // Runs for a new generator too, so the name shown matches the default patch and bank.
    ShowVoice();
}

VorEditInstr::Values VorEditInstr::Read() const
{
    using zel::vorfields::textNumber;
    // The values must follow the order in which Values declares its members. All twelve are
    // int32_t, so two swapped entries would compile and send wrong settings.
    return Values{textNumber(txtPatch.Text()),  textNumber(txtMsb.Text()),    textNumber(txtLsb.Text()),
                  popType.ListIndex() + 1,      popSubtype.ListIndex() + 1,   popLowestNote.ListIndex(),
                  popHighestNote.ListIndex(),   popBarFrequency.ListIndex(),  popBeatFrequency.ListIndex(),
                  popTickFrequency.ListIndex(), textNumber(txtVolume.Text()), textNumber(txtVelocity.Text())};
}

void VorEditInstr::ShowVoice()
{
    using zel::vorfields::textNumber;
    // The name lookup takes msb, lsb, patch, while the engine calls and Values put the patch
    // first.
    lblVoice.Text(
        GlobalStuff::InstrumentName(textNumber(txtMsb.Text()), textNumber(txtLsb.Text()), textNumber(txtPatch.Text())));
}

void VorEditInstr::UpdateDefinitions()
{
    const int32_t channel = GlobalStuff::SelectedChannel;
    // A new generator has no channel to write to; btnOK_Action reads the controls itself when it
    // adds one.
    if (channel < 0) return;
    const Values v = Read();
    ShowVoice();
    // All twelve values go out together, so committing one field also sends what the others hold
    // at that moment.
    VorSetChannelInstr(channel, v.patch, v.msb, v.lsb, v.type, v.subtype, v.lowest, v.highest, v.bar, v.beat, v.tick,
                       v.volume, v.velocity);
}

void VorEditInstr::CheckField(plat::EditField& field)
{
    // The five number fields share their handlers, so the field is told apart by its address.
    // Volume and velocity are limited here, 200 becoming 127; patch and bank numbers pass through
    // unchanged.
    if (&field == &txtVolume || &field == &txtVelocity) {
        const std::string checked = zel::vorfields::clampedText(field.Text(), 0, 127);
        if (checked != field.Text()) field.Text(checked);
    }
}

void VorEditInstr::txtField_LostFocus(plat::EditField& field)
{
    // The check comes first because UpdateDefinitions reads the field's text again and should find
    // the corrected value.
    CheckField(field);
    UpdateDefinitions();
}

bool VorEditInstr::txtField_KeyDown(plat::EditField& field, const std::string& key)
{
    // Only Return (character 13) commits; for other keys nothing is done and the result is false.
    if (key.empty() || key[0] != 13) return false;
    CheckField(field);
    UpdateDefinitions();
    SetFocus();
    return true;
}

bool VorEditInstr::lblVoice_MouseDown()
{
    // The opener lives only for this call; the chosen patch comes back through its WritePatch.
    VorEditInstrPatchOpener opener(*this);
    zel::patches::choosePatch(opener);
    return true;
}

// Raising the lowest note to 80 while the highest is 72 moves the highest to 80 as well. The
// partner is set without its action, so a single UpdateDefinitions sends both new limits together.
void VorEditInstr::popField_Change(PopUpMenuTq& pop)
{
    // A count above zero means the list is being changed by code, and such changes are not
    // committed.
    if (pop.NoAction > 0) return;
    // The lowest note never lies above the highest: the other one follows.
    if (&pop == &popLowestNote && popLowestNote.ListIndex() > popHighestNote.ListIndex())
        popHighestNote.SetIndexWithoutAction(popLowestNote.ListIndex());
    if (&pop == &popHighestNote && popHighestNote.ListIndex() < popLowestNote.ListIndex())
        popLowestNote.SetIndexWithoutAction(popHighestNote.ListIndex());
    UpdateDefinitions();
}

void VorEditInstr::btnOK_Action()
{
    // Only a new generator is added here; committed changes to an existing one are already in the
    // engine.
    if (GlobalStuff::SelectedChannel == -1) {
        // Checked again because the value typed last may sit in a field that has not lost the
        // focus yet.
        CheckField(txtVolume);
        CheckField(txtVelocity);
        const Values v = Read();
        VorAddInstrument(v.patch, v.msb, v.lsb, v.type, v.subtype, v.lowest, v.highest, v.bar, v.beat, v.tick, v.volume,
                         v.velocity);
    }
    Close();
}

void VorEditInstr::btnCancel_Action()
{
    // Changes to an existing generator took effect as they were committed, so they have to be
    // taken back. A new one never reached the engine, and closing is enough.
    if (GlobalStuff::SelectedChannel >= 0) VorRestoreInstrument(GlobalStuff::SelectedChannel);
    Close();
}

void VorEditInstr::btnDelete_Action()
{
    // For a generator not yet added there is nothing to delete, so the button then only closes the
    // dialog.
    if (GlobalStuff::SelectedChannel >= 0) VorDeleteInstrument(GlobalStuff::SelectedChannel);
    Close();
}
