/*
 * Offers one modal dialog for each kind of action a live key can have: function (type 1), voice
 * (2), note (4), MIDI data (5) and submenu (7). On opening, a dialog shows the key's present
 * action only if its type matches, since the other fields mean nothing then. Confirming fills a
 * KeyActionValues and hands it to commitKeyAction, and the dialog closes only when the engine
 * accepts it. Function and voice lists carry their numbers in row tags, while the note list uses
 * the row number itself.
 */
#include "live_keys/KeyActionDialogs.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "engine/tqseq.h"
#include "instruments/KeyName.h"
#include "live_keys/KeyActionCommit.h"
#include "live_view/FunctionList.h"
#include "live_view/Live.h"
#include "platform/Dialogs.h"
#include "platform/Thread.h"

#include <any>
#include <array>
#include <cctype>
#include <stdexcept>

using zel::livekeys::KeyActionValues;

namespace {

// Returns the number stored with a row and throws when there is no such row or no tag. The callers
// run inside zel::guard, and the throw leaves their function before anything is committed. Tags
// must be stored as exactly int32_t, because any_cast accepts no other integer type.
int32_t keyDialogRowTag(const plat::ListBox& list, int row)
{
    if (row < 0 || row >= list.ListCount()) throw std::runtime_error("no row is selected");
    const std::any tag = list.RowTag(row);
    if (!tag.has_value()) throw std::runtime_error("the row has no tag");
    return std::any_cast<int32_t>(tag);
}

void placeButton(plat::PushButton& b, const char* caption, int left, int top)
{
    b.Caption(caption);
    b.SetBounds(left, top, 80, 20);
}

} // namespace

// --- Function picker ---

FunctionPicker::FunctionPicker()
    : FunctionList(this, "FunctionList"), FunctionDescription(this, "FunctionDescription"), btnOK(this, "btnOK"),
      btnCancel(this, "btnCancel")
{
    Title("Select a Function");
    Frame(FrameKind::MovableModal);
    Resizable(false);
    Width(381);
    Height(527);
    FunctionList.SetBounds(20, 15, 341, 307);
    FunctionDescription.SetBounds(20, 334, 341, 149);
    FunctionDescription.MultiLine(true);
    placeButton(btnOK, "OK", 58, 487);
    placeButton(btnCancel, "Cancel", 242, 487);
    FunctionList.Change = [this] { FunctionList_Change(); };
    btnOK.Action = [this] { btnOK_Action(); };
    btnCancel.Action = [this] { Close(); };
}

void FunctionPicker::Event_Open()
{
    zel::guard("FunctionPicker.Open", [this] {
        // The action fields are copied before the list's filling lets the other threads run.
        const Live& live = Live::instance();
        const int32_t type = live.type1, func = live.func;
        GlobalStuff::PopulateFunctionList(FunctionList, false);
        // The first row is the default; the loop below replaces it when the key already has a
        // function that is in the list.
        FunctionList.ListIndex(0);
        if (type == 1) {
            for (int row = 0; row < FunctionList.ListCount(); ++row)
                if (keyDialogRowTag(FunctionList, row) == func) {
                    FunctionList.ListIndex(row);
                    break;
                }
        }
        zel::livekeys::centreOnLive(*this);
    });
}

void FunctionPicker::FunctionList_Change()
{
    zel::guard("FunctionPicker.FunctionList.Change", [this] {
        const int32_t tag = keyDialogRowTag(FunctionList, FunctionList.ListIndex());
        std::string name, description;
        // For a heading the texts stay empty, which clears the description of the function shown
        // before.
        if (tag >= 0) GlobalStuff::FunctionTexts(tag, name, description);
        FunctionDescription.Text(description);
    });
}

void FunctionPicker::btnOK_Action()
{
    zel::guard("FunctionPicker.btnOK.Action", [this] {
        const int32_t tag = keyDialogRowTag(FunctionList, FunctionList.ListIndex());
        // A heading can be selected like any other row, so it has to be turned down here before
        // its tag is used as a function number.
        if (tag < 0) {
            plat::MsgBox("Please select a function: a group heading is no function.");
            return;
        }
        KeyActionValues v;
        v.type = 1;
        v.func = tag;
        if (zel::livekeys::commitKeyAction(v)) Close();
    });
}

