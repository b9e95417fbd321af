/*
 * Works on files and folders through absolute paths held as normalized text, using Linux system
 * calls, std::filesystem and Qt. FromPath and Child refuse texts that make no usable path, and the
 * other methods use path_ without checking it again. Save information is a path plus a DiskId:
 * SaveInfo packs it, and FromSaveInfo and CheckSaveInfo unpack it and compare it with what statx
 * reports now. Create, copy, move and delete clear lastError_ first and report failures through
 * fail(). Parent() asks Volumes() where to stop climbing, so Volumes() must not call Parent().
 */
#include "platform/FolderItem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace plat {

namespace {

QString toQString(const std::string& path)
{
    return QFile::decodeName(QByteArray(path.data(), qsizetype(path.size())));
}

std::string fromQString(const QString& path)
{
    const QByteArray b = QFile::encodeName(path);
    return std::string(b.constData(), std::size_t(b.size()));
}

// Gives a path one spelling, which operator==, the prefix tests of copy and move and the lookups
// in Volumes() depend on. It works on the text alone: "/a/./b/../c/" becomes "/a/c/" and then
// "/a/c".
std::string normalize(const std::string& path)
{
    std::string p = fs::path(path).lexically_normal().string();
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    // "//" at the start may stay after normalising; one separator is the root here.
    while (p.size() > 1 && p[0] == '/' && p[1] == '/')
        p.erase(0, 1);
    return p;
}

std::string errnoText(int err)
{
    return std::strerror(err);
}

// What identifies an item on disk.
struct DiskId
{
    std::uint8_t kind = 0; // 1 file, 2 folder
    std::uint64_t dev = 0;
    std::uint64_t ino = 0;
    std::int64_t size = 0;
    std::int64_t mtimeNs = 0;
    std::int64_t btimeNs = 0; // 0 when the file system does not report it
};

// Follows links, so a link has the identity of its target, and a link without a target gives
// false. On false, id is left as it was.
bool identityOf(const std::string& path, DiskId& id)
{
    struct statx sx
    {
    };
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return false;
    // Whatever is not a folder counts as kind 1, devices and sockets too.
    id.kind = S_ISDIR(sx.stx_mode) ? 2 : 1;
    // Joined into one number so that findByIdentity can compare it with the st_dev of lstat.
    id.dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    id.ino = sx.stx_ino;
    id.size = id.kind == 1 ? std::int64_t(sx.stx_size) : 0;
    // Seconds and nanoseconds in one number: 2 s and 5 ns give 2000000005.
    id.mtimeNs = std::int64_t(sx.stx_mtime.tv_sec) * 1000000000 + sx.stx_mtime.tv_nsec;
    id.btimeNs =
        (sx.stx_mask & STATX_BTIME) ? std::int64_t(sx.stx_btime.tv_sec) * 1000000000 + sx.stx_btime.tv_nsec : 0;
    return true;
}

// A file system may give the inode number of a deleted file to a new one; the creation time tells
// the two apart when both sides know it. Size and modification time are left to CheckSaveInfo,
// because an edit in place changes them.
bool sameItem(const DiskId& a, const DiskId& b)
{
    if (a.kind != b.kind || a.dev != b.dev || a.ino != b.ino) return false;
    return a.btimeNs == 0 || b.btimeNs == 0 || a.btimeNs == b.btimeNs;
}

// Has no closing zero byte, so its length 4 is passed wherever it is used.
constexpr char kMagic[4] = {'Z', 'S', 'I', '1'};
// 49 bytes stand before the path. The offsets in decodeSaveInfo (5, 13, 21, 29, 37, 45) follow the
// same layout, so a field added or moved in encodeSaveInfo must change here and there too.
constexpr std::size_t kHeader = 4 + 1 + 5 * 8 + 4;

// Writes the lowest byte first on every machine: 0x0102 in 2 bytes gives 02 01. With bytes above 8
// the shift would pass the width of v.
void put(std::string& out, std::uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += char((v >> (8 * i)) & 0xFF);
}

// Reverses put(). The range is not checked, so the caller must make sure that at + bytes lies
// within in.
std::uint64_t get(const std::string& in, std::size_t at, int bytes)
{
    std::uint64_t v = 0;
    // Without the cast, a byte from 0x80 up would be sign-extended where char is signed and set
    // all higher bits of v.
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(in[at + std::size_t(i)]);
    return v;
}

std::string encodeSaveInfo(const std::string& path, const DiskId& id)
{
    std::string out(kMagic, 4);
    out += char(id.kind);
    put(out, id.dev, 8);
    put(out, id.ino, 8);
    put(out, std::uint64_t(id.size), 8);
    put(out, std::uint64_t(id.mtimeNs), 8);
    put(out, std::uint64_t(id.btimeNs), 8);
    put(out, path.size(), 4);
    out += path;
    return out;
}

// path and id mean something only when this returns true, since id is filled while later checks
// can still fail.
bool decodeSaveInfo(const std::string& in, std::string& path, DiskId& id)
{
    // The size comes first because the reads of the header below do not test bounds.
    if (in.size() < kHeader || in.compare(0, 4, kMagic, 4) != 0) return false;
    id.kind = std::uint8_t(in[4]);
    if (id.kind != 1 && id.kind != 2) return false;
    id.dev = get(in, 5, 8);
    id.ino = get(in, 13, 8);
    id.size = std::int64_t(get(in, 21, 8));
    id.mtimeNs = std::int64_t(get(in, 29, 8));
    id.btimeNs = std::int64_t(get(in, 37, 8));
    const std::uint64_t len = get(in, 45, 4);
    // The path must fill the rest exactly: for "/a/b" the length is 4 and the whole is 53 bytes.
    // Bytes cut short or added at the end fail here.
    if (len != in.size() - kHeader || len == 0) return false;
    path = in.substr(kHeader);
    return path[0] == '/' && path.find('\0') == std::string::npos;
}

// Looks for the item with identity id under the folder start, breadth first, on the same device, not
// following links, reading at most budget entries in all.
std::optional<std::string> findByIdentity(const std::string& start, const DiskId& id, int maxDepth, long& budget)
{
    // The number beside each folder is its level below start. With maxDepth 1 only the entries of
    // start are read, with 2 those of its direct subfolders as well; start itself is not compared.
    std::deque<std::pair<std::string, int>> queue{{start, 0}};
    while (!queue.empty() && budget > 0) {
        // A copy, not a reference, because pop_front() destroys the queue's element.
        auto [dir, depth] = queue.front();
        queue.pop_front();
        std::error_code ec;
        // A folder that cannot be read sets ec, which ends its loop only; the search goes on with
        // the next one in the queue.
        fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
        for (; !ec && it != fs::directory_iterator() && budget > 0; it.increment(ec)) {
            --budget;
            const std::string p = it->path().string();
            struct stat st
            {
            };
            if (::lstat(p.c_str(), &st) != 0) continue;
            // The numbers from lstat sort out nearly all entries; statx is asked only on a hit, to
            // compare kind and creation time as well.
            if (std::uint64_t(st.st_dev) == id.dev && std::uint64_t(st.st_ino) == id.ino) {
                DiskId found;
                if (identityOf(p, found) && sameItem(found, id)) return p;
            }
            if (S_ISDIR(st.st_mode) && std::uint64_t(st.st_dev) == id.dev && depth + 1 < maxDepth)
                queue.emplace_back(p, depth + 1);
        }
    }
    return std::nullopt;
}

std::string userName()
{
    // The account name of the effective user comes first, the environment second. The result may
    // be empty, which Volumes() tests before it builds paths with it.
    if (const passwd* pw = ::getpwuid(::geteuid()); pw != nullptr && pw->pw_name != nullptr) return pw->pw_name;
    return qEnvironmentVariable("USER").toStdString();
}

// Whether a path can be one of Volumes(): the root, the home folder or a folder where volumes are mounted. Any other
// path is none, without the mounts being read.
bool couldBeVolume(const std::string& path)
{
    // The test for the slash keeps "/mnt2" from counting as a path under "/mnt".
    const auto under = [&path](std::string_view dir) {
        return path.size() > dir.size() && path.starts_with(dir) && path[dir.size()] == '/';
    };
    return path == "/" || path == "/mnt" || under("/mnt") || under("/media") || under("/run/media") ||
           path == normalize(fromQString(QDir::homePath()));
}

// Mount points listed by the kernel, with the escapes of /proc/self/mounts undone.
std::vector<std::string> mountPoints()
{
    std::vector<std::string> out;
    std::ifstream in("/proc/self/mounts");
    std::string line;
    while (std::getline(in, line)) {
        const auto a = line.find(' ');
        if (a == std::string::npos) continue;
        // The mount point is the second field. Blanks inside it are written as escapes, so the
        // next blank does end it.
        const auto b = line.find(' ', a + 1);
        const std::string raw = line.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
        std::string mp;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '\\' && i + 3 < raw.size() && raw[i + 1] >= '0' && raw[i + 1] <= '3') {
                // Three octal digits make one byte: "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a blank.
                mp += char((raw[i + 1] - '0') * 64 + (raw[i + 2] - '0') * 8 + (raw[i + 3] - '0'));
                i += 3;
            } else {
                mp += raw[i];
            }
        }
        out.push_back(mp);
    }
    return out;
}

