#pragma once

// Shared by the fuzz targets: stopping with a reason, and configuration images made consistent so that the
// fuzzer reaches the sections behind the size and the checksum.

#include "engine/config/ByteIO.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace fuzz {

[[noreturn]] inline void failWith(const char* target, const std::string& what)
{
    std::fprintf(stderr, "%s: %s\n", target, what.c_str());
    std::abort();
}

// The input as a configuration image: the signature and version put right, the size field set to the
// image's size and a CRC-32 of everything before it appended. Inputs shorter than the header are padded.
inline std::vector<std::uint8_t> configImageOf(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> image(data, data + size);
    if (image.size() < 20) image.resize(20, 0);
    image[0] = 'T';
    image[1] = 'Q';
    image[2] = 'C';
    image[3] = 'F';
    image[4] = 1;
    image[5] = 0;
    const std::uint32_t total = std::uint32_t(image.size() + 4);
    for (int i = 0; i < 4; ++i)
        image[8 + std::size_t(i)] = std::uint8_t(total >> (8 * i));
    const std::uint32_t crc = tq::config::crc32(image.data(), image.size());
    for (int i = 0; i < 4; ++i)
        image.push_back(std::uint8_t(crc >> (8 * i)));
    return image;
}

} // namespace fuzz