// --- Voice picker ---

VoicePicker::VoicePicker() : VoiceList(this, "VoiceList"), btnOK(this, "btnOK"), btnCancel(this, "btnCancel")
{
    Title("Select a Voice");
    Frame(FrameKind::MovableModal);
    Resizable(false);
    Width(300);
    Height(374);
    VoiceList.SetBounds(20, 15, 264, 307);
    // The sort column is set here, before Event_Open calls Sort.
    VoiceList.SortedColumn(0);
    placeButton(btnOK, "OK", 20, 334);
    placeButton(btnCancel, "Cancel", 204, 334);
    btnOK.Action = [this] { btnOK_Action(); };
    btnCancel.Action = [this] { Close(); };
}

void VoicePicker::Event_Open()
{
    zel::guard("VoicePicker.Open", [this] {
        const Live& live = Live::instance();
        // Copied first, so the later search compares with the action the key had when the dialog
        // opened.
        const int32_t type = live.type1, voice = live.voice;
        std::array<char, 80> name{};
        for (int32_t v = 0; v < 500; ++v) {
            name.fill(0);
            GetVoiceName(v, name.data());
            name.back() = 0;
            const std::string text = name.data();
            // Names beginning with "ZZZ" are left out of the list, so row numbers and voice
            // numbers drift apart even before sorting.
            if (text.rfind("ZZZ", 0) == 0) continue;
            VoiceList.AddRow(text);
            // The tag keeps the voice number with its row. If voice 3 is left out, voice 4 stands
            // in row 3 and is still found by its tag.
            VoiceList.RowTag(VoiceList.LastIndex(), v);
        }
        VoiceList.Sort();
        // The search has to follow the sort, because sorting moves the rows and an index found
        // earlier would point to another voice.
        if (type == 2)
            for (int row = 0; row < VoiceList.ListCount(); ++row)
                if (keyDialogRowTag(VoiceList, row) == voice) {
                    VoiceList.ListIndex(row);
                    break;
                }
        // Covers keys of another type as well as a voice that is not listed; an empty list keeps
        // no selection.
        if (VoiceList.ListIndex() < 0 && VoiceList.ListCount() > 0) VoiceList.ListIndex(0);
        zel::livekeys::centreOnLive(*this);
    });
}

void VoicePicker::btnOK_Action()
{
    zel::guard("VoicePicker.btnOK.Action", [this] {
        KeyActionValues v;
        v.type = 2;
        // Without a selected row the tag lookup throws, so the key keeps its action.
        v.voice = keyDialogRowTag(VoiceList, VoiceList.ListIndex());
        if (zel::livekeys::commitKeyAction(v)) Close();
    });
}

// --- Note picker ---

NotePicker::NotePicker() : NoteList(this, "NoteList"), btnCancel(this, "btnCancel")
{
    Title("Select a Note");
    Frame(FrameKind::MovableModal);
    Resizable(false);
    Width(300);
    Height(374);
    NoteList.SetBounds(20, 15, 264, 307);
    placeButton(btnCancel, "Cancel", 204, 334);
    btnCancel.Action = [this] { Close(); };
    // There is no OK button: a click on a note commits it at once.
    NoteList.CellClick = [this](int row, int, int, int) {
        NoteList_CellClick(row);
        return false;
    };
}

void NotePicker::Event_Open()
{
    zel::guard("NotePicker.Open", [this] {
        // Rows are added in note order and never sorted, because the row number is used as the
        // note number both here and on a click.
        for (int32_t n = 0; n < 128; ++n)
            NoteList.AddRow(GlobalStuff::NoteName(n));
        const Live& live = Live::instance();
        if (live.type1 == 4 && live.note >= 0 && live.note < 128) NoteList.ListIndex(live.note);
        zel::livekeys::centreOnLive(*this);
    });
}

