#include "core/Borders.h"
#include "core/Errors.h"
#include "core/GlobalStuff.h"

#include "arranger/SeqArranger.h"
#include "event_list/SeqEventList.h"
#include "karaoke/SeqKaraoke.h"
#include "piano_roll/SeqRoll.h"
#include "playback/EnginePlayer.h"
#include "playback/Playback.h"
#include "remote/Ghost.h"
#include "sequencer/Sequencer.h"
#include "shell/MenuBar1.h"
#include "songsheet/Zel.h"
#include "staff/SeqStaff.h"
#include "style_editor/StyleEditor.h"

#include "engine/tqseq.h"
#include "platform/PopupMenu.h"
#include "platform/PushButton.h"
#include "platform/System.h"

namespace zel {

Bounds correctedBounds(Bounds b, int screenWidth, int screenHeight)
{
    if (b.top < 50)
        b.top = 50;
    if (b.left < 0)
        b.left = 0;
    if (b.width < 100)
        b.width = 100;
    if (b.height < 100)
        b.height = 100;
    if (screenHeight - b.top < b.height)
        b.top = 50;
    if (screenHeight - b.top < b.height)
        b.height = screenHeight - b.top;
    if (screenWidth - b.left < b.width)
        b.left = 0;
    if (screenWidth < b.width)
        b.width = screenWidth;
    return b;
}

} // namespace zel

