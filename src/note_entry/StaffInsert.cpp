/*
 * Collects one thing to insert on the staff and hands it over through GlobalStuff. A length button
 * stores its value and closes the window by itself, while chord, lyric and text are stored only on
 * OK, according to the option that is on. Moving the focus into a field turns its option on, so
 * what was edited last is what OK takes. The chord field can also be filled by the Chord window,
 * which reads and writes it through two callbacks.
 */
#include "note_entry/StaffInsert.h"

#include "live_keys/Chord.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "engine/tqseq.h"

#include <array>

StaffInsert::StaffInsert()
    : optNote(this, "optNote"), optChord(this, "optChord"), optLyric(this, "optLyric"), optText(this, "optText"),
      optPatch(this, "optPatch"), txtChord(this, "txtChord"), btnChordSelect(this, "btnChordSelect"),
      txtLyric(this, "txtLyric"), txtText(this, "txtText"), lstPatch(this, "lstPatch"), btnOK(this, "btnOK"),
      btnCancel(this, "btnCancel")
{
    Title("Staff insert");
    Frame(FrameKind::MovableModal);
    SetBounds(200, 200, 407, 307);
    Resizable(false);
    struct Option
    {
        plat::RadioButton& option;
        int top;
        const char* caption;
    };
    for (const Option& o :
         {Option{optNote, 132, "Note"}, Option{optChord, 164, "Chord"}, Option{optLyric, 198, "Lyric"},
          Option{optText, 230, "Text"}, Option{optPatch, 264, "Patch"}}) {
        o.option.SetBounds(20, o.top, 67, 20);
        o.option.Caption(o.caption);
    }
    optNote.Value(true);
    optPatch.Visible(false);
    for (plat::EditField* f : {&txtChord, &txtLyric, &txtText})
        f->TextSize(13);
    txtChord.SetBounds(99, 162, 80, 22);
    txtLyric.SetBounds(99, 196, 80, 22);
    txtText.SetBounds(99, 228, 80, 22);
    btnChordSelect.SetBounds(179, 162, 21, 22);
    btnChordSelect.Caption("...");
    lstPatch.SetBounds(99, 262, 288, 20);
    lstPatch.Visible(false);
    // The buttons take the place of the patch row, which is not offered.
    btnOK.SetBounds(99, 265, 80, 22);
    btnOK.Caption("OK");
    btnCancel.SetBounds(228, 265, 80, 22);
    btnCancel.Caption("Cancel");

    txtChord.GotFocus = [this] { select(optChord); };
    btnChordSelect.GotFocus = [this] { select(optChord); };
    txtLyric.GotFocus = [this] { select(optLyric); };
    txtText.GotFocus = [this] { select(optText); };
    lstPatch.GotFocus = [this] { select(optPatch); };
    // The patch is stored as soon as the list changes, so btnOK_Action needs no branch for it.
    // NoAction is a counter that silences this handler while the list is being filled.
    lstPatch.Change = [this] {
        if (lstPatch.NoAction == 0) GlobalStuff::PickedPatch = lstPatch.ListIndex();
    };
    btnChordSelect.Action = [this] { btnChordSelect_Action(); };
    btnOK.Action = [this] { btnOK_Action(); };
    btnCancel.Action = [this] { Close(); };
}

// Sets all five buttons, so exactly the given one is on afterwards.
void StaffInsert::select(plat::RadioButton& option)
{
    for (plat::RadioButton* o : {&optNote, &optChord, &optLyric, &optText, &optPatch})
        o->Value(o == &option);
}

// The chord chooser starts on the chord typed in the field and writes its choice back there as text.
void StaffInsert::btnChordSelect_Action()
{
    select(optChord);
    Chord& chord = Chord::instance();
    // The callbacks must be in place before ShowModal, since the chooser can use them while it is
    // open.
    chord.CallingWindow = this;
    // A result of 0 from ChordTextToNumbers counts as success; with any other result the callback
    // reports that no chord was read.
    chord.caller.read = [this](int32_t& root, int32_t& type, int32_t& bass) {
        return ChordTextToNumbers(txtChord.Text().c_str(), &root, &type, &bass) == 0;
    };
    chord.caller.write = [this](int32_t root, int32_t type, int32_t bass) {
        std::array<char, 512> name{};
        // Copies each name out of the shared buffer, so the bass name can overwrite the root's.
        // The buffer is cleared before every call and its last byte forced to zero, so the text
        // always ends inside it.
        const auto noteName = [&name](int32_t note) {
            name.fill(0);
            ChordNoteA(note, name.data());
            name.back() = 0;
            return std::string(name.data());
        };
        std::string text;
        // A negative root leaves the text empty, which clears the field. A negative bass leaves
        // out the slash part.
        if (root >= 0) {
            text = noteName(root);
            name.fill(0);
            ChordTypeA(type, name.data());
            name.back() = 0;
            text += name.data();
            if (bass >= 0) {
                text += '/';
                text += noteName(bass);
            }
        }
        txtChord.Text(text);
        select(optChord);
        return true;
    };
    chord.ShowModal();
}

void StaffInsert::btnOK_Action()
{
    // With the note option on, OK stores nothing and only closes; a length is picked by clicking
    // its button.
    if (optChord.Value()) {
        ChordTextToNumbers(txtChord.Text().c_str(), &GlobalStuff::PickedChordNote, &GlobalStuff::PickedChordType,
                           &GlobalStuff::PickedChordBass);
    } else if (optLyric.Value()) {
        GlobalStuff::PickedLyric = txtLyric.Text();
    } else if (optText.Value()) {
        GlobalStuff::PickedText = txtText.Text();
    }
    Close();
}

void StaffInsert::Event_Open()
{
    zel::guard("StaffInsert.Open", [this] {
        // Only the dots are reset here; PickedNoteLength keeps its earlier value until a length
        // button is clicked.
        GlobalStuff::PickedNoteLengthDots = 0;
        std::array<char, 512> buf{};
        ++lstPatch.NoAction; // filling the list picks no patch
        // Rows are added in program order, so in a list that starts empty the row index is the
        // program number that the Change handler stores.
        for (int32_t program = 0; program < 128; ++program) {
            buf.fill(0);
            GetPatchName(program, buf.data());
            buf.back() = 0;
            lstPatch.AddRow(buf.data());
        }
        --lstPatch.NoAction;
        btnChordSelect.Width(35);
    });
}

void StaffInsert::Event_Activate()
{
    SetFocus();
}