void NotePicker::NoteList_CellClick(int32_t row)
{
    zel::guard("NotePicker.NoteList.CellClick", [this, row] {
        // A click outside the 128 note rows changes nothing.
        if (row < 0 || row > 127) return;
        KeyActionValues v;
        v.type = 4;
        v.note = row;
        if (zel::livekeys::commitKeyAction(v)) Close();
    });
}

// --- Submenu definition ---

MenuDefinition::MenuDefinition()
    : StaticText1(this, "StaticText1"), StaticText2(this, "StaticText2"), Label(this, "Label"),
      Description1(this, "Description1", true), chkAutoReturn(this, "chkAutoReturn"), btnOK(this, "btnOK"),
      btnCancel(this, "btnCancel")
{
    Title("Sub Menu");
    Frame(FrameKind::MovableModal);
    Resizable(false);
    Width(456);
    Height(208);
    StaticText1.Text("Label:");
    StaticText1.SetBounds(20, 14, 90, 20);
    Label.SetBounds(120, 14, 316, 22);
    StaticText2.Text("Description:");
    StaticText2.SetBounds(20, 46, 90, 20);
    Description1.SetBounds(120, 46, 316, 80);
    chkAutoReturn.Caption("Auto Return");
    chkAutoReturn.SetBounds(120, 136, 200, 20);
    // The default for a key that is not a submenu yet; Event_Open overwrites it for one that is.
    chkAutoReturn.Value(true);
    chkAutoReturn.HelpTag("Return to the main menu automatically after a selection is made in the sub menu.");
    placeButton(btnOK, "OK", 120, 172);
    placeButton(btnCancel, "Cancel", 356, 172);
    btnOK.Action = [this] { btnOK_Action(); };
    btnCancel.Action = [this] { Close(); };
}

void MenuDefinition::Event_Open()
{
    zel::guard("MenuDefinition.Open", [this] {
        const Live& live = Live::instance();
        // For other types the fields stay as the constructor left them, so the key's present label
        // is not taken over.
        if (live.type1 != 7) return;
        Label.Text(live.KeyLabel);
        Description1.Text(live.KeyDescription);
        chkAutoReturn.Value(live.autoReturn == 1);
    });
}

void MenuDefinition::btnOK_Action()
{
    zel::guard("MenuDefinition.btnOK.Action", [this] {
        KeyActionValues v;
        v.type = 7;
        v.autoReturn = chkAutoReturn.Value() ? 1 : 0;
        v.label = Label.Text();
        v.description = Description1.Text();
        // The checks run in order and stop at the first failure, so the user sees one message at a
        // time and the dialog stays open with the texts as typed.
        if (!zel::livekeys::fitsBuffer(v.label, zel::livekeys::kMaxLabel, "label") ||
            !zel::livekeys::fitsBuffer(v.description, zel::livekeys::kMaxDescription, "description"))
            return;
        if (zel::livekeys::commitKeyAction(v)) Close();
    });
}

// --- MIDI message editor ---

MidiMessage::MidiMessage()
    : StaticText1(this, "StaticText1"), StaticText2(this, "StaticText2"), StaticText3(this, "StaticText3"),
      StaticText4(this, "StaticText4"), Label(this, "Label"), Description1(this, "Description1", true),
      MidiDataDown(this, "MidiDataDown"), MidiDataUp(this, "MidiDataUp"), btnOK(this, "btnOK"),
      btnCancel(this, "btnCancel")
{
    Title("MIDI messages");
    Frame(FrameKind::MovableModal);
    Resizable(false);
    Width(475);
    Height(445);
    StaticText1.Text("Label:");
    StaticText1.SetBounds(20, 14, 90, 20);
    Label.SetBounds(120, 14, 335, 22);
    StaticText4.Text("Description:");
    StaticText4.SetBounds(20, 44, 90, 20);
    Description1.SetBounds(120, 44, 335, 60);
    StaticText2.Text("MIDI data sent with key/mouse down or non-key/mouse trigger:");
    StaticText2.SetBounds(20, 114, 435, 20);
    MidiDataDown.SetBounds(20, 136, 435, 101);
    StaticText3.Text("MIDI data sent with key/mouse up:");
    StaticText3.SetBounds(20, 247, 435, 20);
    MidiDataUp.SetBounds(20, 269, 435, 101);
    placeButton(btnOK, "OK", 20, 405);
    placeButton(btnCancel, "Cancel", 375, 405);
    btnOK.Action = [this] { btnOK_Action(); };
    btnCancel.Action = [this] { Close(); };
}

