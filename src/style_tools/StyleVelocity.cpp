/*
 * Lets the user change note-on velocities in a style by one of five operations, over a chosen
 * scope of variations. The caller sets the part and track before showing the window; opening it
 * names the scopes after the part being edited in the style editor. Picking an operation resets
 * the value field and moves it beside that option. OK turns the choices into the engine's
 * operation, value and scope numbers, makes the changes between an opening and a closing undo
 * call, finishes the style and closes the window.
 */
#include "style_tools/StyleVelocity.h"
#include "core/NumberText.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "core/ViewRegistry.h"
#include "engine/tqseq.h"
#include "platform/Dialogs.h"

#include <array>
#include <cstdlib>

StyleVelocity::StyleVelocity()
    : optChange(this, "optChange"), optFixed(this, "optFixed"), optRandom(this, "optRandom"),
      optFadeIn(this, "optFadeIn"), optFadeOut(this, "optFadeOut"), txtValue(this, "txtValue"),
      popParts(this, "popParts"), btnOK(this, "btnOK"), btnCancel(this, "btnCancel"), txtWarning(this, "txtWarning")
{
    Title("Velocity");
    Frame(FrameKind::MovableModal);
    Width(403);
    Height(364);
    // Holds a reference to its button, so the loop sets up the real controls although it walks a
    // temporary list.
    struct Opt
    {
        plat::RadioButton& b;
        int top, width;
        const char* caption;
        const char* help;
    };
    for (const Opt& o :
         {Opt{optChange, 14, 294,
              "Increase/decrease % note-on velocity:", "+1 thru +99 makes louder, -1 thru -99 makes softer."},
          Opt{optFixed, 46, 294,
              "Fixed note-on velocity:", "All note events wil have the velocity specified on the right."},
          Opt{optRandom, 78, 294,
              "Randomise note-on velocity:", "1 (small) thru 9 (large) random variety applied to the velocity value."},
          Opt{optFadeIn, 110, 100, "Fade in", "Gradually increase the velocity from zero."},
          Opt{optFadeOut, 142, 100, "Fade out", "Gradually decrease the velocity to zero."}}) {
        o.b.SetBounds(20, o.top, o.width, 20);
        o.b.Caption(o.caption);
        o.b.HelpTag(o.help);
    }
    // Together with the "0" below and the field's top of 14, this gives the same state as
    // select(optChange, "0"), so the window opens consistent without a click.
    optChange.Value(true);
    txtValue.SetBounds(323, 14, 66, 22);
    txtValue.Text("0");
    popParts.SetBounds(20, 196, 291, 20);
    popParts.HelpTag("Select the variations that you want to apply this change to.");
    btnOK.SetBounds(20, 254, 80, 22);
    btnOK.Caption("OK");
    btnCancel.SetBounds(161, 254, 80, 22);
    btnCancel.Caption("Cancel");
    txtWarning.SetBounds(20, 294, 369, 70);
    optChange.Action = [this] { select(optChange, "0"); };
    optFixed.Action = [this] { select(optFixed, "100"); };
    optRandom.Action = [this] { select(optRandom, "2"); };
    optFadeIn.Action = [this] { select(optFadeIn, nullptr); };
    optFadeOut.Action = [this] { select(optFadeOut, nullptr); };
    popParts.Change = [this] { SetFocus(); };
    btnOK.Action = [this] { btnOK_Action(); };
    btnCancel.Action = [this] { Close(); };
}

// Gives the value field the starting value of the chosen option and lines it up with that option's
// row; a number typed for another option is dropped. A null value means the operation takes no
// number: the field is emptied and hidden, so OK reads no leftover value from it.
void StyleVelocity::select(plat::RadioButton& option, const char* value)
{
    txtValue.Text(value ? value : "");
    txtValue.Visible(value != nullptr);
    if (value) txtValue.Top(option.Top());
}

