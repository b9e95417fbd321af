#include "platform/SafeWrite.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <fcntl.h>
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

} // namespace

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
    std::string temp = target.substr(0, slash + 1) + "." + target.substr(slash + 1) + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return failed(path, errno);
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
