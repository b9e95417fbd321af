#include "documents/Documents.h"

#include "core/Errors.h"
#include "documents/InstallList.h"
#include "documents/SafeSave.h"

#include "platform/Streams.h"

#include <optional>
#include <string>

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
        text = zel::docs::readWholeFile(*file);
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

std::optional<std::string> installedVersion()
{
    if (!fDocuments) return std::nullopt;
    return firstLine(PathWithSeparator(fDocuments->AbsolutePath()) + kInstalledRecord);
}

// Whether the bundle holds the edition's data at all: its configuration file.
bool bundleHoldsData()
{
    if (!fStartFolder) return false;
    return FileExists(plat::FolderItem::FromPath(PathWithSeparator(fStartFolder->AbsolutePath()) + "Files" +
                                                 PathSeparator() + CfgFileName));
}

// Copies one file into the target folder. An existing target is replaced only when replace is set (an
// update); otherwise it is the user's and stays. False when the copy was wanted but failed.
bool installOne(const std::string& name, const FileRef& sourceFolder, const std::string& targetFolderPath, bool replace)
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
        if (target.Exists() && !replace) {
            ok = true;
            return;
        }
        zel::docs::saveDocument(target, zel::docs::readWholeFile(source));
        ok = true;
    });
    return ok;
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
    return installOne(name, sourceFolder, targetFolderPath, true);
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
        // be installed from it. A data folder installed from an older bundle is updated (its files of the same
        // names are replaced); in a folder without a record the files that are there are the user's and stay.
        const std::string version = bundleVersion();
        const std::optional<std::string> installed = installedVersion();
        const bool update = installed && CompareVersions(*installed, version) < 0;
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
                if (!installOne(name, source, targetPath(group.folder), update)) complete = false;
        }
        // The record is written only when every file is in place: an installation that stopped runs again.
        if (!complete) {
            LogLine(1, "Global.FirstSessionInstall: some files were not installed; the next start tries again");
            return;
        }
        zel::docs::saveDocument(itemAt(dataPath() + kInstalledRecord), version + "\n");
        LogLine(1, "Global.FirstSessionInstall: the data folder holds the files of the application bundle " +
                       (version.empty() ? std::string("without a version") : "version " + version));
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
