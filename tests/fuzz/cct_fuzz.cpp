// Fuzzes the tweaker's controller conversion table reader (".cct").

#include "TweakerFuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // This setup runs once per process, and later inputs run without repeating it.
    ObjectsInit(1);
    TweakerInit();
    TweakerAddRule();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Load and save both pass index 0, so the round trip compares images made under the same
    // index.
    fuzz::fuzzTweakerReader(
        "cct_fuzz", "TWCT", data, size, [](const void* p, std::int32_t n) { return TweakerLoadCct(0, p, n); },
        [] { return TweakerSaveCctPrepare(0); });
    return 0;
}
