#include "documents/Documents.h"

#include "core/Errors.h"
#include "documents/InstallList.h"
#include "documents/SafeSave.h"

#include "platform/Streams.h"

namespace GlobalStuff {

namespace {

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

std::string targetPath(const std::string& folder)
{
    if (!fDocuments) throw zel::NilObjectException("fDocuments");
    const std::string data = PathWithSeparator(fDocuments->AbsolutePath());
    return folder == "Files" ? data : data + folder + PathSeparator();
}

// Copies one file into the target folder and, when removeSource is set, removes the bundle's file once the
// copy is complete. A missing source leaves the target alone.
bool moveOne(const std::string& name, const FileRef& sourceFolder, const std::string& targetFolderPath,
             bool removeSource)
{
    bool moved = false;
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
            return;
        }
        zel::docs::saveDocument(target, zel::docs::readWholeFile(source));
        moved = true;
        if (removeSource && !source.Delete())
            LogLine(1, "Global.MoveFile: " + name +
                           " was installed but cannot be removed from the bundle: " + source.LastError());
    });
    return moved;
}

} // namespace

bool MoveFile(const std::string& name, const FileRef& sourceFolder, const std::string& targetFolderPath)
{
    return moveOne(name, sourceFolder, targetFolderPath, true);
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

        // The configuration file in the bundle marks a pending installation: it is copied first (which makes
        // the data folder) but leaves the bundle only at the end, so that an interrupted installation runs
        // again at the next start. Files already moved are no longer in the bundle and are left alone then.
        bool cfgCopied = false;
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
            for (const std::string& name : group.files) {
                if (group.folder == "Files" && name == CfgFileName)
                    cfgCopied = moveOne(name, source, targetPath(group.folder), false);
                else
                    MoveFile(name, source, targetPath(group.folder));
            }
            if (group.removeFolder) {
                // Only an emptied folder goes: a file that could not be moved stays for the next start.
                if (source->Count() == 0) {
                    if (!source->Delete())
                        LogLine(1, "Global.FirstSessionInstall: cannot remove " + source->AbsolutePath() + ": " +
                                       source->LastError());
                } else {
                    LogLine(1,
                            "Global.FirstSessionInstall: " + source->AbsolutePath() + " still holds files; it is kept");
                }
            }
        }
        if (cfgCopied) {
            const plat::FolderItem cfg = itemAt(PathWithSeparator(files->AbsolutePath()) + CfgFileName);
            if (!cfg.Delete())
                LogLine(1, "Global.FirstSessionInstall: cannot remove " + cfg.AbsolutePath() + ": " + cfg.LastError());
        }
    });
}

bool FirstSessionInstallPending()
{
    bool pending = false;
    zel::guard("Global.FirstSessionInstallPending", [&] {
        if (!fStartFolder) return;
        const std::string contents = PathWithSeparator(fStartFolder->AbsolutePath());
        if (FileExists(plat::FolderItem::FromPath(contents + "Files" + PathSeparator() + CfgFileName))) {
            pending = true;
            return;
        }
        for (const zel::docs::InstallGroup& group : zel::docs::installList(ProductCode, CfgFileName, InsFileName))
            for (const std::string& name : group.files)
                if (FileExists(plat::FolderItem::FromPath(contents + group.folder + PathSeparator() + name))) {
                    pending = true;
                    return;
                }
    });
    return pending;
}

} // namespace GlobalStuff
