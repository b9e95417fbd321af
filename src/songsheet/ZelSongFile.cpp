#include "songsheet/Zel.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "documents/Documents.h"
#include "documents/FileTypes.h"
#include "documents/SafeSave.h"
#include "engine/tqseq.h"
#include "platform/Dialogs.h"
#include "platform/TextEncoding.h"
#include "playback/Playback.h"
#include "songsheet/SheetCompiler.h"
#include "songsheet/SongFile.h"

namespace {
const char* const kTitle = "Zoviva zud Iruroz - ";

// Stored text as UTF-8: files written here hold UTF-8; bytes that are not (older files, one byte a character)
// are read as Windows-1252.
std::string storedText(const std::string& bytes)
{
    return plat::isValidUtf8(bytes) ? bytes : plat::windows1252ToUtf8(bytes);
}
} // namespace

bool Zel::OpenSongFile(const GlobalStuff::FileRef& file)
{
    bool opened = false;
    zel::guard("zel.OpenSongFile", [this, &file, &opened] {
        if (!file || !file->Exists()) return;
        std::string bytes;
        try {
            bytes = zel::docs::readWholeFile(*file, zel::docs::kMaxSongFileBytes);
        } catch (const zel::docs::FileTooLarge& e) {
            GlobalStuff::LogLine(1, std::string("zel.OpenSongFile: ") + e.what());
            plat::MsgBox("The file " + file->AbsolutePath() + " is too large to be a song file (" +
                         zel::docs::byteCountText(e.size) + "; a song file holds at most " +
                         zel::docs::byteCountText(e.limit) + "). It was not opened.");
            return;
        }
        const zel::songfile::DecodedSongFile song = zel::songfile::decodeSongFile(bytes);
        if (!song.isSongFile) {
            plat::MsgBox("This is not a Zelmora songfile! If it is a text file with chords and lyrics then paste it in "
                         "the editor using the paste option in the Edit menu.");
            return;
        }
        if (!song.damage.empty()) {
            // A damaged file would show part of the previous song under its name, and Save would write that.
            GlobalStuff::LogLine(1, "zel.OpenSongFile: " + file->AbsolutePath() + " is damaged: " + song.damage +
                                        "; not opened");
            plat::MsgBox("The song file " + file->AbsolutePath() + " is damaged: " + song.damage +
                         ". It was not opened.");
            return;
        }
        GlobalStuff::OpenedSongFile = file;
        // A record the file does not hold takes a new song's value, never the previous song's.
        songStyleName = song.styleName ? storedText(*song.styleName) : std::string();
        lblStyle.Text(songStyleName.empty() ? std::string() : GlobalStuff::CleanFileName(songStyleName));
        txtTempo.Text(std::to_string(song.tempo.value_or(120)));
        txtSong.Text(song.sheet ? storedText(*song.sheet) : std::string());
        if (song.songType != 0) {
            PopType.ListIndex(1);
            int32_t styleId = -2;
            const GlobalStuff::FileRef style =
                songStyleName.empty() ? GlobalStuff::FileRef() : plat::FolderItem::FromPath(songStyleName);
            GlobalStuff::LoadStyle(style, styleId, -1, -1, style ? style->AbsolutePath() : std::string());
            if (styleId >= 0) {
                GlobalStuff::CurrentStyleId = styleId;
                loadedStyleName = songStyleName;
            } else if (style) {
                // The song keeps naming its style (a save writes it back as it was read); the label and the
                // tempo show the style that plays. A file the load could not read was told there; the engine's
                // refusal is told here, once.
                const std::string reason = GlobalStuff::TakeEngineMessages();
                GlobalStuff::LogLine(1, "zel.OpenSongFile: the style " + songStyleName + " was not loaded" +
                                            (reason.empty() ? std::string() : ": " + reason));
                if (!reason.empty())
                    plat::MsgBox("The style " + songStyleName + " of the song " + file->AbsolutePath() +
                                 " cannot be loaded: " + reason +
                                 (loadedStyleName.empty() ? std::string("\n\nChoose a style with the Style button.")
                                                          : "\n\nThe song plays with the style " +
                                                                GlobalStuff::CleanFileName(loadedStyleName) +
                                                                " until another is chosen with the Style button."));
            }
            lblStyle.Text(loadedStyleName.empty() ? std::string() : GlobalStuff::CleanFileName(loadedStyleName));
            if (!loadedStyleName.empty()) txtTempo.Text(std::to_string(SmfGetTempo(GlobalStuff::CurrentStyleId + 100)));
        } else {
            PopType.ListIndex(0);
        }
        Title(kTitle + GlobalStuff::CleanFileName(file->Name()));
        opened = true;
    });
    return opened;
}

bool Zel::SaveSongFile(const GlobalStuff::FileRef& file)
{
    bool saved = false;
    zel::guard("zel.SaveSongFile", [this, &file, &saved] {
        if (!file) throw zel::NilObjectException("no song file");
        zel::songfile::SongFileData song;
        song.styleName = songStyleName;
        song.tempo = zel::sheet::tempoFromText(txtTempo.Text());
        song.sheet = txtSong.Text();
        song.songType = PopType.ListIndex();
        std::string bytes;
        try {
            bytes = zel::songfile::encodeSongFile(song);
        } catch (const zel::songfile::SongFileTooLong& tooLong) {
            GlobalStuff::LogLine(1, std::string("zel.SaveSongFile: ") + tooLong.what());
            plat::MsgBox(std::string(tooLong.what()) + " The song was not saved.");
            return;
        }
        zel::docs::saveUserDocument(*file, bytes);
        saved = true;
        Title(kTitle + GlobalStuff::CleanFileName(file->Name()));
    });
    return saved;
}

bool Zel::SaveSongFileAs()
{
    bool saved = false;
    zel::guard("zel.SaveSongFileAs", [this, &saved] {
        GlobalStuff::StopPlayingAndWait();
        plat::SaveFileDialog dialog;
        dialog.Title = "Save a song";
        dialog.Filter = {FileTypes::SongFiles()};
        const GlobalStuff::FileRef& opened = GlobalStuff::OpenedSongFile;
        if (opened && !opened->Name().empty()) {
            dialog.SuggestedFileName = opened->Name();
            dialog.InitialFolder = opened->Parent();
        } else {
            dialog.SuggestedFileName = "untitled.sng";
            if (!GlobalStuff::InitialMidiFolder.empty())
                dialog.InitialFolder = plat::FolderItem::FromPath(GlobalStuff::InitialMidiFolder);
        }
        const GlobalStuff::FileRef chosen = dialog.ShowModal();
        if (!chosen) return;
        const GlobalStuff::FileRef file =
            plat::FolderItem::FromPath(GlobalStuff::FileNameCorrectedExtension(chosen->AbsolutePath(), ".sng"));
        if (!file) throw zel::NilObjectException("no file at the chosen path");
        // Only a file that was written becomes the song's file: a failed save leaves the song where it was.
        saved = SaveSongFile(file);
        if (!saved) return;
        GlobalStuff::OpenedSongFile = file;
        // The next dialog starts in the folder of the saved file, as after an open.
        if (const auto parent = file->Parent())
            GlobalStuff::InitialMidiFolder = GlobalStuff::PathWithSeparator(parent->AbsolutePath());
    });
    return saved;
}
