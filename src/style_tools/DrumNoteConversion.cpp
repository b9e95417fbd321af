/*
 * Edits a table that gives each of the 128 drum notes a new pitch, a velocity change and a delete
 * mark, and applies it to tracks of the current style. The table itself lives in the engine: the
 * window reads it entry by entry for display and writes each edit straight back, so loading,
 * saving and resetting also go through the engine. Row numbers in the list and in the pitch menu
 * are note numbers, which the reading and storing code relies on. Applying first collects pairs of
 * variation name and track, then converts them all within one undo step.
 */
#include "style_tools/DrumNoteConversion.h"
#include "core/NumberText.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "core/ScopeGuard.h"
#include "core/ViewRegistry.h"
#include "documents/Documents.h"
#include "documents/FileTypes.h"
#include "documents/SafeSave.h"
#include "engine/tqseq.h"
#include "instruments/KeyName.h"
#include "platform/Dialogs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <set>
#include <utility>

namespace {

// One entry of the engine's table as the window uses it, with the engine's delete byte turned into
// a bool.
struct DrumNoteEntryView
{
    int32_t newNote = 0, velocity = 0;
    bool remove = false;
};

DrumNoteEntryView drumNoteEntry(int32_t note)
{
    DrumNoteEntryView e;
    uint8_t d = 0;
    GetDrumNoteConversion(note, &e.newNote, &e.velocity, &d);
    e.remove = d != 0;
    return e;
}

// The tracks of variation `part` that play on channel `channel` (a default track plays on its own number).
std::vector<int32_t> drumNoteTracksOn(int32_t style, int32_t part, int32_t channel)
{
    std::vector<int32_t> out;
    for (int32_t t = 0; t < 16; ++t) {
        int32_t dest = -1, opaque = 0, drum = 0, rule[8] = {};
        std::array<char, 32> name{};
        std::array<uint8_t, 2> noteMute{};
        std::array<uint8_t, 5> chordMute{};
        StyleGetTrack(style, part, t, &dest, name.data(), &opaque, noteMute.data(), &drum, chordMute.data(), &rule[0],
                      &rule[1], &rule[2], &rule[3], &rule[4], &rule[5], &rule[6], &rule[7]);
        // A destination from 0 up counts as it is, -2 stands for the track's own number, and any
        // other value becomes -1. For channel 9 this finds track 3 with destination 9 and track 9
        // with destination -2.
        if ((dest >= 0 ? dest : dest == -2 ? t : -1) == channel) out.push_back(t);
    }
    return out;
}

} // namespace

