// Playing and recording a variation, the play chord and the control area of the style editor; the style play
// thread.
#include "style_editor/CStyleEditorPlay.h"
#include "style_editor/StyleEditor.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "core/ProgramThread.h"
#include "core/ScopeGuard.h"
#include "engine/tqseq.h"
#include "platform/Application.h"
#include "platform/System.h"
#include "playback/Playback.h"
#include "style_tools/StyleImport.h"

#include <cstdio>
#include <cstring>

namespace GlobalStuff {

// Gives the track of the part its default settings when the engine reports it as not existing.
void StyleTrackDefault(int32_t style, int32_t part, int32_t track)
{
    // These locals start at zero and are filled by StyleGetTrack. Apart from the destination and
    // the name, the values read go back to the engine as they came.
    char name[32] = {};
    uint8_t notes[2] = {}, chords[5] = {};
    int32_t dest = 0, opaque = 0, drum = 0, rule[8] = {};
    StyleGetTrack(style, part, track, &dest, name, &opaque, notes, &drum, chords, &rule[0], &rule[1], &rule[2],
                  &rule[3], &rule[4], &rule[5], &rule[6], &rule[7]);
    // A destination of -1 marks the missing track; with any other value nothing is written, so a
    // repeated call leaves an existing track as it is.
    if (dest != -1) return;
    StyleSetTrack(style, part, track, -2, "", opaque, notes, drum, chords, rule[0], rule[1], rule[2], rule[3], rule[4],
                  rule[5], rule[6], rule[7], 0);
}

} // namespace GlobalStuff

CStyleEditorPlay::~CStyleEditorPlay()
{
    // Event_Run reads barsOffset from this object, so the thread is ended while the members still
    // exist.
    Kill();
}

// Turns a tick into "bar:beat", counted from the start of the variation. If the engine answers
// "7:2:48" and barsOffset is 4, the result is "3:02". A text that doesn't hold three numbers is
// returned as the engine gave it, without the offset.
std::string CStyleEditorPlay::PositionText(int32_t seqId, int32_t tick, int32_t barsOffset)
{
    char buf[512] = {};
    SmfGetTimeA(seqId, tick, buf);
    buf[sizeof buf - 1] = 0;
    int bar = 0, beat = 0, ticks = 0;
    if (std::sscanf(buf, "%d:%d:%d", &bar, &beat, &ticks) != 3) return buf;
    char out[64] = {};
    std::snprintf(out, sizeof out, "%d:%02d", bar - barsOffset, beat);
    return out;
}

void CStyleEditorPlay::Event_Run()
{
    using namespace GlobalStuff;
    // Whatever happens in the run, a stop that waits for the flag is released.
    const zel::ScopeExit released([] { bStylePlaying = false; });
    zel::guard("CStyleEditorPlay.Run", [this] {
        // Cleared before the loop, so that a 1 found after the play belongs to this play and not
        // to an earlier one.
        StyleRecordedEvents = 0;
        bStylePlaying = true;
        while (IsPlaying() == 1) {
            plat::DoEvents(kFollowMs);
            // The editor is looked up again on each pass, so a window that goes away during the
            // play is skipped and the loop still runs to its end.
            if (StyleEditor* editor = StyleEditor::existing()) {
                // The play time is in thousandths of a tick: 960000 gives tick 960, and a fraction
                // is cut off.
                const int32_t tick = int32_t(double(GetSeqPlayTime()) / 1000.0);
                editor->lblTimeList.Text(PositionText(CurrentStyleId + 100, tick, barsOffset));
            }
        }
        StyleEditor* editor = StyleEditor::existing();
        if (editor) {
            editor->lblTimeList.Text("");
            editor->btnPlay.Caption("Play");
        }
        if (SaveCurrentStyleId >= 0) {
            // The import slot was previewed: back to the edited style.
            SwitchStyle(SaveCurrentStyleId);
            CurrentStyleId = SaveCurrentStyleId;
            // -1 means that no preview is pending. Without this reset the end of the next play
            // would switch styles again.
            SaveCurrentStyleId = -1;
            if (LoadTrackActive) {
                if (LoadTrack* dialog = LoadTrack::existing()) dialog->btnPlay.Caption("Play");
            } else if (LoadPartActive) {
                if (LoadPart* dialog = LoadPart::existing()) dialog->btnPlay.Caption("Play");
            }
        }
        if (StyleRecording) {
            // The engine ended the play by itself: no stop stored its answer, so ask for it now.
            if (StyleRecordedEvents != 1) StyleRecordedEvents = StopPlaying();
            StyleRecording = false;
            // Only the answer 1 keeps the take. CurrentStyleId is read after the switch back
            // above, and the sequence number is the style number plus 100: style 3 is sequence
            // 103.
            if (StyleRecordedEvents == 1) {
                SmfKeepRecording(CurrentStyleId + 100);
                if (editor) editor->ShowStyle();
            }
        }
    });
}

