// Runs a fuzz target without libFuzzer, in the sanitizer build: every seed once, then a fixed number of inputs
// made from the seeds by seeded mutations, so every run tries the same inputs.
// Usage: <target>_replay [-runs=N] [-seed=S] [-max_len=N] [-trim_seeds=N] file-or-folder...
//   -trim_seeds=N drops the last N bytes of each seed file (a checksum the target puts back itself).
// An input that fails is written to the working folder as <target>-failed-input.

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

// The fuzz target linked in supplies this. Its return value is ignored below, so a target reports
// a failure by dying, through abort() or a sanitizer error, which leads to writeCurrent.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
// Weak, so a target that does not define it still links; the address is then null and main skips
// the call.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);
// Present only in a sanitizer build.
extern "C" __attribute__((weak)) void __sanitizer_set_death_callback(void (*callback)(void));

namespace {

using Bytes = std::vector<std::uint8_t>;

// Not owned. Null means no input to save, and writeCurrent then does nothing.
const Bytes* gCurrent = nullptr;
// A fixed array that main fills before the first input, so that no path has to be built or memory
// allocated while the process is dying.
char gFailedPath[4096] = "failed-input";

// Writes the input being run; called from a signal handler or the sanitizer's death callback.
void writeCurrent()
{
    if (gCurrent == nullptr) return;
    const int fd = ::open(gFailedPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return;
    std::size_t done = 0;
    // write may take part of the bytes: if 4096 of 10000 go out, the next call starts at byte
    // 4096. An error ends the loop and keeps what was written.
    while (done < gCurrent->size()) {
        const ssize_t n = ::write(fd, gCurrent->data() + done, gCurrent->size() - done);
        if (n <= 0) break;
        done += std::size_t(n);
    }
    ::close(fd);
    const char note[] = "\nThe failing input was written to ";
    [[maybe_unused]] auto r1 = ::write(2, note, sizeof note - 1);
    [[maybe_unused]] auto r2 = ::write(2, gFailedPath, std::strlen(gFailedPath));
    [[maybe_unused]] auto r3 = ::write(2, "\n", 1);
    // A sanitizer death can also raise a signal handled here; with the pointer cleared, the second
    // call returns at once.
    gCurrent = nullptr;
}

void onSignal(int sig)
{
    writeCurrent();
    // The default action must be back before the raise, or the signal would come to this handler
    // again. The process then ends by the signal itself, and its caller sees a crash.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// xorshift64*: the same numbers on every machine.
struct Random
{
    // Must not be zero: shifts and xors keep a zero state at zero, and next() would then return
    // nothing but 0.
    std::uint64_t s;
    std::uint64_t next()
    {
        s ^= s >> 12;
        s ^= s << 25;
        s ^= s >> 27;
        return s * 2685821657736338717ULL;
    }
    // Gives 0 to n - 1. For n == 0 it gives 0 without a division by zero and without moving the
    // state on.
    std::size_t below(std::size_t n) { return n == 0 ? 0 : std::size_t(next() % n); }
};

const std::uint8_t kInteresting[] = {0x00, 0x01, 0x7F, 0x80, 0xFF, 0xF0, 0xF7, 0x0D, 0x0A, '|', '.', '{', '}', ','};

// Works on a copy of one seed and applies one to four random changes. The seeds stay as read, and
// seeds must hold at least one entry.
Bytes mutate(const std::vector<Bytes>& seeds, Random& rnd, std::size_t maxLen)
{
    Bytes b = seeds[rnd.below(seeds.size())];
    const int steps = 1 + int(rnd.below(4));
    for (int i = 0; i < steps; ++i) {
        switch (rnd.below(6)) {
        case 0: // flip a bit
            if (!b.empty()) b[rnd.below(b.size())] ^= std::uint8_t(1u << rnd.below(8));
            break;
        case 1: // an interesting byte
            if (!b.empty()) b[rnd.below(b.size())] = kInteresting[rnd.below(sizeof kInteresting)];
            break;
        case 2: { // insert random bytes
            const std::size_t at = rnd.below(b.size() + 1);
            const std::size_t n = 1 + rnd.below(8);
            Bytes add(n);
            for (auto& x : add)
                x = std::uint8_t(rnd.next());
            b.insert(b.begin() + std::ptrdiff_t(at), add.begin(), add.end());
            break;
        }
        case 3: // erase a range
            if (!b.empty()) {
                const std::size_t at = rnd.below(b.size());
                // The range ends inside the input: with 10 bytes and at = 7, at most 3 are left,
                // so n is 1 to 3 and at + n is at most 10.
                const std::size_t n = 1 + rnd.below(std::min<std::size_t>(b.size() - at, 64));
                b.erase(b.begin() + std::ptrdiff_t(at), b.begin() + std::ptrdiff_t(at + n));
            }
            break;
        case 4: // repeat a range
            if (!b.empty()) {
                const std::size_t at = rnd.below(b.size());
                const std::size_t n = 1 + rnd.below(std::min<std::size_t>(b.size() - at, 64));
                // Copied out first, because a vector cannot insert a range of its own elements
                // into itself.
                Bytes part(b.begin() + std::ptrdiff_t(at), b.begin() + std::ptrdiff_t(at + n));
                const std::size_t to = rnd.below(b.size() + 1);
                b.insert(b.begin() + std::ptrdiff_t(to), part.begin(), part.end());
            }
            break;
        default: { // the head of this input, the tail of another seed
            const Bytes& other = seeds[rnd.below(seeds.size())];
            // With 10 bytes here and 6 in the other seed, draws of 4 and 2 keep 4 bytes and add
            // the last 4, giving 8. Either part may be empty.
            b.resize(rnd.below(b.size() + 1));
            b.insert(b.end(), other.begin() + std::ptrdiff_t(rnd.below(other.size() + 1)), other.end());
            break;
        }
        }
    }
    // Cut once after the last step, so the steps between may grow past the limit.
    if (b.size() > maxLen) b.resize(maxLen);
    return b;
}

void readSeed(const std::filesystem::path& p, std::size_t trim, std::size_t maxLen, std::vector<Bytes>& out)
{
    std::ifstream in(p, std::ios::binary);
    // Braces, since with parentheses this line would declare a function. The stream buffer
    // iterators take the bytes as they are, white space included.
    Bytes b{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Trimmed before the length limit, so the bytes dropped are the file's real last ones. With
    // trim 4, 10 bytes become 6 and 3 bytes become none.
    b.resize(b.size() > trim ? b.size() - trim : 0);
    if (b.size() > maxLen) b.resize(maxLen);
    out.push_back(std::move(b));
}

bool option(const char* arg, const char* name, long long& value)
{
    // The name includes its "=", so what follows the prefix is the number; atoll reads text
    // without digits as 0.
    const std::size_t n = std::strlen(name);
    if (std::strncmp(arg, name, n) != 0) return false;
    value = std::atoll(arg + n);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    long long runs = 1000, seed = 1, maxLen = 1 << 20, trim = 0;
    std::vector<std::filesystem::path> paths;
    for (int i = 1; i < argc; ++i) {
        if (option(argv[i], "-runs=", runs) || option(argv[i], "-seed=", seed) ||
            option(argv[i], "-max_len=", maxLen) || option(argv[i], "-trim_seeds=", trim))
            continue;
        if (argv[i][0] == '-') {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
        // Read only after the whole command line is parsed, so an option placed after a path still
        // applies to it.
        paths.emplace_back(argv[i]);
    }
    const std::string name = std::filesystem::path(argv[0]).filename().string();
    std::snprintf(gFailedPath, sizeof gFailedPath, "%s-failed-input", name.c_str());

    std::vector<Bytes> seeds;
    for (const auto& p : paths) {
        std::error_code ec;
        if (std::filesystem::is_directory(p, ec)) {
            std::vector<std::filesystem::path> files;
            for (const auto& e : std::filesystem::directory_iterator(p, ec))
                if (e.is_regular_file()) files.push_back(e.path());
            // A folder lists its files in no fixed order, and mutate picks seeds by index; without
            // sorting, the same seed number could make other inputs.
            std::sort(files.begin(), files.end());
            for (const auto& f : files)
                readSeed(f, std::size_t(trim), std::size_t(maxLen), seeds);
        } else if (std::filesystem::is_regular_file(p, ec)) {
            readSeed(p, std::size_t(trim), std::size_t(maxLen), seeds);
        }
    }
    // mutate takes seeds[0] even when the count is 0, so the list must not stay empty.
    if (seeds.empty()) seeds.emplace_back(); // the empty input

    if (LLVMFuzzerInitialize != nullptr) LLVMFuzzerInitialize(&argc, &argv);
    if (__sanitizer_set_death_callback != nullptr) __sanitizer_set_death_callback(writeCurrent);
    // failWith in a target calls abort(), which arrives here as SIGABRT.
    for (int sig : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL})
        std::signal(sig, onSignal);

    for (const Bytes& s : seeds) {
        // Set before the call, so a failure inside it finds its input. The list no longer changes,
        // so the pointer holds.
        gCurrent = &s;
        LLVMFuzzerTestOneInput(s.data(), s.size());
    }
    // The + 1 gives -seed=0 a state of 1 instead of the zero that Random cannot leave.
    Random rnd{std::uint64_t(seed) * 0x9E3779B97F4A7C15ULL + 1};
    for (long long i = 0; i < runs; ++i) {
        const Bytes input = mutate(seeds, rnd, std::size_t(maxLen));
        gCurrent = &input;
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    // The last input is gone by now; a failure while the process exits must not try to write it.
    gCurrent = nullptr;
    std::printf("%s: %zu seeds and %lld made inputs, no failure\n", name.c_str(), seeds.size(), runs);
    return 0;
}
