#include "engine/ports/AlsaQuiet.h"

#if defined(__linux__)
#include <dlfcn.h>
#endif

#include <mutex>

namespace tq {

#if defined(__linux__)
namespace {
void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}
} // namespace
#endif

void quietAlsaErrors()
{
#if defined(__linux__)
    static std::once_flag once;
    std::call_once(once, [] {
        // Looked up at run time: the ALSA library is there only as RtMidi's and FluidSynth's dependency.
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        using Setter = int (*)(Handler);
        if (void* f = dlsym(RTLD_DEFAULT, "snd_lib_error_set_handler"))
            reinterpret_cast<Setter>(f)(&ignoreAlsaError);
    });
#endif
}

} // namespace tq
