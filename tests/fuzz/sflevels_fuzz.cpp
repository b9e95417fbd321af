// Fuzzes the SoundFont level reader with any bytes as a font: it refuses them with a reason or reads them, never
// reading outside them; what it reads answers every voice with a level in (0, 1] and a time of its loop that is
// a number.

#include "FuzzSupport.h"

#include "engine/ports/SoundFontLevels.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {
constexpr const char* kName = "sflevels_fuzz";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using tq::SoundFontLevels;
    std::string error;
    const auto levels = SoundFontLevels::parse(
        size,
        [&](std::uint64_t offset, void* to, std::size_t n) {
            if (offset > size || n > size - offset) fuzz::failWith(kName, "a read past the end of the input");
            std::memcpy(to, data + offset, n);
            return true;
        },
        error);
    if (levels == nullptr) {
        if (error.empty()) fuzz::failWith(kName, "a refusal without a reason");
        return 0;
    }
    // Voices with the default generators, and with generators taken from the input's last bytes.
    std::vector<float> gens;
    for (int i = 0; i < SoundFontLevels::kGeneratorCount; ++i)
        gens.push_back(size > std::size_t(i) ? float(std::int8_t(data[size - 1 - std::size_t(i)])) : 0.0f);
    for (int bank : {0, 128, int(size % 200)})
        for (int program = 0; program < 128; program += 7)
            for (int key = 0; key < 128; key += 13) {
                const SoundFontLevels::Looped l = levels->looped(bank, program, key, 100, key, gens.data(), 2400);
                if (!(l.level > 0 && l.level <= 1) || !std::isfinite(l.seconds) || l.seconds < 0)
                    fuzz::failWith(kName, "a level outside (0, 1] or a time that is not a number");
            }
    return 0;
}
