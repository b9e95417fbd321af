#include "platform/PlatformModules.h"

#include <QtDebug>

#include <dlfcn.h>

#include <list>
#include <map>
#include <mutex>

namespace plat::modules {

namespace {

struct Loaded
{
    std::mutex mutex;
    std::map<std::string, std::string> replaced; // module -> file loaded in its place (tests)
    std::map<std::string, void*> systems;        // file -> what its entry gave; modules are never unloaded
    std::list<std::string> failuresLogged;       // each file's failure is logged once
};

Loaded& loaded()
{
    static Loaded state;
    return state;
}

// The folder of the file that holds the platform's code (the program it is linked into).
std::string codeFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&codeFolder), &info) == 0 || info.dli_fname == nullptr) return {};
    const std::string file = info.dli_fname;
    const std::size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

void* openModule(const std::string& file, std::string& error)
{
    // A bare name is looked for beside the program first, then where the build made it; a path is taken as it
    // stands.
    if (file.find('/') == std::string::npos) {
        std::vector<std::string> folders{codeFolder()};
#ifdef ZPLAT_MODULE_DIR
        folders.emplace_back(ZPLAT_MODULE_DIR);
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

void* load(const char* module, const char* entryName, const char* feature)
{
    Loaded& state = loaded();
    std::lock_guard<std::mutex> lock(state.mutex);
    const auto replaced = state.replaced.find(module);
    const std::string file = replaced == state.replaced.end() ? std::string(module) : replaced->second;
    if (const auto found = state.systems.find(file); found != state.systems.end()) return found->second;
    std::string error;
    void* system = nullptr;
    if (void* handle = openModule(file, error)) {
        auto entry = reinterpret_cast<void* (*)()>(dlsym(handle, entryName));
        system = entry ? entry() : nullptr;
        if (system == nullptr) {
            error = "\"" + file + "\" " + (entry ? "gives nothing" : std::string("lacks ") + entryName);
            dlclose(handle);
        }
    }
    if (system == nullptr) {
        for (const std::string& f : state.failuresLogged)
            if (f == file) return nullptr;
        state.failuresLogged.push_back(file);
        qWarning("%s cannot be used: the module cannot be loaded (%s)", feature, error.c_str());
        return nullptr;
    }
    state.systems.emplace(file, system);
    return system;
}

} // namespace

NetworkSystem* networkSystem()
{
    return static_cast<NetworkSystem*>(load(kNetworkModule, kNetworkModuleEntry, "The network"));
}

PrintSystem* printSystem()
{
    return static_cast<PrintSystem*>(load(kPrintModule, kPrintModuleEntry, "Printing"));
}

void setModuleForTesting(const std::string& module, const std::string& file)
{
    Loaded& state = loaded();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (file.empty())
        state.replaced.erase(module);
    else
        state.replaced[module] = file;
}

} // namespace plat::modules
