// The first open of a MIDI file in a fresh process, as a user opens a song after starting the program.
//
//   smf_first_open_bench [--runs=5] [--mb=5] [--file=PATH] [--write=PATH]
//
// The song (unless --file names one): a format-1 file at 480 ticks per quarter of about --mb megabytes, a
// tempo track and 16 channel tracks in which every 16th note starts a note, with a controller every beat and
// pitch-wheel moves every bar, written with running status as sequencers write them. Each run starts this
// program afresh (nothing of an earlier load is in its heap or page tables), which starts the engine, then
// reads the file from disk and hands it to SmfLoad, as the program's open does. Printed per run and as the
// median: the time from the read to the end of SmfLoad in megabytes of file per second (also per second of the
// process's processor time, steadier on a busy machine), and the process's
// peak memory growth over its size before the read (resident set) as a multiple of the file's size; per run also
// the resident memory the load leaves behind.

#include "engine/HeapTrim.h"
#include "engine/tqseq.h"
#include "engine/tqseq_testing.h"

#include "BenchConditions.h"
#include "BenchMidi.h"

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
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace {

std::string song(double megabytes)
{
    const std::size_t target = std::size_t(megabytes * 1e6);
    // One bar per channel track: 16 notes (on and off, running status), 4 controllers, 8 pitch-wheel moves.
    const std::size_t perBar = 16 * 8 + 4 * 4 + 8 * 4;
    const int bars = std::max<int>(1, int(target / (16 * perBar)));
    std::string file("MThd\0\0\0\6\0\1\0\x11\x01\xE0", 14);
    std::string tempo;
    benchmidi::appendVlq(tempo, 0);
    tempo += std::string("\xFF\x51\x03\x07\xA1\x20", 6);
    benchmidi::appendVlq(tempo, 0);
    tempo += std::string("\xFF\x58\x04\x04\x02\x18\x08", 7);
    benchmidi::appendVlq(tempo, 0);
    tempo += std::string("\xFF\x2F\x00", 3);
    file += benchmidi::trackChunk(tempo);
    for (int c = 0; c < 16; ++c) {
        std::string t;
        uint32_t now = 0;
        auto at = [&](uint32_t tick) {
            benchmidi::appendVlq(t, tick - now);
            now = tick;
        };
        for (int b = 0; b < bars; ++b) {
            const uint32_t bar = uint32_t(b) * 1920;
            for (int s = 0; s < 16; ++s) {
                const uint32_t start = bar + uint32_t(s) * 120;
                if (s % 4 == 0) {
                    at(start);
                    t += char(0xB0 + c);
                    t += char(11);
                    t += char(64 + (b + s) % 60);
                }
                if (s % 2 == 0) {
                    at(start);
                    t += char(0xE0 + c);
                    t += char((b * 7 + s) % 128);
                    t += char(64);
                }
                const char pitch = char(36 + (b * 5 + s + c * 3) % 48);
                at(start);
                t += char(0x90 + c);
                t += pitch;
                t += char(60 + (s * 7) % 60);
                at(start + 100);
                t += pitch; // running status: a note-on with velocity 0 ends the note
                t += char(0);
            }
        }
        at(now);
        t += std::string("\xFF\x2F\x00", 3);
        file += benchmidi::trackChunk(t);
    }
    return file;
}

long residentKiB()
{
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// One measured open in this process: prints "seconds peak-growth-bytes".
int child(const char* path)
{
    setenv("ZEL_SOUNDFONT", "/nonexistent/none.sf2", 1); // no SoundFont load competes with the open
    TestSynthWithoutAudio();
    ObjectsInit(4);
    const long before = residentKiB();
    // The peak from here on: reset the high-water mark of the resident set.
    std::ofstream("/proc/self/clear_refs") << "5";
    rusage u0{};
    getrusage(RUSAGE_SELF, &u0);
    const auto start = std::chrono::steady_clock::now();
    // Read as the program reads a file: its size first, then the bytes in one read.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::vector<char> bytes(std::size_t(std::max<std::streamoff>(in.tellg(), 0)));
    in.seekg(0);
    in.read(bytes.data(), std::streamsize(bytes.size()));
    const int32_t result = SmfLoad(0, bytes.data(), int32_t(bytes.size()));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    const auto cpuOf = [](const rusage& r) {
        return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
    };
    const double cpu = cpuOf(u) - cpuOf(u0);
    long peak = 0;
    {
        std::ifstream f("/proc/self/status");
        std::string line;
        while (std::getline(f, line))
            if (line.rfind("VmHWM:", 0) == 0) peak = std::atol(line.c_str() + 6);
    }
    bytes = std::vector<char>(); // the program frees the file's bytes after the load
    // A large song's load has the engine's thread trim the heap a moment later: what the load keeps is read after it.
    for (int i = 0; i < 20000 && !tq::freedMemoryGivenBack(); ++i)
        usleep(1000);
    const long kept = residentKiB() - before;
    std::printf("%d %.6f %ld %ld %ld %.6f\n", int(result), seconds, (peak - before) * 1024, u.ru_minflt - u0.ru_minflt,
                kept * 1024, cpu);
    ObjectsClose();
    return result == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 5;
    double mb = 5;
    std::string file;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--child=", 8) == 0) return child(argv[i] + 8);
        if (std::strncmp(argv[i], "--runs=", 7) == 0) runs = std::max(1, std::atoi(argv[i] + 7));
        if (std::strncmp(argv[i], "--mb=", 5) == 0) mb = std::max(0.01, std::atof(argv[i] + 5));
        if (std::strncmp(argv[i], "--file=", 7) == 0) file = argv[i] + 7;
        if (std::strncmp(argv[i], "--write=", 8) == 0) { // only writes the generated song there, for profiling
            const std::string bytes = song(mb);
            std::ofstream(argv[i] + 8, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
            return 0;
        }
    }
    // The measured process runs without a SoundFont and audio output (the child sets it again).
    setenv("ZEL_SOUNDFONT", "/nonexistent/none.sf2", 1);
    TestSynthWithoutAudio();
    benchconditions::print({"MIDI output: none (nothing is played)"});
    char made[] = "/tmp/smf_first_open_XXXXXX";
    const bool generated = file.empty();
    if (generated) {
        const int fd = mkstemp(made);
        if (fd < 0) return 1;
        close(fd);
        file = made;
        const std::string bytes = song(mb);
        std::ofstream(file, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
    std::ifstream probe(file, std::ios::binary | std::ios::ate);
    const double size = double(probe.tellg());
    std::printf("first open of %s (%.2f MB), a fresh process per run\n", generated ? "a generated song" : file.c_str(),
                size / 1e6);
    std::vector<double> rates, cpuRates, ratios;
    for (int r = 0; r < runs; ++r) {
        int pipeFds[2];
        if (pipe(pipeFds) != 0) return 1;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        std::string arg = "--child=" + file;
        char* args[] = {argv[0], arg.data(), nullptr};
        pid_t pid = 0;
        if (posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, args, environ) != 0) return 1;
        posix_spawn_file_actions_destroy(&actions);
        close(pipeFds[1]);
        std::string out;
        char buf[256];
        for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) > 0;)
            out.append(buf, std::size_t(n));
        close(pipeFds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        int result = -1;
        double seconds = 0;
        long growth = 0, faults = 0, kept = 0;
        double cpu = 0;
        if (std::sscanf(out.c_str(), "%d %lf %ld %ld %ld %lf", &result, &seconds, &growth, &faults, &kept, &cpu) != 6 ||
            result != 0) {
            std::printf("run %d failed: %s\n", r + 1, out.c_str());
            return 1;
        }
        rates.push_back(size / 1e6 / seconds);
        cpuRates.push_back(size / 1e6 / std::max(cpu, 1e-6));
        ratios.push_back(double(growth) / size);
        std::printf("  run %d: %.1f ms (%.1f ms processor), %.1f MB/s, peak memory +%.1f MiB = %.1f x the file, "
                    "%ld minor faults, +%.1f MiB resident after the load\n",
                    r + 1, seconds * 1e3, cpu * 1e3, rates.back(), double(growth) / 1048576.0, ratios.back(), faults,
                    double(kept) / 1048576.0);
    }
    if (generated) std::remove(made);
    std::sort(rates.begin(), rates.end());
    std::sort(cpuRates.begin(), cpuRates.end());
    std::sort(ratios.begin(), ratios.end());
    std::printf("median: %.1f MB/s (%.1f MB per processor second), peak memory %.1f x the file\n",
                rates[rates.size() / 2], cpuRates[cpuRates.size() / 2], ratios[ratios.size() / 2]);
    return 0;
}
