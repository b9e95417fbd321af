// The sequencer window's transport row: play, the bar range, tempo, time signature, MIDI-in channel, silence.
#include "event_list/Timesignature.h"
#include "sequencer/Sequencer.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "core/NumberText.h"
#include "engine/tqseq.h"
#include "playback/Playback.h"

// Taking the focus away from a number field ends the edit: the field's LostFocus handler then
// checks and applies what was typed.
bool Sequencer::Label_MouseDown()
{
    SetFocus();
    return false;
}

bool Sequencer::Button_MouseDown(plat::Control& control)
{
    control.Refresh();
    return false;
}

void Sequencer::NumberField_GotFocus(plat::EditField& field)
{
    // The three LostFocus handlers undo this state: each hides the spin wheel, clears
    // TextControlActive and drops the selection. Selecting the whole text lets the first typed
    // digit replace the old number.
    zel::guard("Sequencer." + field.Name() + ".GotFocus", [&] {
        SpinWheel1.ShowBeside(field);
        TextControlActive = true;
        field.SelStart(0);
        field.SelLength(field.Length());
    });
}

bool Sequencer::NumberField_KeyDown(const std::string& key)
{
    bool consumed = false;
    zel::guard("Sequencer.KeyDown", [&] {
        // Character 13 is Return. It commits the field by moving the focus to the window; other
        // keys are left unconsumed.
        if (!key.empty() && key[0] == 13) {
            SetFocus();
            consumed = true;
        }
    });
    return consumed;
}

void Sequencer::txtThru_LostFocus()
{
    zel::guard("Sequencer.txtThru.LostFocus", [this] {
        SpinWheel1.Visible(false);
        TextControlActive = false;
        txtThru.SelLength(0);
        if (zel::spin::valueOf(txtThru) <= 0) txtThru.Text("");
    });
}

void Sequencer::txtFrom_LostFocus()
{
    zel::guard("Sequencer.txtFrom.LostFocus", [this] {
        SpinWheel1.Visible(false);
        TextControlActive = false;
        txtFrom.SelLength(0);
        // A bar number of zero or less becomes a blank field before the redraw and the channel
        // send that follow.
        if (zel::spin::valueOf(txtFrom) <= 0) txtFrom.Text("");
        SeqView.Refresh(true);
        GlobalStuff::SequencerSendChannels();
    });
}

void Sequencer::txtTempo_LostFocus()
{
    zel::guard("Sequencer.txtTempo.LostFocus", [this] {
        SpinWheel1.Visible(false);
        TextControlActive = false;
        txtTempo.SelLength(0);
        const double tempo = zel::spin::valueOf(txtTempo);
        // The limits are written back into the field first because SetTempo reads it again below:
        // 7 becomes 10, 620 becomes 500, 120 stays.
        if (tempo <= 10)
            txtTempo.Text("10");
        else if (tempo > 500)
            txtTempo.Text("500");
        SetTempo(zel::spin::wholeOf(txtTempo));
    });
}

void Sequencer::btnPlay_Action()
{
    if (GlobalStuff::PlayClickTooSoon()) return;
    zel::guard("Sequencer.btnPlay.Action", [this] {
        const double tempo = zel::spin::valueOf(txtTempo);
        // Zero or less leaves the current tempo in force.
        if (tempo > 0) SetTempo(zel::num::whole(tempo));
        const int32_t from = zel::spin::wholeOf(txtFrom);
        const int32_t thru = zel::spin::wholeOf(txtThru);
        GlobalStuff::PlayButtonAction(btnPlay, from, thru, chkLoop.Value(), false);
        SetFocus();
    });
}

void Sequencer::btnSilence_Action()
{
    zel::guard("Sequencer.btnSilence.Action", [this] {
        MidiPortAllNotesOff();
        SetFocus();
    });
}

void Sequencer::popChannelDirection_Change()
{
    // The row index goes out unchanged here, while TakePlayOptions adds 1 for recording: row 0
    // gives 0 here and 1 there.
    MidiPortSetSequencerChannel(popChannelDirection.ListIndex());
    SetFocus();
}

void Sequencer::btnTimesig_Action()
{
    Timesignature& dialog = Timesignature::instance();
    // Both callbacks are set before Show, and again at each click, so the shared dialog reports to
    // this window.
    dialog.Applied = [this] { DisplayTempoAndTimesig(); };
    dialog.ReturnFocus = [this] { ResetWindow(); };
    dialog.Show();
    SetFocus();
}
