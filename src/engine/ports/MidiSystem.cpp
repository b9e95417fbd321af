#include "engine/ports/MidiSystem.h"

#include "engine/EngineState.h"
#include "engine/ports/AlsaQuiet.h"

#include <dlfcn.h>

#include <list>
#include <mutex>

namespace tq {

namespace {

std::mutex midiLoadMutex;
std::string midiModuleFile;                                 // midiLoadMutex; empty: kMidiModule
std::list<std::pair<std::string, MidiSystem*>> midiSystems; // midiLoadMutex; modules are never unloaded
std::list<std::string> failuresLogged;                      // midiLoadMutex; each module's failure is logged once

void moduleLog(const char* text)
{
    logLine(kLogError, std::string("MIDI: ") + (text ? text : ""));
}

// The folder of the file that holds the engine's code (its shared library, or the program it is linked into).
std::string engineFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&loadMidiSystem), &info) == 0 || info.dli_fname == nullptr) return {};
    const std::string file = info.dli_fname;
    const std::size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

void* openModule(const std::string& file, std::string& error)
{
    // A bare name is looked for beside the engine first (and where the build made it, for programs that link the
    // engine's static library); a path is taken as it stands.
    if (file.find('/') == std::string::npos) {
        std::vector<std::string> folders{engineFolder()};
#ifdef TQ_MIDI_MODULE_DIR
        folders.emplace_back(TQ_MIDI_MODULE_DIR);
#endif
        for (const std::string& folder : folders)
            if (!folder.empty())
                if (void* handle = dlopen((folder + file).c_str(), RTLD_NOW | RTLD_LOCAL)) return handle;
    }
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        error = "\"" + file + "\" cannot be loaded" + (why ? std::string(": ") + why : std::string());
    }
    return handle;
}

} // namespace

MidiSystem* loadMidiSystem(std::string& error)
{
    std::lock_guard<std::mutex> lock(midiLoadMutex);
    const std::string file = midiModuleFile.empty() ? std::string(kMidiModule) : midiModuleFile;
    for (auto& [name, system] : midiSystems)
        if (name == file) return system;
    const auto failed = [&] {
        for (const std::string& f : failuresLogged)
            if (f == file) return nullptr;
        failuresLogged.push_back(file);
        logLine(kLogError, "MIDI: the MIDI library cannot be loaded (" + error +
                               "); there are no MIDI ports, only the built-in synthesizer");
        return nullptr;
    };
    void* handle = openModule(file, error);
    if (handle == nullptr) return failed();
    auto entry = reinterpret_cast<MidiSystemEntry>(dlsym(handle, kMidiModuleEntry));
    MidiSystem* system = entry ? entry(&moduleLog) : nullptr;
    if (system == nullptr) {
        error = "\"" + file + "\" " + (entry ? "gives no MIDI system" : std::string("lacks ") + kMidiModuleEntry);
        dlclose(handle);
        return failed();
    }
    quietAlsaErrors(handle); // the module brought the ALSA library with it
    midiSystems.emplace_back(file, system);
    return system;
}

void setMidiModuleForTesting(const std::string& file)
{
    std::lock_guard<std::mutex> lock(midiLoadMutex);
    midiModuleFile = file;
}

} // namespace tq
