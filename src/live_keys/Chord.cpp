/*
 * Lets the user pick a chord in three pop-ups and passes it to whoever opened the window.
 * ForLiveKey installs the hooks that read and write the live window's key, and they must be in
 * place before the first activation, because the preselection happens once. Opening fills the
 * pop-ups, activation turns the caller's chord into row numbers, and OK turns the rows back with
 * the same offsets. The window closes only when the write hook accepts the chord.
 */
#include "live_keys/Chord.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "engine/tqseq.h"
#include "live_keys/KeyActionCommit.h"
#include "live_view/Live.h"

#include <array>

Chord::Chord()
    : StaticText1(this, "StaticText1"), StaticText2(this, "StaticText2"), StaticText3(this, "StaticText3"),
      PopRoot(this, "PopRoot"), PopType(this, "PopType"), PopBass(this, "PopBass"), btnOK(this, "btnOK"),
      btnCancel(this, "btnCancel")
{
    Title("Select Chord");
    Frame(FrameKind::MovableModal);
    Resizable(false);
    Width(388);
    Height(136);
    // Holds references to the controls, so one loop sets all three. The left edges match those of
    // the pop-ups below.
    const struct
    {
        plat::StaticText& text;
        const char* caption;
        int left;
    } captions[] = {{StaticText1, "Root", 20}, {StaticText2, "Type", 131}, {StaticText3, "Bass", 256}};
    for (const auto& c : captions) {
        c.text.Text(c.caption);
        c.text.TextAlign(1);
        c.text.SetBounds(c.left, 14, 99, 20);
    }
    PopRoot.SetBounds(20, 46, 99, 20);
    PopType.SetBounds(131, 46, 113, 20);
    PopBass.SetBounds(256, 46, 99, 20);
    btnOK.Caption("OK");
    btnOK.SetBounds(85, 96, 80, 20);
    btnCancel.Caption("Cancel");
    btnCancel.SetBounds(215, 96, 80, 20);
    btnOK.Action = [this] { btnOK_Action(); };
    btnCancel.Action = [this] { Close(); };
}

void Chord::ForLiveKey()
{
    CallingWindow = &Live::instance();
    caller.read = [](int32_t& root, int32_t& type, int32_t& bass) {
        const Live& live = Live::instance();
        // A key with another action has no chord to show, so false leads to the default selection.
        if (live.type1 != 3) return false;
        root = live.chordNote;
        type = live.chordType;
        bass = live.chordBass;
        return true;
    };
    // The key is looked up when OK is pressed, so the chord goes to the key selected at that
    // moment.
    caller.write = [](int32_t root, int32_t type, int32_t bass) {
        zel::livekeys::KeyActionValues v;
        v.type = 3;
        v.chordRoot = root;
        v.chordType = type;
        v.chordBass = bass;
        return zel::livekeys::commitKeyAction(v);
    };
}

void Chord::Event_Open()
{
    zel::guard("Chord.Open", [this] {
        std::array<char, 512> name{};
        // The "(none)" row comes first, so root and bass rows are the value plus 1, while type
        // rows equal the type number.
        PopRoot.AddRow("(none)");
        PopBass.AddRow("(none)");
        for (int32_t r = 0; r <= 11; ++r) {
            name.fill(0);
            ChordNoteA(r, name.data());
            // The last byte is forced to zero, so reading the name ends inside the buffer.
            name.back() = 0;
            PopRoot.AddRow(name.data());
            PopBass.AddRow(name.data());
        }
        PopType.AddRow("(major)");
        for (int32_t t = 1; t <= 33; ++t) {
            name.fill(0);
            ChordTypeA(t, name.data());
            name.back() = 0;
            PopType.AddRow(name.data());
        }
    });
}

void Chord::Event_Activate()
{
    if (preselected_) return;
    preselected_ = true;
    zel::guard("Chord.Activate", [this] {
        int32_t root = 0, type = 0, bass = -1;
        if (caller.read && !caller.read(root, type, bass)) {
            root = 0;
            type = 0;
            bass = -1;
        }
        const auto rowOf = [](int32_t v, int32_t lowest, int32_t highest, int32_t offset) {
            // A value out of range falls back to the row of the lowest one: root 4 gives row 5,
            // root 12 gives 1 - 1 = row 0, "(none)".
            return v >= lowest && v <= highest ? v + offset : offset + lowest;
        };
        PopRoot.SetIndexWithoutAction(rowOf(root, -1, 11, 1));
        PopType.SetIndexWithoutAction(rowOf(type, 0, 33, 0));
        PopBass.SetIndexWithoutAction(rowOf(bass, -1, 11, 1));
    });
}

void Chord::btnOK_Action()
{
    zel::guard("Chord.btnOK.Action", [this] {
        const int32_t root = PopRoot.ListIndex() - 1, type = PopType.ListIndex(), bass = PopBass.ListIndex() - 1;
        if (type < 0) return;
        if (caller.write && !caller.write(root, type, bass)) return;
        // Taken before Close, so that the focus step reads no member of the closed chooser.
        plat::Window* back = CallingWindow;
        Close();
        if (back) back->SetFocus();
    });
}