namespace GlobalStuff {

namespace {

void show(std::initializer_list<const char*> names)
{
    for (const char* n : names)
        MenuItemNamed(n).Visible(true);
}

void karaokePanels()
{
    SeqKaraoke& k = SeqKaraoke::instance();
    if (k.bFullscreen) {
        k.Fullscreen(false);
        return;
    }
    if (k.bPlayList) {
        if (ProductCode == 3) {
            k.CanvasEditor.Visible(false);
            k.Editor.Visible(false);
            k.ListFiles.Visible(true);
            k.PlayList.Visible(true);
            k.CanvasPlayList.Visible(true);
        }
    } else {
        k.CanvasEditor.Visible(true);
        k.Editor.Visible(true);
        k.ListFiles.Visible(false);
        k.CanvasPlayList.Visible(false);
        k.PlayList.Visible(false);
    }
    k.Show();
    k.Refresh(true);
}

} // namespace

void SetWindow(int32_t code)
{
    zel::guard("Global.SetWindow", [code] {
        bPlaylistPlaying = false;
        StopPlayingAndWait();
        if (CurrentWindow == 2 && code != 2)
            for (int32_t channel = 0; channel < 16; ++channel)
                zel::player::setChannelMute(channel, 0);
        CurrentWindow = code;
        ::SetWindow(code);
        SetMenusInit();
        switch (code) {
        case 1:
        case 5:
        case 6:
        case 7:
        case 8:
            SetMenuMidiFile(true);
            SetMenuEdit(true);
            show({"EditUndo"});
            break;
        case 2:
            SetMenuStyle(true);
            show({"EditUndo", "VariationAdd", "VariationDelete", "VariationImport", "VariationMultiCopy",
                  "VariationVelocity", "TrackClear", "TrackInit", "TrackCopyEvents", "TrackCutEvents", "TrackImport",
                  "TrackPasteEvents", "TrackVelocity", "TrackDrumNotes", "EditTweak", "EditSimplifyStyle",
                  "TrackQuantize"});
            StyleEditor::instance().EventList.ContainerWindow = 2;
            break;
        case 4:
            show({"FileOpenStyleFile", "FileSaveRecording"});
            CurrentSeqId = 0;
            if (zel::player::isPlaying() == 0)
                zel::player::sendControlData();
            break;
        case 9:
            if (ProductCode == 1 || ProductCode == 3) {
                SetMenuMidiFile(true);
                if (ProductCode == 3)
                    SetMenuPlaylist(true);
                SetMenuEdit(true);
                show({"EditUndo", "EditExtractLyrics", "EditExtractChords", "EditExtractChordsLyrics",
                      "EditRemoveLyrics", "EditRemoveChords", "EditRemoveChordsLyrics"});
            }
            karaokePanels();
            break;
        case 10:
            CurrentSeqId = 0;
            break;
        case 11:
            SetMenuSong(true);
            Zel::instance().btnPlay.Caption("Play");
            break;
        default:
            break;
        }
        if (code == 7)
            show({"FilePrint"});
        if (code == 5)
            SeqEventList::instance().EventList.ContainerWindow = 5;
    });
}

void DisplaySequencerWindow(plat::Window* window)
{
    zel::guard("Global.DisplaySequencerWindow", [window] {
        const FileRef& file = bEditStyleTrack ? OpenedStyleFile : OpenedMidiFile;
        const std::string suffix = " - " + (file ? file->Name() : std::string("Untitled"));
        auto handled = [window](bool openFlag, plat::Window* view) {
            return window ? window == view : openFlag;
        };
        // A view is reached through its accessor, which makes it when the flag is set but it is gone.
        if (handled(OpenWindowSequencer, Sequencer::existing()) && (window || OpenWindowSequencer)) {
            Sequencer& s = Sequencer::instance();
            s.Title("Sequencer Main/Recorder View" + suffix);
            s.DisplayTempoAndTimesig();
            s.txtMChannel.Text(std::to_string(PianoChannel + 1));
            s.txtCChannel.Text(std::to_string(ChordChannel + 1));
            s.txtMVelocity.Text(std::to_string(PianoVelocity));
            s.txtCVelocity.Text(std::to_string(ChordVelocity));
            s.BarView.Refresh(true);
            s.SeqView.Refresh(true);
        }
        if (handled(OpenWindowArranger, SeqArranger::existing()) && (window || OpenWindowArranger)) {
            SeqArranger& a = SeqArranger::instance();
            a.Title("Sequencer Arranger View" + suffix);
            a.ArrangerPaint();
        }
        if (handled(OpenWindowKaraoke, SeqKaraoke::existing()) && (window || OpenWindowKaraoke)) {
            SeqKaraoke& k = SeqKaraoke::instance();
            k.Title("Sequencer Karaoke View" + suffix);
            if (!bKaraokeBarscrolling)
                k.Karaoke.Offset = 0;
            k.Karaoke.CurrentText = -1;
            k.Karaoke.CurrentPicture = -1;
            k.Karaoke.InitKaraokeText(false, k.bPlayList);
            k.Karaoke.Refresh1();
        }
        if (handled(OpenWindowEventList, SeqEventList::existing()) && (window || OpenWindowEventList)) {
            SeqEventList& e = SeqEventList::instance();
            e.Title("Sequencer Eventlist View" + suffix);
            e.EventList.ListEvents(e.EventList.FirstRowEventNr);
        }
        if (handled(OpenWindowRoll, SeqRoll::existing()) && (window || OpenWindowRoll)) {
            SeqRoll& r = SeqRoll::instance();
            r.Title("Sequencer Pianoroll View" + suffix);
            r.RollDisplayNotes(2);
        }
        if (handled(OpenWindowStaff, SeqStaff::existing()) && (window || OpenWindowStaff)) {
            SeqStaff& st = SeqStaff::instance();
            st.Title("Sequencer Staff View" + suffix);
            st.Staff.Refresh(true);
        }
    });
}

void WindowsOpen(int32_t delta)
{
    windowsOpenCount += delta;
    if (windowsOpenCount == 0)
        if (Ghost* ghost = Ghost::existing())
            ghost->Close();
}

void CorrectBorders(plat::Window* window)
{
    plat::Window& w = zel::deref(window, "window");
    const zel::Bounds before{w.Left(), w.Top(), w.Width(), w.Height()};
    const zel::Bounds after = zel::correctedBounds(before, plat::MainScreenWidth(), plat::MainScreenHeight());
    if (after.top != before.top)
        w.Top(after.top);
    if (after.left != before.left)
        w.Left(after.left);
    if (after.width != before.width)
        w.Width(after.width);
    if (after.height != before.height)
        w.Height(after.height);
}

void LinuxSizes(plat::Window* window)
{
    plat::Window& w = zel::deref(window, "window");
    for (int i = 0; i < w.ControlCount(); ++i) {
        plat::Control* c = w.Control(i);
        if (auto* popup = dynamic_cast<plat::PopupMenu*>(c)) {
            if (popup->Height() < 29)
                popup->Height(29);
        } else if (auto* button = dynamic_cast<plat::PushButton*>(c)) {
            if (button->Height() < 26)
                button->Height(26);
        } else if (auto* field = dynamic_cast<plat::EditField*>(c)) {
            field->TextSize(12);
        }
        w.Show();
    }
}

void PaintWallPaper(plat::Window* window)
{
    (void)window;
}

int32_t GetForegroundWin()
{
    return 0;
}

} // namespace GlobalStuff
