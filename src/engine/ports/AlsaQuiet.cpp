#include "engine/ports/AlsaQuiet.h"

#if defined(__linux__)
#include <dlfcn.h>
#endif

#include <mutex>

namespace tq {

#if defined(__linux__)
namespace {
void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}
std::mutex quietMutex;
bool quieted = false; // quietMutex
} // namespace
#endif

void quietAlsaErrors(void* library)
{
#if defined(__linux__)
    std::lock_guard<std::mutex> lock(quietMutex);
    if (quieted) return;
    // Looked up at run time: the ALSA library is there only as a dependency of libraries loaded with dlopen.
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using Setter = int (*)(Handler);
    if (void* f = dlsym(library ? library : RTLD_DEFAULT, "snd_lib_error_set_handler")) {
        reinterpret_cast<Setter>(f)(&ignoreAlsaError);
        quieted = true; // one ALSA library per process: its handler is set for every library that uses it
    }
#else
    (void)library;
#endif
}

} // namespace tq
