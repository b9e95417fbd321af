/*
 * Opens the FluidSynth library, fills a table of function pointers from it and publishes the
 * table's address in an atomic pointer. Loading runs under a mutex and keeps one table per file
 * name; fluid() takes no lock, as its acquire load pairs with the release store made after the
 * table is complete.
 */
#include "engine/ports/FluidApi.h"

#include "engine/ports/AlsaQuiet.h"

#include <dlfcn.h>

#include <atomic>
#include <list>
#include <mutex>

namespace tq {

namespace {

std::mutex fluidLoadMutex;
std::string fluidLibraryFile;                            // fluidLoadMutex; empty: kFluidLibrary
// A list, because its nodes stay in place when another is added, so table addresses already handed
// out remain good.
std::list<std::pair<std::string, FluidApi>> fluidTables; // fluidLoadMutex; never freed (the table stays valid)
std::atomic<const FluidApi*> fluidCurrent{nullptr};

bool resolveFluid(void* handle, FluidApi& api, std::string& missing)
{
// The preprocessor turns #name into the string that dlsym looks up; the first symbol not found
// ends the function with its name in missing.
#define TQ_FLUID_RESOLVE(name)                                                                                         \
    api.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name));                                              \
    if (api.name == nullptr) {                                                                                         \
        missing = #name;                                                                                               \
        return false;                                                                                                  \
    }
    TQ_FLUID_FUNCTIONS(TQ_FLUID_RESOLVE)
#undef TQ_FLUID_RESOLVE
    return true;
}

} // namespace

const FluidApi* loadFluid(std::string& error)
{
    std::lock_guard<std::mutex> lock(fluidLoadMutex);
    const std::string file = fluidLibraryFile.empty() ? std::string(kFluidLibrary) : fluidLibraryFile;
    for (auto& [name, api] : fluidTables)
        if (name == file) {
            fluidCurrent.store(&api, std::memory_order_release);
            return &api;
        }
    // RTLD_LOCAL keeps the library's symbols out of the global scope, so later lookups go through
    // this handle.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        error = "\"" + file + "\" cannot be loaded" + (why ? std::string(": ") + why : std::string());
        return nullptr;
    }
    FluidApi api;
    std::string missing;
    if (!resolveFluid(handle, api, missing)) {
        error = "\"" + file + "\" lacks the function " + missing;
        // Only the local table holds addresses from this handle, so it can be closed; after a
        // success it stays open.
        dlclose(handle);
        return nullptr;
    }
    quietAlsaErrors(handle); // FluidSynth's audio drivers bring the ALSA library
    fluidTables.emplace_back(file, api);
    fluidCurrent.store(&fluidTables.back().second, std::memory_order_release);
    return &fluidTables.back().second;
}

const FluidApi& fluid()
{
    return *fluidCurrent.load(std::memory_order_acquire);
}

void setFluidLibraryForTesting(const std::string& file)
{
    std::lock_guard<std::mutex> lock(fluidLoadMutex);
    fluidLibraryFile = file;
}

} // namespace tq