// Works out the wording of the four scopes from the name of the edited part. Without a style
// editor, or without an edited part, the name is empty and the rows are added all the same.
void StyleVelocity::Event_Open()
{
    zel::View* editor = zel::existingView(zel::WindowCode::StyleEditor);
    const std::optional<zel::EditedPart> edited = editor ? editor->EditedStylePart() : std::nullopt;
    name_ = edited ? edited->name : std::string();
    const bool fill = name_.find("Fill") != std::string::npos;
    // The level is one letter of the name: the last one, or for a fill the last but one. "Main A"
    // gives "A", and a fill ending in "AB" also gives "A". The size test keeps the subtraction
    // from going below zero on a name of fewer than two characters.
    const std::string level = name_.size() >= 2 ? name_.substr(name_.size() - (fill ? 2 : 1), 1) : name_;
    // A name with none of the known words keeps its level letter as its kind, so the third row
    // still has something to show.
    std::string kind = level;
    if (fill)
        kind = "Fill In";
    else
        for (const char* k : {"Main", "Intro", "Ending"})
            if (name_.find(k) != std::string::npos) {
                kind = k;
                break;
            }
    // The order of these rows is the scope number that OK passes to the engine, 0 for the
    // variation alone up to 3 for all variations. A row inserted or moved here changes what the
    // engine does.
    popParts.AddRow("Variation " + name_);
    popParts.AddRow("All variations at level " + level);
    popParts.AddRow("All " + kind + " variations");
    popParts.AddRow("All variations");
    popParts.ListIndex(0);
    // With a correction other than 0 or 1 there is nothing to warn of, and the window shrinks to
    // 294, the top of the warning text, which cuts that empty area off.
    if (GlobalStuff::styleLoudnessCorrection == 0)
        txtWarning.Text("Warning: Style loudness correction is avarage, as specified in Preferences/Sound Control, may "
                        "neutralize the changed velocities during playing.");
    else if (GlobalStuff::styleLoudnessCorrection == 1)
        txtWarning.Text("Warning: Style loudness correction is fixed, as specified in Preferences/Sound Control, will "
                        "neutralize the changed velocities during playing.");
    else
        Height(294);
}

// Reads the choices, makes the undo text and has the engine change the velocities, either once or
// track by track, depending on the editor's view.
void StyleVelocity::btnOK_Action()
{
    using namespace GlobalStuff;
    // The numbers follow the order of the radio buttons; 5, fade out, is what remains when none of
    // the others is set.
    const int32_t operation = optChange.Value()   ? 1
                              : optFixed.Value()  ? 2
                              : optRandom.Value() ? 3
                              : optFadeIn.Value() ? 4
                                                  : 5;
    // Passed as typed, whatever its size: the engine keeps each velocity within 1..127.
    const int32_t value = zel::num::wholeOf(txtValue.Text());
    // In the order of the operation numbers, which start at 1, hence the index of operation - 1
    // below.
    static const char* const prefixes[] = {"Change Velocity (", "Fixed Velocity (", "Random Velocity (", "Fade In (",
                                           "Fade Out ("};
    // With the first scope chosen for "Main A" and Track 2, a change reads "Change Velocity
    // (Variation Main A,Track 3)": the track is shown counted from 1, and left out when it is -1.
    std::string description = prefixes[operation - 1] + popParts.Text();
    if (Track >= 0) description += ",Track " + std::to_string(Track + 1);
    description += ")";
    // A negative index, as when no row is selected, falls back to 0, the narrowest scope.
    const int32_t scope = std::max(0, popParts.ListIndex());
    // One undo step under the description covers every change below.
    StyleSaveUndoEdit(CurrentStyleId, description.c_str(), 1);
    zel::View* editor = zel::existingView(zel::WindowCode::StyleEditor);
    const std::optional<zel::EditedPart> edited = editor ? editor->EditedStylePart() : std::nullopt;
    if (edited && edited->simple) {
        // The simple view names a destination channel: every track of the part that plays on it.
        for (int32_t t = 0; t < 16; ++t) {
            // Only dest is used; the other variables are there because the call takes a place for
            // each value. dest starts at -1, which equals no channel number.
            int32_t dest = -1, opaque = 0, drum = 0, chordNote = 0, chordType = 0, ntr = 0, ntt = 0, highKey = 0,
                    low = 0, high = 0, retrigger = 0;
            std::array<char, 64> name{};
            std::array<uint8_t, 2> noteMute{};
            std::array<uint8_t, 5> chordMute{};
            StyleGetTrack(CurrentStyleId, Part, t, &dest, name.data(), &opaque, noteMute.data(), &drum,
                          chordMute.data(), &chordNote, &chordType, &ntr, &ntt, &highKey, &low, &high, &retrigger);
            // Several tracks may share a destination, so one channel can lead to several calls;
            // Track -1 takes all sixteen. The leading :: is needed because inside this class the
            // plain name means the class, not the engine's function.
            if (Track == -1 || dest == Track) ::StyleVelocity(CurrentStyleId, Part, t, operation, value, scope);
        }
    } else {
        ::StyleVelocity(CurrentStyleId, Part, Track, operation, value, scope);
    }
    // Closes the undo step opened above, with the same description and 0 in place of 1. It has to
    // follow the last change, or that change would fall outside the step.
    StyleSaveUndoEdit(CurrentStyleId, description.c_str(), 0);
    StyleFinish(CurrentStyleId);
    Close();
}