DrumNoteConversion::DrumNoteConversion()
    : lbNotes(this, "lbNotes"), StaticText3(this, "StaticText3"), StaticText4(this, "StaticText4"),
      StaticText5(this, "StaticText5"), StaticText6(this, "StaticText6"), GroupBox1(this, "GroupBox1"),
      optNotes(this, "optNotes"), optDecimal(this, "optDecimal"), StaticText8(this, "StaticText8"),
      StaticText1(this, "StaticText1"), StaticText7(this, "StaticText7"), popNew(this, "popNew"),
      txtVelocity(this, "txtVelocity"), chkDelete(this, "chkDelete"), chkInAllVariations(this, "chkInAllVariations"),
      btnApply(this, "btnApply"), btnLoad(this, "btnLoad"), btnSave(this, "btnSave"), btnNew(this, "btnNew"),
      btnExit(this, "btnExit")
{
    Title("");
    Frame(FrameKind::MovableModal);
    Width(498);
    Height(391);
    struct Head
    {
        // A reference, so the copies made by the loop still set up the window's own controls.
        plat::StaticText& t;
        int left;
        const char* text;
    };
    for (const Head& h : {Head{StaticText3, 14, "Old"}, Head{StaticText4, 74, "New"},
                          Head{StaticText5, 134, "Velocity"}, Head{StaticText6, 224, "Delete"}}) {
        h.t.SetBounds(h.left, 10, 60, 18);
        h.t.Text(h.text);
    }
    lbNotes.SetBounds(10, 30, 288, 305);
    lbNotes.ColumnCount(4);
    // The headings above follow these widths: the columns start at 0, 60, 120 and 210, and adding
    // the list's left edge of 10 and a margin of 4 gives 14, 74, 134 and 224. Change both
    // together.
    lbNotes.ColumnWidths("60,60,90,*");
    lbNotes.HelpTag("Select a drumnote in this tabel and edit the conversion values on the right.");
    GroupBox1.SetBounds(314, 24, 170, 80);
    GroupBox1.Caption("Notation");
    optNotes.SetBounds(326, 46, 140, 20);
    optNotes.Caption("Notes");
    optNotes.HelpTag("Display note pitches as C0 thru G10.");
    optNotes.Value(true);
    optDecimal.SetBounds(326, 72, 140, 20);
    optDecimal.Caption("Decimal");
    optDecimal.HelpTag("Display note pitches as 0 thru 127.");
    StaticText8.SetBounds(314, 120, 170, 20);
    StaticText8.Text("Edit values:");
    StaticText1.SetBounds(314, 150, 64, 20);
    StaticText1.Text("New:");
    popNew.SetBounds(380, 148, 104, 22);
    popNew.HelpTag("Select the new note pitch (=druminstrument) to which the old note pitch must be converted.");
    StaticText7.SetBounds(314, 182, 64, 20);
    StaticText7.Text("Velocity:");
    txtVelocity.SetBounds(380, 180, 60, 22);
    txtVelocity.HelpTag(
        "Specify an increase or decrease value for the velocity (loudness) of this note. A value of 100 "
        "leads to the maximum value of 127 and a value of -100 leads to the minimum value of 1.");
    chkDelete.SetBounds(314, 212, 170, 20);
    chkDelete.Caption("Delete");
    chkDelete.HelpTag("Select delete if you want to remove these notes.");
    chkInAllVariations.SetBounds(314, 262, 170, 20);
    chkInAllVariations.Caption("In all variations");
    chkInAllVariations.HelpTag("Select this option if you want to apply the conversion not only on the current "
                               "variation but on all variations in the style.");
    btnApply.SetBounds(314, 292, 80, 22);
    btnApply.Caption("Apply");
    btnApply.HelpTag("Apply the conversion.");
    struct Bottom
    {
        plat::PushButton& b;
        int left;
        const char* caption;
        const char* help;
    };
    for (const Bottom& b : {Bottom{btnLoad, 10, "Load", "Load a conversion table."},
                            Bottom{btnSave, 100, "Save", "Save this conversion table for later use."},
                            Bottom{btnNew, 190, "New", "Set default values for all the notes in the conversion table."},
                            Bottom{btnExit, 404, "Exit", "Exit this window."}}) {
        b.b.SetBounds(b.left, 352, 80, 22);
        b.b.Caption(b.caption);
        b.b.HelpTag(b.help);
    }
    // The handlers are attached after the start values are set, so optNotes.Value(true) above
    // can't run ShowConversionTable before the list has rows.
    lbNotes.Change = [this] { lbNotes_Change(); };
    optNotes.Action = [this] { ShowConversionTable(); };
    optDecimal.Action = [this] { ShowConversionTable(); };
    popNew.Change = [this] { popNew_Change(); };
    txtVelocity.KeyDown = [this](const std::string& key) { return txtVelocity_KeyDown(key); };
    // There is no separate store button: leaving the velocity field, like clicking Delete or
    // choosing a new pitch, writes the selected entry at once.
    txtVelocity.LostFocus = [this] { SetDrumNote(); };
    chkDelete.Action = [this] { SetDrumNote(); };
    btnApply.Action = [this] { btnApply_Action(); };
    btnLoad.Action = [this] { btnLoad_Action(); };
    btnSave.Action = [this] { btnSave_Action(); };
    btnNew.Action = [this] { btnNew_Action(); };
    btnExit.Action = [this] { Close(); };
}

