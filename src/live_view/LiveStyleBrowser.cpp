// The live window's style browser: volumes, the chain of folders, sub-folders and style files.
#include "live_view/Live.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "core/PlayStop.h"
#include "documents/Documents.h"
#include "engine/tqseq.h"
#include "platform/Dialogs.h"
#include "platform/FolderItem.h"
#include "remote/Ghost.h"

#include <algorithm>
#include <set>

namespace {

// The set holds lower-case extensions without a dot, so FileExtension has to return that form for
// a match.
bool browserStyleExtension(const std::string& name)
{
    static const std::set<std::string> kinds = {"sty", "prs", "pst", "sst", "bcs"};
    return kinds.count(GlobalStuff::FileExtension(name)) > 0;
}

// Strips spaces only, not tabs; a string of nothing but spaces becomes empty.
std::string browserTrim(const std::string& s)
{
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

bool browserContains(const std::string& s, const char* part)
{
    return s.find(part) != std::string::npos;
}

} // namespace

// Rebuilds the browser from InitialStyleFolder. An empty folder lists the volumes. Otherwise the
// rows are "<< Devices", the parent folders from the root down, the current folder as "<< name
// >>", then sub-folders and style files. ListStyles_Change tells the rows apart by these markers,
// so both methods must change together.
void Live::DisplayStyleList()
{
    using namespace GlobalStuff;
    zel::guard("Live.DisplayStyleList", [&] {
        ListStyles.ScrollPosition(0);
        // The NoAction calls keep the refill from being taken for a user's choice in
        // ListStyles_Change.
        ListStyles.DeleteAllRowsNoAction();
        ListStyles1.DeleteAllRowsNoAction();
        ListStyles2.DeleteAllRowsNoAction();
        // The browser's copy of its folder is the folder it lists (a style dialog may have chosen another since).
        ListStylesFolder = InitialStyleFolder;
        if (InitialStyleFolder.empty()) {
            for (const plat::FolderItem& v : plat::Volumes())
                ListStyles.AddRowNoAction(">> " + v.Name());
        } else {
            const auto folder = plat::FolderItem::FromPath(InitialStyleFolder);
            if (!folder || !folder->Directory())
                throw std::runtime_error("the style folder " + InitialStyleFolder + " does not exist");
            ListHeading.Text(PathWithSeparator(folder->AbsolutePath()));
            ListStyles.AddRowNoAction("<< Devices");
            ListStyles.InsertRowNoAction(1, "<< " + folder->Name() + " >>");
            // Each parent goes in at row 1 and pushes the nearer ones down, so walking upwards
            // still leaves the root on top. For /A/B the rows end as Devices, root, A, "<< B >>".
            for (auto p = folder->Parent(); p; p = p->Parent())
                ListStyles.InsertRowNoAction(1, "<< " + p->Name());
            std::string indent = "   ";
            // Starts at row 1 because ListStyles_Change compares row 0 with "<< Devices" exactly,
            // without indent. Each level adds three spaces: in the /A/B example the rows get 3, 6
            // and 9, and the folder's contents get 12.
            for (int row = 1; row < ListStyles.ListCount(); ++row) {
                const std::string text = ListStyles.List(row);
                ListStyles.Cell(row, 0, indent + text);
                if (text.rfind("<<", 0) == 0) indent += "   ";
            }
            // No contents have been added yet, so the last row is the current folder.
            ListStyles.SetListIndexNoAction(ListStyles.ListCount() - 1);
            OperationCanceled = false;
            std::vector<std::string> folders;
            const int n = folder->Count();
            // Folder items are counted from 1. Folders and files are collected apart so that all
            // sub-folders come before the files.
            for (int i = 1; i <= n; ++i) {
                const auto entry = folder->Item(i);
                if (!entry || !entry->Visible()) continue;
                if (entry->Directory())
                    folders.push_back(indent + ">> " + entry->DisplayName());
                else if (browserStyleExtension(entry->Name()))
                    ListStyles2.AddRowNoAction(indent + entry->DisplayName());
            }
            std::sort(folders.begin(), folders.end());
            for (const std::string& f : folders)
                ListStyles1.AddRowNoAction(f);
            for (int row = 0; row < ListStyles1.ListCount(); ++row)
                ListStyles.AddRowNoAction(ListStyles1.List(row));
            for (int row = 0; row < ListStyles2.ListCount(); ++row)
                ListStyles.AddRowNoAction(ListStyles2.List(row));
        }
        if (bRemoteConnected) {
            if (bStyleList) {
                Ghost::instance().TCPSend.Write("ss-301\n");
                RemoteShowStyleList();
            } else {
                Ghost::instance().TCPSend.Write("ss-3-1\n");
            }
        }
    });
}

// Acts on the chosen row: a volume or sub-folder opens, a parent row moves up, the current folder
// does nothing, and a remaining row is loaded as a style file. Each branch that calls
// DisplayStyleList returns at once, since the rows have been replaced and the selected index no
// longer fits them.
void Live::ListStyles_Change()
{
    using namespace GlobalStuff;
    zel::guard("Live.ListStyles.Change", [&] {
        if (ListStyles.NoAction || ListStyles.ListIndex() < 0) return;
        const int selected = ListStyles.ListIndex();
        const std::string row = ListStyles.List(selected);
        // Without "<< Devices" on top the list shows volumes, one row each in order, so the row
        // index is also the volume index.
        if (ListStyles.List(0) != "<< Devices") {
            const auto v = plat::Volume(selected);
            if (!v) return;
            InitialStyleFolder = PathWithSeparator(v->AbsolutePath());
            ListStylesFolder = InitialStyleFolder;
            DisplayStyleList();
            return;
        }
        if (browserContains(row, "<< ") && !browserContains(row, " >>")) {
            // Goes up one level for each parent row from the bottom to the chosen one. In /A/B,
            // choosing A (row 2) takes one step, from B to A; choosing the root takes two.
            // Choosing "<< Devices" takes a third step, where the root has no parent, so the
            // folder becomes empty and the volumes are listed.
            for (int r = ListStyles.ListCount() - 1; r >= selected; --r) {
                const std::string t = ListStyles.List(r);
                if (!browserContains(t, "<< ") || browserContains(t, " >>")) continue;
                const auto item = plat::FolderItem::FromPath(ListStylesFolder);
                const auto parent = item ? item->Parent() : std::nullopt;
                InitialStyleFolder = parent ? PathWithSeparator(parent->AbsolutePath()) : std::string();
                ListStylesFolder = InitialStyleFolder;
            }
            DisplayStyleList();
            return;
        }
        if (browserContains(row, ">> ") && !browserContains(row, "<< ")) {
            // The name is what follows the marker: "   >> Pop" gives "Pop". It is looked up in the
            // folder shown in the heading.
            const std::string name = row.substr(row.find(">> ") + 3);
            const auto listed = plat::FolderItem::FromPath(ListHeading.Text());
            const auto child = listed ? listed->Child(name) : std::nullopt;
            if (!child) throw std::runtime_error("no folder " + name + " in " + ListHeading.Text());
            InitialStyleFolder = PathWithSeparator(child->AbsolutePath());
            ListStylesFolder = InitialStyleFolder;
            DisplayStyleList();
            return;
        }
        if (browserContains(row, "<< ") && browserContains(row, " >>")) return;
        if (liveFileType != 0) StopPlayingAndWait();
        // The style's engine sequence is its id plus 100. Answering No goes on to load the new
        // file without saving.
        if (SmfIsDirty(CurrentStyleId + 100) == 1) {
            const plat::MsgAnswer a = plat::MsgBox("Style has been changed, do you want to save it?",
                                                   plat::MsgButtons::YesNoCancel, "Style changed");
            // Cancel, or a save dialog cancelled after Yes, keeps the changed style.
            if (a == plat::MsgAnswer::Cancel) return;
            if (a == plat::MsgAnswer::Yes && !SaveFileAs(2)) return;
        }
        // Trimming removes the row's indent. The folder must end with a separator, because the two
        // parts are simply joined.
        const std::string path = browserTrim(ListStylesFolder) + browserTrim(row);
        // Starts negative, so the current style, its file and the file type change only if
        // LoadStyle leaves an id of 0 or more.
        int32_t id = -2;
        const auto file = plat::FolderItem::FromPath(path);
        LoadStyle(file, id, -1, -1, path);
        if (id >= 0) {
            CurrentStyleId = id;
            OpenedStyleFile = file;
            liveFileType = 0;
        }
    });
}
