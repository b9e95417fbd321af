#pragma once

// Checked-in fingerprints: FNV-1a hashes of what the engine made, compared with a file under tests/.
// ZEL_UPDATE_GOLDEN=1 writes the file anew (after an intended change) and skips the comparison.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace zeltest {

struct Fnv
{
    std::uint64_t h = 1469598103934665603ull;
    void bytes(const void* p, std::size_t n)
    {
        const auto* b = static_cast<const std::uint8_t*>(p);
        for (std::size_t i = 0; i < n; ++i)
            h = (h ^ b[i]) * 1099511628211ull;
    }
    template <class T> void value(T v) { bytes(&v, sizeof v); }
    std::string hex() const
    {
        char buf[17];
        std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
        return buf;
    }
};

// Compares got with the golden file at path (or writes it when ZEL_UPDATE_GOLDEN is set).
inline void expectGolden(const std::string& got, const std::string& path)
{
    if (std::getenv("ZEL_UPDATE_GOLDEN")) {
        std::ofstream(path, std::ios::binary) << got;
        GTEST_SKIP() << "wrote " << path;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "missing " << path;
    const std::string expected((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(got, expected);
}

} // namespace zeltest