std::string DrumNoteConversion::noteText(int32_t note) const
{
    return optNotes.Value() ? GlobalStuff::NoteName(note) : std::to_string(note);
}

int32_t DrumNoteConversion::VelocityOf(const std::string& text)
{
    // The bounds are the ones that the field's help text names.
    return zel::num::wholeOf(text, -100, 100);
}

void DrumNoteConversion::Event_Open()
{
    lbNotes.DeleteAllRows();
    // ShowConversionTable only fills cells, so the 128 rows must exist before it runs.
    for (int n = 0; n < 128; ++n)
        lbNotes.AddRow(std::vector<std::string>{"", "", "", ""});
    ShowConversionTable();
}

void DrumNoteConversion::ShowConversionTable()
{
    // Keeps popNew_Change from storing a half-built menu's selection while the rows are replaced.
    // It is a counter, so it is lowered again and not set to zero.
    ++popNew.NoAction;
    popNew.RemoveAllRows();
    for (int32_t n = 0; n < 128; ++n) {
        const DrumNoteEntryView e = drumNoteEntry(n);
        popNew.AddRow(noteText(n));
        lbNotes.Cell(n, 0, noteText(n));
        lbNotes.Cell(n, 1, noteText(e.newNote));
        lbNotes.Cell(n, 2, std::to_string(e.velocity));
        lbNotes.Cell(n, 3, e.remove ? "delete" : "");
    }
    --popNew.NoAction;
    lbNotes.ListIndex(0);
    // Called directly so that the edit fields are filled even if row 0 was already selected and
    // the list reports no change.
    lbNotes_Change();
}

void DrumNoteConversion::lbNotes_Change()
{
    const int32_t n = lbNotes.ListIndex();
    if (n < 0 || n > 127) return;
    const DrumNoteEntryView e = drumNoteEntry(n);
    // The pitch and the velocity are set before the delete box, because a store set off by that
    // box reads all three controls. The clamp keeps the index inside the menu's 128 rows.
    popNew.SetIndexWithoutAction(std::clamp(e.newNote, 0, 127));
    txtVelocity.Text(std::to_string(e.velocity));
    // A store set off here writes back the values just read.
    chkDelete.Value(e.remove);
}

void DrumNoteConversion::SetDrumNote()
{
    const int32_t n = lbNotes.ListIndex();
    const int32_t m = popNew.ListIndex();
    // Without a selected old note or new pitch the index is -1 and nothing is stored.
    if (n < 0 || n > 127 || m < 0 || m > 127) return;
    const int32_t v = VelocityOf(txtVelocity.Text());
    const bool d = chkDelete.Value();
    SetDrumNoteConversion(n, m, v, d ? 1 : 0);
    // Only this row is rewritten; a full ShowConversionTable would move the selection back to note
    // 0. With row 36 selected, menu row 38 and velocity 10, the entry becomes 36 to 38 with +10.
    lbNotes.Cell(n, 1, noteText(m));
    lbNotes.Cell(n, 2, std::to_string(v));
    lbNotes.Cell(n, 3, d ? "delete" : "");
}

void DrumNoteConversion::popNew_Change()
{
    if (popNew.NoAction == 0) SetDrumNote();
}

bool DrumNoteConversion::txtVelocity_KeyDown(const std::string& key)
{
    if (key != "\r" && key != "\n") return false;
    // Moving the focus to the window takes it from the field, and the field's LostFocus handler
    // then does the storing.
    SetFocus();
    return true;
}

void DrumNoteConversion::btnNew_Action()
{
    // The neutral table: each note maps to itself, with no velocity change and no delete mark.
    for (int32_t n = 0; n < 128; ++n)
        SetDrumNoteConversion(n, n, 0, 0);
    ShowConversionTable();
}

