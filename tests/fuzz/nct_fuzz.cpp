// Fuzzes the two readers of ".nct" files: the tweaker's note conversion table and the drum-note table.

#include "TweakerFuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ObjectsInit(1);
    TweakerInit();
    TweakerAddRule();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::fuzzTweakerReader(
        "nct_fuzz", "TWNT", data, size, [](const void* p, std::int32_t n) { return TweakerLoadNct(0, p, n); },
        [] { return TweakerSaveNctPrepare(0); });
    fuzz::fuzzTweakerReader(
        "nct_fuzz", "TQDN", data, size, [](const void* p, std::int32_t n) { return LoadNct(p, n); },
        [] { return SaveNctPrepare(); });
    return 0;
}
