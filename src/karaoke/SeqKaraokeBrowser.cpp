// The karaoke window's file browser: one folder at a time with its ancestors and the devices, navigated by single
// clicks; a double click plays a song, shows a picture, opens a playlist or adds a folder's songs to the playlist.
#include "karaoke/SeqKaraoke.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "documents/Documents.h"
#include "engine/tqseq.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/Picture.h"
#include "platform/System.h"
#include "platform/Thread.h"
#include "playback/Playback.h"

#include <any>
#include <string>

namespace {

// More items than this in one folder are listed only when the user agrees.
constexpr int kBrowserAskAbove = 3000;

bool browserListsExtension(const std::string& ext)
{
    // The match is exact, so the extension must come without its dot and in lower case: "mid"
    // passes, "MID" and ".mid" do not.
    for (const char* e : {"mid", "kar", "lst", "jpg", "png", "gif", "bmp"})
        if (ext == e) return true;
    return false;
}

std::string browserRowTag(const CListBox& list, int32_t row)
{
    const std::any tag = list.RowTag(row);
    // The pointer form of any_cast yields null instead of throwing, so a row with no tag, or with
    // a tag of another type, gives an empty string.
    const std::string* text = std::any_cast<std::string>(&tag);
    return text ? *text : std::string();
}

bool has(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

bool isAncestorRow(const std::string& text)
{
    // An ancestor reads "<< Music" and the open folder "<< Songs >>", so the closing mark tells
    // them apart. "<< Devices" passes as an ancestor too, which lets ListFiles_Change climb past
    // the topmost folder.
    return has(text, "<< ") && !has(text, " >>");
}

bool isSubFolderRow(const std::string& text)
{
    // Device rows such as ">> Disk" pass this test as well, so a caller has to rule out the device
    // list first.
    return has(text, ">> ") && !has(text, "<< ");
}

void browserYield()
{
    if (!plat::isUiThread()) plat::Thread::YieldToNext();
}

} // namespace

bool SeqKaraoke::isFolderRow(int32_t row) const
{
    if (row < 0 || row >= ListFiles.ListCount()) return false;
    const std::string text = ListFiles.List(row);
    // Looser than the two tests above: ancestors, the open folder, sub-folders and devices all
    // count as folder rows.
    return has(text, "<<") || has(text, ">>");
}

void SeqKaraoke::DisplayListFiles()
{
    zel::guard("SeqKaraoke.DisplayListFiles", [this] {
        using namespace GlobalStuff;
        ListFiles.ScrollPosition(0);
        ListFiles.DeleteAllRowsNoAction();
        ListFiles1.DeleteAllRowsNoAction();
        ListFiles2.DeleteAllRowsNoAction();
        const std::string folderPath = InitialMidiFolder;
        const FileRef folder = folderPath.empty() ? FileRef() : plat::FolderItem::FromPath(folderPath);
        if (!folder || !folder->Directory()) {
            // Without a usable folder the list shows the devices. Their order matters, because
            // ListFiles_Change passes the clicked row number straight to plat::Volume.
            for (const plat::FolderItem& volume : plat::Volumes())
                ListFiles.AddRowNoAction(">> " + volume.DisplayName());
            ListFiles.SetListIndexNoAction(0);
            return;
        }
        // This exact text in row 0 is how ListFiles_Change tells a folder listing from the device
        // list, so the indenting below starts at row 1 and leaves it alone.
        ListFiles.AddRowNoAction("<< Devices");
        ListFiles.InsertRowNoAction(1, "<< " + folder->DisplayName() + " >>");
        ListFiles.RowTag(1, PathWithSeparator(folder->AbsolutePath()));
        // Inserting at row 1 pushes the nearer folders down, so the topmost ancestor ends up just
        // below "<< Devices" and the open folder stays last.
        for (FileRef up = folder->Parent(); up; up = up->Parent()) {
            ListFiles.InsertRowNoAction(1, "<< " + up->DisplayName());
            ListFiles.RowTag(1, PathWithSeparator(up->AbsolutePath()));
            browserYield();
        }
        std::string indent = "   ";
        // With the chain Disk, Music, Songs the rows get 3, 6 and 9 blanks, and the folder's
        // contents then get 12. The test uses the text read before the indent was added, since it
        // looks for "<<" at the very start.
        for (int32_t row = 1; row < ListFiles.ListCount(); ++row) {
            const std::string text = ListFiles.List(row);
            ListFiles.Cell(row, 0, indent + text);
            if (text.rfind("<<", 0) == 0) indent += "   ";
        }
        // Selects the open folder's row, the last one so far; a double click on it adds that
        // folder's songs to the playlist.
        ListFiles.SetListIndexNoAction(ListFiles.ListCount() - 1);

        OperationCanceled = false;
        const int count = folder->Count();
        if (count > kBrowserAskAbove) {
            const auto answer = plat::MsgBox("This folder contains " + std::to_string(count) +
                                                 " files, do you want to continue? This will take a long time.",
                                             plat::MsgButtons::YesNo, "");
            // Declining leaves the ancestor chain usable for navigation. The title and cursor have
            // not been changed yet, so there is nothing to restore.
            if (answer != plat::MsgAnswer::Yes) return;
        }
        const std::string oldTitle = Title();
        plat::SetMouseCursor(plat::AppCursor::Wait);
        // Items are counted from 1. Folders and files are gathered in separate scratch lists so
        // that the folders can be shown first, whatever order the folder gives them in.
        for (int i = 1; i <= count; ++i) {
            if (const FileRef item = folder->Item(i); item && item->Visible()) {
                if (item->Directory())
                    ListFiles1.AddRowNoAction(indent + ">> " + item->DisplayName());
                else if (browserListsExtension(FileExtension(item->DisplayName())))
                    ListFiles2.AddRowNoAction(indent + item->DisplayName());
            }
            Title("Searching  files: " + std::to_string(i));
            plat::DoEvents(1);
        }
        ListFiles1.SortedColumn(0);
        // Only the folders are sorted; the files keep the folder's own order. All rows share one
        // indent, so it does not affect the sorting.
        ListFiles1.Sort();
        for (int32_t i = 0; i < ListFiles1.ListCount(); ++i) {
            ListFiles.AddRowNoAction(ListFiles1.List(i));
            Title("Selecting folder: " + std::to_string(i));
            plat::DoEvents(1);
        }
        for (int32_t i = 0; i < ListFiles2.ListCount(); ++i) {
            ListFiles.AddRowNoAction(ListFiles2.List(i));
            // ListFilesDoubleClickAction joins this tag and the row's text into a path, so the tag
            // has to end with the separator. Sub-folder rows carry no tag.
            ListFiles.RowTag(ListFiles.ListCount() - 1, PathWithSeparator(InitialMidiFolder));
            Title("Selecting files: " + std::to_string(i));
            plat::DoEvents(1);
        }
        Title(oldTitle);
        plat::SetMouseCursor(plat::AppCursor::Arrow);
    });
}

void SeqKaraoke::ListFiles_Change()
{
    zel::guard("SeqKaraoke.ListFiles.Change", [this] {
        using namespace GlobalStuff;
        const int32_t t = ClockGetTimeX();
        // A click within 500 ms of the last accepted one is undone, so the second half of a double
        // click cannot navigate again. Undone clicks do not renew the time: after one accepted at
        // 10000, 10400 is undone and 10500 counts.
        if (t - ListfilesClickTime < 500) {
            ListFiles.SetListIndexNoAction(ListfilesPrevIndex);
            return;
        }
        const int32_t selected = ListFiles.ListIndex();
        if (ListFiles.NoAction || selected < 0) return;
        const bool devices = ListFiles.ListCount() == 0 || ListFiles.List(0) != "<< Devices";
        const std::string text = ListFiles.List(selected);
        bool navigate = false;
        std::string newFolder;
        if (devices) {
            if (const FileRef volume = plat::Volume(selected)) {
                newFolder = PathWithSeparator(volume->AbsolutePath());
                navigate = true;
            }
        } else if (isAncestorRow(text)) {
            std::string current = ListFilesFolder;
            // Takes one parent per ancestor row from the bottom up to the clicked one. With
            // Devices, Disk, Music and the open Songs in rows 0 to 3, clicking row 1 goes through
            // Music to Disk; clicking row 0 goes one step further, finds no parent and leaves the
            // path empty, which brings up the device list.
            for (int32_t row = ListFiles.ListCount() - 1; row >= selected; --row) {
                if (!isAncestorRow(ListFiles.List(row))) continue;
                const FileRef here = current.empty() ? FileRef() : plat::FolderItem::FromPath(current);
                const FileRef parent = here ? here->Parent() : FileRef();
                current = parent ? PathWithSeparator(parent->AbsolutePath()) : std::string();
            }
            newFolder = current;
            navigate = true;
        } else if (isSubFolderRow(text)) {
            // Skips the indent and the mark, leaving the bare name to look up in the open folder.
            const std::string name = text.substr(text.find(">> ") + 3);
            const FileRef here = plat::FolderItem::FromPath(ListFilesFolder);
            const FileRef child = here ? here->Child(name) : FileRef();
            if (child) {
                newFolder = PathWithSeparator(child->AbsolutePath());
                navigate = true;
            }
        }
        if (navigate) {
            // Both must change together: DisplayListFiles reads InitialMidiFolder, while the next
            // click starts from ListFilesFolder.
            InitialMidiFolder = newFolder;
            ListFilesFolder = newFolder;
            DisplayListFiles();
        }
        ListfilesClickTime = t;
        // Read after the rebuild, which moves the selection, so an undone click returns to a row
        // of the new list.
        ListfilesPrevIndex = ListFiles.ListIndex();
    });
}

void SeqKaraoke::ListFilesDoubleClickAction()
{
    zel::guard("SeqKaraoke.ListFilesDoubleClickAction", [this] {
        using namespace GlobalStuff;
        const int32_t selected = ListFiles.ListIndex();
        if (selected < 0 || selected >= ListFiles.ListCount()) return;
        const std::string text = ListFiles.List(selected);
        const std::string tag = zel::karaoke::trimBlanks(browserRowTag(ListFiles, selected));
        if (!isFolderRow(selected)) {
            const std::string path = tag + zel::karaoke::trimBlanks(text);
            const FileRef file = plat::FolderItem::FromPath(path);
            if (!file || !file->Exists() || file->Directory()) return;
            const std::string ext = FileExtension(path);
            if (ext == "mid" || ext == "kar") {
                // Cleared before the stop, because KaraokeFinish would go on to the next playlist
                // row and StartPlayInFront would load one in place of this song while it is set.
                bPlaylistPlaying = false;
                StopPlayingAndWait();
                if (!LoadMidiFile(file, 0)) {
                    LogLine(1, "SeqKaraoke.ListFilesDoubleClickAction: not a MIDI file: " + path);
                    return;
                }
                // Set only after a successful load, so a refused file never becomes the song's
                // file.
                OpenedMidiFile = file;
                Karaoke.Refresh1();
                DisplaySequencerWindow(nullptr);
                SequencerSetBar(1);
                SequencerSendChannels();
                PlayButtonAction(btnPlayList, 0, 0, false, false);
            } else if (ext == "lst") {
                LoadPlaylist(*file);
            } else if (ext == "jpg" || ext == "png" || ext == "gif" || ext == "bmp") {
                // Not kept in playlistPicture_, so when a play ends with this window in front,
                // KaraokeFinish puts the playlist's or the settings' picture back.
                KaraokePicture = plat::Picture::Open(file->AbsolutePath());
                Karaoke.Refresh1();
            }
            return;
        }
        // Rows without a tag, such as "<< Devices", the devices and sub-folders, add nothing;
        // ancestors and the open folder do.
        if (tag.empty()) return;
        const FileRef folder = plat::FolderItem::FromPath(tag);
        if (!folder || !folder->Directory()) return;
        for (const plat::FolderItem& item : folder->Items()) {
            if (!item.Visible() || item.Directory()) continue;
            const std::string ext = FileExtension(item.DisplayName());
            if (ext != "mid" && ext != "kar") continue;
            // The folder's songs go in its order before the selected row, which stays selected.
            int32_t row = PlayList.ListIndex();
            // With no valid selection the songs go in before the last row, which is the end row
            // and never a song.
            if (row < 0 || row >= PlayList.ListCount()) row = std::max(0, PlayList.ListCount() - 1);
            PlayList.InsertRowNoAction(row, zel::karaoke::trimBlanks(item.DisplayName()));
            PlayList.RowTag(row, PathWithSeparator(folder->AbsolutePath()));
            // With row 4 selected, the first song takes row 4 and the selection moves to 5, so the
            // second song lands at 5, after the first.
            PlayList.SetListIndexNoAction(row + 1);
            browserYield();
        }
    });
}
