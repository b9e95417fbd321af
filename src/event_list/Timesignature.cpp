/*
 * Lets the user change the time signature and the ticks per quarter note of one engine sequence.
 * Which sequence that is depends on the current window, the sequencer's song or the style editor's
 * style, and each handler asks for it anew. Opening copies the engine's three numbers into the
 * fields; OK reads them back, checks them, stops playback and writes them. After that the song
 * path reports through the opener's callbacks, while the style path marks the style as changed and
 * notifies the editor's view.
 */
#include "event_list/Timesignature.h"
#include "core/NumberText.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "core/PlayStop.h"
#include "core/ViewRegistry.h"
#include "engine/tqseq.h"
#include "platform/Dialogs.h"

#include <cstdlib>

Timesignature::Timesignature()
    : StaticText1(this, "StaticText1"), txtNominator(this, "txtNominator"), StaticText2(this, "StaticText2"),
      txtDenominator(this, "txtDenominator"), StaticText3(this, "StaticText3"), txtDivision(this, "txtDivision"),
      btnOK(this, "btnOK"), btnCancel(this, "btnCancel")
{
    Title("Timesignature");
    Frame(FrameKind::MovableModal);
    Resizable(false);
    SetBounds(200, 200, 255, 192);
    StaticText1.Text("Beats Per Measure:");
    StaticText1.SetBounds(20, 14, 125, 20);
    txtNominator.SetBounds(177, 13, 56, 22);
    txtNominator.HelpTag("Nominator of the timesignature. Indicates the number of beats in a measure.");
    StaticText2.Text("Beat Value:");
    StaticText2.SetBounds(20, 46, 125, 20);
    txtDenominator.SetBounds(177, 44, 56, 22);
    txtDenominator.HelpTag("Denominator of the timesignature. Indicates the notelength of a beat. E.g. 8 is 1/8 note.");
    StaticText3.Text("Ticks Per Quarternote:");
    StaticText3.SetBounds(20, 105, 145, 20);
    txtDivision.SetBounds(177, 104, 56, 22);
    txtDivision.HelpTag("Number of ticks in a quarter note. If the beat value is 4 then this is also the number of "
                        "ticks in a beat. This value is constant for the entire MIDI file.");
    for (plat::EditField* f : {&txtNominator, &txtDenominator, &txtDivision})
        f->TextSize(13);
    btnOK.Caption("OK");
    btnOK.SetBounds(52, 152, 80, 20);
    btnOK.Action = [this] { btnOK_Action(); };
    btnCancel.Caption("Cancel");
    btnCancel.SetBounds(153, 152, 80, 20);
    btnCancel.Action = [this] { btnCancel_Action(); };
}

int32_t Timesignature::LeadingNumber(const std::string& text)
{
    return zel::num::wholeOf(text);
}

bool Timesignature::ValidSignature(int32_t numerator, int32_t denominator)
{
    // The beat value must be a power of two because a MIDI file stores only its exponent: 8 is
    // stored as 3. So 6/8 and 32/32 pass, while 4/3, 33/4 and 0/4 are refused.
    return numerator >= 1 && numerator <= 32 &&
           (denominator == 1 || denominator == 2 || denominator == 4 || denominator == 8 || denominator == 16 ||
            denominator == 32);
}

void Timesignature::Event_Open()
{
    zel::guard("Timesignature.Open", [this] {
        // The zeros remain when neither window is current; the fields then show 0, and OK does
        // nothing in that state.
        int32_t numerator = 0, denominator = 0, division = 0;
        if (zel::isCurrentWindow(zel::WindowCode::Sequencer))
            SmfGetTimesig(GlobalStuff::CurrentSeqId, &numerator, &denominator, &division);
        else if (zel::isCurrentWindow(zel::WindowCode::StyleEditor))
            SmfGetTimesig(GlobalStuff::CurrentStyleId + 100, &numerator, &denominator, &division);
        txtNominator.Text(std::to_string(numerator));
        txtDenominator.Text(std::to_string(denominator));
        txtDivision.Text(std::to_string(division));
    });
}

void Timesignature::btnOK_Action()
{
    zel::guard("Timesignature.btnOK.Action", [this] {
        // A field that begins with no number reads as 0, which the checks below refuse, so an
        // emptied field ends in a message and not in a write.
        const int32_t numerator = LeadingNumber(txtNominator.Text());
        const int32_t denominator = LeadingNumber(txtDenominator.Text());
        const int32_t division = LeadingNumber(txtDivision.Text());
        const bool song = zel::isCurrentWindow(zel::WindowCode::Sequencer);
        if (!song && !zel::isCurrentWindow(zel::WindowCode::StyleEditor)) return;
        // Both checks run before playback is stopped: a refused entry leaves the player running,
        // the engine untouched and the dialog open for correction.
        if (!ValidSignature(numerator, denominator)) {
            plat::MsgBox("The beats per measure must be a number from 1 to 32 and the beat value one of 1, 2, 4, 8, "
                         "16 and 32.");
            return;
        }
        if (division < 1 || division > 9999) {
            plat::MsgBox("The ticks per quarter note must be a number from 1 to 9999.");
            return;
        }
        // The whole sequence is rescaled: the player cannot follow that, so it stops first.
        GlobalStuff::StopPlayingAndWait();
        if (song) {
            SmfSetTimesig(GlobalStuff::CurrentSeqId, numerator, denominator, division);
            if (Applied) Applied();
            // Copied to a local so that the call after Close does not read a member of the closed
            // window. Both callbacks are tested first because calling an empty std::function
            // throws.
            auto focus = ReturnFocus;
            Close();
            if (focus) focus();
        } else {
            // Styles use the sequence numbers from 100 up: style 3 is sequence 103, the same
            // mapping as in Event_Open.
            const int32_t seq = GlobalStuff::CurrentStyleId + 100;
            int32_t oldNumerator = 0, oldDenominator = 0, oldDivision = 0;
            SmfGetTimesig(seq, &oldNumerator, &oldDenominator, &oldDivision);
            // The old values have to be read before the write, or the comparison would find no
            // difference. Confirming an unchanged 4/4 still writes it and notifies the editor, but
            // does not mark the style dirty.
            const bool changed = oldNumerator != numerator || oldDenominator != denominator || oldDivision != division;
            // The engine records the change as an undo step; it is a change of the style for the save questions.
            SmfSetTimesig(seq, numerator, denominator, division);
            if (changed) SmfSetDirty(seq);
            // The result is null when no style editor view exists, and then nobody is told.
            if (zel::View* editor = zel::existingView(zel::WindowCode::StyleEditor)) editor->StyleContentsChanged();
            Close();
        }
    });
}

void Timesignature::btnCancel_Action()
{
    zel::guard("Timesignature.btnCancel.Action", [this] {
        // Nothing was written before OK, so there is nothing to undo. The callback is copied
        // before Close, as in btnOK_Action, and runs only when the sequencer is the current
        // window.
        auto focus = ReturnFocus;
        Close();
        if (zel::isCurrentWindow(zel::WindowCode::Sequencer) && focus) focus();
    });
}
