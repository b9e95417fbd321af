/*
 * Finds a stored file by its path first and by its save information second, then refreshes the
 * other of the two.
 */
#include "documents/Documents.h"

#include "core/Errors.h"

namespace GlobalStuff {

FileRef GetFolderItemWithSaveInfo(std::string& path, std::string& saveInfo)
{
    FileRef result;
    zel::guard("Global.GetFolderItemWithSaveInfo", [&] {
        const FileRef atPath = plat::FolderItem::FromPath(path);
        if (FileExists(atPath)) {
            saveInfo = atPath->SaveInfo();
            result = atPath;
            return;
        }
        const FileRef found = saveInfo.empty() ? FileRef() : plat::FolderItem::FromSaveInfo(saveInfo);
        // A folder's path gets a closing separator; when nothing exists, path keeps its old text.
        if (FileExists(found))
            path = found->Directory() ? PathWithSeparator(found->AbsolutePath()) : found->AbsolutePath();
        result = found;
    });
    return result;
}

} // namespace GlobalStuff
