#pragma once

// The shared test data (real MIDI and style files) lives beside the clone, not in it. Tests that need it skip with a
// message when it is missing. The ZEL_TESTDATA_DIR environment variable, when set, names the folder instead of the
// one given at build time (set it to a missing folder to see what skips).
//
// Usable without GoogleTest (the benchmarks include it); the skip macros need <gtest/gtest.h> where they are used.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace zeltest {

inline std::filesystem::path testDataDir()
{
    if (const char* env = std::getenv("ZEL_TESTDATA_DIR"); env != nullptr && *env != '\0') return env;
#ifdef ZEL_TESTDATA_DIR
    return ZEL_TESTDATA_DIR;
#else
    return "../shared/testdata";
#endif
}

// Full path of a file or folder of the test data ("midi/test.mid", "styles"), whether or not it is there.
inline std::string testDataPath(const std::string& relative)
{
    return (testDataDir() / relative).string();
}

// Full path of a file or folder of the test data, or nothing when it is missing.
inline std::optional<std::string> findTestData(const std::string& relative)
{
    const std::filesystem::path p = testDataDir() / relative;
    std::error_code ec;
    if (!std::filesystem::exists(p, ec)) return std::nullopt;
    return p.string();
}

inline std::string missingTestDataMessage(const std::string& relative)
{
    return "test data missing: " + testDataPath(relative) +
           " (put the shared testdata folder beside the clone, or name it in ZEL_TESTDATA_DIR)";
}

} // namespace zeltest

// Skips the running test when a test data file or folder is missing. Use in a TEST body or a fixture's SetUp.
#define ZEL_SKIP_WITHOUT_TESTDATA(relative)                                                                            \
    do {                                                                                                               \
        if (!::zeltest::findTestData(relative)) GTEST_SKIP() << ::zeltest::missingTestDataMessage(relative);           \
    } while (0)

// Declares `const std::string var` holding the full path of a test data file, skipping the test when it is missing.
#define ZEL_TESTDATA_OR_SKIP(var, relative)                                                                            \
    ZEL_SKIP_WITHOUT_TESTDATA(relative);                                                                               \
    const std::string var = ::zeltest::testDataPath(relative)

// In a benchmark: skips it with the message when a test data file or folder is missing.
#define ZEL_BENCH_SKIP_WITHOUT_TESTDATA(state, relative)                                                               \
    do {                                                                                                               \
        if (!::zeltest::findTestData(relative)) {                                                                      \
            (state).SkipWithError(::zeltest::missingTestDataMessage(relative).c_str());                                \
            return;                                                                                                    \
        }                                                                                                              \
    } while (0)
