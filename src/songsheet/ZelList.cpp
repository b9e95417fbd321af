// The song list: the folders, songs and styles that the remote pages show, its moves and list play.

#include "songsheet/Zel.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/FolderItem.h"
#include "platform/System.h"
#include "remote/Ghost.h"

#include <algorithm>
#include <any>
#include <array>
#include <string>

namespace {

// Folders with more items than this are listed only when the user agrees.
constexpr int kLargeFolder = 3000;

std::string& pageFolder(int32_t remoteList)
{
    return remoteList == 1 ? GlobalStuff::InitialMidiFolder : GlobalStuff::InitialStyleFolder;
}

bool contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

std::string tagText(const CListBox& list, int row)
{
    const std::any tag = list.RowTag(row);
    if (const auto* s = std::any_cast<std::string>(&tag)) return *s;
    return "";
}

// The extensions that the page lists: songs for the song page, styles for the style page.
bool listedExtension(int32_t remoteList, const std::string& ext)
{
    static const std::array<const char*, 5> styles{"sty", "prs", "sst", "pst", "bcs"};
    if (remoteList == 1) return ext == "sng";
    if (remoteList == 2) return std::find(styles.begin(), styles.end(), ext) != styles.end();
    return false;
}

// Moves the list's folder: both the folder of the last move and the page's folder take the new path.
void moveTo(int32_t remoteList, const std::string& path)
{
    const std::string folder = path.empty() ? std::string() : GlobalStuff::PathWithSeparator(path);
    GlobalStuff::ListFilesFolder = folder;
    pageFolder(remoteList) = folder;
}

} // namespace

bool Zel::IsSongListFile(int row) const
{
    if (row < 0 || row >= ListFiles.ListCount()) return false;
    const std::string text = ListFiles.List(row);
    if (contains(text, "<<") || contains(text, ">>")) return false;
    const std::string tag = tagText(ListFiles, row);
    if (tag.empty()) return false;
    const auto item = plat::FolderItem::FromPath(tag + trimmed(text));
    return item && item->Exists() && !item->Directory() &&
           listedExtension(1, GlobalStuff::FileExtension(item->DisplayName()));
}

void Zel::DisplayListFiles()
{
    zel::guard("zel.DisplayListFiles", [this] {
        ListFiles.DeleteAllRowsNoAction();
        ListFiles1.DeleteAllRows();
        ListFiles2.DeleteAllRows();

        const std::string folderPath = pageFolder(RemoteList);
        if (folderPath.empty()) {
            // No folder: the places a user browses, each entered by its path.
            ListFiles.AddRowNoAction("<< Devices >>");
            for (const plat::FolderItem& volume : plat::Volumes()) {
                ListFiles.AddRowNoAction("   >> " + volume.DisplayName());
                ListFiles.RowTag(ListFiles.LastIndex(), std::any(volume.AbsolutePath()));
            }
            ListFiles.SetListIndexNoAction(0);
            return;
        }
        const auto folder = plat::FolderItem::FromPath(folderPath);
        if (!folder || !folder->Directory()) return;

        ListFiles.AddRowNoAction("<< Devices");
        ListFiles.InsertRowNoAction(1, "<< " + folder->Name() + " >>");
        ListFiles.RowTag(1, std::any(folder->AbsolutePath()));
        for (auto up = folder->Parent(); up; up = up->Parent()) {
            ListFiles.InsertRowNoAction(1, "<< " + up->Name());
            ListFiles.RowTag(1, std::any(up->AbsolutePath()));
        }

        std::string indent = "   ";
        for (int r = 1; r < ListFiles.ListCount(); ++r) {
            const std::string text = ListFiles.List(r);
            ListFiles.Cell(r, 0, indent + text);
            if (text.rfind("<<", 0) == 0) indent += "   ";
        }
        ListFiles.SetListIndexNoAction(ListFiles.ListCount() - 1);

        GlobalStuff::OperationCanceled = false;
        const auto contents = plat::FolderItem::FromPath(pageFolder(RemoteList));
        if (!contents) return;
        const int count = contents->Count();
        if (count > kLargeFolder) {
            const auto answer = plat::MsgBox("This folder contains " + std::to_string(count) +
                                                 " files, do you want to continue? This will take a long time.",
                                             plat::MsgButtons::YesNo, "");
            if (answer != plat::MsgAnswer::Yes) return;
        }

        plat::SetMouseCursor(plat::AppCursor::Wait);
        // Items follow the listing counted above: a fresh count per item would read the folder again each time.
        for (int i = 1; i <= count; ++i) {
            const auto item = contents->Item(i);
            if (item) {
                if (item->Directory() && item->Visible()) {
                    ListFiles1.AddRow(indent + ">> " + item->DisplayName());
                } else if (item->Visible() &&
                           listedExtension(RemoteList, GlobalStuff::FileExtension(item->DisplayName()))) {
                    ListFiles2.AddRow(indent + item->DisplayName());
                }
            }
            Title("Searching  files: " + std::to_string(i));
            plat::DoEvents(1);
        }
        ListFiles1.SortedColumn(0);
        ListFiles1.SortAscending(true);
        ListFiles1.Sort();
        for (int i = 0; i < ListFiles1.ListCount(); ++i) {
            ListFiles.AddRowNoAction(ListFiles1.List(i));
            Title("Selecting folder: " + std::to_string(i));
            plat::DoEvents();
        }
        for (int i = 0; i < ListFiles2.ListCount(); ++i) {
            ListFiles.AddRowNoAction(ListFiles2.List(i));
            ListFiles.RowTag(ListFiles.LastIndex(), std::any(pageFolder(RemoteList)));
            Title("Selecting files: " + std::to_string(i));
            plat::DoEvents();
        }
        plat::SetMouseCursor(plat::AppCursor::Arrow);
    });
}

