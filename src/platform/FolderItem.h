#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace plat {

// A reference to a file or folder by its absolute path; the item need not exist. Paths are byte strings
// with "/" separators (UTF-8 as the program writes them). A folder path may end with "/"; the reference keeps
// the path without it (except for the root "/").
//
// File operations return false on failure and leave a description in LastError(); they never throw.
class FolderItem
{
  public:
    // The item at an absolute path ("/" first); nothing for an empty or relative path. "." and ".." parts
    // are resolved by text.
    static std::optional<FolderItem> FromPath(const std::string& absolutePath);

    std::string AbsolutePath() const { return path_; }
    std::string Name() const;        // the last part of the path; "/" for the root
    std::string DisplayName() const; // the name as shown to the user (the same as Name here)
    // The text after the last "." of the name (without the dot); empty when there is none or the name only
    // starts with a dot.
    std::string Extension() const;

    bool Exists() const;
    bool Directory() const;      // an existing folder (a link to a folder counts)
    bool Visible() const;        // names that start with "." are hidden
    std::int64_t Length() const; // bytes of an existing file; 0 for folders and missing items
    std::optional<std::chrono::system_clock::time_point> ModificationDate() const;

    // The child of that name; nothing for a name that is empty, ".", ".." or contains "/".
    std::optional<FolderItem> Child(const std::string& name) const;
    // The folder that holds the item; nothing for the root and for the top folder of a volume (see Volume).
    std::optional<FolderItem> Parent() const;

    // Number of items in the folder, hidden ones included; 0 for a file or a missing folder. Takes a fresh
    // listing of the folder, which Item() then follows.
    int Count() const;
    // Item i of the folder, counted from 1, in the folder's order: by name without regard to case (names
    // equal that way in byte order). Follows the listing of the last Count(); reads the folder when there was
    // none. Nothing when i is out of range.
    std::optional<FolderItem> Item(int i) const;
    // All items, in the same order.
    std::vector<FolderItem> Items() const;

    // Creates the folder (its parent must exist). False when it cannot, also when the item exists already.
    bool CreateAsFolder() const;
    // Copies this file (or a folder, with all it holds) into the folder dest, keeping the name; when dest is
    // not an existing folder, dest is the path of the copy. An existing target file is replaced.
    bool CopyFileTo(const FolderItem& dest) const;
    // Moves this item into the folder dest (or to the path dest when dest is not an existing folder). Across
    // file systems the item is copied and the original deleted.
    bool MoveFileTo(const FolderItem& dest) const;
    // Deletes the file, or the folder with all it holds.
    bool Delete() const;
    std::string LastError() const { return lastError_; }

    // Save information: opaque bytes that find this existing item again, also after it was moved or renamed
    // near where it was, and that tell whether a file at the stored place is still the same file. Empty for
    // an item that does not exist.
    std::string SaveInfo() const;
    // The item that save information leads to: the item at the stored path when it is still the same item,
    // else the same item found by its identity in the stored folder or near it, else the item at the stored
    // path (which then may not exist or be another file). Nothing for bytes that are not save information.
    static std::optional<FolderItem> FromSaveInfo(const std::string& saveInfo);

    enum class Identity {
        Same,     // the same file, unchanged
        Modified, // the same file, changed in place (other size or modification time)
        Replaced, // another file or folder now stands at this place
        Missing,  // nothing exists at this place
        Invalid,  // the bytes are not save information
    };
    // Compares this item with the item that saveInfo was made from.
    Identity CheckSaveInfo(const std::string& saveInfo) const;

    friend bool operator==(const FolderItem& a, const FolderItem& b) { return a.path_ == b.path_; }

  private:
    explicit FolderItem(std::string normalizedPath) : path_(std::move(normalizedPath)) {}
    std::vector<FolderItem> readListing() const;
    bool fail(const std::string& what) const;

    std::string path_;
    mutable std::shared_ptr<const std::vector<FolderItem>> listing_;
    mutable std::string lastError_;
};

// A bare name gives the item of that name in the application's folder; an absolute path gives that item.
// Nothing for an empty text or a relative path with folders in it.
std::optional<FolderItem> GetFolderItem(const std::string& nameOrPath);

// Whether a path names a regular file (a link to one counts); false for folders, other special files and
// missing items.
bool IsFile(const std::string& path);
// The text after the last "." of a path's last part, without the dot; empty when there is none. Unlike
// FolderItem::Extension, a name that only starts with a dot (".png") has one.
std::string FileSuffix(const std::string& path);

// Mounted volumes a user browses, in a fixed order: the file-system root "/", the home folder, then the mount
// points under /media, /media/<user>, /run/media/<user> and /mnt, each group sorted by name. Counted from 0.
int VolumeCount();
std::optional<FolderItem> Volume(int i);
std::vector<FolderItem> Volumes();

namespace SpecialFolder {
// The user's Documents folder as the desktop reports it; it may not exist (the caller decides). Nothing
// when no home folder is known.
std::optional<FolderItem> Documents();
// The folder that holds the program's executable.
FolderItem ApplicationFolder();
// The folder for temporary files.
FolderItem Temporary();
} // namespace SpecialFolder

} // namespace plat
