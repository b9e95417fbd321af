// The live actions of an unstructured song: the buttons under the sheet, the cursor keys and the two check
// boxes, each turned into one action code.

#include "songsheet/Zel.h"

#include "core/GlobalStuff.h"
#include "engine/tqseq.h"
#include "playback/Playback.h"

// Buttons and cursor keys meet here with the same codes. A code without a case still moves the
// focus to the sheet and may refresh the dashboard.
void Zel::DoAction(int32_t code)
{
    txtSong.SetFocus();
    switch (code) {
    case 30: {
        // The search starts behind the current selection, so repeated presses walk through the
        // sheet: a selection at 12 of length 2 starts it at 14. NextChord leaves the found word in
        // textPos and textLen, which are then selected.
        textPos = txtSong.SelStart() + txtSong.SelLength();
        NextChord();
        txtSong.SelStart(textPos);
        txtSong.SelLength(textLen);
        const int line = txtSong.LineNumAtCharPos(txtSong.SelStart());
        const int top = txtSong.ScrollPosition();
        if (top + 4 < line) txtSong.ScrollPosition(line - 4);
        break;
    }
    case 31:
        // With auto start or while playing, the arranger takes the action; otherwise the shown
        // chord is sounded again, passed as both the new and the previous chord.
        if (chkAutoStart.Value() || IsPlaying() == 1) {
            LiveDoFunction(2);
        } else {
            const std::string chord = lblChord.Text();
            MidiPortPlayChord(chord.c_str(), chord.c_str());
        }
        break;
    case 28:
        LiveDoFunction(1);
        break;
    case 29:
        if (chkAutoStart.Value() || IsPlaying() == 1) {
            LiveDoFunction(0);
        } else {
            const std::string chord = lblChord.Text();
            // An empty new chord ends the shown one. Clearing the label then keeps the next chord
            // from naming it as its predecessor.
            MidiPortPlayChord("", chord.c_str());
            lblChord.Text("");
        }
        break;
    case 1:
        LiveDoFunction(3);
        break;
    default:
        break;
    }
    // While stopped with auto start on, the part and chord labels are refreshed from the arranger,
    // replacing what lblChord showed.
    if (IsPlaying() == 0 && chkAutoStart.Value()) SetDashboard();
}

bool Zel::btnNextChord_MouseDown(int, int)
{
    DoAction(30);
    return false;
}

bool Zel::btnFill_MouseDown(int, int)
{
    DoAction(31);
    return false;
}

bool Zel::btnVarUp_MouseDown(int, int)
{
    DoAction(29);
    return false;
}

bool Zel::btnVarDown_MouseDown(int, int)
{
    DoAction(28);
    return false;
}

bool Zel::btnIntroEnding_MouseDown(int, int)
{
    DoAction(1);
    return false;
}

// Shares code 31 with btnFill; ShowButtons shows only one of the two, and DoAction picks the
// effect from the playing state. btnSilence and btnVarUp share 29 in the same way.
bool Zel::btnRepeatChord_MouseDown(int, int)
{
    DoAction(31);
    return false;
}

bool Zel::btnSilence_MouseDown(int, int)
{
    DoAction(29);
    txtSong.SetFocus();
    return false;
}

// Returns true only for the five action codes, and only in unstructured mode with chkCursorKeys
// on; for any other key it returns false and does nothing.
bool Zel::txtSong_KeyDown(const std::string& key)
{
    if (PopType.ListIndex() != 1 || !chkCursorKeys.Value()) return false;
    if (key.size() != 1) return false;
    const int code = static_cast<unsigned char>(key[0]);
    if (code == 30 || code == 31 || code == 28 || code == 29 || code == 1) {
        DoAction(code);
        return true;
    }
    return false;
}

void Zel::chkAutoStart_Action()
{
    // Playing stops first, then the shown chord is ended and its label cleared, so neither way of
    // sounding chords carries over when ShowButtons swaps the buttons.
    GlobalStuff::StopPlayingAndWait();
    const std::string chord = lblChord.Text();
    MidiPortPlayChord("", chord.c_str());
    lblChord.Text("");
    ShowButtons();
}

void Zel::chkInsertTiming_Action()
{
    GlobalStuff::StopPlayingAndWait();
    const std::string chord = lblChord.Text();
    MidiPortPlayChord("", chord.c_str());
    lblChord.Text("");
    ShowButtons();
}

// The handlers capture this, so they may only be called while this Zel exists.
void Zel::ConnectListAndLiveHandlers()
{
    ListFiles.Change = [this] { ListFiles_Change(); };
    btnNextChord.MouseDown = [this](int x, int y) { return btnNextChord_MouseDown(x, y); };
    btnFill.MouseDown = [this](int x, int y) { return btnFill_MouseDown(x, y); };
    btnVarUp.MouseDown = [this](int x, int y) { return btnVarUp_MouseDown(x, y); };
    btnVarDown.MouseDown = [this](int x, int y) { return btnVarDown_MouseDown(x, y); };
    btnIntroEnding.MouseDown = [this](int x, int y) { return btnIntroEnding_MouseDown(x, y); };
    btnRepeatChord.MouseDown = [this](int x, int y) { return btnRepeatChord_MouseDown(x, y); };
    btnSilence.MouseDown = [this](int x, int y) { return btnSilence_MouseDown(x, y); };
    txtSong.KeyDown = [this](const std::string& key) { return txtSong_KeyDown(key); };
    chkAutoStart.Action = [this] { chkAutoStart_Action(); };
    chkInsertTiming.Action = [this] { chkInsertTiming_Action(); };
}