void StyleEditor::btnPlay_Action()
{
    zel::guard("StyleEditor.btnPlay.Action", [this] {
        using namespace GlobalStuff;
        if (PlayClickTooSoon()) return;
        SendControlData();
        int32_t record = 0;
        if (chkRecord.Value() && PopPart.ListIndex() >= 0) {
            // Must be set before StartPlayThread, because Event_Run reads it at the end of the
            // play to decide whether there is a take to keep.
            StyleRecording = true;
            record = 1;
            const std::string text =
                "Record Track (Variation " + PopPart.Text() + ", Track " + std::to_string(TrackNr + 1) + ")";
            StyleSaveUndo(CurrentStyleId, text.c_str());
            StyleTrackDefault(CurrentStyleId, SelectedPart(), TrackNr);
        }
        const int32_t metronome = chkMetronome.Value() ? 1 : 0;
        if (PopPart.ListIndex() == -1) return;
        int32_t part = SelectedPart(), offset = 0, length = 0;
        StyleGetPartBars(CurrentStyleId, &part, &offset, &length);
        // The offset counts the bars before the variation: with offset 8 and length 4, bars 9 to
        // 12 are played.
        const int32_t firstBar = offset + 1;
        if (part <= 0) return;
        // The caption is the button's state: "Play" starts, anything else stops.
        if (btnPlay.Caption() == "Play") {
            btnPlay.Caption("Stop");
            SmfPlay(CurrentStyleId + 100, firstBar, firstBar + length - 1, 1, record, metronome, 0);
            StartPlayThread(offset);
        } else {
            StyleRecordedEvents = StopPlaying();
            const int64_t start = zel::playback::nowMs();
            // Event_Run drops the flag only after its closing work, so the caption normally
            // changes once that is done. The time limit ends the wait even if the flag stays up,
            // and pumping events keeps the window responsive.
            while (bStylePlaying && zel::playback::nowMs() - start < zel::playback::StopWaitLimitMs) {
                plat::DoEvents(10);
                plat::Thread::YieldToNext();
            }
            btnPlay.Caption("Play");
        }
    });
}

void StyleEditor::StartPlayThread(int32_t barsOffset)
{
    if (!plat::Application::instance()) return;
    auto& play = zel::programThread<CStyleEditorPlay>();
    if (!play) play = std::make_unique<CStyleEditorPlay>();
    play->barsOffset = barsOffset;
    // The one thread object is reused. If it is still running it only receives the new offset,
    // which its loop picks up on the next pass.
    if (play->State() == plat::Thread::NotRunning) play->Run();
}

void StyleEditor::chkAllTracks_Action()
{
    zel::guard("StyleEditor.chkAllTracks.Action", [this] {
        SetMute();
        GlobalStuff::AllNotesOff();
    });
}

void StyleEditor::chkRecord_Action()
{
    zel::guard("StyleEditor.chkRecord.Action", [this] {
        if (chkRecord.NoAction != 0) return;
        chkMetronome.Visible(chkRecord.Value());
        DisplayTrack();
        UpdateTrack(0);
    });
}

void StyleEditor::chkMetronome_Action()
{
    zel::guard("StyleEditor.chkMetronome.Action", [this] {
        if (chkMetronome.NoAction != 0) return;
        UpdateTrack(0);
    });
}

void StyleEditor::popPlayChord_Change()
{
    GlobalStuff::StopPlayingAndWait();
    StyleEditorSetChord(popPlayChordNote.ListIndex(), popPlayChordType.ListIndex(), 0);
}

void StyleEditor::popDestChanControlArea_Change()
{
    zel::guard("StyleEditor.popDestChanControlArea.Change", [this] {
        if (popDestChanControlArea.NoAction == 0 && popDestChanControlArea.ListIndex() >= 0) {
            SmfSetDirty(GlobalStuff::CurrentStyleId + 100);
            // Row 0 of the list sends 8, row 3 sends 11. Without a choice in PopApplyParts its
            // index of -1 becomes 0.
            StyleTrackUpdate(GlobalStuff::CurrentStyleId, 0, TrackNr, 2, popDestChanControlArea.ListIndex() + 8,
                             std::max(PopApplyParts.ListIndex(), 0), "");
        }
        SetFocus();
    });
}

void StyleEditor::EventListScrollBar_ValueChanged()
{
    zel::guard("StyleEditor.EventListScrollBar.ValueChanged", [this] {
        if (EventListScrollBar.NoAction > 0) return;
        // The control area's events belong to part 0, so that part is current only while the list
        // is filled; the selected variation is put back afterwards.
        StyleSetPart(0);
        EventList.ListEvents(EventListScrollBar.Value() + 1);
        StyleSetPart(SelectedPart());
    });
}
