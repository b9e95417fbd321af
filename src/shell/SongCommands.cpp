/*
 * Carries out the file commands for playlists, song sheets, MIDI import and export, and
 * recordings. The work runs inside zel::guard, whose result the command returns. OpenedPlaylist
 * and OpenedSongFile decide whether a plain save writes to a known file or asks for a name, and
 * commands that start afresh reset them. Commands that replace the sheet call askSaveSongSheet
 * before touching it. The open dialogs share InitialMidiFolder as their start folder.
 */
#include "core/ViewRegistry.h"
#include "shell/AppCommands.h"
#include "shell/SaveQuestions.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "core/ScopeGuard.h"
#include "documents/Documents.h"
#include "documents/FileTypes.h"
#include "karaoke/SeqKaraoke.h"
#include "live_view/LiveRecordings.h"
#include "playback/Playback.h"
#include "songsheet/Zel.h"

#include "platform/Dialogs.h"

#include <optional>
#include <string>

namespace {

// The open dialog of these commands, started in InitialMidiFolder. A chosen file that exists makes its
// folder the new start folder and is returned; nothing otherwise.
std::optional<plat::FolderItem> chooseFile(const std::string& title, const plat::FileType& type)
{
    using namespace GlobalStuff;
    plat::OpenFileDialog dialog;
    dialog.Title = title;
    dialog.Filter = {type};
    if (!InitialMidiFolder.empty()) dialog.InitialFolder = plat::FolderItem::FromPath(InitialMidiFolder);
    std::optional<plat::FolderItem> file = dialog.ShowModal();
    // The check takes the optional itself, so a cancelled dialog ends here too and file may be
    // dereferenced below.
    if (!FileExists(file)) return std::nullopt;
    if (auto parent = file->Parent()) InitialMidiFolder = PathWithSeparator(parent->AbsolutePath());
    return file;
}

} // namespace

