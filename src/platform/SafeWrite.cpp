#include "platform/SafeWrite.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

// The process's file-creation mask, read without changing it.
mode_t currentUmask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    return 022;
}

// A failed write: the temporary file is removed, the reason names the file and the cause.
WriteResult failed(const std::string& path, int errorNumber, int fd = -1, const std::string& temp = {})
{
    if (fd >= 0) ::close(fd);
    if (!temp.empty()) ::unlink(temp.c_str());
    return {false, "cannot write " + path + ": " + writeFailureCause(errorNumber)};
}

const char* const kTempMark = ".zsave-";

bool isTemplateSuffix(const std::string& s)
{
    if (s.size() != 6) return false;
    for (const char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    return true;
}

// Whether the name is that of a save's new file: ".<name>.zsave-XXXXXX". No other name is this program's alone.
bool isSaveTemporaryName(const std::string& name)
{
    const std::size_t mark = std::char_traits<char>::length(kTempMark);
    if (name.size() < 1 + 1 + mark + 6 || name[0] != '.') return false;
    if (!isTemplateSuffix(name.substr(name.size() - 6))) return false;
    return name.compare(name.size() - 6 - mark, mark, kTempMark) == 0;
}

} // namespace

int removeStaleTemporaryFiles(const std::string& folder)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return 0;
    const std::time_t now = std::time(nullptr);
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.') continue;
        const std::string name = entry->d_name;
        if (!isSaveTemporaryName(name)) continue;
        const std::string path = folder + "/" + name;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat st
        {
        };
        struct stat named
        {
        };
        // A running save holds its new file locked; a file written to lately may be one that is just starting.
        const bool stale = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid() &&
                           now - st.st_mtime >= kStaleTemporarySeconds && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                           ::lstat(path.c_str(), &named) == 0 && named.st_ino == st.st_ino && named.st_dev == st.st_dev;
        if (stale && ::unlink(path.c_str()) == 0) ++removed;
        ::close(fd);
    }
    ::closedir(dir);
    return removed;
}

std::string writeFailureCause(int errorNumber)
{
    switch (errorNumber) {
    case ENOSPC:
        return "the disk is full";
    case EDQUOT:
        return "the disk quota is used up";
    case EFBIG:
        return "the file would be larger than the system allows";
    case EROFS:
        return "the disk is read-only";
    case EACCES:
    case EPERM:
        return "permission denied";
    case ENOENT:
        return "the folder does not exist";
    case ENOTDIR:
        return "a part of the path is not a folder";
    case EISDIR:
        return "it is a folder";
    case EIO:
        return "the disk could not be written (input/output error)";
    default:
        break;
    }
    const char* text = std::strerror(errorNumber);
    return text && *text ? text : "error " + std::to_string(errorNumber);
}

WriteResult writeFileAtomically(const std::string& path, std::string_view bytes)
{
    // A write beyond the process's file-size limit then fails with EFBIG instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);

    if (path.empty() || path[0] != '/') return {false, "cannot write \"" + path + "\": not an absolute path"};
    // A link is followed: the file it leads to is replaced, the link stays.
    std::string target = path;
    struct stat st
    {
    };
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) return failed(path, EISDIR);
    const std::size_t slash = target.rfind('/');
    removeStaleTemporaryFiles(slash == 0 ? std::string("/") : target.substr(0, slash));
    std::string temp = target.substr(0, slash + 1) + "." + target.substr(slash + 1) + kTempMark + "XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return failed(path, errno);
    // Held until the new file has its name: no other program's clean-up takes it for a stale one. The lock is
    // on a description of its own, so that closing the written one keeps it.
    const int lockFd = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
    if (lockFd >= 0) ::flock(lockFd, LOCK_EX);
    struct LockRelease
    {
        int fd;
        ~LockRelease()
        {
            if (fd >= 0) ::close(fd);
        }
    } lockRelease{lockFd};
    // The new file gets the old one's permissions, or those of a newly made file.
    if (::fchmod(fd, exists ? (st.st_mode & 07777) : (0666 & ~currentUmask())) != 0) {
        const int e = errno;
        return failed(path, e, fd, temp);
    }
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int e = errno;
            return failed(path, e, fd, temp);
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    // What is still on its way to the disk can fail here (a full disk): before the new file replaces the old.
    if (::fsync(fd) != 0) {
        const int e = errno;
        return failed(path, e, fd, temp);
    }
    if (::close(fd) != 0) {
        const int e = errno;
        ::unlink(temp.c_str());
        return failed(path, e);
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int e = errno;
        ::unlink(temp.c_str());
        return failed(path, e);
    }
    return {true, {}};
}

} // namespace plat
