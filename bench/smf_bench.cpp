// Reading and writing the shared real MIDI files in memory, in bytes per second of MIDI file.

#include "../tests/support/TestData.h"
#include "engine/smf/SmfReader.h"
#include "engine/smf/SmfWriter.h"

#include "BenchConditions.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The files are loaded on the first call and kept in a function-local static, so the benchmarks
// share one copy and disk reading stays out of their timed loops. A folder that cannot be opened
// sets ec instead of throwing and leaves the list empty, which callers have to check for.
const std::vector<Bytes>& midiFiles()
{
    static const std::vector<Bytes> files = [] {
        std::vector<std::string> paths;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(zeltest::testDataPath("midi"), ec))
            if (entry.is_regular_file()) paths.push_back(entry.path().string());
        // Directory iteration has no specified order; sorting makes the files run in the same
        // order each time.
        std::sort(paths.begin(), paths.end());
        std::vector<Bytes> out;
        for (const std::string& p : paths) {
            std::ifstream in(p, std::ios::binary);
            out.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return out;
    }();
    return files;
}

void BM_SmfRead(benchmark::State& state)
{
    ZEL_BENCH_SKIP_WITHOUT_TESTDATA(state, "midi");
    const auto& files = midiFiles();
    if (files.empty()) {
        state.SkipWithError("no MIDI files in the test data");
        return;
    }
    // Size of one pass over the files; multiplied by the iterations at the end. Files of 1000 and
    // 3000 bytes over 10 iterations give 40000 bytes processed.
    std::size_t bytes = 0;
    for (const Bytes& b : files)
        bytes += b.size();
    for (auto _ : state) {
        for (const Bytes& b : files) {
            // A new File for each read, so no read reuses another's storage, and building and
            // freeing it are part of the measured time.
            tq::smf::File f;
            std::string error;
            const bool ok = tq::smf::read(b.data(), b.size(), f, error);
            benchmark::DoNotOptimize(ok);
            benchmark::DoNotOptimize(f.tracks.data());
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
}
BENCHMARK(BM_SmfRead);

// Parsing happens before the timed loop, so only the writer is measured.
void BM_SmfWrite(benchmark::State& state)
{
    ZEL_BENCH_SKIP_WITHOUT_TESTDATA(state, "midi");
    std::vector<tq::smf::File> parsed;
    std::size_t bytes = 0;
    for (const Bytes& b : midiFiles()) {
        tq::smf::File f;
        std::string error;
        // One unreadable file skips the whole benchmark with the reader's message, rather than
        // giving a rate over fewer files.
        if (!tq::smf::read(b.data(), b.size(), f, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        // Counts the bytes the writer produces, not the source file's size, because the two can
        // differ. This has to come before the move below, which empties f.
        bytes += tq::smf::write(f, f.format).size();
        parsed.push_back(std::move(f));
    }
    if (parsed.empty()) {
        state.SkipWithError("no MIDI files in the test data");
        return;
    }
    for (auto _ : state) {
        for (const tq::smf::File& f : parsed) {
            const Bytes out = tq::smf::write(f, f.format);
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
}
BENCHMARK(BM_SmfWrite);

// Works like BM_SmfWrite, but asks for format 0 whatever format the file was read as.
void BM_SmfWriteFormat0(benchmark::State& state)
{
    ZEL_BENCH_SKIP_WITHOUT_TESTDATA(state, "midi");
    std::vector<tq::smf::File> parsed;
    std::size_t bytes = 0;
    for (const Bytes& b : midiFiles()) {
        tq::smf::File f;
        std::string error;
        if (!tq::smf::read(b.data(), b.size(), f, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        // Uses the same format argument as the timed call, so the rate matches the bytes written
        // there.
        bytes += tq::smf::write(f, 0).size();
        parsed.push_back(std::move(f));
    }
    if (parsed.empty()) {
        state.SkipWithError("no MIDI files in the test data");
        return;
    }
    for (auto _ : state) {
        for (const tq::smf::File& f : parsed) {
            const Bytes out = tq::smf::write(f, 0);
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
}
BENCHMARK(BM_SmfWriteFormat0);

} // namespace

int main(int argc, char** argv)
{
    return benchconditions::run(argc, argv,
                                {"MIDI output: none (nothing is played): files read and written in memory"});
}