void Zel::ListFiles_Change()
{
    if (ListFiles.NoAction) return;
    if (ListFiles.ListIndex() < 0) return;
    zel::guard("zel.ListFiles_Change", [this] {
        saveTitle = Title();
        const std::string text = ListFiles.List(ListFiles.ListIndex());
        // Moves start from the folder the page lists.
        const std::string origin = pageFolder(RemoteList);
        if (contains(text, "<< ")) {
            std::string folder = origin;
            for (int r = ListFiles.ListCount() - 1; r >= ListFiles.ListIndex() && r >= 0; --r) {
                const std::string row = ListFiles.List(r);
                if (!contains(row, "<< ") || contains(row, " >>")) continue;
                const auto here = plat::FolderItem::FromPath(folder);
                const auto parent = here ? here->Parent() : std::nullopt;
                folder = parent ? parent->AbsolutePath() : std::string();
                moveTo(RemoteList, folder);
                if (folder.empty()) break;
            }
        } else if (contains(text, ">> ")) {
            const std::string tag = tagText(ListFiles, ListFiles.ListIndex());
            if (origin.empty() && !tag.empty()) {
                // A place of the devices listing.
                moveTo(RemoteList, tag);
            } else {
                const std::string name = text.substr(text.find(">> ") + 3);
                const auto here = plat::FolderItem::FromPath(origin);
                const auto child = here ? here->Child(name) : std::nullopt;
                if (child)
                    moveTo(RemoteList, child->AbsolutePath());
                else
                    GlobalStuff::LogLine(1, "zel.ListFiles_Change: no folder \"" + name + "\" in \"" + origin + "\"");
            }
        }
        Title(saveTitle);
    });
}

void Zel::GetNextOnList()
{
    // Only a song file of the page follows: folder rows and rows that name no song are passed over.
    int next = ListFiles.ListIndex() + 1;
    while (next < ListFiles.ListCount() && !IsSongListFile(next))
        ++next;
    if (next < ListFiles.ListCount()) {
        // A remote choice or the list's next song never drops a changed sheet: the user answers here first.
        if (!AskToSaveChangedSong()) {
            GlobalStuff::LogLine(1, "zel.GetNextOnList: the changed song was kept; the next song is not opened");
            bPlayList = false;
            return;
        }
        ListFiles.ListIndex(next);
        const std::string name = trimmed(ListFiles.List(next));
        Ghost::instance().TCPSend.Write("st-100Selected file: " + name + "\n");
        ticksFrom = 0;
        // The song just opened is unchanged; one that could not be opened leaves the sheet and its flag.
        if (OpenSongFile(plat::FolderItem::FromPath(tagText(ListFiles, next) + name))) bSongIsDirty = false;
    } else {
        bPlayList = false;
    }
}
