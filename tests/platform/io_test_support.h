#pragma once

// Helpers shared by the file and stream tests.
#include <QTemporaryDir>

#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>

namespace iotest {

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string tempPath(const QTemporaryDir& dir)
{
    return dir.path().toStdString();
}

// While alive, files of this process cannot grow beyond limit bytes (writes fail with EFBIG even for root).
class FileSizeLimit
{
  public:
    // keepSignal: the signal of a write beyond the limit keeps the system's default (it ends the process)
    // unless the code under test ignores it.
    explicit FileSizeLimit(rlim_t limit, bool keepSignal = false)
    {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, keepSignal ? SIG_DFL : SIG_IGN);
        rlimit r = old_;
        r.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &r);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

} // namespace iotest