void DrumNoteConversion::btnLoad_Action()
{
    const bool done = zel::guard("DrumNoteConversion.btnLoad", [] {
        plat::OpenFileDialog dialog;
        dialog.Title = "Load Note Conversion Table";
        dialog.Filter = {FileTypes::NoteConversionTable()};
        const auto file = dialog.ShowModal();
        if (!file || !GlobalStuff::FileExists(file)) return;
        // Reads with a limit of 1048576 bytes.
        const std::string bytes = zel::docs::readWholeFile(*file, 1 << 20);
        // A negative answer means that the table was refused. The engine's own message is shown if
        // there is one, otherwise a general text with the file's name.
        if (LoadNct(bytes.data(), int32_t(bytes.size())) < 0) {
            const std::string why = GlobalStuff::TakeEngineMessages();
            plat::MsgBox(why.empty() ? "The file " + file->Name() + " is no drum note conversion table." : why);
        }
    });
    // A cancelled dialog or a refused file also gets here, since the lambda just returns; the
    // window then shows whatever table the engine holds.
    if (done) ShowConversionTable();
}

void DrumNoteConversion::btnSave_Action()
{
    zel::guard("DrumNoteConversion.btnSave", [] {
        plat::SaveFileDialog dialog;
        dialog.Title = "Export Note Conversion Table";
        dialog.Filter = {FileTypes::NoteConversionTable()};
        const auto chosen = dialog.ShowModal();
        if (!chosen) return;
        // The name is corrected for the .nct extension, so the file written can differ in name
        // from the one picked.
        const auto file =
            plat::FolderItem::FromPath(GlobalStuff::FileNameCorrectedExtension(chosen->AbsolutePath(), ".nct"));
        if (!file) return;
        zel::docs::savePreparedImage(*file, SaveNctPrepare());
    });
}

void DrumNoteConversion::btnApply_Action()
{
    zel::View* editor = zel::existingView(zel::WindowCode::StyleEditor);
    const std::optional<zel::EditedPart> edited = editor ? editor->EditedStylePart() : std::nullopt;
    // Without an open style editor, or with no variation selected in it, there is nothing to apply
    // the table to.
    if (!edited || edited->part < 1) return;
    const int32_t style = GlobalStuff::CurrentStyleId;
    const bool all = chkInAllVariations.Value();
    // (variation name, track) pairs to convert; "" names every variation.
    std::set<std::pair<std::string, int32_t>> targets;
    if (!edited->simple) {
        // This view names the track itself, so one pair is enough, even for all variations.
        targets.insert({all ? std::string() : edited->name, edited->track});
    } else {
        // The simple view names a channel: the tracks that play on it, in each variation converted.
        for (int32_t p = 1;; ++p) {
            // The engine gets a copy of the number and makes it negative when there is no such
            // variation, which is what ends this loop.
            int32_t number = p;
            std::array<char, 32> name{};
            StyleGetPartName(style, &number, name.data());
            if (number < 0) break;
            name.back() = '\0';
            if (!all && p != edited->part) continue;
            // The tracks on a channel can differ between variations, so each one is searched and
            // entered by name. The set drops equal pairs: two variations of the same name would
            // otherwise have a track converted twice, and a velocity change of 10 would add up to
            // 20.
            for (int32_t t : drumNoteTracksOn(style, p, edited->track))
                targets.insert({name.data(), t});
        }
    }
    // Leaves before the undo step is opened, so that no empty step is recorded.
    if (targets.empty()) return;
    const char* text = "Drum note conversion";
    StyleSaveUndoEdit(style, text, 1);
    const zel::ScopeExit close([style, text] { StyleSaveUndoEdit(style, text, 0); });
    // The leading colons are needed: inside this class the plain name means the class, not the
    // engine's function.
    for (const auto& [name, track] : targets)
        ::DrumNoteConversion(style + 100, name.c_str(), track);
    SmfSetDirty(style + 100);
}