void MidiMessage::Event_Open()
{
    zel::guard("MidiMessage.Open", [this] {
        const Live& live = Live::instance();
        // Only the filling depends on the type; the dialog is centred in either case.
        if (live.type1 == 5) {
            Label.Text(live.KeyLabel);
            Description1.Text(live.KeyDescription);
            MidiDataDown.Text(live.MidiDataDown);
            MidiDataUp.Text(live.MidiDataUp);
        }
        zel::livekeys::centreOnLive(*this);
    });
}

// Rewrites typed hex as lower-case pairs, each followed by a blank: "90 3C7F" becomes "90 3c 7f ".
// Byte n therefore starts at character 3 * n, which textOK relies on. The result is the index of
// the first character that is no hex digit, or -1. That index counts in normal, not in typed, so a
// caller must show normal before selecting it.
int32_t MidiMessage::Normalise(const std::string& typed, std::string& normal)
{
    normal.clear();
    int digits = 0;
    for (const char c : typed) {
        // Blanks and line breaks are dropped wherever they stand, so a byte split by one is joined
        // again. Other characters, a tab among them, are kept and reported below.
        if (c == ' ' || c == '\n' || c == '\r') continue;
        // The cast is needed because std::tolower is undefined for negative char values.
        normal += char(std::tolower(static_cast<unsigned char>(c)));
        if (++digits % 2 == 0) normal += ' ';
    }
    for (size_t i = 0; i < normal.size(); ++i) {
        const char c = normal[i];
        if (!(c == ' ' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return int32_t(i);
    }
    return -1;
}

// Walks the bytes message by message and returns the index of the byte to point at, with the
// reason, or -1 when the messages are complete. For c0 05 90 3c 40 the first message takes two
// bytes and the second three, which ends exactly at the fifth byte. An empty list gives -1.
int32_t MidiMessage::CheckMessages(const std::vector<uint8_t>& bytes, std::string& reason)
{
    const auto hex = [](uint8_t b) {
        static const char digits[] = "0123456789abcdef";
        return std::string{digits[b >> 4], digits[b & 15]};
    };
    size_t i = 0;
    while (i < bytes.size()) {
        const uint8_t status = bytes[i];
        // Running status is not accepted: each message has to bring its own status byte.
        if (status < 0x80) {
            reason = "A message must begin with a status byte (80 thru ff), not " + hex(status) + ".";
            return int32_t(i);
        }
        if (status == 0xF0) {
            // System exclusive: data bytes up to its end byte f7.
            size_t end = i + 1;
            while (end < bytes.size() && bytes[end] < 0x80)
                ++end;
            if (end >= bytes.size() || bytes[end] != 0xF7) {
                reason = "The system-exclusive message f0 must end with f7.";
                // Points at the byte that interrupts the message, or at f0 itself when the data
                // simply ends: f0 41 90 gives 2, f0 41 gives 0.
                return int32_t(end < bytes.size() ? end : i);
            }
            i = end + 1;
            continue;
        }
        const int kind = status & 0xF0;
        // The length includes the status byte. Program change (c0) and channel pressure (d0) have
        // one data byte, the other channel messages two.
        size_t length = (kind == 0xC0 || kind == 0xD0) ? 2 : 3;
        // Above f0 the low half of the status is no channel but part of the message type, so these
        // lengths are set one by one.
        if (status > 0xF0) length = status == 0xF2 ? 3 : (status == 0xF1 || status == 0xF3) ? 2 : 1;
        for (size_t d = 1; d < length; ++d) {
            if (i + d >= bytes.size()) {
                reason = "The message " + hex(status) + " is incomplete: it needs " + std::to_string(length - 1) +
                         " data byte" + (length == 2 ? "" : "s") + ".";
                // A message cut short is marked at its status byte, since the missing byte has no
                // place to select. For 90 3c that is index 0.
                return int32_t(i);
            }
            if (bytes[i + d] >= 0x80) {
                reason = "The data byte " + hex(bytes[i + d]) + " of the message " + hex(status) + " must be below 80.";
                return int32_t(i + d);
            }
        }
        i += length;
    }
    return -1;
}

// Checks one data field in stages: hex digits, whole bytes, complete messages, then length. It
// leaves the tidied text in the field on success, and ok stays false on every early exit but the
// one for an empty field.
bool MidiMessage::textOK(plat::EditField& field)
{
    bool ok = false;
    zel::guard("MidiMessage.TextOK", [&] {
        std::string normal;
        const int32_t bad = Normalise(field.Text(), normal);
        if (bad >= 0) {
            // The tidied text goes in first because bad is an index into it.
            field.Text(normal);
            field.SelStart(bad);
            field.SelLength(1);
            field.SetFocus();
            plat::MsgBox("Invalid hexadecimal value (should be 0 thru 9 or a thru f).");
            return;
        }
        // An empty field is valid and means that no data is given for this direction.
        if (normal.empty()) {
            field.Text("");
            ok = true;
            return;
        }
        // Handled apart because the test below looks at the character before the last, which a
        // single digit does not have.
        if (normal.size() == 1) {
            plat::MsgBox("Incomplete byte.");
            return;
        }
        // Whole bytes end in a blank with a digit before it, as in "90 3c ". In "90 3" the
        // character before the last is the blank, so the final digit stands alone and is selected.
        if (normal[normal.size() - 2] == ' ') {
            field.Text(normal);
            field.SelStart(int(normal.size()) - 1);
            field.SelLength(1);
            field.SetFocus();
            plat::MsgBox("Incomplete byte.");
            return;
        }
        field.Text(normal);
        std::vector<uint8_t> bytes;
        // Each byte takes three characters, two digits and a blank, so "90 3c " is read at 0 and
        // 3.
        for (size_t i = 0; i + 1 < normal.size(); i += 3)
            bytes.push_back(uint8_t(std::stoi(normal.substr(i, 2), nullptr, 16)));
        std::string reason;
        if (const int32_t at = CheckMessages(bytes, reason); at >= 0) {
            // Turns the byte index into a text position: byte 2 is selected at character 6, two
            // digits long.
            field.SelStart(at * 3);
            field.SelLength(2);
            field.SetFocus();
            plat::MsgBox(reason);
            return;
        }
        // The limit counts the blanks too: 170 bytes make 510 characters and fit in 511, 171 make
        // 513 and do not.
        ok = zel::livekeys::fitsBuffer(normal, zel::livekeys::kMaxBytes, "MIDI data");
    });
    return ok;
}

bool MidiMessage::MidiDownTextOK()
{
    return textOK(MidiDataDown);
}

bool MidiMessage::MidiUpTextOK()
{
    return textOK(MidiDataUp);
}

void MidiMessage::btnOK_Action()
{
    zel::guard("MidiMessage.btnOK.Action", [this] {
        // Must come before the texts are read below, because the checks write the tidied form into
        // the fields and that form is what gets committed. When the first field fails, the second
        // is not checked, so only one message appears.
        if (!MidiDownTextOK() || !MidiUpTextOK()) return;
        KeyActionValues v;
        v.type = 5;
        v.bytesDown = MidiDataDown.Text();
        v.bytesUp = MidiDataUp.Text();
        v.label = Label.Text();
        v.description = Description1.Text();
        if (!zel::livekeys::fitsBuffer(v.label, zel::livekeys::kMaxLabel, "label") ||
            !zel::livekeys::fitsBuffer(v.description, zel::livekeys::kMaxDescription, "description"))
            return;
        if (zel::livekeys::commitKeyAction(v)) Close();
    });
}
