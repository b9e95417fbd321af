#pragma once

// The live window's key-action dialogs for functions, voices, notes, submenus and MIDI messages. Each opens
// from the key assignment menu for Live::SelectedKey, preselects from the live window's action fields when the
// key's type is its own, and commits one LiveSetKeyAction before the key labels are redrawn.

#include "core/NoActionControls.h"
#include "core/SingleWindow.h"

#include "platform/CheckBox.h"
#include "platform/EditField.h"
#include "platform/ListBox.h"
#include "platform/PushButton.h"
#include "platform/StaticText.h"
#include "platform/Window.h"

#include <cstdint>
#include <string>
#include <vector>

// A live function (type 1) from the categorised function list.
class FunctionPicker : public plat::Window, public zel::SingleWindow<FunctionPicker>
{
  public:
    FunctionPicker();
    plat::ListBox FunctionList;
    plat::StaticText FunctionDescription;
    plat::PushButton btnOK, btnCancel;

    void Event_Open() override;
    void FunctionList_Change();
    // A header row (tag -1) is never committed: the dialog stays open and says why.
    void btnOK_Action();
};

// A voice (type 2) of the engine's 500, listed by name; names beginning with "ZZZ" are left out.
class VoicePicker : public plat::Window, public zel::SingleWindow<VoicePicker>
{
  public:
    VoicePicker();
    plat::ListBox VoiceList;
    plat::PushButton btnOK, btnCancel;

    void Event_Open() override;
    void btnOK_Action();
};

// A note (type 4): a click on one of the 128 note names commits it.
class NotePicker : public plat::Window, public zel::SingleWindow<NotePicker>
{
  public:
    NotePicker();
    plat::ListBox NoteList;
    plat::PushButton btnCancel;

    void Event_Open() override;
    void NoteList_CellClick(int32_t row);
};

// A submenu key (type 7): label, description and auto return.
class MenuDefinition : public plat::Window, public zel::SingleWindow<MenuDefinition>
{
  public:
    MenuDefinition();
    plat::StaticText StaticText1, StaticText2;
    plat::EditField Label;
    CEditField Description1;
    plat::CheckBox chkAutoReturn;
    plat::PushButton btnOK, btnCancel;

    void Event_Open() override;
    void btnOK_Action();
};

// MIDI messages (type 5) sent on press and on release, typed as hex bytes.
class MidiMessage : public plat::Window, public zel::SingleWindow<MidiMessage>
{
  public:
    MidiMessage();
    plat::StaticText StaticText1, StaticText2, StaticText3, StaticText4;
    plat::EditField Label;
    CEditField Description1;
    plat::EditField MidiDataDown, MidiDataUp;
    plat::PushButton btnOK, btnCancel;

    void Event_Open() override;
    void btnOK_Action();
    bool MidiDownTextOK();
    bool MidiUpTextOK();

    // Normal form of a typed byte list: blanks and line breaks removed, the characters lowercased and paired,
    // a blank after each pair. Returns -1 when every character is a hex digit, else the position of the first
    // one that is not (in the normal form).
    static int32_t Normalise(const std::string& typed, std::string& normal);
    // Checks bytes as whole channel messages: a status byte (80 to ef) first, then its data bytes (below 80).
    // Returns -1 when they are, else the index of the first byte in the way, with the reason.
    static int32_t CheckMessages(const std::vector<uint8_t>& bytes, std::string& reason);

  private:
    bool textOK(plat::EditField& field);
};