// Names equal without regard to case fall back to byte order, so "A.txt" (65) comes before "a.txt"
// (97) and two different names never tie.
bool lessByName(const std::string& a, const std::string& b)
{
    const int c = QString::compare(QString::fromUtf8(a.data(), qsizetype(a.size())),
                                   QString::fromUtf8(b.data(), qsizetype(b.size())), Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

std::string nameOf(const std::string& path)
{
    if (path == "/") return "/";
    return path.substr(path.rfind('/') + 1);
}

bool copyOneFile(const std::string& from, const std::string& to, std::string& error)
{
    QFile src(toQString(from));
    if (!src.open(QIODevice::ReadOnly)) {
        error = "cannot read " + from + ": " + src.errorString().toStdString();
        return false;
    }
    // The copy is written beside the target and renamed over it, so an existing target stays whole on failure.
    QSaveFile dst(toQString(to));
    if (!dst.open(QIODevice::WriteOnly)) {
        error = "cannot write " + to + ": " + dst.errorString().toStdString();
        return false;
    }
    char buf[65536];
    for (;;) {
        const qint64 n = src.read(buf, sizeof buf);
        if (n < 0) {
            error = "cannot read " + from + ": " + src.errorString().toStdString();
            dst.cancelWriting();
            return false;
        }
        if (n == 0) break;
        if (dst.write(buf, n) != n) {
            error = "cannot write " + to + ": " + dst.errorString().toStdString();
            dst.cancelWriting();
            return false;
        }
    }
    // The target changes only here. A write error that showed up late also makes commit() fail.
    if (!dst.commit()) {
        error = "cannot write " + to + ": " + dst.errorString().toStdString();
        return false;
    }
    std::error_code ec;
    // A failure to carry over the permissions is not reported; the copy still counts as done.
    fs::permissions(to, fs::status(from, ec).permissions(), ec);
    return true;
}

// Copies a link as a link, a file through copyOneFile and a folder entry by entry. It stops at the
// first error and leaves what was copied so far. A folder already at the target is filled, and
// entries that only it has stay.
bool copyTree(const std::string& from, const std::string& to, std::string& error)
{
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(from, ec);
    if (ec) {
        error = "cannot read " + from + ": " + ec.message();
        return false;
    }
    if (fs::is_symlink(st)) {
        // copy_symlink does not replace an existing entry, so that goes first. If it could not be
        // removed, the copy fails and sets ec.
        fs::remove(to, ec);
        fs::copy_symlink(from, to, ec);
        if (ec) error = "cannot copy " + from + ": " + ec.message();
        return !ec;
    }
    if (!fs::is_directory(st)) return copyOneFile(from, to, error);
    if (!fs::is_directory(to, ec) && !fs::create_directory(to, ec)) {
        error = "cannot create " + to + ": " + ec.message();
        return false;
    }
    // The names are gathered first so that the folder is closed before the recursion; open folders
    // would otherwise pile up with the depth.
    std::vector<std::string> names;
    for (fs::directory_iterator it(from, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        names.push_back(it->path().filename().string());
    if (ec) {
        error = "cannot read " + from + ": " + ec.message();
        return false;
    }
    for (const std::string& n : names)
        if (!copyTree(from + "/" + n, to + "/" + n, error)) return false;
    return true;
}

} // namespace

std::optional<FolderItem> FolderItem::FromPath(const std::string& absolutePath)
{
    // A zero byte would end the path early in c_str(), and system calls would then act on another
    // item.
    if (absolutePath.empty() || absolutePath[0] != '/' || absolutePath.find('\0') != std::string::npos)
        return std::nullopt;
    return FolderItem(normalize(absolutePath));
}

std::string FolderItem::Name() const
{
    return nameOf(path_);
}

std::string FolderItem::DisplayName() const
{
    return Name();
}

// "song.tar.gz" gives "gz", while "song." and ".png" give an empty text.
std::string FolderItem::Extension() const
{
    const std::string n = Name();
    const auto dot = n.rfind('.');
    if (dot == std::string::npos || dot == 0 || n == "/") return {};
    return n.substr(dot + 1);
}

bool FolderItem::Exists() const
{
    struct stat st
    {
    };
    // stat fails for a link whose target is gone; lstat still finds the link, so it counts as
    // existing.
    return ::stat(path_.c_str(), &st) == 0 || ::lstat(path_.c_str(), &st) == 0;
}

bool FolderItem::Directory() const
{
    struct stat st
    {
    };
    return ::stat(path_.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FolderItem::Visible() const
{
    const std::string n = Name();
    return n.empty() || n[0] != '.';
}

std::int64_t FolderItem::Length() const
{
    struct stat st
    {
    };
    if (::stat(path_.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    return std::int64_t(st.st_size);
}

std::optional<std::chrono::system_clock::time_point> FolderItem::ModificationDate() const
{
    struct stat st
    {
    };
    if (::stat(path_.c_str(), &st) != 0) return std::nullopt;
    const auto since = std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec);
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(since));
}

std::optional<FolderItem> FolderItem::Child(const std::string& name) const
{
    // Refusing these keeps the result a direct child and its path normalized without another pass.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos)
        return std::nullopt;
    return FolderItem(path_ == "/" ? "/" + name : path_ + "/" + name);
}

std::optional<FolderItem> FolderItem::Parent() const
{
    if (path_ == "/") return std::nullopt;
    // The home folder is among the volumes, so climbing from a file inside it ends there and not
    // at "/".
    if (couldBeVolume(path_))
        for (const FolderItem& v : Volumes())
            if (v.path_ == path_) return std::nullopt;
    // For "/home" the slash is at 0 and the text before it would be empty, hence the case for the
    // root.
    const auto slash = path_.rfind('/');
    return FolderItem(slash == 0 ? std::string("/") : path_.substr(0, slash));
}

std::vector<FolderItem> FolderItem::readListing() const
{
    std::vector<std::string> names;
    std::error_code ec;
    // An error ends the loop without a report, so a file or a missing folder gives an empty list.
    for (fs::directory_iterator it(path_, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::directory_iterator(); it.increment(ec))
        names.push_back(it->path().filename().string());
    std::stable_sort(names.begin(), names.end(), lessByName);
    std::vector<FolderItem> items;
    items.reserve(names.size());
    for (const std::string& n : names)
        items.push_back(FolderItem(path_ == "/" ? "/" + n : path_ + "/" + n));
    return items;
}

int FolderItem::Count() const
{
    // Puts a new list in place and leaves the old one as it was, so copies of this item that share
    // the old list keep their numbering.
    listing_ = std::make_shared<const std::vector<FolderItem>>(readListing());
    return int(listing_->size());
}

// Entries made or deleted since the listing do not shift the numbers. A loop should call Count()
// once before it starts, as each call reads the folder again.
std::optional<FolderItem> FolderItem::Item(int i) const
{
    if (!listing_) listing_ = std::make_shared<const std::vector<FolderItem>>(readListing());
    if (i < 1 || std::size_t(i) > listing_->size()) return std::nullopt;
    return (*listing_)[std::size_t(i - 1)];
}

std::vector<FolderItem> FolderItem::Items() const
{
    Count();
    return *listing_;
}

// Returns false in every case, so that callers can store the text and leave in one statement.
bool FolderItem::fail(const std::string& what) const
{
    lastError_ = what;
    return false;
}

bool FolderItem::CreateAsFolder() const
{
    lastError_.clear();
    if (::mkdir(path_.c_str(), 0777) != 0) return fail("cannot create folder " + path_ + ": " + errnoText(errno));
    return true;
}

bool FolderItem::CopyFileTo(const FolderItem& dest) const
{
    lastError_.clear();
    if (!Exists()) return fail("cannot copy " + path_ + ": it does not exist");
    const std::string target = dest.Directory() ? (dest.path_ == "/" ? "/" : dest.path_ + "/") + Name() : dest.path_;
    // The added "/" lets "/a/b" be copied to "/a/bc" but not to "/a/b/c", where the copy would
    // become part of its own source.
    if (target == path_ || target.starts_with(path_ == "/" ? path_ : path_ + "/"))
        return fail("cannot copy " + path_ + " onto or into itself");
    std::string error;
    if (!copyTree(path_, target, error)) return fail(error);
    return true;
}

bool FolderItem::MoveFileTo(const FolderItem& dest) const
{
    lastError_.clear();
    if (!Exists()) return fail("cannot move " + path_ + ": it does not exist");
    const std::string target = dest.Directory() ? (dest.path_ == "/" ? "/" : dest.path_ + "/") + Name() : dest.path_;
    if (target == path_) return true;
    if (target.starts_with(path_ == "/" ? path_ : path_ + "/")) return fail("cannot move " + path_ + " into itself");
    if (::rename(path_.c_str(), target.c_str()) == 0) return true;
    // rename works only within one file system. EXDEV alone leads to the copy below; other errors
    // end the move.
    if (errno != EXDEV) return fail("cannot move " + path_ + " to " + target + ": " + errnoText(errno));
    std::string error;
    if (!copyTree(path_, target, error)) return fail(error);
    // The original goes only after the whole copy succeeded. If deleting fails, the copy stays,
    // and the text that Delete() left in lastError_ becomes part of the new one.
    if (!Delete()) return fail("moved " + path_ + " to " + target + " but " + lastError_);
    return true;
}

bool FolderItem::Delete() const
{
    lastError_.clear();
    std::error_code ec;
    // Looks at a link itself, so one without a target can be deleted too. remove_all then removes
    // the link and not what it points to.
    const fs::file_status st = fs::symlink_status(path_, ec);
    if (ec || !fs::exists(st)) return fail("cannot delete " + path_ + ": it does not exist");
    if (path_ == "/") return fail("cannot delete the root folder");
    fs::remove_all(path_, ec);
    if (ec) return fail("cannot delete " + path_ + ": " + ec.message());
    return true;
}

std::string FolderItem::SaveInfo() const
{
    DiskId id;
    if (!identityOf(path_, id)) return {};
    return encodeSaveInfo(path_, id);
}

std::optional<FolderItem> FolderItem::FromSaveInfo(const std::string& saveInfo)
{
    std::string path;
    DiskId stored;
    if (!decodeSaveInfo(saveInfo, path, stored)) return std::nullopt;
    FolderItem atPath(normalize(path));
    DiskId now;
    if (identityOf(atPath.path_, now) && sameItem(now, stored)) return atPath;
    // Moved or renamed: look in the stored folder, then around it, a bounded number of entries.
    long budget = 20000;
    std::optional<FolderItem> folder =
        atPath.path_ == "/" ? std::nullopt
                            : std::optional<FolderItem>(FolderItem(fs::path(atPath.path_).parent_path().string()));
    // For "/u/docs/x/a.txt" the rounds read "/u/docs/x", then "/u/docs" with one level of
    // subfolders, then "/u" with two. Entries read again in a later round count against the shared
    // budget again.
    for (int up = 0; folder && up < 3 && budget > 0; ++up) {
        if (auto found = findByIdentity(folder->path_, stored, up + 1, budget)) return FolderItem(normalize(*found));
        if (folder->path_ == "/") break;
        folder = FolderItem(fs::path(folder->path_).parent_path().string());
    }
    return atPath;
}

// The stored path is not compared, so an item renamed within its file system and checked at its
// new place can still be Same.
FolderItem::Identity FolderItem::CheckSaveInfo(const std::string& saveInfo) const
{
    std::string path;
    DiskId stored;
    if (!decodeSaveInfo(saveInfo, path, stored)) return Identity::Invalid;
    DiskId now;
    if (!identityOf(path_, now)) return Identity::Missing;
    if (!sameItem(now, stored)) return Identity::Replaced;
    // Only for files: a folder's modification time changes whenever an entry is added or removed.
    if (now.kind == 1 && (now.size != stored.size || now.mtimeNs != stored.mtimeNs)) return Identity::Modified;
    return Identity::Same;
}

std::optional<FolderItem> GetFolderItem(const std::string& nameOrPath)
{
    if (!nameOrPath.empty() && nameOrPath[0] == '/') return FolderItem::FromPath(nameOrPath);
    // Child() does the refusing of an empty text and of names such as "a/b".
    return SpecialFolder::ApplicationFolder().Child(nameOrPath);
}

std::vector<FolderItem> Volumes()
{
    std::vector<std::string> paths{"/"};
    const std::string home = normalize(fromQString(QDir::homePath()));
    if (home.size() > 1 && home[0] == '/' && FolderItem::FromPath(home)->Directory()) paths.push_back(home);

    const std::string user = userName();
    const std::vector<std::string> mounts = mountPoints();
    // Takes mounts directly in dir only: for "/media", "/media/usb" counts and "/media/ann/usb"
    // does not. The latter comes with the group of the user ann. A path already listed is not
    // added twice.
    auto group = [&](const std::string& dir) {
        std::vector<std::string> found;
        for (const std::string& m : mounts)
            if (m.size() > dir.size() + 1 && m.starts_with(dir + "/") &&
                m.find('/', dir.size() + 1) == std::string::npos)
                found.push_back(m);
        std::sort(found.begin(), found.end(), lessByName);
        for (const std::string& f : found)
            if (std::find(paths.begin(), paths.end(), f) == paths.end()) paths.push_back(f);
    };
    group("/media");
    if (!user.empty()) {
        group("/media/" + user);
        group("/run/media/" + user);
    }
    if (std::find(mounts.begin(), mounts.end(), "/mnt") != mounts.end() &&
        std::find(paths.begin(), paths.end(), "/mnt") == paths.end())
        paths.push_back("/mnt");
    group("/mnt");

    std::vector<FolderItem> out;
    for (const std::string& p : paths)
        out.push_back(*FolderItem::FromPath(p));
    return out;
}

int VolumeCount()
{
    return int(Volumes().size());
}

// Counted from 0, unlike Item(). Each call reads the mounts again, so numbers can shift when a
// volume is mounted or removed between calls.
std::optional<FolderItem> Volume(int i)
{
    const std::vector<FolderItem> v = Volumes();
    if (i < 0 || std::size_t(i) >= v.size()) return std::nullopt;
    return v[std::size_t(i)];
}

bool IsFile(const std::string& path)
{
    const QFileInfo info(QString::fromStdString(path));
    return info.exists() && info.isFile();
}

std::string FileSuffix(const std::string& path)
{
    return QFileInfo(QString::fromStdString(path)).suffix().toStdString();
}

namespace SpecialFolder {

std::optional<FolderItem> Documents()
{
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (docs.isEmpty()) return std::nullopt;
    return FolderItem::FromPath(fromQString(docs));
}

FolderItem ApplicationFolder()
{
    // Qt knows the program's folder only once the application object exists. Before that the
    // kernel's link to the executable gives it, and "/" is the last resort.
    if (QCoreApplication::instance() != nullptr)
        if (auto f = FolderItem::FromPath(fromQString(QCoreApplication::applicationDirPath()))) return *f;
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec)
        if (auto f = FolderItem::FromPath(exe.parent_path().string())) return *f;
    return *FolderItem::FromPath("/");
}

FolderItem Temporary()
{
    return FolderItem::FromPath(fromQString(QDir::tempPath())).value_or(*FolderItem::FromPath("/tmp"));
}

} // namespace SpecialFolder

} // namespace plat
