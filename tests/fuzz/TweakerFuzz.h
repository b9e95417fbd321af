#pragma once

// Shared by the tweaker file fuzz targets: each input is tried as it stands and, wrapped as a whole image of its
// kind (letters, version, length and checksum put right), as a payload, so that the fuzzer reaches the readers
// behind the checksum. A loaded image must save again to an image that loads and saves to the same bytes.

#include "FuzzSupport.h"

#include "engine/tqseq.h"

#include <cstring>
#include <functional>
#include <vector>

namespace fuzz {

inline std::vector<std::uint8_t> tweakerImageOf(const char* letters, const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> image(letters, letters + 4);
    auto put = [&image](std::uint32_t v) {
        for (int k = 0; k < 4; ++k)
            image.push_back(std::uint8_t(v >> (8 * k)));
    };
    put(1);
    put(std::uint32_t(size));
    image.insert(image.end(), data, data + size);
    std::uint32_t h = 2166136261u;
    for (std::size_t i = 0; i < size; ++i)
        h = (h ^ data[i]) * 16777619u;
    put(h);
    return image;
}

inline std::vector<std::uint8_t> preparedBytes(std::int32_t size)
{
    std::vector<std::uint8_t> bytes(std::size_t(size > 0 ? size : 0));
    if (size > 0) GetBuffer(bytes.data());
    return bytes;
}

// load(bytes, size) gives 0 or -1; save() prepares the image and returns its size.
inline void fuzzTweakerReader(const char* name, const char* letters, const std::uint8_t* data, std::size_t size,
                              const std::function<std::int32_t(const void*, std::int32_t)>& load,
                              const std::function<std::int32_t()>& save)
{
    const std::vector<std::uint8_t> raw(data, data + size);
    const std::vector<std::uint8_t> wrapped = tweakerImageOf(letters, data, size);
    for (const auto* input : {&raw, &wrapped}) {
        if (load(input->data(), std::int32_t(input->size())) != 0) continue;
        const auto first = preparedBytes(save());
        if (load(first.data(), std::int32_t(first.size())) != 0) failWith(name, "a saved image does not load");
        if (preparedBytes(save()) != first) failWith(name, "an image saved twice differs");
    }
    char message[512];
    while (GetTqSeqMessage(message), message[0] != 0) {
    }
}

} // namespace fuzz
