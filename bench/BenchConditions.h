#pragma once

// What a benchmark's figures were measured under, printed before them as "condition: ..." lines: the build, the
// machine and its load, the test data, the built-in synthesizer's SoundFont and audio output as this process has
// them, and what the benchmark sets up itself. Figures taken without a SoundFont, in a build that is not
// optimised or on a busy machine then say so.
//
//   int main(int argc, char** argv) { return benchconditions::run(argc, argv, {"the song: ..."}); }

#include "engine/ports/SynthPort.h"
#include "engine/prefs/SoundFontPref.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <thread>

namespace benchconditions {

inline void say(const std::string& what)
{
    std::printf("condition: %s\n", what.c_str());
    std::fflush(stdout);
}

inline std::string build()
{
    std::string b =
#if defined(__OPTIMIZE__)
        "optimised";
#else
        "not optimised (the figures are not the program's)";
#endif
#if defined(__SANITIZE_ADDRESS__)
    b += ", with AddressSanitizer";
#endif
#if defined(__SANITIZE_THREAD__)
    b += ", with ThreadSanitizer";
#endif
    return b;
}

inline std::string machine()
{
    std::string load = "unknown";
    std::ifstream in("/proc/loadavg");
    double one = 0;
    if (in >> one) load = std::to_string(one).substr(0, 4);
    return std::to_string(std::thread::hardware_concurrency()) + " processors, load average " + load +
           " over the last minute";
}

// The SoundFont the built-in synthesizer loads when it starts in this process, or why it loads none.
inline std::string soundFont()
{
    const std::string path = tq::prefs::resolvedSoundFontPath();
    if (path.empty()) return "none found: the built-in synthesizer loads no samples and sounds nothing";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return "none (" + path + " does not exist): the built-in synthesizer loads no samples and sounds nothing";
    return path;
}

inline std::string audioOutput()
{
    if (!tq::SynthPort::audioOutput.load()) return "none: the built-in synthesizer renders into memory";
    return "opened when the built-in synthesizer starts (the system's, or the benchmark's output in memory)";
}

inline std::string testData()
{
#if defined(ZEL_TESTDATA_DIR)
    std::error_code ec;
    return std::filesystem::is_directory(ZEL_TESTDATA_DIR, ec) ? std::string(ZEL_TESTDATA_DIR)
                                                               : std::string(ZEL_TESTDATA_DIR) + " is missing";
#else
    return "not used";
#endif
}

// The common conditions as this process has them now, then the benchmark's own.
inline void print(std::initializer_list<std::string> own = {})
{
    say("build: " + build());
    say("machine: " + machine());
    say("test data: " + testData());
    say("SoundFont: " + soundFont());
    say("audio output: " + audioOutput());
    for (const std::string& line : own)
        say(line);
}

// A Google Benchmark main that prints the conditions first.
inline int run(int argc, char** argv, std::initializer_list<std::string> own = {})
{
    print(own);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace benchconditions
