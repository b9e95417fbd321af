#include "documents/Documents.h"

#include "core/Errors.h"
#include "documents/InstallList.h"
#include "documents/InstalledRecord.h"
#include "documents/SafeSave.h"

#include "platform/Dialogs.h"
#include "platform/SafeWrite.h"
#include "platform/Streams.h"

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace GlobalStuff {

namespace {

// The bundle's version is the first line of "Version" in its "Contents" folder; the data folder's record of
// the bundle it was installed from is the first line of kInstalledRecord.
const char* const kBundleVersion = "Version";
const char* const kInstalledRecord = "installed.txt";

plat::FolderItem itemAt(const std::string& path)
{
    const FileRef item = plat::FolderItem::FromPath(path);
    if (!item) throw zel::NilObjectException("no file reference for " + path);
    return *item;
}

plat::FolderItem bundleFolder(const std::string& name)
{
    if (!fStartFolder) throw zel::NilObjectException("fStartFolder");
    return itemAt(PathWithSeparator(fStartFolder->AbsolutePath()) + name + PathSeparator());
}

std::string dataPath()
{
    if (!fDocuments) throw zel::NilObjectException("fDocuments");
    return PathWithSeparator(fDocuments->AbsolutePath());
}

std::string targetPath(const std::string& folder)
{
    const std::string data = dataPath();
    return folder == "Files" ? data : data + folder + PathSeparator();
}

// The first line of a small text file, blanks trimmed; nothing when it is missing or unreadable.
std::optional<std::string> firstLine(const std::string& path)
{
    const FileRef file = plat::FolderItem::FromPath(path);
    if (!file || !file->Exists() || file->Directory()) return std::nullopt;
    std::string text;
    try {
        text = zel::docs::readWholeFile(*file, zel::docs::kMaxInstalledRecordBytes);
    } catch (const plat::IOException&) {
        return std::nullopt;
    }
    text = text.substr(0, text.find_first_of("\r\n"));
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string bundleVersion()
{
    if (!fStartFolder) return {};
    return firstLine(PathWithSeparator(fStartFolder->AbsolutePath()) + kBundleVersion).value_or("");
}

// Whether the bundle holds the edition's data at all: its configuration file.
bool bundleHoldsData()
{
    if (!fStartFolder) return false;
    return FileExists(plat::FolderItem::FromPath(PathWithSeparator(fStartFolder->AbsolutePath()) + "Files" +
                                                 PathSeparator() + CfgFileName));
}

// The data folder's record as an installation finds it.
struct FoundRecord
{
    enum Kind { None, Unreadable, Read } kind = None; // no record (a first installation), one that cannot be read
    zel::docs::InstalledRecord record;                // Read: what it holds; otherwise empty
};

// The data folder's record. One that cannot be read (a folder, beyond kMaxInstalledRecordBytes, not a record's
// text) holds no version and no sums.
FoundRecord installedRecord()
{
    FoundRecord found;
    if (!fDocuments) return found;
    const FileRef file = plat::FolderItem::FromPath(dataPath() + kInstalledRecord);
    if (!file || !file->Exists()) return found;
    found.kind = FoundRecord::Unreadable;
    std::string why;
    try {
        if (file->Directory()) throw plat::IOException("it is a folder");
        const std::string text = zel::docs::readWholeFile(*file, zel::docs::kMaxInstalledRecordBytes);
        if (zel::docs::isInstalledRecordText(text)) {
            found.kind = FoundRecord::Read;
            found.record = zel::docs::readInstalledRecord(text);
            return found;
        }
        why = "it holds no record";
    } catch (const plat::IOException& e) {
        why = e.what();
    }
    LogLine(1, "Global.FirstSessionInstall: the record " + file->AbsolutePath() + " cannot be read (" + why +
                   "); the installation takes every file that differs from the bundle's for the user's");
    return found;
}

std::optional<std::string> installedVersion()
{
    const FoundRecord found = installedRecord();
    if (found.kind != FoundRecord::Read) return std::nullopt;
    return found.record.version;
}

// "Jazz.sty" -> "Jazz (version 3.2).sty"; the n-th such name when earlier ones are taken.
std::string besideName(const std::string& name, const std::string& version, int n)
{
    const auto dot = name.rfind('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    const std::string ext = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
    std::string mark = version.empty() ? "new" : "version " + version;
    if (n > 1) mark += ", " + std::to_string(n);
    return stem + " (" + mark + ")" + ext;
}

// How an installation treats the files the data folder already has.
struct InstallRun
{
    bool update = false;                                   // a newer bundle over an installed folder
    const zel::docs::InstalledRecord* old = nullptr;       // the record of the last installation (an update only)
    std::string version;                                   // the bundle's
    zel::docs::InstalledRecord record;                     // what this installation leaves in place
    std::vector<std::pair<std::string, std::string>> kept; // the user's file, the new copy beside it
};

// Installs one file of the bundle into the target folder. A missing target gets the bundle's bytes. A target
// that is there is the user's and stays, except at an update when its bytes are still those the last
// installation wrote: then it is replaced. A kept file that differs from the bundle's gets the bundle's copy
// beside it (an update only), unless the bundle's bytes are those the last installation wrote: the bundle
// brings nothing new for it. False when a copy was wanted but failed.
bool installOne(const std::string& name, const FileRef& sourceFolder, const std::string& targetFolderPath,
                const std::string& key, InstallRun* run)
{
    bool ok = false;
    zel::guard("Global.MoveFile", [&] {
        if (!sourceFolder) throw zel::NilObjectException("source folder");
        const plat::FolderItem folder = itemAt(targetFolderPath);
        if (!FileExists(folder) && !folder.CreateAsFolder())
            throw plat::IOException("cannot make the folder " + folder.AbsolutePath() + ": " + folder.LastError());
        const plat::FolderItem source = itemAt(PathWithSeparator(sourceFolder->AbsolutePath()) + name);
        const plat::FolderItem target = itemAt(PathWithSeparator(folder.AbsolutePath()) + name);
        if (!source.Exists() || source.Directory()) {
            LogLine(1,
                    "Global.MoveFile: " + source.AbsolutePath() + " is not in the application bundle; not installed");
            ok = true; // nothing that a later start could do better
            return;
        }
        const std::string bytes = zel::docs::readWholeFile(source);
        const std::string sum = zel::docs::contentSum(bytes);
        if (!run || !target.Exists()) {
            zel::docs::saveDocument(target, bytes);
            if (run) run->record.sums[key] = sum;
            ok = true;
            return;
        }
        const std::string present = zel::docs::contentSum(zel::docs::readWholeFile(target));
        if (present == sum) { // already the bundle's bytes
            run->record.sums[key] = sum;
            ok = true;
            return;
        }
        if (!run->update) { // a folder without a record: what is there is the user's
            ok = true;
            return;
        }
        const auto recorded = run->old->sums.find(key);
        if (recorded != run->old->sums.end() && recorded->second == present) {
            zel::docs::saveDocument(target, bytes); // unchanged since the last installation wrote it
            run->record.sums[key] = sum;
            ok = true;
            return;
        }
        if (recorded != run->old->sums.end() && recorded->second == sum) {
            // The bundle brings the file the last installation wrote: nothing new for it, the user's stays.
            run->record.sums[key] = sum;
            ok = true;
            return;
        }
        // The user's file stays; the bundle's copy goes beside it (a copy an earlier start made serves again).
        for (int n = 1; n < 1000; ++n) {
            const plat::FolderItem copy =
                itemAt(PathWithSeparator(folder.AbsolutePath()) + besideName(name, run->version, n));
            if (copy.Exists() && (copy.Directory() || zel::docs::contentSum(zel::docs::readWholeFile(copy)) != sum))
                continue;
            if (!copy.Exists()) zel::docs::saveDocument(copy, bytes);
            // The record names the bundle's copy: a user who takes it over gets the next update's.
            run->record.sums[key] = sum;
            run->kept.emplace_back(target.AbsolutePath(), copy.AbsolutePath());
            LogLine(1, "Global.FirstSessionInstall: " + target.AbsolutePath() +
                           " was changed since it was installed and is kept; the new version is " +
                           copy.AbsolutePath());
            ok = true;
            return;
        }
        throw plat::IOException("no free name beside " + target.AbsolutePath());
    });
    return ok;
}

// Tells the user once which files of theirs an update kept and where the bundle's copies are.
void tellKept(const std::vector<std::pair<std::string, std::string>>& kept)
{
    if (kept.empty()) return;
    constexpr std::size_t kListed = 12;
    std::string list;
    for (std::size_t i = 0; i < kept.size() && i < kListed; ++i)
        list += "\n" + kept[i].first + "\n    new version: " + kept[i].second;
    if (kept.size() > kListed) list += "\n... and " + std::to_string(kept.size() - kListed) + " more (see the log).";
    plat::MsgBox("This version of " + ProductName + " brings new versions of " + std::to_string(kept.size()) +
                 (kept.size() == 1 ? " file" : " files") +
                 " that you have changed. Your files are kept as they are; each new version is beside its file:\n" +
                 list);
}

} // namespace

int CompareVersions(const std::string& a, const std::string& b)
{
    std::size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        auto part = [](const std::string& s, std::size_t& at) {
            long value = 0;
            while (at < s.size() && s[at] >= '0' && s[at] <= '9') {
                if (value < 100000000) value = value * 10 + (s[at] - '0');
                ++at;
            }
            while (at < s.size() && s[at] != '.')
                ++at; // a suffix of a part does not count
            if (at < s.size()) ++at;
            return value;
        };
        const long x = part(a, i);
        const long y = part(b, j);
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

bool MoveFile(const std::string& name, const FileRef& sourceFolder, const std::string& targetFolderPath)
{
    return installOne(name, sourceFolder, targetFolderPath, name, nullptr);
}

void FirstSessionInstall()
{
    zel::guard("Global.FirstSessionInstall", [] {
        const FileRef files = bundleFolder("Files");
        const FileRef styles = bundleFolder("Styles");
        const FileRef midi = bundleFolder("MIDI files");
        const FileRef songs = bundleFolder("Songs");
        const auto list = zel::docs::installList(ProductCode, CfgFileName, InsFileName);
        if (list.empty()) return;

        // The bundle's files are copied and stay where they are, so that every user and every data folder can
        // be installed from it. In a folder without a record the files that are there are the user's and stay.
        // A folder installed from an older bundle is updated: a file still as the last installation wrote it is
        // replaced, a file the user changed stays and gets the new version beside it.
        // A record that cannot be read is one without sums: every file that differs from the bundle's is kept.
        InstallRun run;
        run.version = bundleVersion();
        const FoundRecord old = installedRecord();
        run.update = old.kind == FoundRecord::Unreadable ||
                     (old.kind == FoundRecord::Read && CompareVersions(old.record.version, run.version) < 0);
        if (run.update) run.old = &old.record;
        run.record.version = run.version;
        if (old.kind == FoundRecord::Read && !run.update)
            run.record.sums = old.record.sums; // installed again from the same bundle
        bool complete = true;
        for (const zel::docs::InstallGroup& group : list) {
            const FileRef source = group.folder == "Files"        ? files
                                   : group.folder == "Styles"     ? styles
                                   : group.folder == "MIDI files" ? midi
                                                                  : songs;
            if (!FileExists(source)) {
                LogLine(1, "Global.FirstSessionInstall: the application bundle has no folder " +
                               source->AbsolutePath() + "; its files are not installed");
                continue;
            }
            for (const std::string& name : group.files)
                if (!installOne(name, source, targetPath(group.folder), group.folder + "/" + name, &run))
                    complete = false;
        }
        // The record is written only when every file is in place: an installation that stopped runs again.
        if (!complete) {
            LogLine(1, "Global.FirstSessionInstall: some files were not installed; the next start tries again");
            return;
        }
        try {
            zel::docs::saveDocument(itemAt(dataPath() + kInstalledRecord), zel::docs::installedRecordText(run.record));
            LogLine(1, "Global.FirstSessionInstall: the data folder holds the files of the application bundle " +
                           (run.version.empty() ? std::string("without a version") : "version " + run.version));
        } catch (const plat::IOException& e) {
            // The files are in place and the user is told of the kept ones; the next start installs again.
            LogLine(1, "Global.FirstSessionInstall: the record cannot be written; the next start installs again: " +
                           std::string(e.what()));
        }
        tellKept(run.kept);
    });
}

void RecordConfigurationAsInstalled()
{
    zel::guard("Global.RecordConfigurationAsInstalled", [] {
        if (!fDocuments || CfgFileName.empty()) return;
        FoundRecord found = installedRecord();
        if (found.kind != FoundRecord::Read) {
            LogLine(1, "Global.RecordConfigurationAsInstalled: the data folder has no record that can be read; " +
                           CfgFileName + " counts as the user's at an update");
            return;
        }
        std::string key;
        for (const zel::docs::InstallGroup& group : zel::docs::installList(ProductCode, CfgFileName, InsFileName))
            for (const std::string& name : group.files)
                if (name == CfgFileName && targetPath(group.folder) == dataPath()) key = group.folder + "/" + name;
        if (key.empty()) return; // not installed: nothing for an update to replace
        const std::string sum = zel::docs::contentSum(
            zel::docs::readWholeFile(itemAt(dataPath() + CfgFileName), zel::docs::kMaxConfigurationBytes));
        std::string& recorded = found.record.sums[key];
        if (recorded == sum) return;
        recorded = sum;
        zel::docs::saveDocument(itemAt(dataPath() + kInstalledRecord), zel::docs::installedRecordText(found.record));
    });
}

void RemoveStaleTemporaries()
{
    zel::guard("Global.RemoveStaleTemporaries", [] {
        if (!fDocuments) return;
        std::set<std::string> folders;
        for (const zel::docs::InstallGroup& group : zel::docs::installList(ProductCode, CfgFileName, InsFileName)) {
            std::string folder = targetPath(group.folder);
            if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
            folders.insert(folder);
        }
        for (const std::string& folder : folders)
            if (const int removed = plat::removeStaleTemporaryFiles(folder); removed > 0)
                LogLine(1, "Global.RemoveStaleTemporaries: removed " + std::to_string(removed) +
                               " new file(s) of saves that never finished from " + folder);
    });
}

bool FirstSessionInstallPending()
{
    bool pending = false;
    zel::guard("Global.FirstSessionInstallPending", [&] {
        if (!bundleHoldsData()) return;
        if (zel::docs::installList(ProductCode, CfgFileName, InsFileName).empty()) {
            pending = true; // an edition without data: the installation does nothing
            return;
        }
        const std::optional<std::string> installed = installedVersion();
        pending = !installed || CompareVersions(*installed, bundleVersion()) < 0;
    });
    return pending;
}

} // namespace GlobalStuff