namespace AppCommands {

bool _FileNewPlaylist_Action()
{
    return zel::guard("App.FileNewPlaylist", [] {
        CListBox& list = SeqKaraoke::instance().PlayList;
        list.DeleteAllRowsNoAction();
        list.AddRow(SeqKaraoke::PlaylistEndRow);
        list.ListIndex(0);
        // With no opened playlist the next plain save goes to SavePlaylistAs, so the emptied list
        // does not overwrite the file that was open before.
        GlobalStuff::OpenedPlaylist.reset();
    });
}

bool _FileOpenPlaylist_Action()
{
    return zel::guard("App.OpenPlaylist", [] {
        using namespace GlobalStuff;
        plat::OpenFileDialog dialog;
        dialog.Title = "Select a playlist";
        dialog.Filter = {FileTypes::Playlists()};
        if (!InitialMidiFolder.empty()) dialog.InitialFolder = plat::FolderItem::FromPath(InitialMidiFolder);
        const FileRef file = dialog.ShowModal();
        // A cancelled dialog or a missing file leaves the list and the start folder as they were.
        if (!file || !file->Exists()) return;
        InitialMidiFolder = PathWithSeparator(FolderPath(file->AbsolutePath()));
        SeqKaraoke::instance().LoadPlaylist(*file);
    });
}

bool _FileSavePlaylist_Action()
{
    using namespace GlobalStuff;
    return zel::guard("App.FileSavePlaylist", [] {
        if (OpenedPlaylist)
            SeqKaraoke::instance().SavePlaylist(*OpenedPlaylist);
        else
            SavePlaylistAs();
    });
}

bool _FileSavePlaylistAs_Action()
{
    return zel::guard("App.FileSavePlaylistAs", [] { GlobalStuff::SavePlaylistAs(); });
}

bool _FileNewSong_Action()
{
    using namespace GlobalStuff;
    return zel::guard("App.FileNewSong", [] {
        // Play ends before the sheet is emptied, because the follower colours stretches of the
        // text by position.
        StopPlayingAndWait();
        if (!zel::shell::askSaveSongSheet()) return;
        Zel& zel = Zel::instance();
        zel.songStyleName.clear();
        zel.lblStyle.Text("");
        zel.txtTempo.Text("120");
        zel.txtSong.Text("");
        OpenedSongFile.reset();
        zel.Title("Zoviva zud Iruroz - Untitled");
        // Cleared after the fields are filled, so that nothing the filling does to the flag
        // remains.
        zel.bSongIsDirty = false;
    });
}

bool _FileOpenSong_Action()
{
    using namespace GlobalStuff;
    return zel::guard("App.FileOpenSong", [] {
        // Asked before the file is chosen: after the answer No, a cancelled dialog still keeps the
        // sheet and its changed flag.
        if (!zel::shell::askSaveSongSheet()) return;
        auto file = chooseFile("Select a song", FileTypes::SongFiles());
        if (!file) return;
        Zel& zel = Zel::instance();
        // A file that is not opened changes nothing, the changed flag included.
        if (zel.OpenSongFile(*file)) zel.bSongIsDirty = false;
    });
}

bool _FileSaveSong_Action()
{
    using namespace GlobalStuff;
    return zel::guard("App.FileSaveSong", [] {
        Zel& zel = Zel::instance();
        // Without a known file this works like Save As. The flag stays set when nothing was
        // written, so the question comes again before the sheet is replaced.
        const bool written = OpenedSongFile ? zel.SaveSongFile(*OpenedSongFile) : zel.SaveSongFileAs();
        if (written) zel.bSongIsDirty = false;
    });
}

bool _FileSaveSongAs_Action()
{
    return zel::guard("App.FileSaveSongAs", [] {
        Zel& zel = Zel::instance();
        if (zel.SaveSongFileAs()) zel.bSongIsDirty = false;
    });
}

bool _FileExportMidiFile_Action()
{
    return zel::guard("App.FileExportMidiFile", [] { GlobalStuff::SaveFileAs(3); });
}

bool _FileImportMidiFile_Action()
{
    using namespace GlobalStuff;
    // Read before playback is stopped, because CZelPlay sets CurrentSeqId to 0 when it ends.
    const int32_t seqBefore = CurrentSeqId;
    // The sequence and the karaoke mode come back on every path, errors included.
    zel::ScopeExit restoreSeq([seqBefore] { CurrentSeqId = seqBefore; });
    return zel::guard("App.FileImportMidiFile", [] {
        // The player must be done before CurrentSeqId is switched below, or CZelPlay::EndSteps
        // would set it to 0 in the middle of the import.
        StopPlayingAndWait();
        // The imported sheet replaces the one shown: a changed sheet is saved first or given up knowingly.
        if (!zel::shell::askSaveSongSheet()) return;
        auto file = chooseFile("Select a MIDI file", zel::isCurrentWindow(zel::WindowCode::SongSheet)
                                                         ? FileTypes::MidiAndKarFiles()
                                                         : FileTypes::MidifilesAndStyles());
        if (!file) return;
        CurrentSeqId = kSongSheetSeq;
        if (!LoadChosenMidiFile(file, kSongSheetSeq)) {
            LogLine(1, "Import MIDI File: " + file->AbsolutePath() + " is not a MIDI file");
            return;
        }
        Zel& zel = Zel::instance();
        zel.Karaoke.Width(zel.txtSong.Width());
        zel.Karaoke.Height(zel.txtSong.Height());
        const int32_t modeBefore = KaraokeMode;
        zel::ScopeExit restoreMode([modeBefore] { KaraokeMode = modeBefore; });
        KaraokeMode = 3;
        zel.Karaoke.InitKaraokeText(false, true);
        zel.BarsAndBeats();
        zel.Extract();
        // The mode goes back here, before the list and the title are set; restoreMode does the
        // same when one of the steps above throws.
        KaraokeMode = modeBefore;
        zel.PopType.ListIndex(0);
        // The imported sheet belongs to no song file: Save Song asks for a name and never writes over the old song.
        OpenedSongFile.reset();
        zel.Title("Zoviva zud Iruroz - Untitled");
    });
}

bool _FileSaveRecording_Action()
{
    return zel::guard("Live.FileSaverecording", [] { LiveRecordings::instance().ShowModal(); });
}

} // namespace AppCommands
