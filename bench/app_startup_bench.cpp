// Start-up: from exec to the first window on screen, per edition, beside an empty Qt window.
//
//   app_startup_bench [--runs=7]   (built into the build folder, beside the programs and their bundles)
//
// Each run execs this program afresh in a fresh temporary home (the first start of a user, the data folder is
// installed from the build's bundle when it exists) with the offscreen platform. The child runs the edition's
// program as its entry point does (zel::runProgram) and, when its first window is exposed, prints the time since
// the parent's exec and its resident memory, and ends. The reference child, startup_empty_window (a program beside
// this one that links Qt Widgets alone), shows one empty QWidget the same way.
// A second run per edition in the same home measures the usual start (the data folder installed already).
// Printed: the median over the runs of the time to the first window, of the resident memory then and of the
// child's processor time (all threads; it depends less on the machine's load than the time does), and the
// ratios of the times to the empty window's.

#include "StartupProbe.h"
#include "app/Program.h"

#include "BenchConditions.h"

#include <QApplication>
#include <QEvent>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

long long monotonicNs()
{
    return startupprobe::monotonicNs();
}

struct Sample
{
    double ms = 0;
    double mib = 0;
    double cpuMs = 0; // processor time of the whole child (user and system), all threads
};

bool runChild(const char* self, const std::string& mode, const std::string& home, Sample& out)
{
    int fds[2];
    if (pipe(fds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "HOME=", 5) != 0 && std::strncmp(*e, "ZEL_BENCH_EXEC_NS=", 18) != 0 &&
            std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0)
            env.emplace_back(*e);
    env.push_back("HOME=" + home);
    env.push_back("QT_QPA_PLATFORM=offscreen");
    env.push_back("ZEL_BENCH_EXEC_NS=" + std::to_string(monotonicNs()));
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    // The empty window is a program of its own beside this one, linked with Qt Widgets alone.
    std::string program = "/proc/self/exe";
    if (mode == "empty") {
        char path[4096];
        const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
        if (n <= 0) return false;
        program.assign(path, std::size_t(n));
        program = program.substr(0, program.rfind('/') + 1) + "startup_empty_window";
    }
    std::string arg = "--child=" + mode;
    char* args[] = {const_cast<char*>(self), arg.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, args, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return false;
    }
    std::string text;
    char buf[256];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
        text.append(buf, std::size_t(n));
    close(fds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    long long ns = 0;
    long kib = 0;
    if (std::sscanf(text.c_str(), "%lld %ld", &ns, &kib) != 2) return false;
    out.ms = double(ns) / 1e6;
    out.mib = double(kib) / 1024.0;
    out.cpuMs = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    return true;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

const char* programName(int edition)
{
    static const char* names[] = {"", "Varnolo", "Vortelan", "Lumetta", "Zelmora"};
    return names[edition];
}

} // namespace

static void installStartupProbe()
{
    startupprobe::installProbe();
}
Q_COREAPP_STARTUP_FUNCTION(installStartupProbe)

int main(int argc, char** argv)
{
    int runs = 7;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--child=", 8) == 0) {
            const std::string mode = argv[i] + 8;
            const int edition = std::atoi(mode.c_str());
            // The program finds its bundle beside itself (this benchmark lies in the build folder).
            return zel::runProgram(edition, programName(edition), argc, argv);
        }
        if (std::strncmp(argv[i], "--runs=", 7) == 0) runs = std::max(1, std::atoi(argv[i] + 7));
    }
    benchconditions::print({"windows: offscreen; the programs' synthesizer loads the SoundFont above after the start"});
    std::printf("exec to the first window exposed (offscreen), median of %d runs, a fresh process each\n", runs);
    std::vector<std::string> modes{"empty", "1", "2", "3", "4"};
    double emptyMs = 0;
    double emptyCpu = 0;
    for (const std::string& mode : modes) {
        std::vector<double> first, firstMib, again, againMib, firstCpu, againCpu;
        for (int r = 0; r < runs; ++r) {
            QTemporaryDir home;
            Sample s;
            if (!runChild(argv[0], mode, home.path().toStdString(), s)) {
                std::printf("  %s: run %d failed\n", mode.c_str(), r + 1);
                return 1;
            }
            first.push_back(s.ms);
            firstMib.push_back(s.mib);
            firstCpu.push_back(s.cpuMs);
            if (mode == "empty") continue;
            if (!runChild(argv[0], mode, home.path().toStdString(), s)) {
                std::printf("  %s: second start of run %d failed\n", mode.c_str(), r + 1);
                return 1;
            }
            again.push_back(s.ms);
            againMib.push_back(s.mib);
            againCpu.push_back(s.cpuMs);
        }
        if (mode == "empty") {
            emptyMs = median(first);
            emptyCpu = median(firstCpu);
            std::printf("  empty Qt window:        %7.1f ms, %6.1f MiB resident, %6.1f ms processor\n", emptyMs,
                        median(firstMib), emptyCpu);
            continue;
        }
        const int edition = std::atoi(mode.c_str());
        std::printf("  edition %d (%s), first start: %7.1f ms (%.2f x), %6.1f MiB, %6.1f ms processor (%.2f x); "
                    "next start: %7.1f ms (%.2f x), %6.1f MiB, %6.1f ms processor (%.2f x)\n",
                    edition, programName(edition), median(first), median(first) / emptyMs, median(firstMib),
                    median(firstCpu), median(firstCpu) / emptyCpu, median(again), median(again) / emptyMs,
                    median(againMib), median(againCpu), median(againCpu) / emptyCpu);
        std::fflush(stdout);
    }
    return 0;
}
