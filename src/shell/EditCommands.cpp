/*
 * Carries out the Edit menu in a few patterns: dialogs shown after playback has stopped, clipboard
 * calls passed straight to GlobalStuff, removals that cut chosen kinds of events, and extractions
 * done by the karaoke view. The dialogs are single instances, so a mode set on one stays until it
 * is set again. undoSequence decides which sequence an undo works on, and the menu caption asks
 * the same function, so the two agree.
 */
#include "core/ViewRegistry.h"
#include "shell/AppCommands.h"

#include "bar_tools/BarRangeDialogs.h"
#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "documents/Documents.h"
#include "documents/FileTypes.h"
#include "karaoke/SeqKaraoke.h"
#include "playback/Playback.h"
#include "style_editor/StyleEditor.h"
#include "tweaker/seqTweaker.h"

#include "engine/tqseq.h"
#include "platform/Dialogs.h"

namespace {

// Stops playback, then shows the dialog's one instance modally.
template <class D> bool showDialog(const char* place)
{
    return zel::guard(place, [] {
        GlobalStuff::StopPlayingAndWait();
        D::instance().ShowForType();
    });
}

// Stops playback, sets the dialog's mode and shows it.
template <class D> bool showModeDialog(const char* place, const char* type)
{
    return zel::guard(place, [type] {
        GlobalStuff::StopPlayingAndWait();
        D& dialog = D::instance();
        // seqDelete serves clear, delete and insert, so the mode has to be set before each
        // showing; otherwise the previous command's mode would still hold.
        dialog.Type = type;
        dialog.ShowForType();
    });
}

// Cuts the kinds of events from every bar and channel of the song; the clipboard then holds them, so
// ClipBoardId follows. The song may be playing: playback stops first.
void removeFromSong(const char* kinds)
{
    using namespace GlobalStuff;
    StopPlayingAndWait();
    // Bars 1 to 99999 and sixteen ones for the channels take in the whole song, so only the kinds
    // string narrows the cut.
    SmfEditCopy(CurrentSeqId, 1, 99999, "1111111111111111", kinds, 0, 2);
    ClipBoardId = CurrentSeqId;
    SeqKaraoke& karaoke = SeqKaraoke::instance();
    // The karaoke text is built again before the redraw, so that the removed events no longer
    // show.
    karaoke.Karaoke.InitKaraokeText(true, karaoke.bPlayList);
    karaoke.Karaoke.Refresh1();
}

} // namespace

namespace AppCommands {

int32_t undoSequence()
{
    using namespace GlobalStuff;
    // A style's sequence number is its id plus 100: style 2 is undone in sequence 102.
    return zel::isCurrentWindow(zel::WindowCode::StyleEditor) || zel::isCurrentWindow(zel::WindowCode::Live)
               ? CurrentStyleId + 100
               : CurrentSeqId;
}

bool _EditAdjust_Action()
{
    return showDialog<seqAdjust>("App.EditAdjust");
}

bool _EditChannels_Action()
{
    return showDialog<seqChannels>("App.EditChannels");
}

bool _EditHumanize_Action()
{
    return showDialog<seqHumanize>("App.EditHumanize");
}

bool _EditProcessBarTriggers_Action()
{
    return showDialog<seqProcessBarTriggers>("App.EditProcessBarTriggers");
}

bool _EditQuantize_Action()
{
    return showDialog<seqQuantize>("App.EditQuantize");
}

bool _EditSlide_Action()
{
    return showDialog<seqSlide>("App.EditSlide");
}

bool _EditTranspose_Action()
{
    return showDialog<seqTranspose>("App.EditTranspose");
}

bool _EditTweak_Action()
{
    return showDialog<seqTweaker>("App.EditTweak");
}

bool _EditClear_Action()
{
    return showModeDialog<seqDelete>("App.EditClear", "clear");
}

bool _EditDelete_Action()
{
    return showModeDialog<seqDelete>("App.EditDelete", "delete");
}

bool _EditInsert_Action()
{
    return showModeDialog<seqDelete>("App.EditInsert", "insert");
}

bool _EditCutEvents_Action()
{
    GlobalStuff::CutEvents();
    return true;
}

bool _EditCopyEvents_Action()
{
    GlobalStuff::CopyEvents();
    return true;
}

bool _EditPasteEvents_Action()
{
    GlobalStuff::PasteEvents();
    return true;
}

bool _EditImport_Action()
{
    using namespace GlobalStuff;
    return zel::guard("App.EditImport", [] {
        StopPlayingAndWait();
        plat::OpenFileDialog dialog;
        dialog.Title = "Select a MIDI file";
        dialog.Filter = {FileTypes::MidifilesAndStyles()};
        if (!InitialMidiFolder.empty()) dialog.InitialFolder = plat::FolderItem::FromPath(InitialMidiFolder);
        const FileRef file = dialog.ShowModal();
        // A choice without an existing file ends here, before sequence 98 is touched and without a
        // log line.
        if (!FileExists(file)) return;
        // A file that is not a MIDI file leaves sequence 98 as it was: there is nothing new to paste.
        if (!LoadChosenMidiFile(file, 98)) {
            LogLine(1, "Import MIDI File: " + file->AbsolutePath() + " is not a MIDI file");
            return;
        }
        // Reached only with sequence 98 newly loaded, so the import mode of the paste dialog has
        // something to paste.
        seqPaste& paste = seqPaste::instance();
        paste.Type = "import";
        paste.ShowForType();
    });
}

bool _EditUndo_Action()
{
    using namespace GlobalStuff;
    return zel::guard("App.EditUndo", [] {
        StopPlayingAndWait();
        SmfUndo(undoSequence());
        // The undo may have changed the events, so the song's styles are loaded again before a
        // window is redrawn.
        LoadSequenceStyles(CurrentSeqId);
        if (zel::isCurrentWindow(zel::WindowCode::StyleEditor))
            StyleEditor::instance().ShowStyle();
        else
            DisplaySequencerWindow(nullptr);
    });
}

bool _EditRemoveLyrics_Action()
{
    removeFromSong("0000100000010000");
    return true;
}

bool _EditRemoveChords_Action()
{
    removeFromSong("0000010000000000");
    return true;
}

bool _EditRemoveChordsLyrics_Action()
{
    // The lyrics and chords strings combined: a one wherever either of them has one.
    removeFromSong("0000110000010000");
    return true;
}

bool _EditExtractLyrics_Action()
{
    // The three extract commands pass 1 for lyrics, 2 for chords and 3 for both. Unlike a removal,
    // they neither stop playback nor set ClipBoardId here.
    SeqKaraoke::instance().Karaoke.Extract(1);
    return true;
}

bool _EditExtractChords_Action()
{
    SeqKaraoke::instance().Karaoke.Extract(2);
    return true;
}

bool _EditExtractChordsLyrics_Action()
{
    SeqKaraoke::instance().Karaoke.Extract(3);
    return true;
}

bool _EditClearEditor_Action()
{
    // Empties the editor's text only; no sequence is changed here.
    SeqKaraoke::instance().Editor.Text("");
    return true;
}

} // namespace AppCommands
