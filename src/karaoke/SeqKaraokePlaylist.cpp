// The karaoke window's playlist: its rows, the panel's buttons and the ".lst" files (one path a line).
#include "karaoke/SeqKaraoke.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "documents/SafeSave.h"
#include "platform/Dialogs.h"
#include "platform/FolderItem.h"
#include "platform/Thread.h"
#include "playback/Playback.h"

#include <any>
#include <optional>
#include <string>

namespace zel::karaoke {

// Turns playlist files into rows of the PlayList box and back, and runs the buttons that edit and
// play those rows. A song is split over its row: the text holds the file name and the tag the
// folder, so tag + text gives the path and the folder has to end in its separator. LoadPlaylist
// replaces the rows while LoadPlaylist1 adds to them; for both, an existing file passes through
// readPlaylistRows before insertPlaylistRows touches the list. PlaylistEndRow closes the list as
// its last row, so the buttons treat only rows below ListCount() - 1 as songs.
std::string trimBlanks(const std::string& text)
{
    const char* blanks = " \t\r\n";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Joins a row's folder tag and name into a path. A row out of range and the separator row both
// give an empty string, so a caller can test for "no song here" without knowing the list's layout.
std::string playlistRowPath(const CListBox& list, int32_t row)
{
    if (row < 0 || row >= list.ListCount()) return std::string();
    const std::any tag = list.RowTag(row);
    // The pointer form of any_cast gives null for an empty tag or one of another type instead of
    // throwing; such a row then yields its bare name.
    const std::string* folder = std::any_cast<std::string>(&tag);
    const std::string name = list.List(row);
    if (name == SeqKaraoke::PlaylistEndRow) return std::string();
    return (folder ? *folder : std::string()) + name;
}

// Splits the text into rows without looking at the disk. Blank lines give no row, and a line
// without a folder part gets bareFolder; order and duplicates are kept as written.
std::vector<PlaylistLine> readPlaylistText(const std::string& text, const std::string& bareFolder)
{
    std::vector<PlaylistLine> rows;
    std::size_t start = 0;
    while (start < text.size()) {
        // A line ends at CR, LF or CR LF.
        std::size_t end = text.find_first_of("\r\n", start);
        // The last line may lack a line end; it then runs to the end of the text.
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end;
        // Steps over one line end, taking CR LF as a pair. In "a.mid\r\nb.mid" end is 5 and the
        // next line starts at 7; a lone LF would move start to 6.
        if (start < text.size())
            start += (text[start] == '\r' && start + 1 < text.size() && text[start + 1] == '\n') ? 2 : 1;
        const std::string trimmed = trimBlanks(line);
        if (trimmed.empty()) continue;
        PlaylistLine row;
        row.name = GlobalStuff::CleanFileName(line);
        // A line that CleanFileName leaves unchanged is taken as a bare name. The trimmed text is
        // compared, so that blanks around a name alone do not make it look like a path.
        row.folder = trimmed != GlobalStuff::CleanFileName(trimmed) ? GlobalStuff::FolderPath(line) : bareFolder;
        rows.push_back(std::move(row));
    }
    return rows;
}

// Gives the reason why the text is no playlist, or an empty string when it passes. The reason is
// worded to follow "The playlist <path> " in the message readPlaylistRows builds. Text that passes
// has a character other than a blank, so readPlaylistText finds at least one row in it.
std::string playlistTextFault(const std::string& text)
{
    if (text.empty()) return "is empty";
    for (const char c : text) {
        // Compared as unsigned, a byte of a non-ASCII name such as 0xC3 counts as 195 and passes;
        // as a signed char it could be negative and fall below 0x20.
        const auto b = static_cast<unsigned char>(c);
        if (b == 0) return "holds NUL bytes: it is no text file";
        if ((b < 0x20 && c != '\t' && c != '\r' && c != '\n') || b == 0x7F)
            return "holds control bytes: it is no text file";
    }
    if (trimBlanks(text).empty()) return "holds no file names";
    return std::string();
}

} // namespace zel::karaoke

namespace {

// Called once per row in the long loops, to let other threads run; on the UI thread it does
// nothing.
void playlistYield()
{
    if (!plat::isUiThread()) plat::Thread::YieldToNext();
}

// Reads a row's folder, or an empty string if the tag holds no std::string. The row is not checked
// here, so callers pass one that is in the list.
std::string rowTagText(const CListBox& list, int32_t row)
{
    const std::any tag = list.RowTag(row);
    const std::string* text = std::any_cast<std::string>(&tag);
    return text ? *text : std::string();
}

// The data folder's "MIDI files" folder, where a bare name in a playlist lies.
std::string bareNameFolder()
{
    using namespace GlobalStuff;
    // Without a data folder the result is empty, and bare names then stay without a folder.
    if (!fDocuments) return std::string();
    return PathWithSeparator(fDocuments->AbsolutePath()) + "MIDI files" + PathSeparator();
}

} // namespace

// Writes one path a line and returns true only if every step went through. The text is built in
// full before the file is written, and an exception on the way leaves saved false and both
// remembered playlists unchanged.
bool SeqKaraoke::SavePlaylist(const plat::FolderItem& file)
{
    bool saved = false;
    zel::guard("SeqKaraoke.SavePlaylist", [&] {
        std::string text;
        // row + 1 < ListCount() leaves out the last row, the separator: with 4 songs and the
        // separator, rows 0 to 3 are written. An empty list writes nothing.
        for (int32_t row = 0; row + 1 < PlayList.ListCount(); ++row) {
            const std::string tag = rowTagText(PlayList, row);
            if (tag.empty() && PlayList.List(row) == PlaylistEndRow) continue; // a separator is no song
            text += tag + PlayList.List(row) + "\n";
            playlistYield();
        }
        zel::docs::saveUserDocument(file, text);
        // Only a playlist written in full becomes the one to open next time.
        GlobalStuff::InitialPlaylist = file.AbsolutePath();
        GlobalStuff::OpenedPlaylist = file;
        saved = true;
    });
    return saved;
}

namespace {

// The playlist file's text; nothing, with a log line and a message, when it cannot be read.
std::optional<std::string> readPlaylistFile(const plat::FolderItem& file)
{
    // Only these two failures are reported here; any other exception goes on to the guard around
    // the caller.
    try {
        return zel::docs::readWholeFile(file, zel::docs::kMaxPlaylistBytes);
    } catch (const zel::docs::FileTooLarge& e) {
        GlobalStuff::LogLine(1, "SeqKaraoke.LoadPlaylist: " + std::string(e.what()));
        plat::MsgBox("The playlist " + file.AbsolutePath() + " is too large (" + zel::docs::byteCountText(e.size) +
                     "; a playlist holds at most " + zel::docs::byteCountText(e.limit) + "). It was not opened.");
    } catch (const plat::IOException& e) {
        GlobalStuff::LogLine(1, "SeqKaraoke.LoadPlaylist: " + file.AbsolutePath() + ": " + e.what());
        plat::MsgBox("The playlist " + file.AbsolutePath() + " cannot be read: " + e.what() + ". It was not opened.");
    }
    return std::nullopt;
}

// The rows of the playlist file; nothing, with a log line and one message naming the file and what is wrong, when
// it cannot be read, is no playlist or names no file that is there. Rows whose files are missing are said once.
std::optional<std::vector<zel::karaoke::PlaylistLine>> readPlaylistRows(const plat::FolderItem& file)
{
    using GlobalStuff::LogLine;
    const std::optional<std::string> text = readPlaylistFile(file);
    if (!text) return std::nullopt;
    const auto refuse = [&file](const std::string& why) {
        LogLine(1, "SeqKaraoke.LoadPlaylist: " + file.AbsolutePath() + " " + why + "; not opened");
        plat::MsgBox("The playlist " + file.AbsolutePath() + " " + why + ". It was not opened.");
    };
    if (const std::string fault = zel::karaoke::playlistTextFault(*text); !fault.empty()) {
        refuse(fault);
        return std::nullopt;
    }
    std::vector<zel::karaoke::PlaylistLine> rows = zel::karaoke::readPlaylistText(*text, bareNameFolder());
    std::vector<std::string> missing;
    for (const zel::karaoke::PlaylistLine& row : rows) {
        // Each line is counted, so a file named twice and not there counts twice, in step with
        // rows.size().
        if (!plat::IsFile(row.folder + row.name)) missing.push_back(row.folder + row.name);
        playlistYield();
    }
    // The test for empty rows keeps missing.front() valid, as 0 == 0 would otherwise get into this
    // branch.
    if (!rows.empty() && missing.size() == rows.size()) {
        refuse("names no file that is there (" + std::to_string(missing.size()) +
               " names; the first: " + missing.front() + ")");
        return std::nullopt;
    }
    // With 2 of 3 files gone the message says "2 of the 3 files it names are not there", and all 3
    // rows are still returned.
    if (!missing.empty()) {
        const std::string what = std::to_string(missing.size()) + " of the " + std::to_string(rows.size()) +
                                 " files it names " + (missing.size() == 1 ? "is" : "are") +
                                 " not there (the first: " + missing.front() + ")";
        LogLine(1, "SeqKaraoke.LoadPlaylist: " + file.AbsolutePath() + ": " + what);
        plat::MsgBox("In the playlist " + file.AbsolutePath() + ", " + what +
                     ". The playlist skips them when it plays.");
    }
    return rows;
}

} // namespace

// Adds a playlist's songs to those already listed. A file that is refused returns false with the
// list untouched. If the path does not exist or is a folder, lines stays unset and the call still
// goes on, so true does not mean that songs were added.
bool SeqKaraoke::LoadPlaylist1(const plat::FolderItem& file)
{
    bool loaded = false;
    zel::guard("SeqKaraoke.LoadPlaylist1", [&] {
        using namespace GlobalStuff;
        std::optional<std::vector<zel::karaoke::PlaylistLine>> lines;
        if (file.Exists() && !file.Directory()) {
            lines = readPlaylistRows(file);
            if (!lines) return;
        }
        loaded = insertPlaylistRows(file, lines);
    });
    return loaded;
}

// Puts the rows into the list and makes sure that the separator closes it. Unset lines add no
// songs, but the path is still remembered as InitialPlaylist.
bool SeqKaraoke::insertPlaylistRows(const plat::FolderItem& file,
                                    const std::optional<std::vector<zel::karaoke::PlaylistLine>>& lines)
{
    bool loaded = false;
    zel::guard("SeqKaraoke.insertPlaylistRows", [&] {
        using namespace GlobalStuff;
        InitialPlaylist = file.AbsolutePath();
        if (lines) {
            // The songs go before the selected row, which stays selected; with none selected, to the end of the
            // songs (before the separator row).
            int32_t at = PlayList.ListIndex();
            const bool keepSelection = at >= 0 && at < PlayList.ListCount();
            if (!keepSelection) {
                const int32_t count = PlayList.ListCount();
                at = count > 0 && PlayList.List(count - 1) == PlaylistEndRow ? count - 1 : count;
            }
            // at is the slot for the next song and, after ++at, the place the selected row was
            // pushed to. With row 2 selected and 3 lines, the songs land in rows 2, 3 and 4 and
            // the selection ends on row 5, the same entry as before.
            for (const zel::karaoke::PlaylistLine& line : *lines) {
                if (at >= PlayList.ListCount())
                    PlayList.AddRowNoAction(line.name);
                else
                    PlayList.InsertRowNoAction(at, line.name);
                PlayList.RowTag(at, line.folder);
                ++at;
                if (keepSelection) PlayList.SetListIndexNoAction(at);
                playlistYield();
            }
        }
        if (PlayList.ListCount() == 0 || PlayList.List(PlayList.ListCount() - 1) != PlaylistEndRow)
            PlayList.AddRowNoAction(PlaylistEndRow);
        loaded = true;
    });
    return loaded;
}

void SeqKaraoke::LoadPlaylist(const plat::FolderItem& file)
{
    zel::guard("SeqKaraoke.LoadPlaylist", [&] {
        // A file that cannot be read, or is no playlist, leaves the open playlist, and the file it came from, as
        // they were.
        std::optional<std::vector<zel::karaoke::PlaylistLine>> lines;
        // Reading comes before DeleteAllRowsNoAction, since a refusal has to return while the old
        // rows are still there.
        if (file.Exists() && !file.Directory()) {
            lines = readPlaylistRows(file);
            if (!lines) return;
        }
        PlayList.DeleteAllRowsNoAction();
        PlayList.AddRowNoAction(PlaylistEndRow);
        // Selecting the separator makes insertPlaylistRows put each song before it, so the songs
        // keep the file's order and the separator stays last.
        PlayList.SetListIndexNoAction(0);
        if (!insertPlaylistRows(file, lines)) return;
        GlobalStuff::OpenedPlaylist = file;
        bPlayList = true;
        GlobalStuff::SetWindow(zel::WindowCode::Karaoke);
    });
}

void SeqKaraoke::btnAdd_Action()
{
    zel::guard("SeqKaraoke.btnAdd.Action", [this] {
        using namespace GlobalStuff;
        const int32_t selected = ListFiles.ListIndex();
        if (selected >= 0 && selected < ListFiles.ListCount()) {
            const std::string text = ListFiles.List(selected);
            const std::string tag = rowTagText(ListFiles, selected);
            // Rows with "<<" or ">>" in their text, or with no folder in their tag, are not taken
            // as files to add.
            if (text.find("<<") == std::string::npos && text.find(">>") == std::string::npos && !tag.empty()) {
                const std::string name = zel::karaoke::trimBlanks(text);
                if (FileExtension(name) == "lst") {
                    const FileRef file = plat::FolderItem::FromPath(zel::karaoke::trimBlanks(tag) + name);
                    if (file && file->Exists()) LoadPlaylist1(*file);
                } else {
                    // With no playlist row selected the song goes to the end of the songs.
                    int32_t row = PlayList.ListIndex();
                    // The last index is the separator's, so inserting there puts the song just
                    // before it: with 5 rows, at row 4. In an empty list max gives row 0, and the
                    // separator is added below.
                    if (row < 0 || row >= PlayList.ListCount()) row = std::max(0, PlayList.ListCount() - 1);
                    PlayList.InsertRowNoAction(row, name);
                    PlayList.RowTag(row, tag);
                }
            }
        }
        if (PlayList.ListCount() == 0 || PlayList.List(PlayList.ListCount() - 1) != PlaylistEndRow)
            PlayList.AddRowNoAction(PlaylistEndRow);
    });
}

void SeqKaraoke::btnRemove_Action()
{
    zel::guard("SeqKaraoke.btnRemove.Action", [this] {
        const int32_t i = PlayList.ListIndex();
        // The separator, at ListCount() - 1, cannot be removed.
        if (i < 0 || i >= PlayList.ListCount() - 1) return;
        PlayList.RemoveRow(i);
        // Selects the entry that moved up into the gap. After the last song is removed, this is
        // the separator.
        PlayList.SetListIndexNoAction(i);
    });
}

void SeqKaraoke::btnUp_Action()
{
    zel::guard("SeqKaraoke.btnUp.Action", [this] {
        const int32_t i = PlayList.ListIndex();
        // Row 0 has nowhere to go and the separator stays last, so with 5 rows only rows 1 to 3
        // move up.
        if (i < 1 || i >= PlayList.ListCount() - 1) return;
        // Text and tag are copied before RemoveRow, because the row is built anew and its folder
        // has to be set again by hand.
        const std::string text = PlayList.List(i);
        const std::string tag = rowTagText(PlayList, i);
        PlayList.RemoveRow(i);
        PlayList.InsertRowNoAction(i - 1, text);
        PlayList.RowTag(i - 1, tag);
        PlayList.SetListIndexNoAction(i - 1);
    });
}

void SeqKaraoke::btnDown_Action()
{
    zel::guard("SeqKaraoke.btnDown.Action", [this] {
        const int32_t i = PlayList.ListIndex();
        // The last song stops here too, or it would change places with the separator: with 5 rows
        // only rows 0 to 2 move down.
        if (i < 0 || i >= PlayList.ListCount() - 2) return;
        const std::string text = PlayList.List(i);
        const std::string tag = rowTagText(PlayList, i);
        PlayList.RemoveRow(i);
        PlayList.InsertRowNoAction(i + 1, text);
        PlayList.RowTag(i + 1, tag);
        PlayList.SetListIndexNoAction(i + 1);
    });
}

void SeqKaraoke::btnPlayList_Action()
{
    if (GlobalStuff::PlayClickTooSoon()) return;
    zel::guard("SeqKaraoke.btnPlayList.Action", [this] {
        Karaoke.ClearNotice();
        const int32_t count = PlayList.ListCount();
        // No selection, or the separator selected, means starting from the first song.
        if (PlayList.ListIndex() < 0 || PlayList.ListIndex() >= count - 1) PlayList.SetListIndexNoAction(0);
        // With only the separator listed, count is 1 and index 0 is not below 0, so nothing
        // starts; the "Stop" caption still lets a press through.
        if (PlayList.ListIndex() < count - 1 || btnPlayList.Caption() == "Stop") {
            GlobalStuff::bPlaylistPlaying = true;
            GlobalStuff::PlayButtonAction(btnPlay, 0, 0, false, chkHalfSpeed.Value());
        }
    });
}
