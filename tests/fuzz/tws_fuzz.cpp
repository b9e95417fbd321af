// Fuzzes the tweaker scheme reader (".tws").

#include "TweakerFuzz.h"

// Sets up the engine objects once, then calls TweakerInit before each input and hands the scheme's
// load and save calls to the shared check.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ObjectsInit(1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TweakerInit();
    fuzz::fuzzTweakerReader(
        "tws_fuzz", "TWSC", data, size, [](const void* p, std::int32_t n) { return TweakerLoadScheme(p, n); },
        [] { return TweakerSaveSchemePrepare(); });
    return 0;
}
